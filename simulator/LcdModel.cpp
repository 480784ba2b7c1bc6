/*
 * Keeps the display's content as per-cell strings and visibility flags. Each writer compares its
 * input with a cache of what it wrote last and emits changed only for an area that really changed.
 * Fit shapes a text to a cell count, and WriteCells spreads it one character per cell.
 * UpdateLCDScreen applies a whole LcdScreen through the single writers, so one call may emit
 * several areas. The reset methods spoil the line and bottom-icon caches so the next writes pass,
 * and the getters read the cells back as joined strings.
 */
#include "LcdModel.h"

namespace {
// One space marks an empty cell; the clear test of WriteEditMessage compares against it.
const QString Blank = QStringLiteral(" ");

// Image names of every slot, by value; an empty name has no image.
const QStringList &Slot_Images(int slot)
{
    // Position 0 of every list is empty, so value 0 always hides the slot's image; callers check
    // slot before indexing.
    static const std::array<QStringList, LCD_SLOT_COUNT> images = {{
        {QString(), QStringLiteral("-MODE-"), QStringLiteral("-MONITR-"), QStringLiteral("-VERIFY-"),
         QStringLiteral("-PRMSET-"), QStringLiteral("-A.TUNE-"), QStringLiteral("-SETUP-")},
        {QString(), QStringLiteral("KLOV")},
        {QString(), QStringLiteral("DRV"), QStringLiteral("PRG")},
        {QString(), QStringLiteral("RDY")},
        {QString(), QStringLiteral("JOG"), QStringLiteral("HELP"), QStringLiteral("\u2190"), QStringLiteral("HOME"),
         QStringLiteral("ESC")},
        {QString(), QStringLiteral("FWD"), QStringLiteral("REV")},
        {QString(), QStringLiteral("FWD/REV"), QStringLiteral("DATA"), QStringLiteral("\u2192"),
         QStringLiteral("RESET")},
        {QString(), QStringLiteral("LSEQ"), QStringLiteral("RSEQ")},
        {QString(), QStringLiteral("LREF"), QStringLiteral("RREF")},
    }};
    return images[slot];
}
} // namespace

// Cells start blank, CH06 holds "=", every edit cell is shown and no slot shows an image;
// slotCache_ starts at 0, which matches that hidden state.
LcdModel::LcdModel(QObject *parent) : QObject(parent)
{
    for (auto &l : lines_)
        l.fill(Blank);
    for (auto &l : monLines_)
        l.fill(Blank);
    edit_.fill(Blank);
    edit_[5] = QStringLiteral("=");
    editShown_.fill(true);
    unit_.fill(Blank);
    slotImage_.fill(-1);
}

QString LcdModel::Slot_Image_Text(int slot, int32_t value)
{
    if (slot < 0 || slot >= LCD_SLOT_COUNT)
        return QString();
    const QStringList &names = Slot_Images(slot);
    return (value >= 0 && value < names.size()) ? names[value] : QString();
}

int LcdModel::Slot_Image_Count(int slot)
{
    return (slot < 0 || slot >= LCD_SLOT_COUNT) ? 0 : static_cast<int>(Slot_Images(slot).size());
}

// "%-n.ns" for 0, centred and then "%-n.ns" for 1, "%n.ns" for 2, the text
// itself for any other alignment.
QString LcdModel::Fit(const QString &text, int32_t alignment, int cells)
{
    switch (alignment) {
    case 0: return text.left(cells).leftJustified(cells, QLatin1Char(' '));
    case 1: {
        // Half the free cells go in front, rounded down: "ABC" in 8 cells gets pad 2 and becomes "
        // ABC   "; a text longer than the cells gets no pad and is cut.
        const int pad = (cells - static_cast<int>(text.size())) / 2;
        const QString t = pad > 0 ? QString(pad, QLatin1Char(' ')) + text : text;
        return t.left(cells).leftJustified(cells, QLatin1Char(' '));
    }
    case 2: return text.left(cells).rightJustified(cells, QLatin1Char(' '));
    // Left uncut here; WriteCells then drops characters past the cells and blanks the rest.
    default: return text;
    }
}

// Character k of text into cell k; cells past its end are blanked.
void LcdModel::WriteCells(QString *cells, int count, const QString &text)
{
    for (int k = 0; k < count; ++k)
        cells[k] = k < text.size() ? QString(text[k]) : Blank;
}

void LcdModel::UpdateLCDScreen(const LcdScreen &s)
{
    SetTopIcons(s.Top1, s.Top2, s.Top3, s.Top4);
    SetBottomIcons(s.Bottom1, s.Bottom2, s.Bottom3);
    SetSeqRefLabels(s.Seq, s.Ref);
    for (int i = 0; i < 5; ++i)
        WriteLCDLine(i + 1, s.Lines[i], s.LineAlign[i], s.LineVisible[i]);
    WriteMonitorLines(s.Monitor1, s.Monitor2, s.MonitorAlign, s.MonitorVisible);
    SetModeSymbol(s.Symbol);
    SetEditPanelVisible(s.EditPanel);
    SetLCDSeparators(s.Separator1, s.Separator2);
}

