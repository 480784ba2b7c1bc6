// The dependency script interpreter on a small drive held in memory.

#include "test_script_support.h"

#include "ScriptEngineChanges.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Exercises executescript on Script_Test_Drive, a drive held in memory whose parameters have a
// name, an ID, pending and committed fields, and an optional script whose first line is a name.
// The fixture initialises the engine, builds a fresh drive with A1-01 as the script source plus
// three targets, and points REF table reads at Fake_Change_Rows. Run prepends a name line and
// returns the recorded result code. Scripts write Pending fields, so most checks read those. B1-01
// starts at kUntouched, which makes a missing write visible.
constexpr int32_t kUntouched = 12345;

class ScriptEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp is also called again in the middle of tests by NestingTest and RefTest to start
        // over, so it has to rebuild everything itself.
        Init_Script_Engine();
        d = Script_Test_Drive();
        rows = Fake_Change_Rows();
        // The row source is a pointer to the fixture member. TearDown clears it so a later test
        // never reads a destroyed object.
        Set_Change_Row_Source(&rows);
        // The order of Add calls fixes the indices used throughout. B1-02 starts at 7, E1-05 at 0,
        // and, as later comments show, new parameters start with limits of -100000 and 100000.
        src = d.Add(QStringLiteral("A1-01"), 1);
        a = d.Add(QStringLiteral("B1-01"), 2, kUntouched);
        b = d.Add(QStringLiteral("B1-02"), 3, 7);
        e105 = d.Add(QStringLiteral("E1-05"), 4, 0);
    }
    void TearDown() override { Set_Change_Row_Source(nullptr); }
    uint32_t Run(const QStringList &lines)
    {
        // The first script line is never executed, so a name line goes in front and every line the
        // test passes runs.
        d.Set_Script(src, QStringList{QStringLiteral("TEST SCRIPT")} + lines);
        return d.Run(src);
    }
    // Only Pending is read here. SetFamilyWritesEveryFieldPendingOnly shows that scripts leave
    // Committed alone.
    int32_t Pending(int idx) const { return d.P(idx)->Value.Pending; }

    Quiet_Trace quiet;
    Script_Test_Drive d;
    Fake_Change_Rows rows;
    int src = 0, a = 0, b = 0, e105 = 0;
};

struct ExprCase {
    const char *expr;
    int32_t expected;
};

TEST_F(ScriptEngineTest, IntegerExpressionsRunLeftToRightAndWrap)
{
    // Operators have no precedence and apply left to right, so "2 + 3 * 4" is (2+3)*4 = 20 and "10
    // - 3 - 2" is 5. Division and remainder truncate toward zero (-7/2 = -3, -7%3 = -1) and give 0
    // for a zero divisor. Unknown words and malformed hex count as 0, comparisons and AND/OR give
    // 0 or 1, and "5 ^ 3" gives 5. Arithmetic wraps at 32 bits: 2147483647 + 1 is INT32_MIN, and
    // 65536 * 65536 is 0.
    const ExprCase cases[] = {
        {"2 + 3 * 4", 20},
        {"1 / 0", 0},
        {"7 % 0", 0},
        {"(2 + 3) * 4", 20},
        {"2 + (3 * 4)", 14},
        {"10 - 3 - 2", 5},
        {"-7 / 2", -3},
        {"-7 % 3", -1},
        {"0X1F", 31},
        {"0XFFFFFFFF", -1},
        {"0XZZ", 0},
        {"ABC + 5", 5},
        {"6 & 3", 2},
        {"6 | 3", 7},
        {"1 AND 0", 0},
        {"2 AND 3", 1},
        {"0 OR 2", 1},
        {"3 == 3", 1},
        {"3 != 3", 0},
        {"2 <= 3", 1},
        {"2 >= 3", 0},
        {"2 < 3", 1},
        {"2 > 3", 0},
        {"5 ^ 3", 5},
        {"TRUE + TRUE", 2},
        {"FALSE", 0},
        {"VAL B1-02.VAL * 3", 21},
        {"VAL b1-02.max", 100000},
        {"VAL ZZ-99.VAL + 1", 1},
        {"VAL B1-02.NOPE + 1", 1},
        {"REGVAL NOPE", 0},
        {"2147483647 + 1", INT32_MIN},
        {"-2147483648 / -1", INT32_MIN},
        {"-2147483648 % -1", 0},
        {"65536 * 65536", 0},
    };
    for (const ExprCase &c : cases) {
        // Resetting before every case ensures that a case which writes nothing still ends at
        // kUntouched, rather than showing the previous case's result.
        d.P(a)->Value.Pending = kUntouched;
        EXPECT_EQ(Run({QStringLiteral("SET B1-01.VAL = ") + QLatin1String(c.expr)}), 0u) << c.expr;
        EXPECT_EQ(Pending(a), c.expected) << c.expr;
    }
}

TEST_F(ScriptEngineTest, ExpressionErrorsAreRecordedAndTheFieldKept)
{
    // A failed evaluation records its code and skips the SET, so B1-01 keeps kUntouched. An
    // unclosed parenthesis counts as a missing operand, while a bad group inside parentheses gives
    // SubExpression.
    const struct {
        const char *expr;
        uint32_t code;
    } cases[] = {
        {"(2 + 3", ScriptResult::OperandMissing},
        {"1 + (VAL) * 2", ScriptResult::SubExpression},
        {"VAL", ScriptResult::OperandMissing},
        {"REGVAL", ScriptResult::OperandMissing},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Run({QStringLiteral("SET B1-01.VAL = ") + QLatin1String(c.expr)}), c.code) << c.expr;
        EXPECT_EQ(Pending(a), kUntouched) << c.expr;
    }
}

