/*
 * Builds and filters the parameter overview grid. Fill walks a drive slot's parameters in index
 * order and gives each available one a row. Compute_Overview_Row sets that row's cells from the
 * working, compare and default texts that Get_Parameter_Info formats. A rebuild resets the whole
 * model; a plain fill rewrites only rows whose parameter has RowChanged set, then emits one
 * dataChanged span. The hidden columns (control-method characters, search text, modified flags,
 * display flag, group indices) carry what Overview_Row_Accepted tests. The proxy applies that test
 * with a filter from Build_Group_Filter or Build_Search_Filter, and data colours cells from the
 * same hidden flags.
 */
#include "ParameterOverviewModel.h"

#include "DataModel.h"
#include "ParamPresentation.h"

#include <QBrush>
#include <QColor>

namespace {

// Caption is read as Latin-1; Shown marks a column visible in the plain overview before any
// compare.
struct ColumnInfo {
    const char *Caption;
    bool Shown;
};

// Captions and default visibility, in column order.
constexpr std::array<ColumnInfo, OverviewColumnCount> Columns = {{
    {"", false},                     // ModifiedChecked
    {"No.", true},                   // ParameterNumber
    {"Parameter", true},             // Title
    {"Working Value", true},         // WORKVALUE
    {"Drive Setting", false},        // DriveSetting (after a compare)
    {"", false},                     // ConversionParameterNumber
    {"Conversion Setting", false},   // ConversionSetting
    {"Info (Working Value)", true},  // Description
    {"Info (Drive)", false},         // Description2 (after a compare)
    {"Info (Conversion)", false},    // ConversionSettingDescription
    {"", false},                     // PRMNUM
    {"", false}, {"", false}, {"", false}, {"", false},
    {"", false}, {"", false}, {"", false}, {"", false}, // CTRLMODE0..7
    {"", false},                     // PRMSEARCH
    {"Default", true},               // DEFAULTSETTING
    {"Modified", false},             // MODIFIED_FLAG_PRM_DEF
    {"", false},                     // MODIFIED_FLAG_DRV_DEF
    {"", false},                     // MODIFIED_FLAG_PRM_DRV
    {"", false},                     // PRMDISPLAYFLAG
    {"", false},                     // TreeGroupIndex
    {"", false},                     // TreeSubGroupIndex
}};

// Grey is the text of read-only cells; Red is the background of a working value whose text differs
// from its default (see data).
const QColor Grey(128, 128, 128);
const QColor Red(220, 36, 36);

// Guards every lookup in Columns and every column index that comes from a view, so -1 or
// OverviewColumnCount give false instead of an out-of-range read.
bool Valid_Column(int c)
{
    return c >= 0 && c < OverviewColumnCount;
}

} // namespace

QString Overview_Column_Caption(int column)
{
    return Valid_Column(column) ? QString::fromLatin1(Columns[static_cast<size_t>(column)].Caption) : QString();
}

bool Overview_Column_Shown_By_Default(int column)
{
    return Valid_Column(column) && Columns[static_cast<size_t>(column)].Shown;
}

