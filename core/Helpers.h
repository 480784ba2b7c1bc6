#pragma once
// Small routines and program-wide values shared by every part of the program:
// rounding, character sets, hexadecimal texts, the file-name sanitiser, the
// program and temporary folders, the locale's separators and the debug trace.

#include <QChar>
#include <QLoggingCategory>
#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <initializer_list>

Q_DECLARE_LOGGING_CATEGORY(lcTrace)
// The debugger output of the dependency scripts (Trace_Format, Debug_Out):
// dozens of lines per drive load, so off by default; switched on with
// QT_LOGGING_RULES="k9300.script.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcScriptTrace)

// The recent project files: entries 1..20 and a count.
struct History_Record {
    static constexpr int Capacity = 20;
    std::array<QString, Capacity + 1> Entries; // index 0 unused
    int32_t Count = 0;
};

extern QString Program_Folder;      // folder of the executable, no trailing separator
extern QString Temp_Folder;         // the user's temporary folder, no trailing separator
extern QChar Decimal_Separator;     // of the system locale
extern QChar Thousand_Separator;    // of the system locale
extern bool Project_Active;         // a project is open
extern History_Record Recent_Files; // the recent project files

// 256-bit character set: bit c is bit (c mod 32) of word (c div 32).
using TCharSet = std::array<uint32_t, 8>;
bool IsCharInSet(unsigned char c, const TCharSet &set);

// Rounds to the nearest integer, halves away from zero: Int(x) + Int(Frac(x) * 2).
int32_t RoundHalfAway(long double x);

// Replaces " * / : < > ? \ | by "_".
void SanitizeFileName(QString &name);

QString GetTempFolder();
void InitNumberSeparators();
// Separators as the system locale reports them; split out so that the
// equal-separator rule can be tested with any pair.
void Apply_Number_Separators(QChar decimalSep, QChar thousandSep);

// The link engine hands its error texts here; they are discarded on purpose.
void TraceMessage(const QString &text);

// Formats like the classic Format(): %s %d %x %u %*s (width from the argument
// list). A format that does not match its arguments produces no output.
void Trace_Format(const QString &format, std::initializer_list<QVariant> args);
// The formatting alone; false when the format and the arguments do not match.
bool Format_Trace_Text(const QString &format, std::initializer_list<QVariant> args, QString &out);
void Debug_Out(const QString &text);

// A text from a project file, the drive database or the drive as a message
// quotes it: at most Quoted_Text_Limit characters, a longer one cut and
// ended with "...". A message stays readable, and quick to show, whatever
// the file holds.
constexpr qsizetype Quoted_Text_Limit = 200;
QString Quoted_Text(const QString &text);

QString Byte_To_Hex(uint8_t b);
QString Word_To_Hex(uint16_t w);

// Start-up of the helper module: fixes the folders and the separators.
void Init_Shared_Helpers(const QString &programFile);