void LcdModel::WriteLCDLine(int line, const QString &text, int32_t alignment, bool visible)
{
    if (line < 1 || line > 5)
        return;
    const int i = line - 1;
    const auto area = static_cast<LcdArea>(i);
    // A visibility change emits on its own, so one call can emit the line's area twice.
    if (lineVisible_[i] != visible) {
        lineVisible_[i] = visible;
        Emit(area);
    }
    // The cache holds the raw text, not the fitted one, so the same text with another alignment is
    // not rewritten.
    if (text == lineCache_[i])
        return;
    lineCache_[i] = text;
    WriteCells(lines_[i].data(), LineCells, Fit(text, alignment, LineCells));
    Emit(area);
}

void LcdModel::WriteMonitorLines(const QString &text1, const QString &text2, int32_t alignment, bool visible)
{
    bool dirty = false;
    if (monitorVisible_ != visible) {
        monitorVisible_ = visible;
        dirty = true;
    }
    const QString texts[2] = {text1, text2};
    for (int i = 0; i < 2; ++i) {
        if (texts[i] == monCache_[i])
            continue;
        monCache_[i] = texts[i];
        WriteCells(monLines_[i].data(), MonitorCells, Fit(texts[i], alignment, MonitorCells));
        dirty = true;
    }
    if (dirty)
        Emit(LcdArea::Monitor);
}

void LcdModel::WriteEditMessage(const QString &text, int32_t alignment, bool visible)
{
    SetEditVisible(visible);
    // Clear means CH01..CH06, the unit cells and the decimal points are all blank or off; CH06
    // holds "=" from construction, so the first message always writes.
    bool clear = true;
    for (int k = 0; k < 6; ++k)
        clear = clear && edit_[k] == Blank;
    for (const QString &u : unit_)
        clear = clear && u == Blank;
    for (bool d : dp_)
        clear = clear && !d;
    // Repeating the last message is skipped only while nothing else has written those cells since,
    // so a formatter's code, "=" or unit written between two equal messages is wiped again.
    if (text == editMessageCache_ && clear)
        return;
    editMessageCache_ = text;
    const QString fitted = Fit(text, alignment, 5);
    for (int k = 0; k < 6; ++k)
        edit_[k] = Blank;
    unit_.fill(Blank);
    dp_.fill(false);
    // The message fills only CH07..CH11; CH01..CH06 were just blanked.
    WriteCells(edit_.data() + 6, 5, fitted);
    Emit(LcdArea::Edit);
}

void LcdModel::SetSlot(int slot, int32_t value)
{
    // The raw value is cached, so any different value passes this check, even one with no image.
    if (slotCache_[slot] == value)
        return;
    slotCache_[slot] = value;
    // Values beyond the slot's list show nothing: TOP_2 has two entries, so 5 and 9 both map to
    // -1, and switching between them emits nothing.
    const int32_t image = (value >= 0 && value < Slot_Image_Count(slot)) ? value : -1;
    if (slotImage_[slot] != image) {
        slotImage_[slot] = image;
        Emit(LcdArea::Icons);
    }
}

void LcdModel::SetTopIcons(int32_t s1, int32_t s2, int32_t s3, int32_t s4)
{
    SetSlot(TOP_1, s1);
    SetSlot(TOP_2, s2);
    SetSlot(TOP_3, s3);
    SetSlot(TOP_4, s4);
}

void LcdModel::SetBottomIcons(int32_t s1, int32_t s2, int32_t s3)
{
    SetSlot(BOTTOM_1, s1);
    SetSlot(BOTTOM_2, s2);
    SetSlot(BOTTOM_3, s3);
}

void LcdModel::SetSeqRefLabels(int32_t seq, int32_t ref)
{
    SetSlot(SEQ, seq);
    SetSlot(REF, ref);
}

void LcdModel::SetModeSymbol(int32_t symbol)
{
    // Values outside SYMBOL_NONE..SYMBOL_AUTOTUNING are ignored and keep the current symbol.
    if (symbol < SYMBOL_NONE || symbol > SYMBOL_AUTOTUNING || symbol == symbol_)
        return;
    symbol_ = symbol;
    Emit(LcdArea::Symbol);
}

void LcdModel::SetEditPanelVisible(int32_t show)
{
    // Only 0 and 1 count; any other value leaves the edit panel as it is.
    if (show == 0 || show == 1)
        SetEditVisible(show == 1);
}

void LcdModel::SetLCDSeparators(int32_t s1, int32_t s2)
{
    bool dirty = false;
    const int32_t s[2] = {s1, s2};
    for (int i = 0; i < 2; ++i)
        if ((s[i] == 0 || s[i] == 1) && separator_[i] != (s[i] == 1)) {
            separator_[i] = s[i] == 1;
            dirty = true;
        }
    if (dirty)
        Emit(LcdArea::Separators);
}

void LcdModel::SetEditVisible(bool visible)
{
    if (editVisible_ == visible)
        return;
    editVisible_ = visible;
    Emit(LcdArea::Edit);
}

