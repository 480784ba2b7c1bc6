/*
 * Runs the dependency scripts of a drive's parameter table. executescript takes the record at
 * index, uppercases its script and passes it to Run_Script_Text. Run_Block then reads the script
 * line by line, keeps IF/ELSE/ENDIF nesting itself, and sends other keywords to Run_Statement.
 * Statements evaluate strictly left-to-right integer or float expressions and store values through
 * Write, which changes only pending field values, traces one parameter code, and is paired with
 * Mark to count the targets once the run ends. CALL, SETDEP and REFDEP run other parameters'
 * scripts nested under one depth limit. The registers, the code/id maps and the journal of direct
 * ControlDisp and KVADependent writes persist in file-level state between runs; the journal is
 * cleared at the start of each run and can be undone in reverse or forgotten afterwards.
 */
#include "ScriptEngine.h"

#include "Helpers.h"

#include <QHash>
#include <QScopeGuard>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace {

// The value Init_Script_Engine restores to g_nestingLimit.
constexpr int kNestingLimit = 10;
// Number of script names kept for the call-chain trace; names_ has one more slot because its index
// 0 is never used.
constexpr int kNamedLevels = 10;
// Only writes to the parameter whose code equals this text, ignoring case, are traced.
const QString kTraceFilter = QStringLiteral("e1-05");

// ---------------------------------------------------------------------------
// Program-wide state kept between runs.
struct IntRegister {
    QString Name;
    int32_t Value = 0;
};
struct FloatRegister {
    QString Name;
    float Value = 0;
};

// Fixed register slots, of which only the first g_intRegCount are in use; they keep their names
// and values across runs until Reset_Script_Registers.
std::array<IntRegister, Script_Register_Capacity> g_intRegs;
int g_intRegCount = 0;
std::array<FloatRegister, Script_Register_Capacity> g_floatRegs;
int g_floatRegCount = 0;
// Compared against Script_Run::depth_ by CALL and by nested SETDEP/REFDEP runs.
int g_nestingLimit = kNestingLimit;
// Supplies the change-value rows of REF statements; while it is null every REF statement fails
// with RefArguments.
IChangeRowSource *g_rowSource = nullptr;
// Journal of writes that bypass pending values (ControlDisp and KVADependent), kept in order so
// Undo_Script_Direct_Writes can restore them in reverse.
std::vector<Script_Direct_Write> g_directWrites;

template <typename R>
R *Find_Register(std::array<R, Script_Register_Capacity> &regs, int count, const QString &name)
{
    // Linear and case-sensitive; script names arrive already uppercased, so the public lookups
    // uppercase their argument before searching.
    for (int i = 0; i < count; ++i)
        if (regs[i].Name == name)
            return &regs[i];
    return nullptr;
}

// Declares a register: an existing one keeps its value; when all slots are in
// use the last slot is taken over by the new name.
template <typename R>
void Declare_Register(std::array<R, Script_Register_Capacity> &regs, int &count, const QString &name)
{
    if (Find_Register(regs, count, name))
        return;
    // When every slot is used, count stays at capacity and the last slot is renamed, so the
    // register held there loses both its name and its value.
    if (count < Script_Register_Capacity)
        ++count;
    regs[count - 1].Name = name;
    // A new or taken-over register always starts at 0.
    regs[count - 1].Value = 0;
}

// ---------------------------------------------------------------------------
// 32-bit arithmetic that wraps like the drive firmware's and never traps.
int32_t Wrap_Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
// Arithmetic in uint32_t is defined modulo 2^32, so INT32_MIN - 1 gives INT32_MAX instead of
// signed overflow.
int32_t Wrap_Sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t Wrap_Mul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
int32_t Wrap_Div(int32_t a, int32_t b)
{
    // A zero divisor yields 0 instead of trapping.
    if (b == 0)
        return 0;
    // INT32_MIN / -1 overflows int32; INT32_MIN is the result the wrapped negation would give.
    if (a == INT32_MIN && b == -1)
        return INT32_MIN;
    return a / b;
}
int32_t Wrap_Mod(int32_t a, int32_t b)
{
    // Any remainder by -1 is 0, and INT32_MIN % -1 is undefined in C++, so -1 is answered without
    // dividing.
    if (b == 0 || b == -1)
        return 0;
    return a % b;
}

// Float to integer, truncated toward zero; out-of-range values saturate and
// NaN gives 0 so that no script can reach undefined behaviour.
int32_t Truncate_Float(float f)
{
    if (std::isnan(f))
        return 0;
    // 2147483648.0f is exactly 2^31, the first float above INT32_MAX; every value from it upward
    // saturates.
    if (f >= 2147483648.0f)
        return INT32_MAX;
    // -2^31 itself lands here as well, and it equals INT32_MIN.
    if (f <= -2147483648.0f)
        return INT32_MIN;
    // static_cast truncates toward zero: -2.7f gives -2, 2.7f gives 2.
    return static_cast<int32_t>(f);
}

int32_t Round_Float(float f)
{
    // Widened to long double because 2147483647 cannot be held as a float and would round to 2^31,
    // shifting the saturation boundary.
    const long double x = f;
    if (std::isnan(x))
        return 0;
    if (x >= 2147483647.0L)
        return INT32_MAX;
    if (x <= -2147483648.0L)
        return INT32_MIN;
    return RoundHalfAway(x);
}

// ---------------------------------------------------------------------------
// Tokens.
struct Token {
    QString Text;
    bool Parenthesised = false;
    // A "()" token has empty text but still counts as a token; only a token with neither text nor
    // parentheses is empty.
    bool Empty() const { return Text.isEmpty() && !Parenthesised; }
};

// Only space and tab split tokens; other whitespace is removed only at the ends by trimmed().
bool Is_Blank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// Takes the first token off text; text keeps the trimmed rest. A text starting
// with "(" gives the trimmed inside of the matching ")"; without a match both
// token and rest are empty.
Token Next_Token(QString &text)
{
    Token tok;
    const QString t = text.trimmed();
    // Cleared first, so an unmatched "(" leaves both the token and the rest empty, as the header
    // comment says.
    text.clear();
    if (t.isEmpty())
        return tok;
    if (t.at(0) == QLatin1Char('(')) {
        int depth = 0;
        // Nested "(" raise depth; only the ")" that brings depth back to zero closes the token.
        // "(A (B)) C" gives token "A (B)" and rest "C".
        for (qsizetype i = 0; i < t.size(); ++i) {
            const QChar c = t.at(i);
            if (c == QLatin1Char('(')) {
                ++depth;
            } else if (c == QLatin1Char(')') && --depth == 0) {
                tok.Text = t.mid(1, i - 1).trimmed();
                tok.Parenthesised = true;
                text = t.mid(i + 1).trimmed();
                return tok;
            }
        }
        return tok;
    }
    // A plain token runs up to the first blank, so "A(B)" stays a single token, and "SET X = 1"
    // gives "SET" with rest "X = 1".
    qsizetype i = 0;
    while (i < t.size() && !Is_Blank(t.at(i)))
        ++i;
    tok.Text = t.left(i);
    text = t.mid(i).trimmed();
    return tok;
}