// ---------------------------------------------------------------------------
void Compute_Overview_Row(int32_t slot, const Drive_Prm_Array &drive, int32_t index, OverviewRow &row)
{
    // A missing parameter leaves the row untouched, so a rebuilt row then keeps only the cells
    // Fill wrote into it.
    const PRM_Rec *p = drive.Parameter(index);
    if (!p)
        return;
    parameter_info work, onDrive, byDefault;
    // Three formats of the same parameter: working value, compare value and default. The flags
    // below compare their ValueText strings, so differences are judged on the formatted text, not
    // on the raw numbers.
    Get_Parameter_Info(slot, index, SOURCE_VALUE, 1, 0, work);
    Get_Parameter_Info(slot, index, SOURCE_COMPARE, 1, 0, onDrive);
    Get_Parameter_Info(slot, index, SOURCE_DEFAULT, 1, 0, byDefault);

    row[WORKVALUE] = work.ValueText + work.UnitBlank;
    row[DriveSetting] = onDrive.ValueText + onDrive.UnitBlank;
    row[Description] = work.SelectionText;
    row[Description2] = onDrive.SelectionText;
    // Parameters with fixed_id 2 or 3 get "4" in every control-method column. That passes any
    // access range whose high character is "4" or above, including the "4".."4" range of code "X",
    // but not a range ending at "1".."3".
    const bool everyMethod = p->fixed_id == 2 || p->fixed_id == 3;
    for (int k = 0; k < 8; ++k)
        row[CTRLMODE0 + k] = everyMethod ? QStringLiteral("4") : QString(Get_Control_Disp_Char(k + 1, p->ControlDisp));
    // Code, name, value with unit and selection text are joined with spaces, so one search text
    // can span fields, e.g. the end of the name and the start of the value.
    row[PRMSEARCH] = work.Code + " " + work.Name + " " + work.ValueText + work.UnitBlank + " " + work.SelectionText;
    const bool readOnly = work.DisplayFlag == 2;
    // Display flag 2 marks a read-only parameter; its default column shows "--" instead of a
    // value.
    row[DEFAULTSETTING] = readOnly ? QStringLiteral("--") : byDefault.ValueText + byDefault.UnitBlank;
    // Read-only parameters the user may not see carry no modified marks.
    const bool marks = !readOnly || Parameter_Visible(drive, index, true);
    // A flag is "1" only when marks are allowed and the two texts differ; e.g. working "10"
    // against default "12" sets MODIFIED_FLAG_PRM_DEF to "1".
    const auto flag = [&](const QString &a, const QString &b) {
        return (marks && a != b) ? QStringLiteral("1") : QStringLiteral("0");
    };
    row[MODIFIED_FLAG_PRM_DEF] = flag(work.ValueText, byDefault.ValueText);
    row[MODIFIED_FLAG_DRV_DEF] = flag(onDrive.ValueText, byDefault.ValueText);
    row[MODIFIED_FLAG_PRM_DRV] = flag(work.ValueText, onDrive.ValueText);
    // The access level stays listed whatever a script made of its display
    // flag: it is the one way back from a level that hides everything.
    const bool accessLevel = p->fixed_id == 2 && work.DisplayFlag <= 0;
    // Overview_Row_Accepted drops any row whose flag is 0 or below, so writing 1 here is what
    // keeps the access-level parameter listed.
    row[PRMDISPLAYFLAG] = QString::number(accessLevel ? 1 : work.DisplayFlag);
    row[TreeGroupIndex] = QString::number(p->GroupID);
    row[TreeSubGroupIndex] = QString::number(p->GroupItem);
}

// ---------------------------------------------------------------------------
bool Overview_Row_Accepted(const OverviewRow &row, const OverviewFilter &filter)
{
    // An inactive filter passes every row, even rows with display flag 0 or below.
    if (!filter.Active)
        return true;
    bool ok = false;
    // With the filter active, a display flag that is 0, negative or not a number hides the row.
    // This is the only condition of Build_Search_Filter without search.
    if (row[PRMDISPLAYFLAG].toInt(&ok) <= 0 || !ok)
        return false;
    if (filter.AccessCondition) {
        // The class characters compare ignoring case, as one-character texts.
        const QString cell = row[filter.ControlColumn].toUpper();
        // An empty cell or a cell of more than one character never matches the range.
        if (cell.size() != 1)
            return false;
        const QChar c = cell.at(0);
        // Characters compare by code point: with "1".."F" the digits "1"-"9" and the letters
        // "A"-"F" pass, while "0" and "G" do not.
        if (c < filter.LowChar.toUpper() || c > filter.HighChar.toUpper())
            return false;
    }
    // ModifiedKind picks which comparison must show a difference: 2 is working against default, 3
    // is drive against default, 4 is working against drive. Any other value tests none.
    switch (filter.ModifiedKind) {
    case 2:
        if (row[MODIFIED_FLAG_PRM_DEF] != QLatin1String("1"))
            return false;
        break;
    case 3:
        if (row[MODIFIED_FLAG_DRV_DEF] != QLatin1String("1"))
            return false;
        break;
    case 4:
        if (row[MODIFIED_FLAG_PRM_DRV] != QLatin1String("1"))
            return false;
        break;
    default:
        break;
    }
    // Group indices compare as text, so GroupIndex is turned into the same decimal form that
    // Compute_Overview_Row wrote.
    const QString wanted = QString::number(filter.GroupIndex);
    if (filter.GroupCondition == OverviewFilter::Group::Main && row[TreeGroupIndex] != wanted)
        return false;
    if (filter.GroupCondition == OverviewFilter::Group::Sub && row[TreeSubGroupIndex] != wanted)
        return false;
    // The search is a plain substring: no character of the user's text is a
    // wildcard.
    if (filter.SearchCondition && !filter.SearchText.isEmpty()
        && !row[PRMSEARCH].contains(filter.SearchText, Qt::CaseInsensitive))
        return false;
    return true;
}