TEST_F(ScriptEngineTest, FloatExpressionsTruncateOrRoundHalfAway)
{
    // The float forms compute in floating point and convert at the end, still strictly left to
    // right: "1 + 2 * 0.5" is 1.5, giving 1. FSETL truncates toward zero (7.5 gives 7, -7.5 gives
    // -7) and saturates (1E12 gives INT32_MAX). FSETS caps positive results at 65535 and truncates
    // 123.9 to 123, while -70000 passes unchanged. Division by zero gives 0.
    const struct {
        const char *line;
        int32_t expected;
    } cases[] = {
        {"FSETL B1-01.VAL = 2.5 * 3", 7},
        {"FSETL B1-01.VAL = -2.5 * 3", -7},
        {"FSETL B1-01.VAL = 1 / 0", 0},
        {"FSETL B1-01.VAL = 1 + 2 * 0.5", 1},
        {"FSETL B1-01.VAL = VAL B1-02.VAL / 2", 3},
        {"FSETL B1-01.VAL = 0X10 + 0.9", 16},
        {"FSETL B1-01.VAL = 1 & 5", 1},
        {"FSETL B1-01.VAL = 1E12", INT32_MAX},
        {"FSETS B1-01.VAL = 70000.7", 65535},
        {"FSETS B1-01.VAL = 123.9", 123},
        {"FSETS B1-01.VAL = -70000", -70000},
    };
    for (const auto &c : cases) {
        d.P(a)->Value.Pending = kUntouched;
        EXPECT_EQ(Run({QLatin1String(c.line)}), 0u) << c.line;
        EXPECT_EQ(Pending(a), c.expected) << c.line;
    }
    // An unknown target in a float set records the same SetFailed code as an integer SET.
    EXPECT_EQ(Run({QStringLiteral("FSETL ZZ-01.VAL = 1")}), ScriptResult::SetFailed);
}

TEST_F(ScriptEngineTest, SetFamilyWritesEveryFieldPendingOnly)
{
    // Each of the nine field names is written in its own run. Every one must end up in Pending
    // while its Committed stays different from 99.
    const char *fields[] = {"VAL", "MIN", "MAX", "DEF", "UNITID", "DISP", "PREVAL", "SELECTID", "DISPTYPE"};
    for (const char *f : fields) {
        const QString line = QStringLiteral("DSET B1-02.%1 = 99").arg(QLatin1String(f));
        EXPECT_EQ(Run({line}), 0u) << f;
    }
    const PRM_Rec *p = d.P(b);
    for (const TScriptableInteger *f : {&p->Value, &p->MinVal, &p->MaxVal, &p->DefVal, &p->UnitID,
                                        &p->DisplayFlag, &p->PrevVal, &p->SelectID, &p->DispType}) {
        EXPECT_EQ(f->Pending, 99);
        EXPECT_NE(f->Committed, 99);
    }
    // ScriptTouched reads 1 after nine writes over nine runs, so here it behaves as a mark, not a
    // count.
    EXPECT_EQ(p->ScriptTouched, 1);
    // an unknown parameter or field records 0x25000014 and the script goes on
    EXPECT_EQ(Run({QStringLiteral("SET ZZ-01.VAL = 1"), QStringLiteral("SET B1-01.VAL = 3")}), ScriptResult::SetFailed);
    EXPECT_EQ(Pending(a), 3);
    EXPECT_EQ(Run({QStringLiteral("SET B1-01.WHAT = 1")}), ScriptResult::SetFailed);
    // A name with no field after it fails just like an unknown field.
    EXPECT_EQ(Run({QStringLiteral("SET B1-01 = 1")}), ScriptResult::SetFailed);
}

TEST_F(ScriptEngineTest, EqualWriteLeavesTheParameterUntouched)
{
    // B1-02 already holds 7, so writing 7 does not mark it as touched.
    EXPECT_EQ(Run({QStringLiteral("SET B1-02.VAL = 7")}), 0u);
    EXPECT_EQ(d.P(b)->ScriptTouched, 0);
}

TEST_F(ScriptEngineTest, FirstLineIsTheNameAndNeverRuns)
{
    QStringList names;
    // The script is set directly, without a name line, so its first real statement is taken as the
    // name and skipped. That is why B1-01 keeps kUntouched while B1-02 becomes 6.
    d.Set_Script(src, {QStringLiteral("SET B1-01.VAL = 5"), QStringLiteral("SET B1-02.VAL = 6")});
    // The callback gets the owner pointer back. According to the expectation, it is called once,
    // with the name line only.
    auto progress = [](void *owner, const QString &line) { static_cast<QStringList *>(owner)->append(line); };
    EXPECT_EQ(d.Run(src, progress, &names), 0u);
    EXPECT_EQ(Pending(a), kUntouched);
    EXPECT_EQ(Pending(b), 6);
    EXPECT_EQ(names, QStringList{QStringLiteral("SET B1-01.VAL = 5")});
}

TEST_F(ScriptEngineTest, ScriptWithoutTextOrOutsideTheTableGivesZero)
{
    // B1-02 has no script text, so running it gives 0.
    EXPECT_EQ(d.Run(b), 0u);
    // Source indices 0 and 99 both give 0, even with null progress arguments; 99 lies beyond the
    // four parameters added.
    EXPECT_EQ(executescript(1, 0, d.Drive->Parameters, nullptr, nullptr, 0, d.Drive->ParameterCount), 0u);
    EXPECT_EQ(executescript(1, 0, d.Drive->Parameters, nullptr, nullptr, 99, d.Drive->ParameterCount), 0u);
}

TEST_F(ScriptEngineTest, LowerCaseScriptRunsInATurkishLocale)
{
    // In Turkish, lowercase i has a different capital, so this checks that lowercase keywords and
    // fields such as "if" and "min" still match. The saved locale is restored before any
    // assertion, so a failure cannot leave the locale changed for later tests.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    const uint32_t r = Run({QStringLiteral("if val b1-02.val == 7 then"), QStringLiteral("set b1-01.min = 4"),
                            QStringLiteral("endif"), QStringLiteral("alldisp nondisp")});
    QLocale::setDefault(saved);
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(d.P(a)->MinVal.Pending, 4);
    // "alldisp nondisp" sets every display flag to 0, the same mapping that
    // AllDispSetsTheFlagBelowId100000 checks.
    EXPECT_EQ(d.P(a)->DisplayFlag.Pending, 0);
}

// --- IF / ELSE / ELSE IF --------------------------------------------------

