#include "LazyLibrary.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

const k9lazy::TLibrary Missing{"libk9300sim-none.so.0", "the test library"};
const k9lazy::TLibrary Maths{"libm.so.6", "the maths library"};
const k9lazy::TLibrary Missing_Module{"k9300sim-none.so", "the test module", true};

TEST(LazyLibrary, ALibraryThatCannotBeOpenedIsReportedAsSuch)
{
    for (const k9lazy::TLibrary *library : {&Missing, &Missing_Module}) {
        QString error;
        EXPECT_FALSE(k9lazy::Open(*library, &error));
        // The message names the library by its purpose and its file, and the loader's reason.
        EXPECT_TRUE(error.startsWith(QStringLiteral("The test "))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromLatin1(library->File))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("could not be opened: "))) << error.toStdString();
        // A call without the check fails as an error, never as a jump to nowhere.
        EXPECT_THROW(k9lazy::Symbol(*library, "anything"), k9lazy::TLibrary_Missing);
        // A module's entry looked up with its reason gives the same one.
        QString entryError;
        EXPECT_EQ(k9lazy::Symbol(*library, "anything", entryError), nullptr);
        EXPECT_EQ(entryError, error);
    }
}

TEST(LazyLibrary, FunctionsAreFoundAtTheirFirstCallAndAMissingOneIsAnError)
{
    ASSERT_TRUE(k9lazy::Open(Maths));
    EXPECT_DOUBLE_EQ(K9_LAZY(Maths, cos)(0.0), 1.0);
    EXPECT_DOUBLE_EQ(K9_LAZY(Maths, sqrt)(16.0), 4.0);
    try {
        k9lazy::Symbol(Maths, "k9300sim_no_such_function");
        FAIL() << "no error for a missing function";
    } catch (const k9lazy::TLibrary_Missing &e) {
        EXPECT_NE(std::string(e.what()).find("has no function k9300sim_no_such_function"), std::string::npos) << e.what();
    }
    QString error;
    EXPECT_EQ(k9lazy::Symbol(Maths, "k9300sim_no_such_function", error), nullptr);
    EXPECT_TRUE(error.endsWith(QStringLiteral("has no function k9300sim_no_such_function."))) << error.toStdString();
    EXPECT_NE(k9lazy::Symbol(Maths, "cos", error), nullptr);
}

} // namespace
