/*
 * Turns a drive's visible parameters with DisplayFlag 1 into report rows, and renders single
 * fields of those rows as HTML fragments. Build_Report_Rows formats each parameter twice through
 * Get_Parameter_Info, for its committed value and for its default. It compares the two texts to
 * decide whether the row is modified, filters by search text or modified-only, and inserts a
 * heading row whenever the group changes. Report_Field picks a field by its lower-cased name and
 * adds the red bold mark and tag for marked rows.
 */
#include "ReportRows.h"

#include "ParamPresentation.h"

namespace {
const QString Red_Bold = QStringLiteral("<FONT COLOR=\"#FF0000\"><b>%1</b></FONT>");
const QString Heading_Format = QStringLiteral("<b><u>%1</u></b>");
} // namespace

Report_Row_Set Build_Report_Rows(const Drive_Prm_Array &drive, const Report_Selection &selection)
{
    Report_Row_Set rows;
    // Matching is case-insensitive because both sides are upper-cased. An empty search text keeps
    // every row, and search mode ignores ModifiedOnly.
    const QString wanted = selection.SearchText.toUpper();
    int32_t lastItem = -1;
    for (int32_t i = 1; i <= drive.ParameterCount; ++i) {
        const PRM_Rec *p = drive.Parameter(i);
        if (!p || !Parameter_Visible(drive, i, false) || p->DisplayFlag.Committed != 1)
            continue;
        parameter_info value, def;
        Get_Parameter_Info(drive, i, SOURCE_VALUE, 1, 0, value);
        Get_Parameter_Info(drive, i, SOURCE_DEFAULT, 1, 0, def);
        // Display texts are compared, not raw values, so two raws that format alike count as
        // unmodified.
        const bool modified = value.ValueText != def.ValueText;
        if (selection.Search) {
            if (!wanted.isEmpty() && !value.SearchText.toUpper().contains(wanted) &&
                !def.SearchText.toUpper().contains(wanted))
                continue;
        } else if (selection.ModifiedOnly && !modified) {
            continue;
        }
        // A group that comes back after another group gets a second heading. A null group gives no
        // heading but still updates lastItem.
        if (p->GroupItem != lastItem) {
            lastItem = p->GroupItem;
            if (const Parameter_Group_Item *group = drive.GroupItems[p->GroupItem]) {
                Report_Row heading;
                heading.Heading = true;
                heading.Title = group->Name;
                rows.push_back(std::move(heading));
            }
        }
        Report_Row row;
        // The mark column is hidden only in the modified-only listing, where every row would carry
        // the mark.
        row.MarkColumn = selection.Search || !selection.ModifiedOnly;
        row.Marked = modified && row.MarkColumn;
        row.Code = value.Code;
        row.Title = value.Name;
        row.Value = value.ValueText + value.UnitBlank;
        // A "Not Mapped" default becomes Report_Not_Mapped, without a unit suffix.
        row.Value2 = def.ValueText == QLatin1String("Not Mapped") ? Report_Not_Mapped : def.ValueText + def.UnitBlank;
        row.Information = value.SelectionText;
        rows.push_back(std::move(row));
    }
    return rows;
}

QString Report_Field(const Report_Row &row, const QString &field)
{
    const QString name = field.toLower();
    if (row.Heading)
        return name == QLatin1String("prm") ? QLatin1Char(' ') + Heading_Format.arg(row.Title) : QString();
    if (name == QLatin1String("prm")) {
        if (!row.MarkColumn)
            return row.Code;
        return (row.Marked ? Red_Bold.arg(Report_Mark) : QStringLiteral(" ")) + row.Code;
    }
    if (name == QLatin1String("title"))
        return row.Title + (row.Marked ? Red_Bold.arg(Report_Tag) : QString());
    if (name == QLatin1String("value"))
        return row.Value;
    if (name == QLatin1String("value2"))
        return row.Value2;
    if (name == QLatin1String("info"))
        return row.Information;
    if (name == QLatin1String("info2"))
        return row.Information2;
    return QString();
}