TEST_F(ScriptEngineTest, IfElseChainsPickOneBranch)
{
    // B1-02 is 7; each chain sets B1-01 to the number of the branch taken.
    const struct {
        const char *cond1, *cond2;
        int32_t expected;
    } cases[] = {
        {"VAL B1-02.VAL == 7", "TRUE", 1},  // first branch, ELSE IF skipped to ENDIF
        {"VAL B1-02.VAL == 1", "TRUE", 2},  // skip to ELSE, then ELSE IF taken
        {"FALSE", "FALSE", 3},              // both false: the final ELSE
    };
    for (const auto &c : cases) {
        // Both values are reset per case, so a branch that does not run leaves kUntouched and 0
        // behind.
        d.P(a)->Value.Pending = kUntouched;
        d.P(b)->MaxVal.Pending = 0;
        // The first line holds IF, condition, THEN and a statement together. The final SET after
        // the chain runs in all three cases and copies the branch number into B1-02.MIN.
        const uint32_t r = Run({QStringLiteral("IF %1 THEN SET B1-01.VAL = 1").arg(QLatin1String(c.cond1)),
                                QStringLiteral("ELSE IF %1 THEN").arg(QLatin1String(c.cond2)),
                                QStringLiteral("SET B1-01.VAL = 2"),
                                QStringLiteral("IF TRUE THEN"), // nested IF inside a branch
                                QStringLiteral("SET B1-02.MAX = 50"),
                                QStringLiteral("ENDIF"),
                                QStringLiteral("ELSE"),
                                QStringLiteral("SET B1-01.VAL = 3"),
                                QStringLiteral("ENDIF"),
                                QStringLiteral("SET B1-02.MIN = VAL B1-01.VAL")});
        EXPECT_EQ(r, 0u) << c.cond1;
        EXPECT_EQ(Pending(a), c.expected) << c.cond1;
        // The nested IF sits inside the ELSE IF branch, so MAX becomes 50 only when branch 2 ran.
        EXPECT_EQ(d.P(b)->MaxVal.Pending, c.expected == 2 ? 50 : 0) << c.cond1;
        EXPECT_EQ(d.P(b)->MinVal.Pending, c.expected) << c.cond1; // the line after the chain runs
    }
}

TEST_F(ScriptEngineTest, SkippedBlocksSkipNestedIfsWhole)
{
    // The outer condition is false, so the whole inner IF..ELSE..ENDIF and the SET after it are
    // passed over as one unit. The inner ELSE does not end the skip, and only the outer ELSE runs,
    // setting B1-02 to 4.
    EXPECT_EQ(Run({QStringLiteral("IF FALSE THEN"), QStringLiteral("IF TRUE THEN"), QStringLiteral("SET B1-01.VAL = 1"),
                   QStringLiteral("ELSE"), QStringLiteral("SET B1-01.VAL = 2"), QStringLiteral("ENDIF"),
                   QStringLiteral("SET B1-01.VAL = 3"), QStringLiteral("ELSE"), QStringLiteral("SET B1-02.VAL = 4"),
                   QStringLiteral("ENDIF")}),
              0u);
    EXPECT_EQ(Pending(a), kUntouched);
    EXPECT_EQ(Pending(b), 4);
}

TEST_F(ScriptEngineTest, ConditionMaySpanLines)
{
    // the line break is removed from the condition, so the first line ends in a blank
    EXPECT_EQ(Run({QStringLiteral("IF VAL B1-02.VAL "), QStringLiteral("== 7 THEN"), QStringLiteral("SET B1-01.VAL = 1"),
                   QStringLiteral("ENDIF")}),
              0u);
    EXPECT_EQ(Pending(a), 1);
}

TEST_F(ScriptEngineTest, IfErrorsEndTheLevel)
{
    // A condition of 2 is rejected with IfCondition. Neither the block nor the line after its
    // ENDIF runs, so B1-01 and B1-02 keep kUntouched and 7.
    EXPECT_EQ(Run({QStringLiteral("IF 2 THEN"), QStringLiteral("SET B1-01.VAL = 1"), QStringLiteral("ENDIF"),
                   QStringLiteral("SET B1-02.VAL = 2")}),
              ScriptResult::IfCondition);
    EXPECT_EQ(Pending(a), kUntouched);
    EXPECT_EQ(Pending(b), 7);
    EXPECT_EQ(Run({QStringLiteral("IF (1 THEN"), QStringLiteral("ENDIF")}), ScriptResult::IfCondition);
    // When THEN is missing, the following SET does not run either.
    EXPECT_EQ(Run({QStringLiteral("IF 1"), QStringLiteral("SET B1-01.VAL = 1")}), ScriptResult::IfWithoutThen);
    EXPECT_EQ(Pending(a), kUntouched);
    // an error recorded inside a block ends the enclosing block at its ENDIF
    EXPECT_EQ(Run({QStringLiteral("IF TRUE THEN"), QStringLiteral("SET ZZ-01.VAL = 1"),
                   QStringLiteral("SET B1-01.VAL = 5"), QStringLiteral("ENDIF"), QStringLiteral("SET B1-02.VAL = 9")}),
              ScriptResult::SetFailed);
    // Inside the block, the SET after the failing line still runs (B1-01 becomes 5). The SET after
    // ENDIF is not reached, so B1-02 stays 7.
    EXPECT_EQ(Pending(a), 5);
    EXPECT_EQ(Pending(b), 7);
}

