#pragma once
// Shared fixture pieces of the project tests: dialogs that answer from a
// script and record what was shown, and a small drive database in memory
// (series list, units) with a drive filled by hand.

#include "DataModel.h"
#include "FileProject.h"
#include "ParamValues.h"

#include <QStringList>
#include <deque>
#include <memory>

// Answers the project dialogs from queues; records every text shown.
class Scripted_Dialogs : public IProjectDialogs {
public:
    struct Shown {
        Kind kind;
        QString text;
    };
    std::vector<Shown> Messages;
    std::deque<QMessageBox::StandardButton> Answers; // for questions; empty: the first button offered
    std::deque<QString> File_Names;                  // for the file dialogs; empty: cancelled
    std::deque<int> Box_Answers;                     // for the message box
    QStringList Boxes;                               // headline + "|" + explanation
    QString Last_Proposed;
    QString Last_Folder;

    QMessageBox::StandardButton Message(Kind kind, const QString &text, QMessageBox::StandardButtons buttons) override
    {
        Messages.push_back({kind, text});
        if (!Answers.empty()) {
            const auto a = Answers.front();
            Answers.pop_front();
            return a;
        }
        for (int b = QMessageBox::FirstButton; b <= QMessageBox::LastButton; b <<= 1)
            if (buttons & b)
                return static_cast<QMessageBox::StandardButton>(b);
        return QMessageBox::NoButton;
    }
    QString Open_File_Name(const QString &, const QString &, const QString &) override { return Next_File(); }
    QString Save_File_Name(const QString &, const QString &, const QString &folder, const QString &proposed) override
    {
        Last_Folder = folder;
        Last_Proposed = proposed;
        return Next_File();
    }
    int Message_Box(const QString &headline, const QString &explanation, int) override
    {
        Boxes << headline + QLatin1Char('|') + explanation;
        if (Box_Answers.empty())
            return 2;
        const int a = Box_Answers.front();
        Box_Answers.pop_front();
        return a;
    }
    QString Texts() const
    {
        QStringList l;
        for (const Shown &s : Messages)
            l << s.text;
        return l.join(QLatin1String(" || "));
    }

private:
    QString Next_File()
    {
        if (File_Names.empty())
            return QString();
        const QString f = File_Names.front();
        File_Names.pop_front();
        return f;
    }
};

// Installs the scripted dialogs for the life of the object.
struct Dialogs_Guard {
    Scripted_Dialogs Dialogs;
    Dialogs_Guard() { Set_Project_Dialogs(&Dialogs); }
    ~Dialogs_Guard() { Set_Project_Dialogs(nullptr); }
};

// One series "K9300" with versions 1010 and 1020; version 1010 has models
// 40 and 41, 1020 has 50; control methods 0 and 2; init modes 2220 and 3330.
inline void Fill_Test_Series()
{
    Series_List.Clear();
    auto s = std::make_unique<Drive_Series_Rec>();
    s->Index = 1;
    s->SeriesName = QStringLiteral("K9300");
    s->DisplayName = QStringLiteral("K9300 Drive");
    const int versions[] = {1010, 1020};
    for (int v = 1; v <= 2; ++v) {
        auto ver = std::make_unique<Inverter_Flash_Version_Rec>();
        ver->Index = v;
        ver->Version = versions[v - 1];
        const std::vector<int> models = v == 1 ? std::vector<int>{40, 41} : std::vector<int>{50};
        for (size_t m = 0; m < models.size(); ++m) {
            auto mod = std::make_unique<Inverter_Model_Rec>();
            mod->kVAval = models[m];
            ver->Models.Set(static_cast<int>(m + 1), std::move(mod));
        }
        ver->ModelCount = static_cast<int>(models.size());
        s->Versions.Set(v, std::move(ver));
    }
    s->VersionCount = 2;
    const int methods[] = {0, 2};
    for (int c = 1; c <= 2; ++c) {
        auto cm = std::make_unique<Inverter_Control_Method_Rec>();
        cm->DataValue = methods[c - 1];
        s->ControlMethods.Set(c, std::move(cm));
    }
    s->ControlMethodCount = 2;
    const int modes[] = {2220, 3330};
    for (int i = 1; i <= 2; ++i) {
        auto im = std::make_unique<Inverter_Initmode_Rec>();
        im->VerMin = modes[i - 1];
        s->InitModes.Set(i, std::move(im));
    }
    s->InitModeCount = 2;
    Series_List.Set(1, std::move(s));
    Series_Count = 1;
    Unit_List.Clear();
    for (int u = 1; u <= 3; ++u) {
        auto ud = std::make_unique<UnitData>();
        ud->UnitID = u;
        ud->UnitName = QStringLiteral("unit%1").arg(u);
        ud->Unit = QStringLiteral("u%1").arg(u);
        ud->UnitCoef = 0.1 * u;
        ud->UnitDigit = u;
        Unit_List.Set(u, std::move(ud));
    }
    Unit_Count = 3;
}

// The drive as the database would load it: count parameters "A1-01".. with
// defaults; every scriptable field committed = pending.
inline void Fill_Test_Drive(Drive_Prm_Array &d, int count)
{
    d = Drive_Prm_Array();
    for (int i = 1; i <= count; ++i) {
        auto p = std::make_unique<PRM_Rec>();
        p->Constant = QStringLiteral("%1%2-%3")
                          .arg(QChar('A' + (i - 1) / 900))
                          .arg(1 + ((i - 1) / 99) % 9)
                          .arg(1 + (i - 1) % 99, 2, 10, QLatin1Char('0'));
        p->Link_Owners();
        Init_Scriptable_Integer(p->DefVal, i);
        Init_Scriptable_Integer(p->Value, i);
        Init_Scriptable_Integer(p->PrevVal, i);
        Init_Scriptable_Integer(p->MinVal, 0);
        Init_Scriptable_Integer(p->MaxVal, 100000);
        Init_Scriptable_Integer(p->UnitID, 1);
        Init_Scriptable_Integer(p->DispType, 1);
        Init_Scriptable_Integer(p->DisplayFlag, 1);
        p->RowChanged = 0;
        d.Parameters.Set(i, std::move(p));
    }
    d.ParameterCount = count;
    for (int i = 1; i <= count; ++i) {
        Apply_Unit_Data(d, i, 1);
        d.Parameters[i]->RowChanged = 0;
    }
    d.DatabaseName = QStringLiteral("Standard Drive Database");
    d.DatabaseFile = QStringLiteral("STD.SIMDATA");
}

// The drive data builder of the tests: the slot filled by hand as the
// database would load it, its identity kept.
inline bool Build_Test_Drive(int32_t slot, int count)
{
    Drive_Prm_Array &d = *Drive_Slot(slot);
    const std::array<int32_t, 5> id = {d.SeriesIndex, d.VersionIndex, d.ModelIndex, d.ControlMethodIndex, d.InitModeIndex};
    Fill_Test_Drive(d, count);
    d.SeriesIndex = id[0];
    d.VersionIndex = id[1];
    d.ModelIndex = id[2];
    d.ControlMethodIndex = id[3];
    d.InitModeIndex = id[4];
    return true;
}
