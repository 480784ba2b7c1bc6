/*
 * Tests for spell checking. Spell_Words splits text into spans of Start and Length. TSpellChecker
 * tests words against a Hunspell dictionary on the system path, keeps added words in a user list
 * on disk, ignores words for the current run and looks words up in an auto-correction list. A
 * checker can open its dictionary in the background or on first use. Word tests made before the
 * dictionary arrives are expected to block until it does; the tests observe this with a promise,
 * std::async and an atomic counter.
 */
#include "SpellChecker.h"
#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>

namespace {
// The tests need this system dictionary installed; if it is missing, the ASSERT on Open_Dictionary
// fails them.
const QString Dictionary = QStringLiteral("/usr/share/hunspell/en_US.dic");

// ASSERT_TRUE in a void helper returns only from the helper, so the calling test keeps running
// after a failed open.
void Write(const QString &path, const QByteArray &content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}
} // namespace

TEST(SpellWords, SplitsTextIntoCheckableWords)
{
    const struct {
        const char *text;
        std::vector<std::string> words;
    } cases[] = {
        {"Hello wrold", {"Hello", "wrold"}},
        {"it's 'quoted' don\xe2\x80\x99t", {"it's", "quoted", "don\xe2\x80\x99t"}},
        {"pump-station, (motor).", {"pump", "station", "motor"}},
        {"F1-05 x2 2nd 10kHz A", {"A"}},
        {"see www.example.com or mail a@b.org, http://x.y/z now", {"see", "or", "mail", "now"}},
        {"caf\xc3\xa9 na\xc3\xafve", {"caf\xc3\xa9", "na\xc3\xafve"}},
        {"", {}},
    };
    // Each span is cut back out with mid and compared as text. The cases expect straight and curly
    // apostrophes to stay inside words, and hyphens and punctuation to split words. Tokens holding
    // digits and web or mail addresses are dropped, while a single letter such as "A" is kept.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The byte strings are UTF-8, so the accented letters count as part of their words.
        const QString text = QString::fromUtf8(c.text);
        std::vector<std::string> got;
        for (const Spell_Word &w : Spell_Words(text))
            got.push_back(text.mid(w.Start, w.Length).toStdString());
        EXPECT_EQ(got, c.words);
    }
}

TEST(SpellChecker, TestsSuggestsAddsAndIgnoresWithTheRealDictionary)
{
    QTemporaryDir dir;
    const QString list = dir.path() + "/config/VELMORA/words.txt"; // the folder does not exist yet
    TSpellChecker checker;
    EXPECT_TRUE(checker.Is_Word_Acceptable("wrold")); // no dictionary: every word passes
    ASSERT_TRUE(checker.Open_Dictionary(Dictionary));
    checker.Open_User_Word_List(list);

    EXPECT_TRUE(checker.Is_Word_Acceptable("world"));
    EXPECT_TRUE(checker.Is_Word_Acceptable("World"));
    EXPECT_TRUE(checker.Is_Word_Acceptable(QString::fromUtf8("don\xe2\x80\x99t")));
    EXPECT_FALSE(checker.Is_Word_Acceptable("wrold"));
    EXPECT_TRUE(checker.Suggestions("wrold").contains("world"));
    // A nonsense word must get no suggestions at all.
    EXPECT_TRUE(checker.Suggestions("qxzqxzqxz").isEmpty());

    EXPECT_FALSE(checker.Is_Word_Acceptable("Velmorax"));
    // Succeeds although the folder did not exist, so the first write has to create it.
    EXPECT_TRUE(checker.Add_To_Dictionary("Velmorax"));
    EXPECT_TRUE(checker.Is_Word_Acceptable("Velmorax"));
    checker.Ignore_All("pumpx");
    EXPECT_TRUE(checker.Is_Word_Acceptable("pumpx"));

    // The added word is kept for the next run, the ignored one is not.
    TSpellChecker next;
    ASSERT_TRUE(next.Open_Dictionary(Dictionary));
    next.Open_User_Word_List(list);
    EXPECT_TRUE(next.Is_Word_Acceptable("Velmorax"));
    EXPECT_FALSE(next.Is_Word_Acceptable("pumpx"));
    EXPECT_TRUE(next.Add_To_Dictionary("Drivex"));
    QFile f(list);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One word per line in the order added, across both checkers: the second run appended Drivex
    // after Velmorax.
    EXPECT_EQ(f.readAll(), QByteArray("Velmorax\nDrivex\n"));

    EXPECT_FALSE(checker.Open_Dictionary(dir.path() + "/missing.dic"));
    EXPECT_TRUE(checker.Has_Dictionary()); // the open one stays
}

