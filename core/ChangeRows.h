#pragma once
// Rows of a drive's ChangeParamVal table as the dependency scripts read them,
// and the source that reads them (the drive database implements it).

#include <cstdint>
#include <vector>

struct Change_Value_Row {
    int32_t ParameterID = 0;
    int32_t DefVal = 0;
    int16_t DefValPresent = 0;
    int32_t MaxVal = 0;
    int16_t MaxValPresent = 0;
    int32_t MinVal = 0;
    int16_t MinValPresent = 0;
};

class IChangeRowSource {
public:
    virtual ~IChangeRowSource() = default;
    // Number of rows with that ID, SetVal and GrpVal; false when the table
    // could not be read.
    virtual bool Count_Change_Values(int32_t slot, int32_t id, int32_t setVal, int32_t grpVal, uint16_t &count) = 0;
    // The first n such rows (fewer when the table ends); false on a read error.
    virtual bool Read_Change_Rows(int32_t slot, int32_t id, int32_t setVal, int32_t grpVal, uint16_t n,
                                  std::vector<Change_Value_Row> &rows) = 0;
};