namespace {
// Writes text into cells, blanking past its end; true when a cell changed.
bool Put_Cells(QString *cells, int count, const QString &text)
{
    bool dirty = false;
    for (int k = 0; k < count; ++k) {
        const QString c = k < text.size() ? QString(text[k]) : QStringLiteral(" ");
        if (cells[k] != c) {
            cells[k] = c;
            dirty = true;
        }
    }
    return dirty;
}
} // namespace

void LcdModel::SetCodeCells(const QString &code)
{
    // Put_Cells reports a real change, so each formatter setter emits Edit only then; unlike
    // WriteEditMessage, these setters keep no text cache.
    if (Put_Cells(edit_.data(), 5, code))
        Emit(LcdArea::Edit);
}

void LcdModel::SetEqualsCell(const QString &text)
{
    if (Put_Cells(edit_.data() + 5, 1, text))
        Emit(LcdArea::Edit);
}

void LcdModel::SetValueCells(const QString &digits)
{
    if (Put_Cells(edit_.data() + 6, 5, digits))
        Emit(LcdArea::Edit);
}

void LcdModel::SetUnitCells(const QString &unit)
{
    if (Put_Cells(unit_.data(), UnitCells, unit))
        Emit(LcdArea::Edit);
}

void LcdModel::SetDecimalPoint(int32_t digits)
{
    if (digits < 0 || digits > 4)
        return;
    bool dirty = false;
    // No point matches 0, so 0 turns all four off; 3, for example, lights dp_[2] alone and clears
    // the rest.
    for (int d = 1; d <= DecimalPoints; ++d) {
        const bool on = d == digits;
        if (dp_[d - 1] != on) {
            dp_[d - 1] = on;
            dirty = true;
        }
    }
    if (dirty)
        Emit(LcdArea::Edit);
}

void LcdModel::SetOffPanel(bool visible)
{
    if (offVisible_ == visible)
        return;
    offVisible_ = visible;
    Emit(LcdArea::Off);
}

void LcdModel::SetComment(const QString &text)
{
    if (comment_ == text)
        return;
    comment_ = text;
    Emit(LcdArea::Comment);
}

void LcdModel::SetCommentVisible(bool visible)
{
    if (commentVisible_ == visible)
        return;
    commentVisible_ = visible;
    Emit(LcdArea::Comment);
}

void LcdModel::ResetLineCaches()
{
    // A text no screen writes, so that the next write of each line redraws it.
    const QString never = QStringLiteral("@AAAAAAA");
    // Only the five lines and two monitor lines are spoiled; the edit message and slot caches keep
    // their values.
    lineCache_.fill(never);
    monCache_.fill(never);
}

void LcdModel::ResetBottomIconCaches()
{
    // Each is one past its slot's images: BOTTOM_1 has six (0..5) and BOTTOM_3 has five (0..4).
    // The cache check therefore never skips the next write of any of those values.
    slotCache_[BOTTOM_1] = 6;
    slotCache_[BOTTOM_3] = 5;
}

void LcdModel::Blink(uint16_t cursor, bool blinkScreen)
{
    bool dirty = false;
    for (int k = 0; k < EditCells; ++k) {
        // Cell k tests bit 0x400 >> k: k 0 is 0x400 for CH01 and k 10 is 0x001 for CH11; with
        // blinkScreen false every bit counts as clear and all cells come back shown.
        const bool bit = blinkScreen && (cursor & (0x400u >> k));
        // A set bit flips the cell on each call, so repeated calls from the blink timer make it
        // flash.
        const bool next = Blink_State(bit, editShown_[k]);
        if (next != editShown_[k]) {
            editShown_[k] = next;
            dirty = true;
        }
    }
    if (dirty)
        Emit(LcdArea::Edit);
}

QString LcdModel::Line(int line) const
{
    QString s;
    if (line >= 1 && line <= 5)
        for (const QString &c : lines_[line - 1])
            s += c;
    return s;
}

bool LcdModel::LineVisible(int line) const
{
    return line >= 1 && line <= 5 && lineVisible_[line - 1];
}

QString LcdModel::MonitorLine(int line) const
{
    QString s;
    if (line == 1 || line == 2)
        for (const QString &c : monLines_[line - 1])
            s += c;
    return s;
}

QString LcdModel::EditCell(int cell) const
{
    return (cell >= 1 && cell <= EditCells) ? edit_[cell - 1] : QString();
}

bool LcdModel::EditCellShown(int cell) const
{
    return cell >= 1 && cell <= EditCells && editShown_[cell - 1];
}

QString LcdModel::EditText(int first, int last) const
{
    QString s;
    // Cells outside 1..11 add nothing, and first greater than last gives an empty string.
    for (int k = first; k <= last; ++k)
        s += EditCell(k);
    return s;
}

bool LcdModel::DecimalPointShown(int dp) const
{
    return dp >= 1 && dp <= DecimalPoints && dp_[dp - 1];
}

QString LcdModel::UnitText() const
{
    QString s;
    for (const QString &c : unit_)
        s += c;
    return s;
}
