// Frequency display units. The display unit setting (the parameter with the
// special role 105) chooses Hz, percent or the user's own units (o1-10 the
// value at maximum frequency, o1-11 its decimal places). Each converter also
// sets the parameter model's display record, which scales frequency monitors.
#include "SimAccess.h"
#include "SimModel.h"

#include <cmath>

namespace {

struct Display_Unit {
    bool Readable = false;
    int32_t Setting = 0;
    bool User = false; // user units available
    double Scale = 0;  // U / 10^k
    int32_t Digits = 0; // k
};

Display_Unit Read_Display_Unit()
{
    Display_Unit u;
    double v = 0;
    if (!Read_Special_Parameter(105, v))
        return u;
    u.Readable = true;
    u.Setting = RoundHalfAway(v);
    Frequency_Display_Mode = u.Setting;
    if (u.Setting == 2 || u.Setting == 3) {
        double top = 0, places = 0;
        if (Read_Drive_Parameter_Value(Code("o1-10"), top) && Read_Drive_Parameter_Value(Code("o1-11"), places)) {
            u.User = true;
            const int32_t k = RoundHalfAway(places);
            u.Digits = (k >= 1 && k <= 3) ? k : 0;
            u.Scale = top / std::pow(10.0, u.Digits);
        }
    }
    return u;
}

void Set_Record(double scale, int32_t digits)
{
    Frequency_Display_Scale = scale;
    Frequency_Display_Digits = static_cast<float>(digits);
}

// a / b, and 0 where b is 0: a maximum frequency or user scale of 0 gives a
// display of 0, never an infinity that would run through the model.
double Ratio(double a, double b)
{
    return b != 0 ? a / b : 0.0;
}

enum Column { Hz, Percent, User, Other };

Column Column_Of(const Display_Unit &u)
{
    if (!u.Readable)
        return Other;
    if (u.Setting == 0)
        return Hz;
    if (u.Setting == 1)
        return Percent;
    return u.User ? User : Other;
}

double Fmax()
{
    return Simulation_State.Max_Frequency;
}

} // namespace

float Hz_To_Display(float hz)
{
    const Display_Unit u = Read_Display_Unit();
    switch (Column_Of(u)) {
    case Percent: Set_Record(Fmax(), 2); return static_cast<float>(Ratio(hz * 100.0, Fmax()));
    case User: Set_Record(u.Scale, u.Digits); return static_cast<float>(Ratio(hz * u.Scale, Fmax()));
    default: Set_Record(Fmax(), 2); return hz;
    }
}

float Display_To_Hz(float x)
{
    const Display_Unit u = Read_Display_Unit();
    switch (Column_Of(u)) {
    case Percent: Set_Record(Fmax(), 2); return static_cast<float>(x * Fmax() / 100.0);
    case User: Set_Record(u.Scale, u.Digits); return static_cast<float>(Ratio(x * Fmax(), u.Scale));
    default: Set_Record(Fmax(), 2); return x;
    }
}

float Set_Reference_Display_Scale(float x)
{
    const Display_Unit u = Read_Display_Unit();
    switch (Column_Of(u)) {
    case Percent: Set_Record(100.0, 2); break;
    case User: Set_Record(u.Scale, u.Digits); break;
    default: Set_Record(Fmax(), 2); break;
    }
    return x;
}

float Percent_To_Hz(float percent)
{
    const Display_Unit u = Read_Display_Unit();
    switch (Column_Of(u)) {
    case Percent: Set_Record(100.0, 2); break;
    case User: Set_Record(u.Scale, u.Digits); break;
    default: Set_Record(Fmax(), 2); break;
    }
    return static_cast<float>(percent * Fmax() / 100.0);
}

float Percent_To_Display(float percent)
{
    const Display_Unit u = Read_Display_Unit();
    switch (Column_Of(u)) {
    case Hz: Set_Record(Fmax(), 2); return static_cast<float>(percent * Fmax() / 100.0);
    case Percent: Set_Record(100.0, 2); return percent;
    case User: Set_Record(u.Scale, u.Digits); return static_cast<float>(percent * u.Scale / 100.0);
    default: Set_Record(Fmax(), 2); return percent;
    }
}

float Set_Reference_Display_Unit(float x)
{
    TSimulation_State &s = Simulation_State;
    double v = 0;
    const bool readable = Read_Special_Parameter(105, v);
    const int32_t d = readable ? RoundHalfAway(v) : -1;
    if (readable)
        s.Reference_Display_Mode = d;
    Reference_Display_Scale = s.Max_Frequency;
    Reference_Display_Digits = 2;
    if (d == 1) {
        Reference_Display_Unit = QStringLiteral("rpm");
        Reference_Display_Precision = 0;
    } else {
        Reference_Display_Unit = QStringLiteral("Hz");
        Reference_Display_Precision = 1;
    }
    return x;
}