// An expression's text with the partner of every "(" found once, so that
// nested parentheses are neither scanned again nor copied at each level.
struct Expr_Text {
    // Pairs each "(" with its ")" through a stack in one pass; an unmatched ")" is ignored and an
    // unmatched "(" keeps -1.
    explicit Expr_Text(const QString &text) : S(text), Close(text.size(), -1)
    {
        std::vector<qsizetype> open;
        for (qsizetype i = 0; i < S.size(); ++i) {
            if (S.at(i) == QLatin1Char('(')) {
                open.push_back(i);
            } else if (S.at(i) == QLatin1Char(')') && !open.empty()) {
                Close[open.back()] = i;
                open.pop_back();
            }
        }
    }
    // Held by reference: the Expr_Text must not outlive the string, and every view handed to
    // Next_Expr_Token must point into this same buffer.
    const QString &S;
    std::vector<qsizetype> Close; // for each "(" its ")"; -1 none
};

struct Expr_Token {
    QStringView Text;
    bool Parenthesised = false;
    bool Empty() const { return Text.isEmpty() && !Parenthesised; }
};

// Next_Token over a view into an Expr_Text: the same tokens, found without
// copying the text.
Expr_Token Next_Expr_Token(const Expr_Text &e, QStringView &text)
{
    Expr_Token tok;
    const QStringView t = text.trimmed();
    text = QStringView();
    if (t.isEmpty())
        return tok;
    if (t.at(0) == QLatin1Char('(')) {
        // The view's offset in S, taken by pointer difference, is the index used to look up the
        // partner in Close.
        const qsizetype at = t.data() - e.S.constData();
        const qsizetype close = e.Close[at];
        // A partner beyond the view cannot happen: the view is the inside of
        // a balanced pair, or the whole text.
        if (close < 0 || close - at >= t.size())
            return tok;
        // For the view "(1 + 2) * 3" with ")" at offset 6, the token is "1 + 2" and the rest is "*
        // 3".
        tok.Text = t.mid(1, close - at - 1).trimmed();
        tok.Parenthesised = true;
        text = t.mid(close - at + 1).trimmed();
        return tok;
    }
    // Plain tokens split exactly as Next_Token splits them.
    qsizetype i = 0;
    while (i < t.size() && !Is_Blank(t.at(i)))
        ++i;
    tok.Text = t.left(i);
    text = t.mid(i).trimmed();
    return tok;
}

// Only an uppercase "0X" prefix is recognised, which is what uppercased scripts contain. Hex is
// read as unsigned and reinterpreted, so "0XFFFFFFFF" gives -1; decimal text that does not parse
// or lies outside int32 gives 0.
int32_t Parse_Integer(const QString &token)
{
    bool ok = false;
    if (token.startsWith(QLatin1String("0X"))) {
        const uint32_t v = token.mid(2).toUInt(&ok, 16);
        return ok ? static_cast<int32_t>(v) : 0;
    }
    const int32_t v = token.toInt(&ok, 10);
    return ok ? v : 0;
}

float Parse_Float(const QString &token)
{
    bool ok = false;
    // Hex goes through int32 first, so "0XFFFFFFFF" gives -1.0f rather than about 4.29e9.
    if (token.startsWith(QLatin1String("0X"))) {
        const uint32_t v = token.mid(2).toUInt(&ok, 16);
        return ok ? static_cast<float>(static_cast<int32_t>(v)) : 0.0f;
    }
    const float v = token.toFloat(&ok); // C locale: "." is the decimal point
    return ok ? v : 0.0f;
}

// ---------------------------------------------------------------------------
// Fields a script can name.
enum class Field { None, Val, Min, Max, Def, UnitId, Disp, PreVal, SelectId, DispType };

// Exact, case-sensitive match against the uppercase names; anything else, including an empty name,
// gives Field::None.
Field Field_By_Name(const QString &name)
{
    static const QHash<QString, Field> fields = {
        {QStringLiteral("VAL"), Field::Val},           {QStringLiteral("MIN"), Field::Min},
        {QStringLiteral("MAX"), Field::Max},           {QStringLiteral("DEF"), Field::Def},
        {QStringLiteral("UNITID"), Field::UnitId},     {QStringLiteral("DISP"), Field::Disp},
        {QStringLiteral("PREVAL"), Field::PreVal},     {QStringLiteral("SELECTID"), Field::SelectId},
        {QStringLiteral("DISPTYPE"), Field::DispType},
    };
    return fields.value(name, Field::None);
}

// Used only for the trace lines written by Write.
QString Field_Label(Field f)
{
    switch (f) {
    case Field::Val: return QStringLiteral("Actual Value");
    case Field::Min: return QStringLiteral("Minimum Value");
    case Field::Max: return QStringLiteral("Maximum Value");
    case Field::Def: return QStringLiteral("Default Value");
    case Field::UnitId: return QStringLiteral("Unit Id");
    case Field::Disp: return QStringLiteral("Display Flag");
    case Field::PreVal: return QStringLiteral("Previous Value");
    case Field::SelectId: return QStringLiteral("Select Id");
    case Field::DispType: return QStringLiteral("Display Type");
    case Field::None: break;
    }
    return QString();
}

