#pragma once
// Libraries that only some commands need (the spreadsheet and GIF exports,
// the help file, the USB link, the update's signature check, the spelling)
// are opened at their first use instead of at every start: the dynamic
// loader maps and binds each library the executable names before main runs,
// which the first window would wait for.
//
// A file that calls such a library includes the library's own header, then a
// header of ours that names each function it calls through K9_LAZY:
//     #define workbook_new K9_LAZY(k9lazy::Xlsxwriter, workbook_new)
// The call sites stay as they are; the first call looks the function up.
// Before the first call a command asks Open() and reports a library that
// cannot be opened as its own error; a call without that check throws
// TLibrary_Missing.
//
// The program's own modules (parts built as shared objects beside the
// executable) are opened the same way, by a file name without a folder.

#include <QString>
#include <stdexcept>

namespace k9lazy {

struct TLibrary {
    // The file to open: a library's SONAME, searched as the dynamic loader
    // does, or a module of the program, beside the executable.
    const char *File;
    // What it is for, as a message names it ("the spreadsheet library").
    const char *Purpose;
    bool Module = false;
};

class TLibrary_Missing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Opens the library once (any thread); false and the reason in error when it
// cannot be opened.
bool Open(const TLibrary &library, QString *error = nullptr);

// Open(), and when the library cannot be opened its reason on the program's
// log: for a command that goes on without it.
bool Open_Or_Warn(const TLibrary &library);

// The address of the library's function name; throws TLibrary_Missing when
// the library cannot be opened or lacks the function.
void *Symbol(const TLibrary &library, const char *name);
// The same, or null and the reason in error: how the program reaches the one
// entry of a module of its own.
void *Symbol(const TLibrary &library, const char *name, QString &error);

} // namespace k9lazy

// The function name of library, looked up at the call site's first call. The
// name inside is not replaced again, so a header may define the function's
// own name as this.
#define K9_LAZY(library, name)                                                                               \
    (*[] {                                                                                                   \
        static const auto function = reinterpret_cast<decltype(&::name)>(::k9lazy::Symbol(library, #name)); \
        return function;                                                                                     \
    }())
