// The operator's display model: the writers place texts cell by cell, compare
// with what they wrote last and announce only real changes.
#include "LcdModel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
// A string of n spaces, used to spell out the blank cells the expected lines are padded with.
QString Blanks(int n) { return QString(n, QLatin1Char(' ')); }
} // namespace

// WriteLCDLine fills all 24 cells of a line: alignment 0 places text at the left, 1 centres it and
// 2 places it at the right, any other value is taken as left; longer text is cut to 24 and shorter
// text is padded with blanks.
TEST(LcdModel, LineWriterPlacesTextByAlignment)
{
    struct Case {
        QString text;
        int32_t alignment;
        QString cells; // the 24 cells
    };
    const QString twenty = QStringLiteral("ABCDEFGHIJKLMNOPQRST");
    const QString twentyThree = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVW");
    const QString thirty = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
    // Centring splits the spare cells with the odd one on the right: "Monitor Menu" leaves 24 - 12
    // = 12 spare cells, so 6 go on each side; 23 letters leave 1 spare cell, which goes to the
    // right, so the text does not move.
    const Case cases[] = {
        {QStringLiteral("Monitor Menu"), 0, QStringLiteral("Monitor Menu") + Blanks(12)},
        {QStringLiteral("Monitor Menu"), 1, Blanks(6) + QStringLiteral("Monitor Menu") + Blanks(6)},
        {QStringLiteral("Monitor Menu"), 2, Blanks(12) + QStringLiteral("Monitor Menu")},
        {twenty, 1, Blanks(2) + twenty + Blanks(2)}, // starts in cell 3
        {twentyThree, 1, twentyThree + Blanks(1)},   // not shifted
        {thirty, 1, thirty.left(24)},
        {thirty, 0, thirty.left(24)},
        {thirty, 2, thirty.left(24)},
        {QStringLiteral("abc"), 7, QStringLiteral("abc") + Blanks(21)}, // unformatted, rest blanked
        {QString(), 1, Blanks(24)},
    };
    for (const Case &c : cases) {
        LcdModel lcd;
        lcd.WriteLCDLine(3, c.text, c.alignment, true);
        EXPECT_EQ(lcd.Line(3), c.cells) << c.text.toStdString() << " alignment " << c.alignment;
        EXPECT_TRUE(lcd.LineVisible(3));
    }
}

// The line cache is keyed on the text, so an alignment change alone does not move the cells, while
// a visibility change is applied and signalled on its own.
TEST(LcdModel, UnchangedTextIsNotRedrawnUntilTheCachesAreReset)
{
    LcdModel lcd;
    lcd.WriteLCDLine1(QStringLiteral("Programming"), 1, true);
    const QString shown = lcd.Line(1);
    QSignalSpy spy(&lcd, &LcdModel::changed);

    // The same text with another alignment changes nothing on the display.
    lcd.WriteLCDLine1(QStringLiteral("Programming"), 0, true);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(lcd.Line(1), shown);

    // Visibility alone is applied without rewriting the cells.
    lcd.WriteLCDLine1(QStringLiteral("Programming"), 0, false);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(lcd.LineVisible(1));
    EXPECT_EQ(lcd.Line(1), shown);

    // After the window is shown again the same text is written anew.
    lcd.ResetLineCaches();
    // Cleared so that only the signal from the write after the reset is counted.
    spy.clear();
    lcd.WriteLCDLine1(QStringLiteral("Programming"), 0, false);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(lcd.Line(1), QStringLiteral("Programming") + Blanks(13));
}

// Monitor lines are 18 cells wide, so "U1-02   0.00Hz" (14 cells) gets 4 trailing blanks; they
// keep caches separate from the 24-cell lines.
TEST(LcdModel, MonitorLinesHaveEighteenCellsAndTheirOwnCaches)
{
    LcdModel lcd;
    lcd.WriteMonitorLines(QStringLiteral("U1-02   0.00Hz"), QStringLiteral("U1-03   0.0A"), 0, true);
    EXPECT_EQ(lcd.MonitorLine(1), QStringLiteral("U1-02   0.00Hz    "));
    EXPECT_EQ(lcd.MonitorLine(2), QStringLiteral("U1-03   0.0A      "));
    EXPECT_TRUE(lcd.MonitorVisible());
    lcd.WriteMonitorLines(QStringLiteral("0123456789ABCDEFGHIJ"), QStringLiteral("U1-03   0.0A"), 2, true);
    // A 20-cell text written with right alignment keeps its first 18 cells, the same cut as left
    // alignment.
    EXPECT_EQ(lcd.MonitorLine(1), QStringLiteral("0123456789ABCDEFGH"));
    QSignalSpy spy(&lcd, &LcdModel::changed);
    // The text matches the monitor cache, so a new alignment (1) does not trigger a redraw.
    lcd.WriteMonitorLines(QStringLiteral("0123456789ABCDEFGHIJ"), QStringLiteral("U1-03   0.0A"), 1, true);
    EXPECT_EQ(spy.count(), 0);
}