TEST_F(ScriptEngineTest, NestingIsLimitedWithAnErrorInsteadOfACrash)
{
    // IF blocks n deep (executed or skipped) around a SET, and expressions in
    // n parentheses; a depth far beyond the limit would overflow the stack.
    const auto ifs = [](int n, const char *condition) {
        QStringList lines;
        // Only the outermost IF gets the given condition; the inner ones are TRUE. With FALSE,
        // every inner level therefore consists of lines being skipped.
        for (int i = 0; i < n; ++i)
            lines << QStringLiteral("IF %1 THEN").arg(QLatin1String(i == 0 ? condition : "TRUE"));
        lines << QStringLiteral("SET B1-01.VAL = 1");
        for (int i = 0; i < n; ++i)
            lines << QStringLiteral("ENDIF");
        lines << QStringLiteral("SET B1-02.VAL = 2");
        return lines;
    };
    const auto parens = [](const char *keyword, int n) {
        return QStringList{QLatin1String(keyword) + QStringLiteral(" B1-01.VAL = ") + QString(n, QLatin1Char('(')) +
                           QStringLiteral("5") + QString(n, QLatin1Char(')'))};
    };
    // Up to limit levels run normally. One level more gives NestingTooDeep, and not even the SET
    // after the ENDIFs runs. Skipped blocks pass at limit depth, but a depth of 100000 fails even
    // when skipped. Parentheses deeper than the limit give SubExpression for both SET and FSETL.
    const int limit = Script_Depth_Limit;
    const struct {
        QStringList lines;
        uint32_t result;
        int32_t a, b; // pending values of B1-01 and B1-02 after the run
    } cases[] = {
        {ifs(limit, "TRUE"), 0, 1, 2},
        {ifs(limit + 1, "TRUE"), ScriptResult::NestingTooDeep, kUntouched, 7},
        {ifs(100000, "TRUE"), ScriptResult::NestingTooDeep, kUntouched, 7},
        {ifs(limit, "FALSE"), 0, kUntouched, 2},
        {ifs(100000, "FALSE"), ScriptResult::NestingTooDeep, kUntouched, 7},
        {parens("SET", limit), 0, 5, 7},
        {parens("SET", limit + 1), ScriptResult::SubExpression, kUntouched, 7},
        {parens("SET", 1000000), ScriptResult::SubExpression, kUntouched, 7},
        {parens("FSETL", limit), 0, 5, 7},
        {parens("FSETL", 1000000), ScriptResult::SubExpression, kUntouched, 7},
    };
    for (const auto &c : cases) {
        // The label keeps only the first 40 characters and the line count, since one case has
        // 200000 lines and another a line of two million characters.
        SCOPED_TRACE(c.lines.first().left(40).toStdString() + " x" + std::to_string(c.lines.size()));
        d.P(a)->Value.Pending = kUntouched;
        d.P(b)->Value.Pending = 7;
        EXPECT_EQ(Run(c.lines), c.result);
        EXPECT_EQ(Pending(a), c.a);
        EXPECT_EQ(Pending(b), c.b);
    }
}

TEST_F(ScriptEngineTest, StrayEndifEndsTheScript)
{
    // An ENDIF that matches no IF ends the run with 0, so B1-02 keeps 7.
    EXPECT_EQ(Run({QStringLiteral("SET B1-01.VAL = 1"), QStringLiteral("ENDIF"), QStringLiteral("SET B1-02.VAL = 2")}), 0u);
    EXPECT_EQ(Pending(a), 1);
    EXPECT_EQ(Pending(b), 7);
}

TEST_F(ScriptEngineTest, UnknownKeywordsAreSkipped)
{
    // An unknown keyword and an empty line are passed over without recording an error.
    EXPECT_EQ(Run({QStringLiteral("FROBNICATE 1 2"), QStringLiteral(""), QStringLiteral("SET B1-01.VAL = 1")}), 0u);
    EXPECT_EQ(Pending(a), 1);
}

// --- registers --------------------------------------------------------------

TEST_F(ScriptEngineTest, RegistersPersistBetweenRuns)
{
    // R1 and F1 are declared and set in the first run. The second run declares them again and
    // still sees 41 and 5, so REG on an existing name keeps its value. This yields R1 = 41 + 1 =
    // 42, and FSETL gives 5 + 42 = 47.
    EXPECT_EQ(Run({QStringLiteral("REG R1"), QStringLiteral("REGSET R1 = 41"), QStringLiteral("FREG F1"),
                   QStringLiteral("FREGSET F1 = 2.5 * 2")}),
              0u);
    EXPECT_EQ(Run({QStringLiteral("REG R1"), QStringLiteral("DREGSET R1 = REGVAL R1 + 1"), QStringLiteral("FREG F1"),
                   QStringLiteral("SET B1-01.VAL = REGVAL R1"), QStringLiteral("FSETL B1-02.VAL = FREGVAL F1 + REGVAL R1")}),
              0u);
    int32_t v = 0;
    // The lowercase name is found, so register lookup ignores case.
    ASSERT_TRUE(Script_Register_Value(QStringLiteral("r1"), v));
    EXPECT_EQ(v, 42);
    float f = 0;
    ASSERT_TRUE(Script_Float_Register_Value(QStringLiteral("F1"), f));
    EXPECT_FLOAT_EQ(f, 5.0f);
    EXPECT_EQ(Pending(a), 42);
    EXPECT_EQ(Pending(b), 47);
    // Setting a register that was never declared records SetFailed, for integer and float
    // registers alike.
    EXPECT_EQ(Run({QStringLiteral("REGSET NOPE = 1")}), ScriptResult::SetFailed);
    EXPECT_EQ(Run({QStringLiteral("FREGSET NOPE = 1")}), ScriptResult::SetFailed);
}

TEST_F(ScriptEngineTest, FortyFirstRegisterTakesOverTheLastSlot)
{
    // Forty registers are declared, holding 1 to 40. The forty-first REG finds the table full and
    // reuses the last slot: R40 disappears, R41 reads 0, R39 keeps 39, and the count stays at 40.
    QStringList lines;
    for (int i = 1; i <= 40; ++i)
        lines << QStringLiteral("REG R%1").arg(i) << QStringLiteral("REGSET R%1 = %1").arg(i);
    lines << QStringLiteral("REG R41");
    EXPECT_EQ(Run(lines), 0u);
    EXPECT_EQ(Script_Register_Count(), 40);
    int32_t v = -1;
    EXPECT_FALSE(Script_Register_Value(QStringLiteral("R40"), v));
    ASSERT_TRUE(Script_Register_Value(QStringLiteral("R41"), v));
    EXPECT_EQ(v, 0);
    ASSERT_TRUE(Script_Register_Value(QStringLiteral("R39"), v));
    EXPECT_EQ(v, 39);
}

