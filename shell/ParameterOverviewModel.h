#pragma once
// The parameter overview grid: one row per available parameter of a drive
// slot, its texts taken from the formatted working, drive and default values,
// and the filter that decides which rows the grid shows (group, control method,
// access level, display flag, a modified comparison or a search text).
// The rows are built once per project; later fills rewrite only the rows of
// parameters whose RowChanged mark is set.

#include <QAbstractTableModel>
#include <QChar>
#include <QSortFilterProxyModel>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

struct Drive_Prm_Array;
struct Parameter_Group_Item;

// Columns of the overview, in order. Hidden columns carry the values the
// filter and the edit dialog read.
enum OverviewColumn : int {
    ModifiedChecked = 0,
    ParameterNumber,
    Title,
    WORKVALUE,
    DriveSetting,
    ConversionParameterNumber,
    ConversionSetting,
    Description,
    Description2,
    ConversionSettingDescription,
    PRMNUM,
    CTRLMODE0,
    CTRLMODE1,
    CTRLMODE2,
    CTRLMODE3,
    CTRLMODE4,
    CTRLMODE5,
    CTRLMODE6,
    CTRLMODE7,
    PRMSEARCH,
    DEFAULTSETTING,
    MODIFIED_FLAG_PRM_DEF,
    MODIFIED_FLAG_DRV_DEF,
    MODIFIED_FLAG_PRM_DRV,
    PRMDISPLAYFLAG,
    TreeGroupIndex,
    TreeSubGroupIndex,
    OverviewColumnCount
};

// Caption of a column (empty for the columns without one).
QString Overview_Column_Caption(int column);
// Whether a column is shown in the plain overview (before any compare).
bool Overview_Column_Shown_By_Default(int column);

struct OverviewRow {
    std::array<QString, OverviewColumnCount> Cells;
    int32_t ParameterIndex = 0;
    const QString &operator[](int c) const { return Cells[static_cast<size_t>(c)]; }
    QString &operator[](int c) { return Cells[static_cast<size_t>(c)]; }
};

// Texts of one parameter's row: everything but ParameterNumber, Title and
// PRMNUM, which only a rebuild writes.
void Compute_Overview_Row(int32_t slot, const Drive_Prm_Array &drive, int32_t index, OverviewRow &row);

// ---------------------------------------------------------------------------
// Filter of the overview. All set conditions must hold.
struct OverviewFilter {
    enum class Group { None, Main, Sub };
    bool Active = false;            // an inactive filter shows every row
    bool AccessCondition = false;   // control-method column within LowChar..HighChar
    int ControlColumn = CTRLMODE0;  // CTRLMODE0 + position - 1
    QChar LowChar = QLatin1Char('1');
    QChar HighChar = QLatin1Char('F');
    Group GroupCondition = Group::None;
    int32_t GroupIndex = 0;
    int ModifiedKind = 0;           // 2, 3 or 4 for the modified overview, else 0
    bool SearchCondition = false;
    QString SearchText;             // literal text, matched ignoring case
};

// The one rule that decides whether a row is shown.
bool Overview_Row_Accepted(const OverviewRow &row, const OverviewFilter &filter);

// The access range for an access-level code: "4".."4" for "X", "1"..code
// otherwise; "1".."F" for the "Modified Parameters" item whatever the level.
// A drive without an access-level parameter (code 0) has full access.
void Overview_Access_Range(QChar accessCode, bool modifiedItem, QChar &low, QChar &high);

// The group view's filter for tree item itemIndex (1-based) of the drive.
OverviewFilter Build_Group_Filter(QChar accessCode, int controlPosition, const Parameter_Group_Item &item,
                                  int32_t itemIndex, int filterKind);
// The base filter (display flag only) or, with search, the search filter.
OverviewFilter Build_Search_Filter(QChar accessCode, int controlPosition, bool search, const QString &text);

// ---------------------------------------------------------------------------
class ParameterOverviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ParameterOverviewModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Walks the slot's parameters: a rebuild creates every row anew, else only
    // the rows of parameters marked RowChanged are rewritten. Every mark of
    // the walked parameters is cleared. Returns the number of rows written.
    int Fill(int32_t slot, bool rebuild);
    // Empties the grid (no rows, no group name).
    void Clear();

    const OverviewRow *Row(int row) const;
    int Row_Of_Parameter(int32_t index) const; // -1 when the parameter has no row
    QString GroupName() const { return groupName_; }
    void Set_GroupName(const QString &name) { groupName_ = name; }

private:
    std::vector<OverviewRow> rows_;
    QString groupName_;
};

class ParameterOverviewProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit ParameterOverviewProxy(QObject *parent = nullptr);
    void Set_Filter(const OverviewFilter &filter);
    const OverviewFilter &Filter() const { return filter_; }
    // Switches the filter off and clears it (every row shown).
    void Clear_Filter();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    OverviewFilter filter_;
};