// Returns nullptr only for Field::None; callers either pass a field Resolve has already accepted
// or one from a fixed list.
TScriptableInteger *Field_Of(PRM_Rec &p, Field f)
{
    switch (f) {
    case Field::Val: return &p.Value;
    case Field::Min: return &p.MinVal;
    case Field::Max: return &p.MaxVal;
    case Field::Def: return &p.DefVal;
    case Field::UnitId: return &p.UnitID;
    case Field::Disp: return &p.DisplayFlag;
    case Field::PreVal: return &p.PrevVal;
    case Field::SelectId: return &p.SelectID;
    case Field::DispType: return &p.DispType;
    case Field::None: break;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Script text with a read position: IF conditions may span lines, and the
// text after THEN or the IF of an ELSE IF is read again as a line of its own.
struct Script_Text {
    // S holds the whole uppercased script; Pos is the single read position that Run_Block, Run_If
    // and nested blocks all move forward.
    QString S;
    qsizetype Pos = 0;
    bool At_End() const { return Pos >= S.size(); }
};

// The next line as [start, end) with leading blanks skipped; Pos moves past
// its line end (CR LF, or a lone LF or CR).
void Take_Line(Script_Text &t, qsizetype &start, qsizetype &end)
{
    // Example: for "  SET A\r\nX", start is at "S", end is before "\r", and Pos ends at "X".
    // "\n\r" counts as two line ends, and the second yields an empty line.
    start = t.Pos;
    end = start;
    const qsizetype n = t.S.size();
    while (end < n && t.S.at(end) != QLatin1Char('\r') && t.S.at(end) != QLatin1Char('\n'))
        ++end;
    t.Pos = end;
    if (t.Pos < n && t.S.at(t.Pos) == QLatin1Char('\r'))
        ++t.Pos;
    if (t.Pos < n && t.S.at(t.Pos) == QLatin1Char('\n'))
        ++t.Pos;
    while (start < end && (Is_Blank(t.S.at(start))))
        ++start;
}

// Execute runs statements; SkipToElse skips until an ELSE that takes over; SkipToEndif skips every
// line up to the block's ENDIF.
enum class Mode { Execute, SkipToElse, SkipToEndif };

// The kinds differ in which fields a change row writes and in whether the target's script runs
// first; see Ref_Statement.
enum class Ref_Kind { Ref, DRef, RefInit, RefDep, RefVal };

// Code is the statement's result; EndsBlock makes Run_Block return Code immediately, and enclosing
// IF blocks pass it up.
struct Outcome {
    uint32_t Code = 0;
    bool EndsBlock = false;
};

// ---------------------------------------------------------------------------
// One executescript run.
class Script_Run {
public:
    uint32_t Execute(int32_t slot, int32_t newValue, const TParameterLinks &table, TScriptProgressProc progress,
                     void *owner, int32_t index, int32_t count);

private:
    // parameters
    PRM_Rec *Rec(int idx) const { return (idx >= 1 && idx <= count_) ? (*table_)[idx] : nullptr; }
    int Find_Code(const QString &code);
    int Find_Id(int32_t id);
    void Build_Maps();
    bool Resolve(const QString &name, int &idx, Field &field);

    // expressions
    uint32_t Eval_Int(const QString &text, int32_t &value);
    uint32_t Eval_Int(const Expr_Text &e, QStringView text, int depth, int32_t &value);
    uint32_t Int_Operand(const Expr_Text &e, QStringView tok, QStringView &rest, int32_t &value);
    uint32_t Eval_Float(const QString &text, float &value);
    uint32_t Eval_Float(const Expr_Text &e, QStringView text, int depth, float &value);
    uint32_t Float_Operand(const Expr_Text &e, QStringView tok, QStringView &rest, float &value);

    // statements
    uint32_t Run_Script_Text(const QString &upper);
    uint32_t Run_Block(Script_Text &t, Mode mode);
    uint32_t Run_If(Script_Text &t, qsizetype afterIf);
    Outcome Run_Statement(const QString &keyword, QString rest);
    Outcome Set_Statement(const QString &keyword, QString rest);
    Outcome Float_Set_Statement(bool shortValue, QString rest);
    Outcome Call_Statement(QString rest);
    Outcome Trace_Statement(QString rest);
    Outcome AllVal_Statement(QString rest);
    Outcome AllValF_Statement(QString rest);
    Outcome Access_Statement(QString rest);
    Outcome AllDisp_Statement(QString rest);
    Outcome Ref_Statement(Ref_Kind kind, const QString &rest);
    bool Nested_Run(int idx);

    // writes and traces
    void Write(int idx, Field f, int32_t value, const char *writer);
    void Mark(int idx);
    void Push_Script_Name(const QString &line);
    void Raise_KVA(PRM_Rec &p, int16_t bits);

    int32_t slot_ = 0;
    int32_t newValue_ = 0;
    const TParameterLinks *table_ = nullptr;
    int32_t count_ = 0;
    TScriptProgressProc progress_ = nullptr;
    void *owner_ = nullptr;
    // Per-index count of Mark calls; index 0 is unused, and the counts saturate at UINT16_MAX.
    std::vector<uint16_t> marks_;
    // Starts at -1, so the first nested run executes at 0. A run is refused once depth_ exceeds
    // g_nestingLimit, which with a limit of 10 allows 12 nested levels below the top script.
    int depth_ = -1;
    int blockDepth_ = 0; // IF blocks (and scripts) running or skipped, nested
    // Raised by Push_Script_Name and lowered only by ENDCAL; it sets trace indentation and the
    // slot in names_.
    int callChain_ = 0;
    // names_[i] is the first line of the i-th script in the call chain, for i from 1 to
    // kNamedLevels.
    std::array<QString, kNamedLevels + 1> names_;
    // The call-chain header is printed before the first traced write after a script is entered or
    // left through ENDCAL.
    bool tracePrinted_ = false;
    bool callLimitHit_ = false; // a CALL was refused by the nesting limit; unwind the CALL chain
    bool mapsBuilt_ = false; // checked in this run
    // Snapshot of each record's pointer, id and code, used to tell whether the cached maps still
    // match the table.
    struct Map_Key {
        const PRM_Rec *Record;
        int32_t ParameterID;
        QString Constant;
    };
    const TParameterLinks *cacheTable_ = nullptr;
    std::vector<Map_Key> cacheKeys_;
    // Case-folded code to the lowest index that has it; 0 is never stored because indices start at
    // 1.
    QHash<QString, int> byCode_;
    QHash<int32_t, int> byId_;
};

// A single instance whose cached maps outlive each executescript call.
Script_Run g_run;

// The look-up maps of codes and ids are kept from one run to the next while
// the table holds the same records with the same codes and ids; checking
// that costs far less than building the maps again.
void Script_Run::Build_Maps()
{
    // Set first, so every later lookup in the same run skips the check.
    mapsBuilt_ = true;
    // Walks 1, 2, ... up to the first index without a record.
    int n = 0;
    // Counting stops at the first null record, so records after a gap are never found by code or
    // id.
    while (n < count_ && Rec(n + 1))
        ++n;
    // The cache is reused only for the same table object with the same record count and identical
    // keys at every index.
    bool same = cacheTable_ == table_ && static_cast<int>(cacheKeys_.size()) == n;
    for (int i = 1; same && i <= n; ++i) {
        const PRM_Rec *p = Rec(i);
        const Map_Key &k = cacheKeys_[static_cast<size_t>(i - 1)];
        same = k.Record == p && k.ParameterID == p->ParameterID && k.Constant == p->Constant;
    }
    if (same)
        return;
    cacheTable_ = table_;
    cacheKeys_.clear();
    byCode_.clear();
    byId_.clear();
    byCode_.reserve(n);
    byId_.reserve(n);
    for (int i = 1; i <= n; ++i) {
        const PRM_Rec *p = Rec(i);
        cacheKeys_.push_back({p, p->ParameterID, p->Constant});
        // the first parameter of a code or id wins, as a linear search finds it
        const QString key = p->Constant.toCaseFolded();
        // The first index wins: with code "A" at indices 3 and 7, "A" always finds 3.
        if (!byCode_.contains(key))
            byCode_.insert(key, i);
        if (!byId_.contains(p->ParameterID))
            byId_.insert(p->ParameterID, i);
    }
}

int Script_Run::Find_Code(const QString &code)
{
    if (!mapsBuilt_)
        Build_Maps();
    // 0 means not found.
    return byCode_.value(code.toCaseFolded(), 0);
}

int Script_Run::Find_Id(int32_t id)
{
    if (!mapsBuilt_)
        Build_Maps();
    return byId_.value(id, 0);
}

bool Script_Run::Resolve(const QString &name, int &idx, Field &field)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    // Everything after the first dot is the field name: "P1.VAL" gives code "P1" and VAL, while
    // "A.B.VAL" gives field "B.VAL", which is Field::None.
    idx = Find_Code(name.left(dot));
    field = Field_By_Name(name.mid(dot + 1));
    return idx > 0 && field != Field::None;
}

// ---------------------------------------------------------------------------
uint32_t Script_Run::Int_Operand(const Expr_Text &e, QStringView tok, QStringView &rest, int32_t &value)
{
    // The value starts at 0, so an unresolved VAL name, an unknown register or unparsable text all
    // give 0 without an error.
    value = 0;
    if (tok.isEmpty())
        return ScriptResult::OperandMissing;
    if (tok == QLatin1String("VAL")) {
        // VAL uses up the next word as code.field and reads that field's pending value; "VAL
        // P1.MAX + 2" adds 2 to P1's pending maximum.
        const Expr_Token name = Next_Expr_Token(e, rest);
        if (name.Empty())
            return ScriptResult::OperandMissing;
        int idx = 0;
        Field f = Field::None;
        if (Resolve(name.Text.toString(), idx, f))
            value = Field_Of(*Rec(idx), f)->Pending;
        return ScriptResult::Ok;
    }
    if (tok == QLatin1String("REGVAL")) {
        const Expr_Token name = Next_Expr_Token(e, rest);
        if (name.Empty())
            return ScriptResult::OperandMissing;
        if (const IntRegister *r = Find_Register(g_intRegs, g_intRegCount, name.Text.toString()))
            value = r->Value;
        return ScriptResult::Ok;
    }
    // TRUE and FALSE are simply 1 and 0.
    if (tok == QLatin1String("TRUE")) {
        value = 1;
        return ScriptResult::Ok;
    }
    if (tok == QLatin1String("FALSE"))
        return ScriptResult::Ok;
    // Any other word is parsed as a number; words that do not parse count as 0.
    value = Parse_Integer(tok.toString());
    return ScriptResult::Ok;
}

uint32_t Script_Run::Eval_Int(const QString &text, int32_t &value)
{
    // The parentheses are paired once for the whole text; every recursive level works on views
    // into this one Expr_Text.
    const Expr_Text e(text);
    return Eval_Int(e, QStringView(text), 0, value);
}

// Strictly left to right: the accumulator starts at 1 with the operator "*".
// depth counts the parentheses around text; beyond the limit the expression
// fails instead of the stack.
uint32_t Script_Run::Eval_Int(const Expr_Text &e, QStringView text, int depth, int32_t &value)
{
    if (depth > Script_Depth_Limit) {
        value = 0;
        return ScriptResult::NestingTooDeep;
    }
    // With no precedence, "2 + 3 * 4" gives 1*2 = 2, then +3 = 5, then *4 = 20. An empty text
    // gives 1.
    int32_t acc = 1;
    QStringView op = u"*";
    text = text.trimmed();
    while (!text.isEmpty()) {
        const Expr_Token tok = Next_Expr_Token(e, text);
        int32_t operand = 0;
        // A parenthesised group is evaluated first, and any failure inside it is reported as
        // SubExpression.
        if (tok.Parenthesised) {
            if (Eval_Int(e, tok.Text, depth + 1, operand) != ScriptResult::Ok) {
                value = acc;
                return ScriptResult::SubExpression;
            }
        } else if (const uint32_t r = Int_Operand(e, tok.Text, text, operand); r != ScriptResult::Ok) {
            value = acc;
            return r;
        }
        // Comparisons, AND and OR give 0 or 1. The others wrap as 32-bit values, and division and
        // modulo by 0 give 0.
        if (op == QLatin1String("*"))
            acc = Wrap_Mul(acc, operand);
        else if (op == QLatin1String("+"))
            acc = Wrap_Add(acc, operand);
        else if (op == QLatin1String("-"))
            acc = Wrap_Sub(acc, operand);
        else if (op == QLatin1String("/"))
            acc = Wrap_Div(acc, operand);
        else if (op == QLatin1String("%"))
            acc = Wrap_Mod(acc, operand);
        else if (op == QLatin1String("&"))
            acc = acc & operand;
        else if (op == QLatin1String("|"))
            acc = acc | operand;
        else if (op == QLatin1String("AND"))
            acc = (acc != 0 && operand != 0) ? 1 : 0;
        else if (op == QLatin1String("OR"))
            acc = (acc != 0 || operand != 0) ? 1 : 0;
        else if (op == QLatin1String("=="))
            acc = acc == operand ? 1 : 0;
        else if (op == QLatin1String("!="))
            acc = acc != operand ? 1 : 0;
        else if (op == QLatin1String("<="))
            acc = acc <= operand ? 1 : 0;
        else if (op == QLatin1String(">="))
            acc = acc >= operand ? 1 : 0;
        else if (op == QLatin1String("<"))
            acc = acc < operand ? 1 : 0;
        else if (op == QLatin1String(">"))
            acc = acc > operand ? 1 : 0;
        // any other operator leaves the accumulator and drops the operand
        op = Next_Expr_Token(e, text).Text;
    }
    // A trailing operator without an operand is dropped: "2 +" gives 2.
    value = acc;
    return ScriptResult::Ok;
}

uint32_t Script_Run::Float_Operand(const Expr_Text &e, QStringView tok, QStringView &rest, float &value)
{
    // Empty tokens and the integer operand words go to Int_Operand, so an empty token still
    // reports OperandMissing.
    value = 0;
    if (tok == QLatin1String("FREGVAL")) {
        const Expr_Token name = Next_Expr_Token(e, rest);
        if (name.Empty())
            return ScriptResult::OperandMissing;
        // An unknown float register gives 0.0f without an error.
        if (const FloatRegister *r = Find_Register(g_floatRegs, g_floatRegCount, name.Text.toString()))
            value = r->Value;
        return ScriptResult::Ok;
    }
    if (tok.isEmpty() || tok == QLatin1String("VAL") || tok == QLatin1String("REGVAL") ||
        tok == QLatin1String("TRUE") || tok == QLatin1String("FALSE")) {
        int32_t v = 0;
        const uint32_t r = Int_Operand(e, tok, rest, v);
        value = static_cast<float>(v);
        return r;
    }
    // Any other word is parsed as a float; unparsable text gives 0.0f.
    value = Parse_Float(tok.toString());
    return ScriptResult::Ok;
}

uint32_t Script_Run::Eval_Float(const QString &text, float &value)
{
    const Expr_Text e(text);
    return Eval_Float(e, QStringView(text), 0, value);
}

uint32_t Script_Run::Eval_Float(const Expr_Text &e, QStringView text, int depth, float &value)
{
    if (depth > Script_Depth_Limit) {
        value = 0;
        return ScriptResult::NestingTooDeep;
    }
    // The same left-to-right scheme as Eval_Int, but only *, /, + and - are known; division by 0.0
    // gives 0.
    float acc = 1;
    QStringView op = u"*";
    text = text.trimmed();
    while (!text.isEmpty()) {
        const Expr_Token tok = Next_Expr_Token(e, text);
        float operand = 0;
        if (tok.Parenthesised) {
            if (Eval_Float(e, tok.Text, depth + 1, operand) != ScriptResult::Ok) {
                value = acc;
                return ScriptResult::SubExpression;
            }
        } else if (const uint32_t r = Float_Operand(e, tok.Text, text, operand); r != ScriptResult::Ok) {
            value = acc;
            return r;
        }
        if (op == QLatin1String("*"))
            acc = acc * operand;
        else if (op == QLatin1String("/"))
            acc = operand == 0.0f ? 0.0f : acc / operand;
        else if (op == QLatin1String("+"))
            acc = acc + operand;
        else if (op == QLatin1String("-"))
            acc = acc - operand;
        // Any other operator, including comparisons and & or |, keeps the accumulator and drops
        // the operand that follows it.
        op = Next_Expr_Token(e, text).Text;
    }
    value = acc;
    return ScriptResult::Ok;
}

// ---------------------------------------------------------------------------
void Script_Run::Push_Script_Name(const QString &line)
{
    // The progress callback receives the script's first line, the same text that is stored for the
    // trace.
    if (progress_)
        progress_(owner_, line);
    ++callChain_;
    // Deeper scripts are still counted in callChain_ but their names are not stored.
    if (callChain_ >= 1 && callChain_ <= kNamedLevels)
        names_[callChain_] = line;
    // Reset so that the next traced write prints the call-chain header again for this script.
    tracePrinted_ = false;
}

void Script_Run::Mark(int idx)
{
    // Indices outside 1..count_ are ignored, and a count stops at UINT16_MAX rather than wrapping.
    if (idx >= 1 && idx < static_cast<int>(marks_.size()) && marks_[idx] < UINT16_MAX)
        ++marks_[idx];
}

// Every write goes through here: an unchanged value is left alone; a change
// is traced for the filtered parameter, stored pending and marks the target.
void Script_Run::Write(int idx, Field f, int32_t value, const char *writer)
{
    // Write does not call Mark; the statements that need counting call Mark themselves, some of
    // them even when the value does not change.
    PRM_Rec *p = Rec(idx);
    TScriptableInteger *fld = p ? Field_Of(*p, f) : nullptr;
    // A missing record or an unchanged pending value leaves everything alone: no trace and no
    // ScriptTouched.
    if (!fld || fld->Pending == value)
        return;
    if (p->Constant.compare(kTraceFilter, Qt::CaseInsensitive) == 0) {
        if (!tracePrinted_) {
            // The header lists at most kNamedLevels stored names, each indented two spaces further
            // than the one before.
            const int levels = std::min(callChain_, kNamedLevels);
            for (int i = 1; i <= levels; ++i)
                Trace_Format(QStringLiteral("%*s*** calling script %s"), {2 * i, QString(), names_[i]});
            tracePrinted_ = true;
        }
        Trace_Format(QStringLiteral("%*s*** [%s] modifying %s (%s): %d => %d"),
                     {2 * callChain_ + 2, QString(), QString::fromLatin1(writer), p->Constant, Field_Label(f),
                      fld->Pending, value});
    }
    // Only Pending changes here; the field's other members stay as they were until code outside
    // this engine applies them.
    fld->Pending = value;
    p->ScriptTouched = 1;
}

void Script_Run::Raise_KVA(PRM_Rec &p, int16_t bits)
{
    // Bits are only ever ORed in: KVADependent 1 raised with 2 becomes 3 and is journaled with old
    // value 1, while raising with 1 again changes nothing and adds no entry.
    const int16_t raised = static_cast<int16_t>(p.KVADependent | bits);
    if (raised == p.KVADependent)
        return;
    Script_Direct_Write w;
    w.Parameter = &p;
    w.OldKVADependent = p.KVADependent;
    g_directWrites.push_back(w);
    p.KVADependent = raised;
}

// ---------------------------------------------------------------------------
uint32_t Script_Run::Run_Script_Text(const QString &upper)
{
    // The first line is the script's name for progress and trace and is never executed; Run_Block
    // starts at the second line.
    Script_Text t{upper, 0};
    qsizetype start = 0, end = 0;
    Take_Line(t, start, end);
    Push_Script_Name(t.S.mid(start, end - start).trimmed());
    return Run_Block(t, Mode::Execute);
}

// Runs (or skips) lines up to the ENDIF of the block, or to the end of the
// text. At the outermost level an ENDIF ends the script.
uint32_t Script_Run::Run_Block(Script_Text &t, Mode mode)
{
    // The script's own level plus at most Script_Depth_Limit IF blocks.
    if (blockDepth_ > Script_Depth_Limit)
        return ScriptResult::NestingTooDeep;
    // The scope guard lowers the depth on every return path, including the early ENDIF and ENDCAL
    // returns.
    ++blockDepth_;
    const auto leave = qScopeGuard([this] { --blockDepth_; });
    uint32_t result = ScriptResult::Ok;
    while (!t.At_End()) {
        qsizetype start = 0, end = 0;
        Take_Line(t, start, end);
        // Empty and blank-only lines are skipped in every mode.
        if (start >= end)
            continue;
        qsizetype kwEnd = start;
        while (kwEnd < end && !Is_Blank(t.S.at(kwEnd)))
            ++kwEnd;
        // Keywords compare case-sensitively, which works because the whole script has been
        // uppercased.
        const QString keyword = t.S.mid(start, kwEnd - start);
        if (keyword == QLatin1String("ENDIF"))
            return result;
        if (keyword == QLatin1String("ENDCAL")) {
            // ENDCAL moves Pos to the end of the text, so every enclosing block stops as well and
            // the whole script ends.
            t.Pos = t.S.size();
            if (callChain_ > 0)
                --callChain_;
            tracePrinted_ = false;
            return result;
        }
        // The word after ELSE is checked for IF to tell ELSE IF from a plain ELSE.
        if (keyword == QLatin1String("ELSE")) {
            qsizetype ifPos = kwEnd;
            while (ifPos < end && Is_Blank(t.S.at(ifPos)))
                ++ifPos;
            qsizetype ifEnd = ifPos;
            while (ifEnd < end && !Is_Blank(t.S.at(ifEnd)))
                ++ifEnd;
            if (ifEnd - ifPos == 2 && t.S.mid(ifPos, 2) == QLatin1String("IF")) {
                // A false IF is looking for its ELSE, so Pos rewinds to the IF. The enclosing
                // block then reads "IF ..." as its next line and evaluates it, which makes the
                // whole chain close at one ENDIF.
                if (mode == Mode::SkipToElse) {
                    // the enclosing level takes the IF up again: an ELSE IF
                    // chain shares one ENDIF
                    t.Pos = ifPos;
                    return result;
                }
                // After a branch has run, or while already skipping, an ELSE IF is skipped without
                // evaluating its condition; its text after THEN is read next as a skipped line.
                mode = Mode::SkipToEndif;
                const qsizetype thenPos = t.S.indexOf(QLatin1String("THEN"), ifEnd);
                if (thenPos >= 0)
                    t.Pos = thenPos + 4;
                continue;
            }
            // A plain ELSE swaps SkipToElse and Execute; in SkipToEndif it changes nothing, so a
            // second ELSE after a taken branch stays skipped.
            if (mode == Mode::SkipToElse)
                mode = Mode::Execute;
            else if (mode == Mode::Execute)
                mode = Mode::SkipToEndif;
            continue;
        }
        if (keyword == QLatin1String("IF")) {
            if (mode == Mode::Execute) {
                const uint32_t r = Run_If(t, kwEnd);
                if (r != ScriptResult::Ok)
                    return r;
            } else {
                // A skipped IF still skips its own nested block up to the matching ENDIF, so that
                // ENDIF is not taken for the end of the current block.
                const qsizetype thenPos = t.S.indexOf(QLatin1String("THEN"), kwEnd);
                if (thenPos >= 0)
                    t.Pos = thenPos + 4;
                // A skipped block runs nothing, so only the nesting limit
                // can make it fail.
                if (const uint32_t r = Run_Block(t, Mode::SkipToEndif); r == ScriptResult::NestingTooDeep)
                    return r;
            }
            continue;
        }
        // Both skipping modes ignore every statement keyword.
        if (mode != Mode::Execute)
            continue;
        const Outcome o = Run_Statement(keyword, t.S.mid(kwEnd, end - kwEnd));
        // A failed statement sets the result, but the block continues unless EndsBlock is set; the
        // last failure is the one returned.
        if (o.Code != ScriptResult::Ok)
            result = o.Code;
        if (o.EndsBlock)
            return o.Code;
    }
    return result;
}

uint32_t Script_Run::Run_If(Script_Text &t, qsizetype afterIf)
{
    // THEN is searched for from after IF without regard to line ends, which lets a condition
    // continue over several lines.
    const qsizetype thenPos = t.S.indexOf(QLatin1String("THEN"), afterIf);
    if (thenPos < 0)
        return ScriptResult::IfWithoutThen;
    QString condition = t.S.mid(afterIf, thenPos - afterIf);
    // Line breaks are removed before the condition is evaluated.
    condition.remove(QLatin1Char('\r'));
    condition.remove(QLatin1Char('\n'));
    int32_t v = 0;
    // The condition must come out exactly 0 or 1: comparisons qualify, but "VAL P.VAL" with value
    // 5 fails with IfCondition. An empty condition evaluates to 1 and runs the block.
    if (Eval_Int(condition, v) != ScriptResult::Ok || (v != 0 && v != 1))
        return ScriptResult::IfCondition;
    t.Pos = thenPos + 4; // the rest of the THEN line is the block's first line
    return Run_Block(t, v == 1 ? Mode::Execute : Mode::SkipToElse);
}

Outcome Script_Run::Run_Statement(const QString &keyword, QString rest)
{
    if (keyword == QLatin1String("SET") || keyword == QLatin1String("DSET") || keyword == QLatin1String("SETDEP"))
        return Set_Statement(keyword, rest);
    // REG and FREG only declare; an empty name is ignored, and redeclaring keeps the existing
    // value.
    if (keyword == QLatin1String("REG") || keyword == QLatin1String("FREG")) {
        const Token name = Next_Token(rest);
        if (!name.Text.isEmpty()) {
            if (keyword == QLatin1String("REG"))
                Declare_Register(g_intRegs, g_intRegCount, name.Text);
            else
                Declare_Register(g_floatRegs, g_floatRegCount, name.Text);
        }
        return {};
    }
    if (keyword == QLatin1String("REGSET") || keyword == QLatin1String("DREGSET")) {
        const Token name = Next_Token(rest);
        Next_Token(rest); // the "=" word
        int32_t v = 0;
        // The expression is evaluated before the register is looked up, so an undeclared register
        // gives SetFailed only after the expression has succeeded.
        if (const uint32_t r = Eval_Int(rest, v); r != ScriptResult::Ok)
            return {r, false};
        IntRegister *reg = Find_Register(g_intRegs, g_intRegCount, name.Text);
        if (!reg)
            return {ScriptResult::SetFailed, false};
        // DREGSET behaves exactly as REGSET.
        reg->Value = v;
        return {};
    }
    if (keyword == QLatin1String("FREGSET")) {
        const Token name = Next_Token(rest);
        Next_Token(rest);
        float v = 0;
        if (const uint32_t r = Eval_Float(rest, v); r != ScriptResult::Ok)
            return {r, false};
        FloatRegister *reg = Find_Register(g_floatRegs, g_floatRegCount, name.Text);
        if (!reg)
            return {ScriptResult::SetFailed, false};
        reg->Value = v;
        return {};
    }
    if (keyword == QLatin1String("FSETS"))
        return Float_Set_Statement(true, rest);
    if (keyword == QLatin1String("FSETL"))
        return Float_Set_Statement(false, rest);
    if (keyword == QLatin1String("CALL"))
        return Call_Statement(rest);
    if (keyword == QLatin1String("TRACE"))
        return Trace_Statement(rest);
    if (keyword == QLatin1String("ALLVAL"))
        return AllVal_Statement(rest);
    if (keyword == QLatin1String("ALLVALF"))
        return AllValF_Statement(rest);
    if (keyword == QLatin1String("ACCESS"))
        return Access_Statement(rest);
    if (keyword == QLatin1String("ALLDISP"))
        return AllDisp_Statement(rest);
    if (keyword == QLatin1String("REF"))
        return Ref_Statement(Ref_Kind::Ref, rest);
    if (keyword == QLatin1String("DREF"))
        return Ref_Statement(Ref_Kind::DRef, rest);
    if (keyword == QLatin1String("REFINIT"))
        return Ref_Statement(Ref_Kind::RefInit, rest);
    if (keyword == QLatin1String("REFDEP"))
        return Ref_Statement(Ref_Kind::RefDep, rest);
    if (keyword == QLatin1String("REFVAL"))
        return Ref_Statement(Ref_Kind::RefVal, rest);
    return {}; // unknown keywords are skipped
}

Outcome Script_Run::Set_Statement(const QString &keyword, QString rest)
{
    // Example: "SET P1.VAL = 2 + 3" writes 5 to P1's pending value. SET and DSET act the same.
    const Token name = Next_Token(rest);
    Next_Token(rest); // the "=" word
    int32_t v = 0;
    if (const uint32_t r = Eval_Int(rest, v); r != ScriptResult::Ok)
        return {r, false};
    int idx = 0;
    Field f = Field::None;
    // An unresolved target gives SetFailed after evaluation and writes nothing.
    if (!Resolve(name.Text, idx, f))
        return {ScriptResult::SetFailed, false};
    uint32_t code = ScriptResult::Ok;
    // SETDEP runs the target's script only when the pending value really changes; if that run
    // fails, the result is SetFailed, but the value is still written.
    if (keyword == QLatin1String("SETDEP") && f == Field::Val && v != Rec(idx)->Value.Pending) {
        if (!Nested_Run(idx))
            code = ScriptResult::SetFailed;
    }
    // VAL and UNITID writes mark the target even when the value is unchanged.
    if (f == Field::Val || f == Field::UnitId)
        Mark(idx);
    Write(idx, f, v, "SetPrmInfoValue");
    return {code, false};
}

Outcome Script_Run::Float_Set_Statement(bool shortValue, QString rest)
{
    const Token name = Next_Token(rest);
    Next_Token(rest);
    float v = 0;
    if (const uint32_t r = Eval_Float(rest, v); r != ScriptResult::Ok)
        return {r, false};
    int idx = 0;
    Field f = Field::None;
    if (!Resolve(name.Text, idx, f))
        return {ScriptResult::SetFailed, false};
    // Truncated and saturated to int32. FSETS also caps at 65535 from above only: 70000.9 becomes
    // 70000 and then 65535, while -5.0 stays -5.
    int32_t value = Truncate_Float(v);
    if (shortValue && value > 65535)
        value = 65535;
    if (f == Field::Val || f == Field::UnitId)
        Mark(idx);
    Write(idx, f, value, "SetPrmInfoValue");
    return {};
}

// Runs another parameter's script like a nested run. The called script's own
// errors stay with it; only a refusal by the nesting limit unwinds the whole
// CALL chain, so a script that calls itself ends with an error code.
Outcome Script_Run::Call_Statement(QString rest)
{
    const Token code = Next_Token(rest);
    // Only the code before the first dot matters, so "CALL P1.VAL" and "CALL P1" call the same
    // script.
    const int idx = Find_Code(code.Text.section(QLatin1Char('.'), 0, 0));
    // An unknown code ends the block with CallFailed.
    if (idx <= 0)
        return {ScriptResult::CallFailed, true};
    const PRM_Rec *p = Rec(idx);
    // Calling a parameter that has no script does nothing and succeeds.
    if (!p->HasScript || p->DependScript.isEmpty())
        return {};
    if (depth_ > g_nestingLimit) {
        callLimitHit_ = true;
        return {ScriptResult::CallFailed, true};
    }
    ++depth_;
    // The called script's own result is dropped.
    Run_Script_Text(p->DependScript.toUpper());
    --depth_;
    // The flag stays set while the chain returns, so each enclosing CALL also ends its block with
    // CallFailed, and the top-level script ends with that code.
    if (callLimitHit_)
        return {ScriptResult::CallFailed, true};
    return {};
}

Outcome Script_Run::Trace_Statement(QString rest)
{
    const Token kw = Next_Token(rest);
    // TRACE TEXT prints the rest of the line verbatim, already uppercased.
    if (!kw.Parenthesised && kw.Text == QLatin1String("TEXT")) {
        Trace_Format(QStringLiteral("+++ %s"), {rest});
        return {};
    }
    int32_t v = 0;
    QString text;
    uint32_t r = ScriptResult::Ok;
    // A parenthesised argument is evaluated as a full expression and printed with its text.
    if (kw.Parenthesised) {
        text = kw.Text;
        r = Eval_Int(kw.Text, v);
    } else {
        // Otherwise the first word is read as a single operand together with the words it
        // consumes: "TRACE VAL P1.MIN" prints "P1.MIN = n". "TRACE 5" prints an empty text and 5.
        text = rest;
        const Expr_Text e(text);
        QStringView after(text);
        r = Int_Operand(e, kw.Text, after, v);
    }
    if (r != ScriptResult::Ok)
        return {r, false};
    Trace_Format(QStringLiteral("+++ %s = %d (0x%x)"), {text, v, v});
    return {};
}

Outcome Script_Run::AllVal_Statement(QString rest)
{
    // Expected form: "ALLVAL (P1 * 2)"; the code, the operator and the factor expression are read
    // from inside the parentheses.
    QString inner = Next_Token(rest).Text;
    const Token code = Next_Token(inner);
    const Token op = Next_Token(inner);
    int32_t factor = 0;
    // A factor expression error only turns the result into AllValFailed; the statement still goes
    // on with the value Eval_Int left behind.
    const uint32_t code0 = Eval_Int(inner, factor) == ScriptResult::Ok ? ScriptResult::Ok : ScriptResult::AllValFailed;
    const bool multiply = op.Text == QLatin1String("*");
    if (!multiply && op.Text != QLatin1String("/"))
        return {ScriptResult::AllValFailed, false};
    const int idx = Find_Code(code.Text);
    // An unknown code writes nothing and reports only the factor's result.
    if (idx <= 0)
        return {code0, false};
    Mark(idx);
    // The target is already marked even when a division by zero is then skipped.
    if (!multiply && factor == 0)
        return {code0, false};
    PRM_Rec *p = Rec(idx);
    for (Field f : {Field::Val, Field::Min, Field::Max, Field::Def}) {
        const int32_t cur = Field_Of(*p, f)->Pending;
        // Integer division truncates toward zero: 7 / 2 gives 3 and -7 / 2 gives -3.
        Write(idx, f, multiply ? Wrap_Mul(cur, factor) : Wrap_Div(cur, factor), "AllValChange");
    }
    return {code0, false};
}

Outcome Script_Run::AllValF_Statement(QString rest)
{
    QString inner = Next_Token(rest).Text;
    const Token code = Next_Token(inner);
    const Token op = Next_Token(inner);
    float factor = 0;
    const uint32_t code0 =
        Eval_Float(inner, factor) == ScriptResult::Ok ? ScriptResult::Ok : ScriptResult::AllValFloatFailed;
    const bool multiply = op.Text == QLatin1String("*");
    if (!multiply && op.Text != QLatin1String("/"))
        return {ScriptResult::AllValFloatFailed, false};
    const int idx = Find_Code(code.Text);
    if (idx <= 0)
        return {code0, false};
    Mark(idx);
    if (!multiply && factor == 0.0f)
        return {code0, false};
    PRM_Rec *p = Rec(idx);
    for (Field f : {Field::Val, Field::Min, Field::Max, Field::Def}) {
        // Each pending field is converted to float, scaled, then rounded and saturated back to
        // int32 by Round_Float.
        const float cur = static_cast<float>(Field_Of(*p, f)->Pending);
        const float r = multiply ? cur * factor : cur / factor;
        Write(idx, f, Round_Float(r), "AllValChangeFloat");
    }
    return {code0, false};
}

Outcome Script_Run::Access_Statement(QString rest)
{
    QString inner = Next_Token(rest).Text;
    const Token code = Next_Token(inner);
    // Only the first word after the code becomes the new ControlDisp text.
    const Token text = Next_Token(inner);
    const int idx = Find_Code(code.Text);
    if (idx <= 0)
        return {ScriptResult::AccessFailed, false};
    PRM_Rec *p = Rec(idx);
    // ControlDisp is written directly, not as a pending value, so the old text goes into the
    // journal for undo.
    if (p->ControlDisp != text.Text) {
        Script_Direct_Write w;
        w.Parameter = p;
        w.ControlDispWrite = true;
        w.OldControlDisp = p->ControlDisp;
        g_directWrites.push_back(w);
        p->ControlDisp = text.Text;
    }
    return {};
}

Outcome Script_Run::AllDisp_Statement(QString rest)
{
    const Token word = Next_Token(rest);
    if (word.Text.isEmpty())
        return {ScriptResult::AllDispFailed, false};
    // REF gives 2, NONDISP gives 0, and any other word gives 1.
    const int32_t flag = word.Text == QLatin1String("REF") ? 2 : word.Text == QLatin1String("NONDISP") ? 0 : 1;
    for (int i = 1; i <= count_; ++i) {
        const PRM_Rec *p = Rec(i);
        // Every index up to count_ is visited, skipping null records instead of stopping at them,
        // but only ids below 100000 are written; nothing is marked.
        if (p && p->ParameterID < 100000)
            Write(i, Field::Disp, flag, "AllDispChange");
    }
    return {};
}

Outcome Script_Run::Ref_Statement(Ref_Kind kind, const QString &rest)
{
    // Every argument or row-source failure ends the block with RefArguments.
    const Outcome bad{ScriptResult::RefArguments, true};
    // The arguments start at the first "(" of the line; anything before it is ignored. Example:
    // "REF (3 2 P1.VAL)".
    const qsizetype open = rest.indexOf(QLatin1Char('('));
    if (open < 0)
        return bad;
    QString args = rest.mid(open);
    const Token group = Next_Token(args);
    if (!group.Parenthesised)
        return bad;
    QString inner = group.Text;
    const Token idTok = Next_Token(inner);
    const Token grpTok = Next_Token(inner);
    const Token codeTok = Next_Token(inner);
    // A parenthesised argument counts as present even when it is empty.
    if (idTok.Empty() || grpTok.Empty() || codeTok.Empty())
        return bad;
    int32_t id = 0, grp = 0;
    if (Eval_Int(idTok.Text, id) != ScriptResult::Ok ||
        Eval_Int(grpTok.Text, grp) != ScriptResult::Ok)
        return bad;
    // The source code's pending VAL selects the change rows; any field after the dot is ignored.
    const int source = Find_Code(codeTok.Text.section(QLatin1Char('.'), 0, 0));
    if (source <= 0 || !g_rowSource)
        return bad;
    const int32_t setVal = Rec(source)->Value.Pending;
    uint16_t n = 0;
    // Counting comes first; zero rows means nothing is read or written, and the statement
    // succeeds.
    if (!g_rowSource->Count_Change_Values(slot_, id, setVal, grp, n))
        return bad;
    std::vector<Change_Value_Row> rows;
    if (n > 0 && !g_rowSource->Read_Change_Rows(slot_, id, setVal, grp, n, rows))
        return bad;

    // The writer name only appears in the trace.
    const char *writer = kind == Ref_Kind::RefVal ? "TableRefValExecute" : "TableRefExecute";
    int16_t kva = 0;
    if (id == 1 || id == 4)
        kva = 1;
    else if (id == 2 || id == 5 || id == 7)
        kva = 2;
    else if (id == 3)
        kva = 4;
    for (const Change_Value_Row &row : rows) {
        // Rows whose parameter id matches no record are skipped.
        const int target = Find_Id(row.ParameterID);
        if (target <= 0)
            continue;
        // With a default present, REF and DREF write VAL and DEF, REFINIT writes DEF only, REFDEP
        // first runs the target's script when VAL changes and then writes both, and REFVAL writes
        // VAL only.
        if (row.DefValPresent) {
            if (kind != Ref_Kind::RefInit) {
                // A failed nested run ends the block at once; rows written before it keep their
                // values.
                if (kind == Ref_Kind::RefDep && row.DefVal != Rec(target)->Value.Pending && !Nested_Run(target))
                    return {ScriptResult::RefNestedRun, true};
                Mark(target);
                Write(target, Field::Val, row.DefVal, writer);
            }
            if (kind != Ref_Kind::RefVal)
                Write(target, Field::Def, row.DefVal, writer);
        }
        if (row.MinValPresent)
            Write(target, Field::Min, row.MinVal, writer);
        if (row.MaxValPresent)
            Write(target, Field::Max, row.MaxVal, writer);
        // The KVA bits are raised for every matched row, whether or not it carried any values.
        if (kva)
            Raise_KVA(*Rec(target), kva);
    }
    return {};
}

// SETDEP and REFDEP: the target's script runs before its value is written.
// The depth is lowered on every way out, so one refused run does not refuse
// the later ones of the same executescript.
bool Script_Run::Nested_Run(int idx)
{
    const PRM_Rec *p = Rec(idx);
    // A target without a script counts as a successful run.
    if (!p || !p->HasScript || p->DependScript.isEmpty())
        return true;
    if (depth_ > g_nestingLimit)
        return false;
    ++depth_;
    const uint32_t r = Run_Script_Text(p->DependScript.toUpper());
    --depth_;
    // Clearing the flag keeps a CALL refusal inside the nested run from making the caller's later
    // CALLs fail.
    callLimitHit_ = false; // the nested run reports its own failure
    return r == ScriptResult::Ok;
}

uint32_t Script_Run::Execute(int32_t slot, int32_t newValue, const TParameterLinks &table,
                             TScriptProgressProc progress, void *owner, int32_t index, int32_t count)
{
    g_directWrites.clear(); // the journal belongs to this run only
    // Clamped so that marks_ and every Rec lookup stay within the table's capacity.
    count = std::clamp<int32_t>(count, 0, TParameterLinks::Capacity);
    // An out-of-range index, a missing record or a record without a script returns Ok without any
    // trace.
    if (index < 1 || index > count)
        return ScriptResult::Ok;
    const PRM_Rec *src = table[index];
    if (!src || !src->HasScript)
        return ScriptResult::Ok;

    slot_ = slot;
    newValue_ = newValue;
    table_ = &table;
    count_ = count;
    progress_ = progress;
    owner_ = owner;
    // count + 1 entries, so indices 1..count are valid.
    marks_.assign(static_cast<size_t>(count) + 1, 0);
    depth_ = -1;
    blockDepth_ = 0;
    callChain_ = 0;
    tracePrinted_ = false;
    callLimitHit_ = false;
    // The maps are checked lazily at most once per run, at the first lookup.
    mapsBuilt_ = false;

    Trace_Format(QStringLiteral("*** executescript_sta"), {});
    uint32_t result = ScriptResult::Ok;
    const QString text = src->DependScript.toUpper(); // Unicode rules, the same in every locale
    // An empty script still produces the start and stop trace lines but runs and counts nothing.
    if (!text.isEmpty()) {
        result = Run_Script_Text(text);
        // Each marked parameter other than the source gets one ScriptWriteCount per run, however
        // many times it was marked.
        for (int i = 1; i <= count_; ++i)
            if (marks_[i] && i != index)
                if (PRM_Rec *p = Rec(i))
                    ++p->ScriptWriteCount;
    }
    Trace_Format(QStringLiteral("*** executescript_stp"), {});
    // Cleared so no pointer to the caller's table is used after the call returns.
    table_ = nullptr;
    return result;
}

} // namespace