// --- nested runs, CALL, ENDCAL ---------------------------------------------

// A chain of parameters Cn whose scripts each SETDEP the next one.
class NestingTest : public ScriptEngineTest {
protected:
    // Adds length + 1 parameters, C0-00 to Cn-00, at consecutive indices with IDs 100 + i. Each
    // script SETDEPs the next link's VAL to 1, and the last one sets B1-02.MAX to 1. A MAX of 1
    // therefore means every nested run took place. The return value is the index of C0-00.
    int Build_Chain(int length)
    {
        int first = 0;
        for (int i = 0; i <= length; ++i) {
            const int idx = d.Add(QStringLiteral("C%1-00").arg(i), 100 + i);
            if (i == 0)
                first = idx;
        }
        for (int i = 0; i <= length; ++i)
            d.Set_Script(first + i, {QStringLiteral("LEVEL %1").arg(i),
                                     i < length ? QStringLiteral("SETDEP C%1-00.VAL = 1").arg(i + 1)
                                                : QStringLiteral("SET B1-02.MAX = 1")});
        return first;
    }
};

TEST_F(NestingTest, TwelveNestedRunsAndNoMore)
{
    const int first = Build_Chain(12); // the top script and 12 nested runs
    EXPECT_EQ(d.Run(first), 0u);
    EXPECT_EQ(d.P(b)->MaxVal.Pending, 1);

    // The base SetUp rebuilds the drive and the rows, so the 13-link chain starts from a fresh
    // drive.
    ScriptEngineTest::SetUp();
    const int first13 = Build_Chain(13);
    // The thirteenth nested run is refused, and the result is SetFailed.
    EXPECT_EQ(d.Run(first13), ScriptResult::SetFailed);
    EXPECT_EQ(d.P(first13 + 13)->Value.Pending, 1); // SETDEP writes in any case
}

TEST_F(NestingTest, RefusedRunDoesNotRefuseLaterOnes)
{
    const int first = Build_Chain(13);
    const int q = d.Add(QStringLiteral("Q1-01"), 500, 0, {QStringLiteral("Q"), QStringLiteral("SET B1-02.MIN = 8")});
    d.Set_Script(src, {QStringLiteral("TOP"), QStringLiteral("SETDEP C0-00.VAL = 1"), QStringLiteral("SETDEP Q1-01.VAL = 5")});
    (void)first;
    // The refusal deep in the C chain does not stop the later SETDEP from running Q1-01's script:
    // B1-02.MIN becomes 8 and Q1-01 becomes 5, while the result still reports SetFailed.
    EXPECT_EQ(d.Run(src), ScriptResult::SetFailed);
    EXPECT_EQ(d.P(b)->MinVal.Pending, 8);
    EXPECT_EQ(d.P(q)->Value.Pending, 5);
}

TEST_F(ScriptEngineTest, SetdepRunsTheTargetOnlyWhenTheValueChanges)
{
    d.Set_Script(b, {QStringLiteral("B"), QStringLiteral("SET B1-01.MAX = VAL B1-02.VAL")});
    // B1-02 already holds 7, so its script does not run and B1-01.MAX keeps its starting 100000.
    EXPECT_EQ(Run({QStringLiteral("SETDEP B1-02.VAL = 7")}), 0u);
    EXPECT_EQ(d.P(a)->MaxVal.Pending, 100000);
    EXPECT_EQ(Run({QStringLiteral("SETDEP B1-02.VAL = 9")}), 0u);
    EXPECT_EQ(d.P(a)->MaxVal.Pending, 7); // the target's script saw the value before the write
    EXPECT_EQ(Pending(b), 9);
    EXPECT_EQ(Run({QStringLiteral("SETDEP B1-02.MIN = 3")}), 0u); // not VAL: no nested run
    EXPECT_EQ(d.P(a)->MaxVal.Pending, 7);
}

TEST_F(ScriptEngineTest, CallRunsAnotherScriptAndKeepsItsErrors)
{
    // The called script records SetFailed on its first line, then sets B1-01 to 4 and stops at
    // ENDCAL, so its last SET never runs. The caller still returns 0 and goes on to set E1-05.
    d.Set_Script(b, {QStringLiteral("CALLED"), QStringLiteral("SET ZZ-01.VAL = 1"), QStringLiteral("SET B1-01.VAL = 4"),
                     QStringLiteral("ENDCAL"), QStringLiteral("SET B1-01.VAL = 5")});
    EXPECT_EQ(Run({QStringLiteral("CALL B1-02"), QStringLiteral("SET E1-05.VAL = 1")}), 0u);
    EXPECT_EQ(Pending(a), 4);
    EXPECT_EQ(Pending(e105), 1);
    // A CALL to an unknown parameter gives CallFailed, and the line after it does not run.
    EXPECT_EQ(Run({QStringLiteral("CALL ZZ-99"), QStringLiteral("SET E1-05.VAL = 2")}), ScriptResult::CallFailed);
    EXPECT_EQ(Pending(e105), 1);
}

TEST_F(ScriptEngineTest, SelfCallEndsWithAnErrorCode)
{
    // The script calls itself. The chain stops after 12 increments, matching the twelve nested
    // runs allowed in TwelveNestedRunsAndNoMore, and the refusal surfaces as CallFailed.
    d.Set_Script(b, {QStringLiteral("LOOP"), QStringLiteral("SET B1-01.VAL = VAL B1-01.VAL + 1"), QStringLiteral("CALL B1-02")});
    EXPECT_EQ(Run({QStringLiteral("CALL B1-02")}), ScriptResult::CallFailed);
    EXPECT_EQ(Pending(a), kUntouched + 12);
}

TEST_F(ScriptEngineTest, EndcalEndsTheScriptEvenInSkippedBlocks)
{
    // ENDCAL ends the script even inside a false IF, so the SET after ENDIF never runs.
    EXPECT_EQ(Run({QStringLiteral("IF FALSE THEN"), QStringLiteral("ENDCAL"), QStringLiteral("ENDIF"),
                   QStringLiteral("SET B1-01.VAL = 1")}),
              0u);
    EXPECT_EQ(Pending(a), kUntouched);
}