// An edit message takes the five value cells CH07..CH11 and blanks the code cells, the unit cells
// and every decimal point.
TEST(LcdModel, EditMessageClearsTheCodeUnitsAndDecimalPoints)
{
    LcdModel lcd;
    lcd.SetCodeCells(QStringLiteral("b1-01"));
    lcd.SetUnitCells(QStringLiteral("Hz"));
    lcd.SetDecimalPoint(2);

    struct Case {
        QString text;
        int32_t alignment;
        QString value; // CH07..CH11
    };
    // In five cells "dnE" leaves 2 spare cells, one on each side; "EF" aligned right leaves 3
    // blanks in front; "CALLOUT" is cut to "CALLO"; alignment 9 falls back to left.
    const Case cases[] = {
        {QStringLiteral("dnE"), 1, QStringLiteral(" dnE ")},
        {QStringLiteral("oL1"), 0, QStringLiteral("oL1  ")},
        {QStringLiteral("EF"), 2, QStringLiteral("   EF")},
        {QStringLiteral("CALLOUT"), 1, QStringLiteral("CALLO")},
        {QStringLiteral("ab"), 9, QStringLiteral("ab   ")},
    };
    for (const Case &c : cases) {
        lcd.WriteEditMessage(c.text, c.alignment, true);
        EXPECT_EQ(lcd.EditText(7, 11), c.value) << c.text.toStdString();
        EXPECT_EQ(lcd.EditText(1, 6), Blanks(6));
        EXPECT_EQ(lcd.UnitText(), Blanks(6));
        for (int dp = 1; dp <= 4; ++dp)
            EXPECT_FALSE(lcd.DecimalPointShown(dp));
        EXPECT_TRUE(lcd.EditVisible());
    }

    // The same message again changes nothing; after a value was drawn it is
    // written again although its text equals the cache.
    QSignalSpy spy(&lcd, &LcdModel::changed);
    lcd.WriteEditMessage(QStringLiteral("ab"), 9, true);
    EXPECT_EQ(spy.count(), 0);
    // Drawing new code cells makes the next message write again even though its text matches the
    // cache, so the code cells are blanked once more.
    lcd.SetCodeCells(QStringLiteral("U1-01"));
    lcd.WriteEditMessage(QStringLiteral("ab"), 9, true);
    EXPECT_EQ(lcd.EditText(1, 5), Blanks(5));
}

// Each setter applies only values in its own range and leaves the previous state in place for
// anything else.
TEST(LcdModel, DecimalPointsSymbolsSeparatorsAndPanelsIgnoreValuesOutsideTheirRange)
{
    LcdModel lcd;
    const struct {
        int32_t digits;
        int lit; // 0 none
    } points[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 4}, {-1, 4}};
    for (const auto &c : points) {
        lcd.SetDecimalPoint(c.digits);
        for (int dp = 1; dp <= 4; ++dp)
            EXPECT_EQ(lcd.DecimalPointShown(dp), dp == c.lit) << "digits " << c.digits << " DP" << dp;
    }

    lcd.SetModeSymbol(SYMBOL_QUICKSETUP);
    // 4 is not an accepted symbol, so SYMBOL_QUICKSETUP remains shown.
    lcd.SetModeSymbol(4);
    EXPECT_EQ(lcd.Symbol(), SYMBOL_QUICKSETUP);
    lcd.SetModeSymbol(SYMBOL_NONE);
    EXPECT_EQ(lcd.Symbol(), SYMBOL_NONE);

    lcd.SetLCDSeparators(1, 1);
    lcd.SetLCDSeparators(2, 0);
    EXPECT_TRUE(lcd.SeparatorVisible(1));
    EXPECT_FALSE(lcd.SeparatorVisible(2));

    lcd.SetEditPanelVisible(1);
    // 2 is ignored here, so the panel stays visible after the 1.
    lcd.SetEditPanelVisible(2);
    EXPECT_TRUE(lcd.EditVisible());
    lcd.SetEditPanelVisible(0);
    EXPECT_FALSE(lcd.EditVisible());
}

