#pragma once
// The dependency script interpreter.
//
// Each drive parameter may carry a script (PRM_Rec::DependScript) that runs
// when the parameter's value changes. Scripts write the PENDING half of the
// scriptable fields of other parameters; the caller (dependency processing)
// commits or rolls back all of them together afterwards.
//
// Language, one statement per line (the script is upper-cased first, so it is
// case-insensitive). The first line is the script's name and never runs.
//   SET name w expr        field := integer expression (w is any word, e.g. "=")
//   DSET name w expr       the same as SET
//   SETDEP name w expr     as SET; a changed VAL first runs the target's script
//   REG r / FREG r         declare an integer / floating register (value 0)
//   REGSET r w expr        integer register := expression (DREGSET the same)
//   FREGSET r w fexpr      floating register := float expression
//   FSETS name w fexpr     field := float truncated, at most 65535
//   FSETL name w fexpr     field := float truncated
//   IF expr THEN ... [ELSE ...] [ELSE IF expr THEN ...] ENDIF
//   CALL code              runs the script of another parameter
//   ENDCAL                 ends the current script text
//   TRACE TEXT t / TRACE operand    a debugger line
//   ALLVAL (code op expr) / ALLVALF (code op fexpr)   scale VAL, MIN, MAX, DEF
//   ACCESS (code text)     the parameter's ControlDisp := text
//   ALLDISP word           every parameter's DISP := 2 (REF), 0 (NONDISP) or 1
//   REF / DREF / REFINIT / REFDEP / REFVAL head (id grp code)
//                          apply the ChangeParamVal rows of (id, value of code, grp)
// A name is a parameter code, a point and a field: VAL MIN MAX DEF UNITID DISP
// PREVAL SELECTID DISPTYPE (for example B1-01.VAL).
// Expressions run strictly left to right without precedence; operands are
// VAL name, REGVAL r, (FREGVAL r in float expressions), TRUE, FALSE, numbers
// (0X.. hexadecimal) and parenthesised sub-expressions.
//
// The interpreter uses Qt Core only; the ChangeParamVal rows come through an
// IChangeRowSource that the drive database registers.

#include "ChangeRows.h"
#include "DataModel.h"

#include <QString>
#include <cstdint>
#include <vector>

// Result codes of a script run (0 = success).
namespace ScriptResult {
constexpr uint32_t Ok = 0;
constexpr uint32_t ScriptUnreadable = 0x25000001;  // the script text cannot be read
constexpr uint32_t NoFirstLine = 0x25000002;       // the first line cannot be taken
constexpr uint32_t IfWithoutThen = 0x25000011;
constexpr uint32_t IfCondition = 0x25000012;       // failed, or neither 0 nor 1
constexpr uint32_t CallFailed = 0x25000013;        // unknown code, or the nesting limit
constexpr uint32_t SetFailed = 0x25000014;         // SET family, registers, SETDEP target
constexpr uint32_t AllValFailed = 0x25000015;
constexpr uint32_t RefArguments = 0x25000016;      // REF family arguments or row read
constexpr uint32_t RefNestedRun = 0x25000017;      // REFDEP target's script failed
constexpr uint32_t AccessFailed = 0x25000018;
constexpr uint32_t AllDispFailed = 0x25000019;
constexpr uint32_t SubExpression = 0x25000021;     // error inside parentheses
constexpr uint32_t OperandMissing = 0x25000022;
constexpr uint32_t AllValFloatFailed = 0x25000025;
constexpr uint32_t NestingTooDeep = 0x25000026;    // IF blocks or parentheses beyond Script_Depth_Limit
} // namespace ScriptResult

// The deepest nesting of IF blocks in one run, and of parentheses in one
// expression, far above any real script: a script from a damaged or crafted
// database fails with NestingTooDeep instead of overflowing the stack.
constexpr int Script_Depth_Limit = 256;

// Called with the first line (name) of every script started.
using TScriptProgressProc = void (*)(void *owner, const QString &scriptName);

using TParameterLinks = Links<PRM_Rec, Drive_Prm_Array::MaxParameters>;

// Runs the script of parameter index of the table (parameters 1..count).
// A parameter without a script gives 0 at once. Returns the last error code
// recorded, or 0. Every write goes to pending halves; see the direct writes
// below for the two fields written in place.
uint32_t executescript(int32_t slot, int32_t newValue, const TParameterLinks &parameters,
                       TScriptProgressProc progress, void *owner, int32_t index, int32_t count);

// The source of the ChangeParamVal rows (the drive database); nullptr: none,
// and the REF family fails with 0x25000016.
void Set_Change_Row_Source(IChangeRowSource *source);
IChangeRowSource *Change_Row_Source();

// Start-up of the interpreter: nesting limit 10, registers emptied.
void Init_Script_Engine();
int32_t Script_Nesting_Limit();

// Registers persist from one run to the next for the whole program.
constexpr int Script_Register_Capacity = 40;
void Reset_Script_Registers();
bool Script_Register_Value(const QString &name, int32_t &value);
bool Script_Float_Register_Value(const QString &name, float &value);
int Script_Register_Count();

// Two fields are written in place rather than through a pending half: ACCESS
// writes ControlDisp and the REF family raises KVADependent bits. The last
// run keeps their previous contents so that a cancelled or failed change can
// put them back together with its pending values.
struct Script_Direct_Write {
    PRM_Rec *Parameter = nullptr;
    bool ControlDispWrite = false; // else a KVADependent write
    QString OldControlDisp;
    int16_t OldKVADependent = 0;
};
const std::vector<Script_Direct_Write> &Script_Direct_Writes();
// Restores the fields in reverse order and forgets them.
void Undo_Script_Direct_Writes();
// Keeps the fields as written (the change was committed).
void Forget_Script_Direct_Writes();