// --- ALLVAL, ALLVALF, ALLDISP, ACCESS, TRACE ---------------------------------

TEST_F(ScriptEngineTest, AllValScalesValueAndLimits)
{
    PRM_Rec *p = d.P(b); // VAL 7 DEF 7 MIN -100000 MAX 100000
    // The text after the operator is evaluated as one operand: 2 + 1 = 3. Value and default become
    // 7 * 3 = 21, and the limits become ±300000.
    EXPECT_EQ(Run({QStringLiteral("ALLVAL (B1-02 * 2 + 1)")}), 0u);
    EXPECT_EQ(p->Value.Pending, 21);
    EXPECT_EQ(p->DefVal.Pending, 21);
    EXPECT_EQ(p->MinVal.Pending, -300000);
    EXPECT_EQ(p->MaxVal.Pending, 300000);
    // Division by zero leaves the values unchanged, and the next division truncates: 21 / 4 = 5.
    EXPECT_EQ(Run({QStringLiteral("ALLVAL (B1-02 / 0)")}), 0u);
    EXPECT_EQ(p->Value.Pending, 21);
    EXPECT_EQ(Run({QStringLiteral("ALLVAL (B1-02 / 4)")}), 0u);
    EXPECT_EQ(p->Value.Pending, 5);
    // A + operator is refused. An unknown parameter name, on the other hand, returns 0 without
    // writing.
    EXPECT_EQ(Run({QStringLiteral("ALLVAL (B1-02 + 4)")}), ScriptResult::AllValFailed);
    EXPECT_EQ(Run({QStringLiteral("ALLVAL (ZZ-01 * 4)")}), 0u);
    // an evaluation error still applies the value computed so far
    EXPECT_EQ(Run({QStringLiteral("ALLVAL (B1-02 * 2 + VAL)")}), ScriptResult::AllValFailed);
    // The operand stops at 2, so the value becomes 5 * 2 = 10.
    EXPECT_EQ(p->Value.Pending, 10);
}

TEST_F(ScriptEngineTest, AllValFloatRoundsHalfAwayFromZero)
{
    PRM_Rec *p = d.P(b);
    // These values show the rounding: 3 * 0.5 = 1.5 gives 2 and -1.5 gives -2, while 5 * 0.5 = 2.5
    // gives 3 and -2.5 gives -3, so halves round away from zero. Next, 2 / 0.4 = 5, division by
    // zero leaves 5, and % is refused.
    p->Value.Pending = 3;
    p->DefVal.Pending = -3;
    p->MinVal.Pending = 5;
    p->MaxVal.Pending = -5;
    EXPECT_EQ(Run({QStringLiteral("ALLVALF (B1-02 * 0.5)")}), 0u);
    EXPECT_EQ(p->Value.Pending, 2);
    EXPECT_EQ(p->DefVal.Pending, -2);
    EXPECT_EQ(p->MinVal.Pending, 3);
    EXPECT_EQ(p->MaxVal.Pending, -3);
    EXPECT_EQ(Run({QStringLiteral("ALLVALF (B1-02 / 0.4)")}), 0u);
    EXPECT_EQ(p->Value.Pending, 5);
    EXPECT_EQ(Run({QStringLiteral("ALLVALF (B1-02 / 0)")}), 0u);
    EXPECT_EQ(p->Value.Pending, 5);
    EXPECT_EQ(Run({QStringLiteral("ALLVALF (B1-02 % 2)")}), ScriptResult::AllValFloatFailed);
}

TEST_F(ScriptEngineTest, AllDispSetsTheFlagBelowId100000)
{
    // A parameter with ID 100000 is skipped by ALLDISP and keeps its flag at 7. Every other
    // parameter gets 0 for NONDISP, 2 for REF and 1 for any other word.
    const int high = d.Add(QStringLiteral("Z9-99"), 100000);
    const struct {
        const char *word;
        int32_t flag;
    } cases[] = {{"NONDISP", 0}, {"REF", 2}, {"OTHER", 1}};
    for (const auto &c : cases) {
        d.P(high)->DisplayFlag.Pending = 7;
        EXPECT_EQ(Run({QStringLiteral("ALLDISP ") + QLatin1String(c.word)}), 0u);
        for (int i = 1; i < high; ++i)
            EXPECT_EQ(d.P(i)->DisplayFlag.Pending, c.flag) << c.word;
        EXPECT_EQ(d.P(high)->DisplayFlag.Pending, 7);
    }
    EXPECT_EQ(Run({QStringLiteral("ALLDISP")}), ScriptResult::AllDispFailed);
}

TEST_F(ScriptEngineTest, AccessWritesControlDispInPlaceAndKeepsTheOldText)
{
    // ACCESS writes the text straight into ControlDisp rather than into a pending field, and
    // records the old text as a direct write. Undo restores the drive's starting text "44444".
    EXPECT_EQ(Run({QStringLiteral("ACCESS (B1-02 0F0F0)")}), 0u);
    EXPECT_EQ(d.P(b)->ControlDisp, QStringLiteral("0F0F0"));
    ASSERT_EQ(Script_Direct_Writes().size(), 1u);
    Undo_Script_Direct_Writes();
    EXPECT_EQ(d.P(b)->ControlDisp, QStringLiteral("44444"));
    EXPECT_EQ(Run({QStringLiteral("ACCESS (ZZ-01 0)")}), ScriptResult::AccessFailed);
}

TEST_F(ScriptEngineTest, TraceStatementsWriteDebuggerLines)
{
    // The run is bracketed by start and stop lines. TEXT output is upper-cased, and a bare value
    // prints with an empty name, in both decimal and hex.
    Trace_Capture trace;
    d.P(a)->Value.Pending = 200;
    EXPECT_EQ(Run({QStringLiteral("TRACE TEXT hello world"), QStringLiteral("TRACE VAL B1-01.VAL"),
                   QStringLiteral("TRACE -1")}),
              0u);
    EXPECT_EQ(trace.Lines, (QStringList{QStringLiteral("*** executescript_sta"), QStringLiteral("+++ HELLO WORLD"),
                                        QStringLiteral("+++ B1-01.VAL = 200 (0xc8)"),
                                        QStringLiteral("+++  = -1 (0xffffffff)"),
                                        QStringLiteral("*** executescript_stp")}));
}

