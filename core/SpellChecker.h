#pragma once
// The notes' spell checker over Hunspell: the word test, suggestions, the
// user's own word list, "ignore all" for the rest of the run and the
// auto-correction list. Every call may come from any thread: the live check
// runs beside the window so that a word test never holds up typing.

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

struct Hunhandle;

// A word of a text to check: its position and length.
struct Spell_Word {
    qsizetype Start = 0;
    qsizetype Length = 0;
};

// The words of a text that are checked: runs of letters with apostrophes
// inside them. Chunks that hold a digit or are internet or mail addresses
// ("www.", "://", "@") are no words to check.
QList<Spell_Word> Spell_Words(const QString &text);

class TSpellChecker {
public:
    TSpellChecker();
    ~TSpellChecker();
    TSpellChecker(const TSpellChecker &) = delete;
    TSpellChecker &operator=(const TSpellChecker &) = delete;

    // Opens a Hunspell dictionary (".aff" beside the ".dic"); false when the
    // files are missing. Without a dictionary every word is acceptable.
    bool Open_Dictionary(const QString &dicPath);
    bool Has_Dictionary() const;

    // The user's word list, one word a line (UTF-8); its words join the
    // dictionary. A missing file is an empty list.
    void Open_User_Word_List(const QString &path);
    // The auto-correction list: one "wrong<Tab>right" pair a line (UTF-8).
    void Open_Auto_Corrections(const QString &path);

    // Runs open (the Open_ calls above) in a thread of its own and returns
    // at once. Every word test, suggestion and change below waits until open
    // is done, so words are checked with the dictionary once it has arrived.
    void Open_In_Background(std::function<void(TSpellChecker &)> open);
    // Keeps open for later: it starts in the background at the first word
    // test, suggestion or change, or at Start_Opening, whichever comes first
    // (a session that never shows the notes never reads the dictionary).
    void Open_On_First_Use(std::function<void(TSpellChecker &)> open);
    // Starts the open kept for first use, if any, and returns at once.
    void Start_Opening();
    // Whether opening has started (or nothing is kept for first use).
    bool Opening_Started() const;

    bool Is_Word_Acceptable(const QString &word) const;
    QStringList Suggestions(const QString &word) const;
    // Adds the word to the user's word list and writes the list; false (the
    // word still accepted for this run) when the list cannot be written.
    bool Add_To_Dictionary(const QString &word);
    // Accepts the word for the rest of the run.
    void Ignore_All(const QString &word);
    // The replacement of a word from the auto-correction list, or an empty
    // text. A capitalised word gets a capitalised replacement.
    QString Auto_Correction(const QString &word) const;

private:
    void Wait_Until_Open() const;
    // The opening under way or done, after starting the open kept for
    // first use.
    std::shared_future<void> Opening() const;
    std::string Encoded(const QString &word) const;
    QString Decoded(const std::string &word) const;

    mutable QMutex mutex_;
    struct THunspell_Free {
        void operator()(Hunhandle *h) const;
    };
    std::unique_ptr<Hunhandle, THunspell_Free> hunspell_;
    bool utf8_ = true;
    QString userListPath_;
    QStringList userWords_;
    QSet<QString> ignored_;
    QHash<QString, QString> corrections_;
    // Guards the two below: word tests start opening from any thread.
    mutable std::mutex openMutex_;
    mutable std::function<void(TSpellChecker &)> openLater_;
    mutable std::shared_future<void> opening_;
};

// The program's spell checker. Its first word test (or Start_Opening, when
// the notes show) starts opening, in the background, the dictionary (the
// program folder's "en_US.dic", else the system's), the user's word list and
// the program folder's auto-correction list.
TSpellChecker &Spell_Checker();
// "<user's config folder>/VELMORA/K9300SIM_UserWords.txt"
QString User_Word_List_Path();