// Examples: code "3" gives "1".."3", code "x" gives "4".."4", and a null code or the modified item
// gives "1".."F".
void Overview_Access_Range(QChar accessCode, bool modifiedItem, QChar &low, QChar &high)
{
    low = QLatin1Char('1');
    if (modifiedItem) {
        high = QLatin1Char('F');
        return;
    }
    const QChar code = accessCode.toUpper();
    if (code == QLatin1Char('X')) {
        low = high = QLatin1Char('4');
    } else if (code.isNull()) {
        // No access-level parameter: full access, as the visibility rule has it.
        high = QLatin1Char('F');
    } else {
        high = code;
    }
}

static void Set_Access_Condition(OverviewFilter &f, QChar accessCode, int controlPosition, bool modifiedItem)
{
    f.AccessCondition = true;
    // A position outside 1..8 falls back to the first control-method column.
    const int p = (controlPosition >= 1 && controlPosition <= 8) ? controlPosition : 1;
    f.ControlColumn = CTRLMODE0 + p - 1;
    Overview_Access_Range(accessCode, modifiedItem, f.LowChar, f.HighChar);
}

OverviewFilter Build_Group_Filter(QChar accessCode, int controlPosition, const Parameter_Group_Item &item,
                                  int32_t itemIndex, int filterKind)
{
    OverviewFilter f;
    f.Active = true;
    // The modified item uses its own comparison kind and no group condition. The root item adds no
    // group condition either, so it shows every row the access and display tests let through.
    const bool modifiedItem = item.ID == MODIFIED_PARAMETERS_NODE;
    Set_Access_Condition(f, accessCode, controlPosition, modifiedItem);
    if (modifiedItem) {
        // A kind outside 2..4 switches the modified comparison off, leaving only the access and
        // display-flag tests.
        f.ModifiedKind = (filterKind >= 2 && filterKind <= 4) ? filterKind : 0;
    } else if (!item.IsRoot) {
        f.GroupCondition = item.IsMainGroup ? OverviewFilter::Group::Main : OverviewFilter::Group::Sub;
        f.GroupIndex = itemIndex;
    }
    return f;
}

OverviewFilter Build_Search_Filter(QChar accessCode, int controlPosition, bool search, const QString &text)
{
    OverviewFilter f;
    f.Active = true;
    // Without search only Active is set, so only the display-flag test applies. Search with an
    // empty text adds the access range but no search condition.
    if (search) {
        Set_Access_Condition(f, accessCode, controlPosition, false);
        f.SearchCondition = !text.isEmpty();
        f.SearchText = text;
    }
    return f;
}

// ---------------------------------------------------------------------------
ParameterOverviewModel::ParameterOverviewModel(QObject *parent) : QAbstractTableModel(parent) {}

int ParameterOverviewModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows and columns.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ParameterOverviewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : OverviewColumnCount;
}

const OverviewRow *ParameterOverviewModel::Row(int row) const
{
    // An out-of-range row gives nullptr, which filterAcceptsRow treats as rejected.
    return (row >= 0 && row < static_cast<int>(rows_.size())) ? &rows_[static_cast<size_t>(row)] : nullptr;
}

int ParameterOverviewModel::Row_Of_Parameter(int32_t index) const
{
    // A linear search, because row positions count only available parameters and so do not equal
    // the index.
    for (size_t r = 0; r < rows_.size(); ++r)
        if (rows_[r].ParameterIndex == index)
            return static_cast<int>(r);
    return -1;
}