TEST_F(ScriptEngineTest, ModificationsOfE105AreTracedWithTheCallChain)
{
    // Only changes to E1-05 are traced: B1-01's change in INNER does not appear, and neither does
    // the second SET of the same value 5. Each traced change follows the chain of script names,
    // indented two spaces per level.
    d.Set_Script(b, {QStringLiteral("INNER"), QStringLiteral("SET E1-05.MAX = 60"), QStringLiteral("SET B1-01.VAL = 1"),
                     QStringLiteral("ENDCAL")});
    Trace_Capture trace;
    EXPECT_EQ(Run({QStringLiteral("SET E1-05.VAL = 5"), QStringLiteral("SET E1-05.VAL = 5"),
                   QStringLiteral("SETDEP B1-02.VAL = 8"), QStringLiteral("ALLVAL (E1-05 * 2)"), QStringLiteral("ENDCAL")}),
              0u);
    const QStringList expected = {
        QStringLiteral("*** executescript_sta"),
        QStringLiteral("  *** calling script TEST SCRIPT"),
        QStringLiteral("    *** [SetPrmInfoValue] modifying E1-05 (Actual Value): 0 => 5"),
        QStringLiteral("  *** calling script TEST SCRIPT"),
        QStringLiteral("    *** calling script INNER"),
        QStringLiteral("      *** [SetPrmInfoValue] modifying E1-05 (Maximum Value): 100000 => 60"),
        QStringLiteral("  *** calling script TEST SCRIPT"),
        QStringLiteral("    *** [AllValChange] modifying E1-05 (Actual Value): 5 => 10"),
        QStringLiteral("    *** [AllValChange] modifying E1-05 (Minimum Value): -100000 => -200000"),
        QStringLiteral("    *** [AllValChange] modifying E1-05 (Maximum Value): 60 => 120"),
        QStringLiteral("*** executescript_stp"),
    };
    EXPECT_EQ(trace.Lines, expected);
}

// --- REF family -------------------------------------------------------------

class RefTest : public ScriptEngineTest {
protected:
    void SetUp() override
    {
        ScriptEngineTest::SetUp();
        // A1-02 holds 2 and is the selector named in every TBL argument below.
        sel = d.Add(QStringLiteral("A1-02"), 50, 2);
        // ID 2 rows for A1-02 = 2, group 0: B1-01 value/def, B1-02 limits only
        rows.Add(2, 2, 0, 2, 300, true, 10, true, 900, true);
        rows.Add(2, 2, 0, 3, 0, false, -5, true, 0, false);
        rows.Add(2, 2, 0, 9999, 1); // no such parameter: ignored
    }
    int sel = 0;
};

TEST_F(RefTest, EachKindWritesItsFields)
{
    const struct {
        const char *kw;
        bool value, def;
    } cases[] = {{"REF", true, true}, {"DREF", true, true}, {"REFDEP", true, true},
                 {"REFINIT", false, true}, {"REFVAL", true, false}};
    for (const auto &c : cases) {
        // TearDown and SetUp rebuild the drive and rows for each keyword. REFINIT writes only the
        // default, REFVAL only the value, and the others both. All of them write the limits and
        // set KVADependent to 2.
        ScriptEngineTest::TearDown();
        SetUp();
        EXPECT_EQ(Run({QStringLiteral("%1 TBL(2 0 A1-02)").arg(QLatin1String(c.kw))}), 0u) << c.kw;
        const PRM_Rec *p = d.P(a);
        EXPECT_EQ(p->Value.Pending, c.value ? 300 : kUntouched) << c.kw;
        EXPECT_EQ(p->DefVal.Pending, c.def ? 300 : kUntouched) << c.kw;
        EXPECT_EQ(p->MinVal.Pending, 10) << c.kw;
        EXPECT_EQ(p->MaxVal.Pending, 900) << c.kw;
        EXPECT_EQ(p->KVADependent, 2) << c.kw;
        EXPECT_EQ(d.P(b)->MinVal.Pending, -5) << c.kw;
        EXPECT_EQ(d.P(b)->Value.Pending, 7) << c.kw;
    }
}

TEST_F(RefTest, KvaBitsFollowTheTableIdAndAreUndone)
{
    const struct {
        int32_t id;
        int16_t bits;
    } cases[] = {{1, 1}, {4, 1}, {2, 2}, {5, 2}, {7, 2}, {3, 4}, {6, 0}};
    for (const auto &c : cases) {
        // Each case adds a row for another table ID. IDs 1 and 4 give 1; 2, 5 and 7 give 2; 3
        // gives 4; and 6 gives 0. Undo resets the field to 0, so the bits are written directly,
        // not as pending values.
        rows.Add(c.id, 7, 1, 3, 1);
        d.P(b)->KVADependent = 0;
        EXPECT_EQ(Run({QStringLiteral("REFINIT (%1 1 B1-02)").arg(c.id)}), 0u);
        EXPECT_EQ(d.P(b)->KVADependent, c.bits) << c.id;
        Undo_Script_Direct_Writes();
        EXPECT_EQ(d.P(b)->KVADependent, 0) << c.id;
    }
}

TEST_F(RefTest, ArgumentAndReadFailuresEndTheBlock)
{
    // Too few arguments, missing parentheses, an unknown selector and a failing inner expression
    // each give RefArguments and end the block, so the following SET leaves B1-02 at 7.
    const char *bad[] = {"REF (2 0)", "REF 2 0 A1-02", "REF (2 0 ZZ-99)", "REF (2 (VAL) A1-02)"};
    for (const char *line : bad) {
        EXPECT_EQ(Run({QLatin1String(line), QStringLiteral("SET B1-02.VAL = 1")}), ScriptResult::RefArguments) << line;
        EXPECT_EQ(Pending(b), 7) << line;
    }
    // A failing row read, and after that a missing row source, give the same code.
    rows.Fail = true;
    EXPECT_EQ(Run({QStringLiteral("REF (2 0 A1-02)")}), ScriptResult::RefArguments);
    rows.Fail = false;
    Set_Change_Row_Source(nullptr);
    EXPECT_EQ(Run({QStringLiteral("REF (2 0 A1-02)")}), ScriptResult::RefArguments);
}