uint32_t executescript(int32_t slot, int32_t newValue, const TParameterLinks &parameters,
                       TScriptProgressProc progress, void *owner, int32_t index, int32_t count)
{
    // Every call goes through the single Script_Run instance.
    return g_run.Execute(slot, newValue, parameters, progress, owner, index, count);
}

// A null source makes every REF-type statement fail.
void Set_Change_Row_Source(IChangeRowSource *source) { g_rowSource = source; }
IChangeRowSource *Change_Row_Source() { return g_rowSource; }

void Init_Script_Engine()
{
    // Restores the default nesting limit and clears both register sets.
    g_nestingLimit = kNestingLimit;
    Reset_Script_Registers();
}

int32_t Script_Nesting_Limit() { return g_nestingLimit; }

void Reset_Script_Registers()
{
    // Resetting the arrays also clears the names and values held in unused slots.
    g_intRegs = {};
    g_intRegCount = 0;
    g_floatRegs = {};
    g_floatRegCount = 0;
}

bool Script_Register_Value(const QString &name, int32_t &value)
{
    // Uppercased because registers were declared from uppercased script text and the search is
    // case-sensitive.
    if (const IntRegister *r = Find_Register(g_intRegs, g_intRegCount, name.toUpper())) {
        value = r->Value;
        return true;
    }
    return false;
}

bool Script_Float_Register_Value(const QString &name, float &value)
{
    if (const FloatRegister *r = Find_Register(g_floatRegs, g_floatRegCount, name.toUpper())) {
        value = r->Value;
        return true;
    }
    return false;
}

// Counts integer registers only.
int Script_Register_Count() { return g_intRegCount; }

const std::vector<Script_Direct_Write> &Script_Direct_Writes() { return g_directWrites; }

void Undo_Script_Direct_Writes()
{
    // Walking in reverse restores the oldest value when one field was written several times:
    // ControlDisp "A" changed to "B" and then "C" is restored to "B" and finally "A".
    for (auto it = g_directWrites.rbegin(); it != g_directWrites.rend(); ++it) {
        if (it->ControlDispWrite)
            it->Parameter->ControlDisp = it->OldControlDisp;
        else
            it->Parameter->KVADependent = it->OldKVADependent;
    }
    // Cleared, so a second undo does nothing.
    g_directWrites.clear();
}

// Keeps the directly written values and drops only their journal, so they can no longer be undone.
void Forget_Script_Direct_Writes() { g_directWrites.clear(); }