QVariant ParameterOverviewModel::data(const QModelIndex &index, int role) const
{
    const OverviewRow *row = index.isValid() ? Row(index.row()) : nullptr;
    if (!row || !Valid_Column(index.column()))
        return {};
    const int c = index.column();
    // Colouring reads the hidden flag columns: red behind a working value that differs from its
    // default, yellow behind a drive setting whose text differs from the working value.
    const bool readOnly = (*row)[PRMDISPLAYFLAG] == QLatin1String("2");
    const bool redValue = c == WORKVALUE && (*row)[MODIFIED_FLAG_PRM_DEF] == QLatin1String("1");
    const bool yellowDrive = c == DriveSetting && (*row)[WORKVALUE] != (*row)[DriveSetting];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // The check column shows no text.
        return c == ModifiedChecked ? QVariant() : QVariant((*row)[c]);
    case Qt::BackgroundRole:
        if (redValue)
            return QBrush(Red);
        if (yellowDrive)
            return QBrush(Qt::yellow);
        return {};
    case Qt::ForegroundRole:
        // Read-only number and value cells are grey, except a red-backed value, which gets white
        // text like any other red cell.
        if (readOnly && (c == ParameterNumber || c == WORKVALUE))
            return QBrush(redValue ? QColor(Qt::white) : Grey);
        if (readOnly && c == Title)
            return QBrush(Grey);
        if (redValue)
            return QBrush(Qt::white);
        if (yellowDrive)
            return QBrush(Qt::black);
        return {};
    default:
        return {};
    }
}

QVariant ParameterOverviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && Valid_Column(section))
        return Overview_Column_Caption(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void ParameterOverviewModel::Clear()
{
    // The reset brackets the clear, so attached views and the proxy drop every index they held.
    beginResetModel();
    rows_.clear();
    groupName_.clear();
    endResetModel();
}

int ParameterOverviewModel::Fill(int32_t slot, bool rebuild)
{
    // An unknown slot writes nothing and leaves the model as it is.
    Drive_Prm_Array *drive = Drive_Slot(slot);
    if (!drive)
        return 0;
    if (rebuild)
        beginResetModel();
    int written = 0;
    int first = -1, last = -1;
    size_t row = 0;
    // Parameters is indexed from 1 to ParameterCount inclusive.
    for (int32_t i = 1; i <= drive->ParameterCount; ++i) {
        PRM_Rec *p = drive->Parameters[i];
        if (!p)
            continue;
        // An unavailable parameter gets no row, and its mark is cleared here as well, so it is not
        // left pending.
        if (!p->Available) {
            p->RowChanged = 0;
            continue;
        }
        ++row;
        // A rebuild grows rows_ one row at a time as available parameters are met; a plain fill
        // only rewrites rows that already exist.
        if (rebuild)
            rows_.resize(row);
        else if (row > rows_.size())
            continue; // the row set stays as it was built; only a rebuild adds rows
        if (!rebuild && !p->RowChanged)
            continue;
        // The mark is also cleared on a rebuild, where every row is written whatever its mark.
        p->RowChanged = 0;
        OverviewRow &r = rows_[row - 1];
        if (rebuild) {
            // A rebuilt row starts empty, then takes the three cells that only a rebuild writes.
            r = OverviewRow();
            r.ParameterIndex = i;
            r[ParameterNumber] = p->Constant;
            r[Title] = p->ParamName;
            r[PRMNUM] = QString::number(static_cast<qint64>(i));
        }
        Compute_Overview_Row(slot, *drive, i, r);
        ++written;
        // first and last track the span of rewritten rows; the single dataChanged afterwards
        // covers it, including unchanged rows in between.
        const int at = static_cast<int>(row - 1);
        if (first < 0)
            first = at;
        last = at;
    }
    if (rebuild) {
        // Trims rows_ to the available count, dropping rows left over from a larger earlier build.
        rows_.resize(row);
        endResetModel();
    } else if (first >= 0) {
        emit dataChanged(index(first, 0), index(last, OverviewColumnCount - 1));
    }
    return written;
}

// ---------------------------------------------------------------------------
ParameterOverviewProxy::ParameterOverviewProxy(QObject *parent) : QSortFilterProxyModel(parent)
{
    // With dynamic filtering, the proxy re-tests rows when the source emits dataChanged after a
    // fill.
    setDynamicSortFilter(true);
}

void ParameterOverviewProxy::Set_Filter(const OverviewFilter &filter)
{
    filter_ = filter;
    // invalidateFilter makes the proxy run filterAcceptsRow again on every source row with the new
    // filter.
    invalidateFilter();
}

void ParameterOverviewProxy::Clear_Filter()
{
    Set_Filter(OverviewFilter());
}

bool ParameterOverviewProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // Child rows never exist in this flat model.
    if (sourceParent.isValid())
        return false;
    // Only a ParameterOverviewModel source has rows to test; with any other source model no row is
    // shown.
    const auto *model = qobject_cast<const ParameterOverviewModel *>(sourceModel());
    const OverviewRow *row = model ? model->Row(sourceRow) : nullptr;
    return row && Overview_Row_Accepted(*row, filter_);
}