TEST_F(RefTest, RefdepRunsTheTargetsScriptFirst)
{
    d.Set_Script(a, {QStringLiteral("B1-01 SCRIPT"), QStringLiteral("SET B1-02.MAX = VAL B1-01.VAL")});
    // B1-01's script runs before the table write. It sees B1-01 still at kUntouched and copies
    // that into B1-02.MAX, and only then does REFDEP set B1-01 to 300.
    EXPECT_EQ(Run({QStringLiteral("REFDEP (2 0 A1-02)")}), 0u);
    EXPECT_EQ(d.P(b)->MaxVal.Pending, kUntouched);
    EXPECT_EQ(Pending(a), 300);
    // a failing target script gives 0x25000017 and ends the block
    d.Set_Script(a, {QStringLiteral("B1-01 SCRIPT"), QStringLiteral("IF 5 THEN"), QStringLiteral("ENDIF")});
    // B1-01 is set back to 0 so that it differs from the table's 300 again.
    d.P(a)->Value.Pending = 0;
    EXPECT_EQ(Run({QStringLiteral("REFDEP (2 0 A1-02)"), QStringLiteral("SET B1-02.VAL = 1")}), ScriptResult::RefNestedRun);
    EXPECT_EQ(Pending(b), 7);
}

TEST_F(RefTest, WriteMarksRaiseScriptWriteCountOncePerRun)
{
    // After REF, the SET on B1-01's value raises its count to 1. The limit write on B1-02 and the
    // write to the source A1-01 leave their counts at 0.
    EXPECT_EQ(Run({QStringLiteral("REF (2 0 A1-02)"), QStringLiteral("SET B1-01.VAL = 4"),
                   QStringLiteral("SET B1-02.MIN = 1"), QStringLiteral("SET A1-01.VAL = 3")}),
              0u);
    EXPECT_EQ(d.P(a)->ScriptWriteCount, 1);
    EXPECT_EQ(d.P(b)->ScriptWriteCount, 0); // only limits were written
    EXPECT_EQ(d.P(src)->ScriptWriteCount, 0); // the source itself is not counted
}

} // namespace

namespace {

// Scripts made of random pieces of the language end, leave the depth and the
// registers usable, and a Cancel leaves nothing pending, whatever they hold.
TEST(ScriptEngineRobustness, RandomScriptsEndAndRollBackCleanly)
{
    Quiet_Trace quiet;
    Init_Script_Engine();
    Fake_Change_Rows rows;
    Set_Change_Row_Source(&rows);
    rows.Add(2, 1, 0, 2, 5, true, 1, true, 9, true);
    rows.Add(3, 1, 1, 3, 7);
    // The line break appears three times in the list, so the random scripts get split into lines
    // often.
    const QStringList pieces = {
        "SET", "DSET", "SETDEP", "REG", "REGSET", "FREG", "FREGSET", "FSETS", "FSETL", "IF", "THEN", "ELSE",
        "ENDIF", "CALL", "ENDCAL", "TRACE", "TEXT", "ALLVAL", "ALLVALF", "ACCESS", "ALLDISP", "REF", "DREF",
        "REFINIT", "REFDEP", "REFVAL", "VAL", "REGVAL", "FREGVAL", "A1-01", "B1-01", "B1-02", "B1-01.VAL",
        "B1-02.MAX", "A1-01.VAL", "R1", "F1", "=", "+", "-", "*", "/", "%", "&", "|", "AND", "OR", "==", "<",
        ">=", "(", ")", "(2 1 A1-01)", "(B1-02 * 2)", "0", "1", "-1", "2147483647", "-2147483648", "0X7FFFFFFF",
        "1.5", "1E30", "TRUE", "FALSE", "\r\n", "\r\n", "\r\n"};
    // The fixed seed makes the 300 scripts the same on every run, and each draw uses 15 bits of
    // the state.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    // The cancel answer is installed for the whole loop and removed at the end, so every round
    // that needs confirmation is rejected.
    Scripted_Answer cancel(false);
    frmScriptEngineChanges.Set_Confirmation(&cancel);
    for (int round = 0; round < 300; ++round) {
        Script_Test_Drive d;
        const int src = d.Add(QStringLiteral("A1-01"), 1, 1);
        const int a = d.Add(QStringLiteral("B1-01"), 2, 3);
        const int b = d.Add(QStringLiteral("B1-02"), 3, 4);
        QStringList words[3];
        for (QStringList &w : words) {
            // Each script starts with a name line, so the random words begin on lines that are
            // executed.
            w << QStringLiteral("NAME\r\n");
            const int n = 5 + static_cast<int>(next() % 40);
            for (int i = 0; i < n; ++i)
                w << pieces[static_cast<int>(next() % pieces.size())];
        }
        d.Set_Script(src, {words[0].join(' ')});
        d.Set_Script(a, {words[1].join(' ')});
        d.Set_Script(b, {words[2].join(' ')});
        const QString before = d.P(a)->ControlDisp;
        // Whatever processing returns, nothing may stay pending. When it returns false, the source
        // keeps its committed 1 and any ACCESS write to B1-01 is undone. The ASSERT stops at the
        // first failing script and prints it.
        const bool ok = frmScriptEngineChanges.Process_Dependencies(1, *d.Drive, src, 2, DEP_CONFIRM, QString());
        ASSERT_TRUE(d.Nothing_Pending()) << words[0].join(' ').toStdString();
        if (!ok) {
            EXPECT_EQ(d.P(src)->Value.Committed, 1);
            EXPECT_EQ(d.P(a)->ControlDisp, before);
        }
    }
    // Both global settings are cleared so later tests run with no confirmation and no row source.
    frmScriptEngineChanges.Set_Confirmation(nullptr);
    Set_Change_Row_Source(nullptr);
}

} // namespace