TEST(SpellChecker, AWordListThatCannotBeWrittenStillAcceptsTheWordForTheRun)
{
    QTemporaryDir dir;
    Write(dir.path() + "/file", "x");
    TSpellChecker checker;
    ASSERT_TRUE(checker.Open_Dictionary(Dictionary));
    checker.Open_User_Word_List(dir.path() + "/file/words.txt"); // a file stands where the folder should be
    EXPECT_FALSE(checker.Add_To_Dictionary("Velmorax"));
    EXPECT_TRUE(checker.Is_Word_Acceptable("Velmorax"));
}

TEST(SpellChecker, AutoCorrectionList)
{
    QTemporaryDir dir;
    // Each line is a word, a tab and its replacement. The line without a tab and the line with an
    // empty word give no entries, as the "no" and "" cases show.
    Write(dir.path() + "/auto.txt", "teh\tthe\nrecieve\treceive\nno tab line\n\tempty\nAdn\tAND\n");
    TSpellChecker checker;
    checker.Open_Auto_Corrections(dir.path() + "/auto.txt");
    const struct {
        const char *word, *replacement;
    } cases[] = {
        {"teh", "the"}, {"Teh", "The"}, {"TEH", ""}, {"tEh", ""}, {"recieve", "receive"},
        {"Adn", "AND"}, {"adn", ""}, {"the", ""}, {"", ""}, {"no", ""},
    };
    // Matching is exact apart from one form: a lower-case key written with a capital first letter,
    // whose replacement is then capitalised too. "Teh" gives "The", but "TEH" and "tEh" give
    // nothing. "Adn" matches only as written, so "adn" gives nothing.
    for (const auto &c : cases)
        EXPECT_EQ(checker.Auto_Correction(c.word).toStdString(), c.replacement) << c.word;
    // The program's own list is there and in this format.
    TSpellChecker shipped;
    shipped.Open_Auto_Corrections(Test_Bin_Dir() + "/Autocorrect.txt");
    EXPECT_EQ(shipped.Auto_Correction("teh").toStdString(), "the");
}

// The program opens its dictionary beside the start-up: opening returns at
// once, and a word tested before the dictionary has arrived is answered with
// it once it has.
TEST(SpellChecker, ADictionaryOpenedInTheBackgroundIsUsedOnceItArrives)
{
    TSpellChecker checker;
    std::promise<void> release;
    // A shared_future can be copied into the lambda. The opener waits on it, which holds the
    // dictionary back until release is set.
    std::shared_future<void> gate = release.get_future().share();
    checker.Open_In_Background([gate](TSpellChecker &c) {
        gate.wait();
        c.Open_Dictionary(Dictionary);
    });
    // Asked from another thread because the call is expected to block.
    auto answer = std::async(std::launch::async, [&checker] { return checker.Is_Word_Acceptable("wrold"); });
    // No answer within 200 ms is taken as proof that the call is waiting.
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
        << "the word waits for the dictionary";
    release.set_value();
    // "wrold" is rejected, so the answer came from the dictionary and not from the
    // accept-everything rule of a checker without one.
    EXPECT_FALSE(answer.get());
    EXPECT_TRUE(checker.Is_Word_Acceptable("world"));
    EXPECT_TRUE(checker.Has_Dictionary());
}

// An open kept for first use runs once, at the first word test or when asked
// to start, in the background; a checker never used never opens.
TEST(SpellChecker, AnOpenKeptForFirstUseRunsOnlyOnceNeeded)
{
    const struct {
        const char *name;
        std::function<void(TSpellChecker &)> use;
        bool opens;
    } cases[] = {
        {"never used", [](TSpellChecker &) {}, false},
        {"a word test", [](TSpellChecker &c) { EXPECT_FALSE(c.Is_Word_Acceptable("wrold")); }, true},
        {"a suggestion", [](TSpellChecker &c) { EXPECT_TRUE(c.Suggestions("wrold").contains("world")); }, true},
        {"started", [](TSpellChecker &c) { c.Start_Opening(); }, true},
    };
    for (const auto &c : cases) {
        // Atomic because the opener runs on the background thread.
        std::atomic<int> opens = 0;
        {
            // Scoped so the checker is destroyed before the final count is read.
            TSpellChecker checker;
            checker.Open_On_First_Use([&opens](TSpellChecker &k) {
                ++opens;
                k.Open_Dictionary(Dictionary);
            });
            EXPECT_FALSE(checker.Opening_Started()) << c.name;
            EXPECT_EQ(opens.load(), 0) << c.name;
            c.use(checker);
            EXPECT_EQ(checker.Opening_Started(), c.opens) << c.name;
            // Whatever comes next waits for the one open.
            if (c.opens) {
                // Has_Dictionary is expected to wait for the open, so it reports true even when
                // Start_Opening only began it.
                EXPECT_TRUE(checker.Has_Dictionary()) << c.name;
            }
        }
        // Exactly one open for every used checker, even when it made several calls, and none for
        // the unused one.
        EXPECT_EQ(opens.load(), c.opens ? 1 : 0) << c.name;
    }
}
