#pragma once
// The liquid-crystal display of the simulated digital operator, without a
// window: five 24-cell text lines, two 18-cell monitor lines, the large edit
// line (code, "=", five value digits, four decimal points, six unit cells),
// the icon slots of the top and bottom bars, the large mode symbols, two
// separators, the full-display comment panel and the blank panel shown while
// the drive is off.
//
// Every writer compares with what it wrote last and touches nothing when
// that is unchanged; a real change is announced with changed(area), so the
// widget repaints only that part of the display.

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>

// Parts of the display that repaint together.
enum class LcdArea : int {
    Line1 = 0,
    Line2,
    Line3,
    Line4,
    Line5,
    Monitor,
    Edit,
    Icons,
    Symbol,
    Separators,
    Comment,
    Off,
};

// Icon slots and the images each value selects (index = slot value). A value
// without an entry only hides the image shown before.
enum LcdSlot : int { TOP_1 = 0, TOP_2, TOP_3, TOP_4, BOTTOM_1, BOTTOM_2, BOTTOM_3, SEQ, REF, LCD_SLOT_COUNT };

// Large mode symbols.
enum : int32_t { SYMBOL_NONE = 0, SYMBOL_PROGRAMMING = 1, SYMBOL_QUICKSETUP = 2, SYMBOL_AUTOTUNING = 3 };

// One whole screen: the arguments of LcdModel::UpdateLCDScreen.
struct LcdScreen {
    int32_t Top1 = 0, Top2 = 0, Top3 = 0, Top4 = 0;
    int32_t Bottom1 = 0, Bottom2 = 0, Bottom3 = 0;
    int32_t Seq = 0, Ref = 0;
    std::array<QString, 5> Lines;
    std::array<int32_t, 5> LineAlign{1, 1, 1, 1, 1};
    std::array<bool, 5> LineVisible{};
    QString Monitor1, Monitor2;
    int32_t MonitorAlign = 0;
    bool MonitorVisible = false;
    int32_t Symbol = SYMBOL_NONE;
    int32_t EditPanel = 0;
    int32_t Separator1 = 0, Separator2 = 0;
};

class LcdModel : public QObject {
    Q_OBJECT
public:
    static constexpr int LineCells = 24;
    static constexpr int MonitorCells = 18;
    static constexpr int EditCells = 11;  // CH01..CH11
    static constexpr int UnitCells = 6;   // Unit01..Unit06
    static constexpr int DecimalPoints = 4; // DP01..DP04

    explicit LcdModel(QObject *parent = nullptr);

    // --- writers -----------------------------------------------------------
    void UpdateLCDScreen(const LcdScreen &s);
    // line 1..5; alignment 0 left, 1 centred, 2 right, other: the text as it is.
    void WriteLCDLine(int line, const QString &text, int32_t alignment, bool visible);
    void WriteLCDLine1(const QString &t, int32_t a, bool v) { WriteLCDLine(1, t, a, v); }
    void WriteLCDLine2(const QString &t, int32_t a, bool v) { WriteLCDLine(2, t, a, v); }
    void WriteLCDLine3(const QString &t, int32_t a, bool v) { WriteLCDLine(3, t, a, v); }
    void WriteLCDLine4(const QString &t, int32_t a, bool v) { WriteLCDLine(4, t, a, v); }
    void WriteLCDLine5(const QString &t, int32_t a, bool v) { WriteLCDLine(5, t, a, v); }
    void WriteMonitorLines(const QString &text1, const QString &text2, int32_t alignment, bool visible);
    void WriteEditMessage(const QString &text, int32_t alignment, bool visible);
    void SetTopIcons(int32_t s1, int32_t s2, int32_t s3, int32_t s4);
    void SetBottomIcons(int32_t s1, int32_t s2, int32_t s3);
    void SetSeqRefLabels(int32_t seq, int32_t ref);
    void SetModeSymbol(int32_t symbol);
    void SetEditPanelVisible(int32_t show);
    void SetLCDSeparators(int32_t s1, int32_t s2);

    // Edit-line cells written by the value formatters.
    void SetEditVisible(bool visible);
    void SetCodeCells(const QString &code);        // CH01..CH05, blank past the end
    void SetEqualsCell(const QString &text);       // CH06
    void SetValueCells(const QString &digits);     // CH07..CH11, blank past the end
    void SetUnitCells(const QString &unit);        // Unit01..Unit06, blank past the end
    // 0 hides all four points, 1..4 lights DP01..DP04 alone, above 4 changes nothing.
    void SetDecimalPoint(int32_t digits);

    // The blank display while the drive is off, and the full-display message.
    void SetOffPanel(bool visible);
    void SetComment(const QString &text);
    void SetCommentVisible(bool visible);

    // After the window is shown or the power changes: the next write of every
    // line redraws it.
    void ResetLineCaches();
    // At the window's show: the next F1 and F2 label selection always switches.
    void ResetBottomIconCaches();

    // Cursor blinking: cells whose bit of cursor is set (0x400 = CH01 ...
    // 0x001 = CH11) toggle, every other cell is shown; blinkScreen false shows
    // all cells.
    void Blink(uint16_t cursor, bool blinkScreen);
    static bool Blink_State(bool cursorBit, bool visible) { return cursorBit ? !visible : true; }

    // --- what the display shows ---------------------------------------------
    QString Line(int line) const;              // 24 cells
    bool LineVisible(int line) const;
    QString MonitorLine(int line) const;       // 18 cells
    bool MonitorVisible() const { return monitorVisible_; }
    bool EditVisible() const { return editVisible_; }
    QString EditCell(int cell) const;          // cell 1..11
    bool EditCellShown(int cell) const;        // blink state
    QString EditText(int first, int last) const; // cells first..last
    bool DecimalPointShown(int dp) const;      // DP01..DP04
    QString UnitText() const;                  // six cells
    // The image a slot shows: its value, or -1 when none is shown.
    int32_t SlotImage(int slot) const { return slotImage_[slot]; }
    int32_t Symbol() const { return symbol_; }
    bool SeparatorVisible(int n) const { return separator_[n - 1]; }
    bool OffVisible() const { return offVisible_; }
    bool CommentVisible() const { return commentVisible_; }
    QString Comment() const { return comment_; }

    // Names of the images of each slot, "" for values without an image.
    static QString Slot_Image_Text(int slot, int32_t value);
    static int Slot_Image_Count(int slot);

signals:
    void changed(LcdArea area);

private:
    static QString Fit(const QString &text, int32_t alignment, int cells);
    void WriteCells(QString *cells, int count, const QString &text);
    void SetSlot(int slot, int32_t value);
    void Emit(LcdArea a) { emit changed(a); }

    std::array<std::array<QString, LineCells>, 5> lines_;
    std::array<bool, 5> lineVisible_{};
    std::array<QString, 5> lineCache_;
    std::array<std::array<QString, MonitorCells>, 2> monLines_;
    std::array<QString, 2> monCache_;
    bool monitorVisible_ = false;
    std::array<QString, EditCells> edit_;
    std::array<bool, EditCells> editShown_{};
    std::array<bool, DecimalPoints> dp_{};
    std::array<QString, UnitCells> unit_;
    QString editMessageCache_;
    bool editVisible_ = false;
    std::array<int32_t, LCD_SLOT_COUNT> slotCache_{};
    std::array<int32_t, LCD_SLOT_COUNT> slotImage_{};
    int32_t symbol_ = SYMBOL_NONE;
    std::array<bool, 2> separator_{};
    bool offVisible_ = true;
    bool commentVisible_ = false;
    QString comment_;
};