// Each icon slot keeps the last value it was given and redraws only when that value changes; a
// value without an image in that slot shows nothing (-1).
TEST(LcdModel, IconSlotsSwitchOnlyOnChangeAndValuesWithoutImageHide)
{
    LcdModel lcd;
    // At start every cache is 0 and nothing is shown: selecting 0 shows nothing.
    lcd.SetTopIcons(0, 0, 0, 0);
    EXPECT_EQ(lcd.SlotImage(TOP_1), -1);

    lcd.SetTopIcons(1, 0, 2, 1);
    EXPECT_EQ(lcd.SlotImage(TOP_1), 1);
    EXPECT_EQ(lcd.SlotImage(TOP_3), 2);
    EXPECT_EQ(LcdModel::Slot_Image_Text(TOP_3, lcd.SlotImage(TOP_3)), QStringLiteral("PRG"));

    QSignalSpy spy(&lcd, &LcdModel::changed);
    lcd.SetTopIcons(1, 0, 2, 1);
    EXPECT_EQ(spy.count(), 0);

    // The order of the arguments is slots 1, 2 and 3 of the bottom row.
    lcd.SetBottomIcons(1, 2, 9); // 9 has no image in slot 3
    EXPECT_EQ(lcd.SlotImage(BOTTOM_2), 2);
    EXPECT_EQ(lcd.SlotImage(BOTTOM_3), -1);
    lcd.SetBottomIcons(1, 2, 4);
    EXPECT_EQ(LcdModel::Slot_Image_Text(BOTTOM_3, lcd.SlotImage(BOTTOM_3)), QStringLiteral("RESET"));

    // After the window's show the next selection switches even when equal
    // to what was selected before.
    lcd.SetBottomIcons(0, 2, 0);
    EXPECT_EQ(lcd.SlotImage(BOTTOM_1), 0);
    lcd.ResetBottomIconCaches();
    lcd.SetBottomIcons(5, 2, 4);
    EXPECT_EQ(lcd.SlotImage(BOTTOM_1), 5);
    EXPECT_EQ(lcd.SlotImage(BOTTOM_3), 4);
}

// Each Blink call with true toggles the cells set in the mask; mask bit n selects cell CH(11 - n).
TEST(LcdModel, CursorCellsBlinkOnEditScreensOnly)
{
    LcdModel lcd;
    // Bit 4 (0x10) maps to cell 11 - 4 = CH07. The second call with the same mask brings that cell
    // back.
    lcd.Blink(0x10, true); // CH07
    for (int c = 1; c <= 11; ++c)
        EXPECT_EQ(lcd.EditCellShown(c), c != 7) << c;
    lcd.Blink(0x10, true);
    EXPECT_TRUE(lcd.EditCellShown(7));
    // 0x7C0 covers bits 6 to 10, which are cells CH05 down to CH01.
    lcd.Blink(0x7C0, true); // CH01..CH05
    for (int c = 1; c <= 11; ++c)
        EXPECT_EQ(lcd.EditCellShown(c), c > 5) << c;
    lcd.Blink(0x7C0, false); // another screen: everything shown
    for (int c = 1; c <= 11; ++c)
        EXPECT_TRUE(lcd.EditCellShown(c)) << c;
}

// UpdateLCDScreen applies every part of an LcdScreen in one call: icons, lines with their
// visibility flags, the edit panel and the separators; the lines not marked visible and the
// monitor area end up hidden.
TEST(LcdModel, ScreenIsComposedOfAllItsParts)
{
    LcdModel lcd;
    LcdScreen s;
    s.Top1 = 4;
    s.Top3 = 2;
    s.Bottom1 = 3;
    s.Bottom2 = 1;
    s.Bottom3 = 3;
    s.Lines[0] = QStringLiteral("Accel Time 1");
    s.LineVisible[0] = true;
    s.Lines[3] = QStringLiteral("(0.0 - 6000.0)");
    s.LineVisible[3] = true;
    s.EditPanel = 1;
    s.Separator1 = 1;
    lcd.UpdateLCDScreen(s);
    EXPECT_EQ(lcd.Line(1).trimmed(), QStringLiteral("Accel Time 1"));
    EXPECT_EQ(lcd.Line(4).trimmed(), QStringLiteral("(0.0 - 6000.0)"));
    EXPECT_FALSE(lcd.LineVisible(2));
    EXPECT_FALSE(lcd.MonitorVisible());
    EXPECT_TRUE(lcd.EditVisible());
    EXPECT_TRUE(lcd.SeparatorVisible(1));
    EXPECT_EQ(LcdModel::Slot_Image_Text(TOP_1, lcd.SlotImage(TOP_1)), QStringLiteral("-PRMSET-"));
}
