/*
 * Tests the program's shared helpers, each test feeding fixed inputs and comparing against
 * expected text, numbers or flags. Several tests change global state (the number separators, the
 * Qt message handler, the logging filter rules) and set it back at their end, so later tests run
 * with the defaults.
 */
#include "Helpers.h"

#include <QLoggingCategory>
#include <gtest/gtest.h>

TEST(Helpers, RoundHalfAway)
{
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3, where rounding half to even
    // would give 2 and -2; -0.49 gives 0.
    struct { long double x; int32_t want; } cases[] = {
        {0.5L, 1}, {-0.5L, -1}, {1.4999L, 1}, {-7.5L, -8}, {2.5L, 3}, {-2.5L, -3}, {2.49L, 2}, {0.0L, 0}, {-0.49L, 0},
    };
    for (auto &c : cases)
        EXPECT_EQ(RoundHalfAway(c.x), c.want) << static_cast<double>(c.x);
}

TEST(Helpers, HexTexts)
{
    // Always two uppercase digits, with the leading zero kept: 0x0F gives "0F".
    EXPECT_EQ(Byte_To_Hex(0x00), "00");
    EXPECT_EQ(Byte_To_Hex(0xAF), "AF");
    EXPECT_EQ(Byte_To_Hex(0x0F), "0F");
    EXPECT_EQ(Word_To_Hex(0x0A1F), "0A1F");
    EXPECT_EQ(Word_To_Hex(0xFFFF), "FFFF");
}

TEST(Helpers, SanitizeFileName)
{
    QString s = "a/b:c?d\"e*f<g>h\\i|j";
    SanitizeFileName(s);
    EXPECT_EQ(s, "a_b_c_d_e_f_g_h_i_j");
    QString empty;
    SanitizeFileName(empty);
    EXPECT_TRUE(empty.isEmpty());
    QString plain = "Project 1.x";
    SanitizeFileName(plain);
    EXPECT_EQ(plain, "Project 1.x");
}

TEST(Helpers, CharSet)
{
    TCharSet set{};
    // The set is a bitmap of 32-bit words: 65 sets bit 1 of word 2, and 255 sets bit 31 of word 7.
    set[65 / 32] |= 1u << (65 % 32);
    set[255 / 32] |= 1u << (255 % 32);
    EXPECT_TRUE(IsCharInSet('A', set));
    EXPECT_TRUE(IsCharInSet(255, set));
    EXPECT_FALSE(IsCharInSet('B', set));
    EXPECT_FALSE(IsCharInSet(0, set));
}

TEST(Helpers, EqualSeparatorsFallBack)
{
    // Equal separators are refused: the decimal separator falls back to '.', and the thousand
    // separator keeps ','.
    Apply_Number_Separators(QChar(','), QChar(','));
    EXPECT_EQ(Decimal_Separator, QChar('.'));
    EXPECT_EQ(Thousand_Separator, QChar(','));
    Apply_Number_Separators(QChar(','), QChar('.'));
    EXPECT_EQ(Decimal_Separator, QChar(','));
    EXPECT_EQ(Thousand_Separator, QChar('.'));
    // Called last so later tests see the separators it sets, not the ones left by this test.
    InitNumberSeparators();
}

TEST(Helpers, TraceFormat)
{
    QString out;
    // %* takes its width, 4, from the list, so the empty string is padded to four spaces.
    EXPECT_TRUE(Format_Trace_Text("%*s*** calling script %s", {4, QString(), QString("NAME")}, out));
    EXPECT_EQ(out, "    *** calling script NAME");
    // %x gives lowercase hex: 255 becomes "ff".
    EXPECT_TRUE(Format_Trace_Text("+++ %s = %d (0x%x)", {QString("A"), 255, 255}, out));
    EXPECT_EQ(out, "+++ A = 255 (0xff)");
    // Mismatches give no text and no error.
    EXPECT_FALSE(Format_Trace_Text("%d", {QString("text")}, out));
    EXPECT_FALSE(Format_Trace_Text("%s %s", {QString("one")}, out));
    EXPECT_FALSE(Format_Trace_Text("%s", {QString("a"), QString("b")}, out));
    EXPECT_FALSE(Format_Trace_Text("%q", {1}, out));
    Trace_Format("%d", {QString("x")}); // must simply do nothing
}

TEST(Helpers, StartupFolders)
{
    Init_Shared_Helpers("/opt/k9/bin/k9300sim");
    EXPECT_EQ(Program_Folder, "/opt/k9/bin");
    EXPECT_FALSE(Temp_Folder.isEmpty());
    EXPECT_FALSE(Temp_Folder.endsWith('/'));
    EXPECT_FALSE(Project_Active);
}

TEST(Helpers, QuotedTextIsCutToAFewHundredCharacters)
{
    // at is exactly Quoted_Text_Limit characters long and passes unchanged; one more character, or
    // 4 MiB of them, is cut to the limit and followed by "...".
    const QString at = QString(Quoted_Text_Limit, QLatin1Char('a'));
    const struct {
        QString text, quoted;
    } cases[] = {
        {"", ""},
        {"<b>short</b>", "<b>short</b>"},
        {at, at},
        {at + "b", at + "..."},
        {QString(4 * 1024 * 1024, QLatin1Char('a')), at + "..."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Quoted_Text(c.text), c.quoted) << c.text.size();
}

TEST(Helpers, ScriptTraceIsOffUnlessTheLoggingRulesAskForIt)
{
    // Static because the handler is a lambda without captures, turned into a plain function
    // pointer, so it can reach only static data.
    static QStringList seen;
    seen.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
        seen << m;
    });
    const auto run = [] {
        seen.clear();
        Trace_Format(QStringLiteral("*** executescript_sta"), {});
        return seen;
    };
    // The program's default: nothing reaches the log.
    QLoggingCategory::setFilterRules(QString());
    EXPECT_TRUE(run().isEmpty());
    // What QT_LOGGING_RULES="k9300.script.debug=true" switches on.
    QLoggingCategory::setFilterRules(QStringLiteral("k9300.script.debug=true"));
    EXPECT_EQ(run(), QStringList{QStringLiteral("*** executescript_sta")});
    QLoggingCategory::setFilterRules(QString());
    // Restored only after the filter rules are reset, so no trace after this test reaches the
    // collecting handler.
    qInstallMessageHandler(previous);
}
