#pragma once
#include <QString>
#include <QTest>
#include <QtGlobal>

#include <ctime>

// Folder of the built program (where STD.SIMDATA is generated).
inline QString Test_Bin_Dir() { return QStringLiteral(K9_BIN_DIR); }
inline QString Test_Source_Dir() { return QStringLiteral(K9_SOURCE_DIR); }
// The private folder that stands in for the user's home during the tests.
QString Test_Home_Dir();
// Where window tests put their grabs: K9_GRAB_DIR for a look by eye, else
// the private folder of the tests.
inline QString Test_Grab_Dir()
{
    return qEnvironmentVariableIsSet("K9_GRAB_DIR") ? qEnvironmentVariable("K9_GRAB_DIR") : Test_Home_Dir();
}

// How long a test waits for what it expects before it calls it missing: far
// more than a machine with every core busy, or the sanitizer build, needs,
// and well inside the time ctest gives a test.
constexpr int Test_Wait_Ms = 20000;

// Runs the event loop until done() holds, at most ms; whether it held. A test
// waits with it for what it means instead of for a time; to show that
// something does not happen it waits for the event that would bring it (the
// next tick, the next poll) and then checks.
template <typename Predicate>
[[nodiscard]] bool Wait_Until(Predicate done, int ms = Test_Wait_Ms)
{
    return QTest::qWaitFor(done, ms);
}

// The sanitizer build runs several times slower than the program does: a
// bound on a test's work time holds in the normal build only.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool Test_Sanitized_Build = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Test_Sanitized_Build = true;
#else
constexpr bool Test_Sanitized_Build = false;
#endif
#else
constexpr bool Test_Sanitized_Build = false;
#endif

// The processor time this test program has used so far, in ms: unlike the
// time on the clock it hardly grows when other work keeps every core busy.
inline qint64 Test_Cpu_Ms()
{
    return static_cast<qint64>(std::clock()) * 1000 / CLOCKS_PER_SEC;
}
