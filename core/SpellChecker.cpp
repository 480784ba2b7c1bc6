/*
 * Splits note text into words to check, and checks them against a Hunspell handle together with
 * the user's word list, the words ignored for this run and the auto-correction pairs, all under
 * one mutex. Opening is deferred: a function kept by Open_On_First_Use or run by
 * Open_In_Background fills the checker on a thread of its own. Every word call first waits for
 * that through a shared future held under a second mutex. Spell_Checker builds the one
 * program-wide checker and registers its open on its first call.
 */
#include "SpellChecker.h"

#include "Helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>
#include "HunspellCalls.h"

// Example: "Don't 4you dogs'" gives {0,5} for "Don't"; it skips "4you" because its letters touch a
// digit, and gives {11,4} for "dogs", since a closing apostrophe is not followed by a letter.
QList<Spell_Word> Spell_Words(const QString &text)
{
    QList<Spell_Word> words;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && text.at(i).isSpace())
            ++i;
        const qsizetype chunkStart = i;
        while (i < n && !text.at(i).isSpace())
            ++i;
        const QStringView chunk = QStringView(text).mid(chunkStart, i - chunkStart);
        // An empty chunk only arises when trailing whitespace runs to the end of the text.
        if (chunk.isEmpty())
            continue;
        if (chunk.contains(u'@') || chunk.contains(u"://") || chunk.startsWith(u"www.", Qt::CaseInsensitive))
            continue;
        // Letters with apostrophes inside; a word touching a digit is a code.
        qsizetype j = 0;
        // A chunk can hold several words, so "a-b" gives two, each with its start counted from the
        // start of the text.
        while (j < chunk.size()) {
            if (!chunk.at(j).isLetter()) {
                ++j;
                continue;
            }
            qsizetype end = j;
            while (end < chunk.size() &&
                   (chunk.at(end).isLetter() || chunk.at(end).isMark() ||
                    ((chunk.at(end) == u'\'' || chunk.at(end) == u'\x2019') && end + 1 < chunk.size() &&
                     chunk.at(end + 1).isLetter())))
                ++end;
            // Digits are tested only right beside the letter run, so "x-3" still checks "x".
            const bool digitBefore = j > 0 && chunk.at(j - 1).isDigit();
            const bool digitAfter = end < chunk.size() && chunk.at(end).isDigit();
            if (!digitBefore && !digitAfter)
                words.append({chunkStart + j, end - j});
            j = end;
        }
    }
    return words;
}

TSpellChecker::TSpellChecker() = default;

// A running open holds this checker through its captured pointer, so the destructor waits for it
// before the members go. The future is copied under the lock and waited on outside it.
TSpellChecker::~TSpellChecker()
{
    std::shared_future<void> started;
    {
        // An open that never started is not started now.
        const std::lock_guard lock(openMutex_);
        openLater_ = nullptr;
        started = opening_;
    }
    if (started.valid())
        started.wait();
}

void TSpellChecker::Open_In_Background(std::function<void(TSpellChecker &)> open)
{
    // Any open kept for first use is started and finished before the new one replaces the future,
    // so no earlier open is dropped or overlaps.
    Wait_Until_Open();
    const std::lock_guard lock(openMutex_);
    opening_ = std::async(std::launch::async, [this, open = std::move(open)] { open(*this); }).share();
}

void TSpellChecker::Open_On_First_Use(std::function<void(TSpellChecker &)> open)
{
    // A kept open that was already waiting is run to its end here rather than replaced unseen.
    Wait_Until_Open();
    const std::lock_guard lock(openMutex_);
    openLater_ = std::move(open);
}

void TSpellChecker::Start_Opening()
{
    Opening();
}

bool TSpellChecker::Opening_Started() const
{
    const std::lock_guard lock(openMutex_);
    // Also true when nothing was ever kept, as after Open_In_Background or with no open at all.
    return !openLater_;
}

// With no open ever given, the returned future is invalid and callers skip the wait. The open
// function may only use the Open_ calls: every other call waits on this future, which would then
// be waiting on itself.
std::shared_future<void> TSpellChecker::Opening() const
{
    const std::lock_guard lock(openMutex_);
    if (openLater_) {
        // The open fills this checker: a const word test that starts it
        // changes what the checker holds, as the open started at once would.
        auto *self = const_cast<TSpellChecker *>(this);
        opening_ = std::async(std::launch::async, [self, open = std::move(openLater_)] { open(*self); }).share();
        openLater_ = nullptr;
    }
    return opening_;
}

void TSpellChecker::Wait_Until_Open() const
{
    const std::shared_future<void> opening = Opening();
    if (opening.valid())
        opening.wait();
}

bool TSpellChecker::Open_Dictionary(const QString &dicPath)
{
    // "/x/en_US.dic" gives "/x/en_US.aff"; a path without ".dic" simply gets ".aff" appended.
    QString aff = dicPath;
    if (aff.endsWith(QLatin1String(".dic"), Qt::CaseInsensitive))
        aff.chop(4);
    aff += QLatin1String(".aff");
    if (!QFileInfo::exists(dicPath) || !QFileInfo::exists(aff))
        return false;
    // Without the library the notes go unchecked, as without a dictionary.
    if (!k9lazy::Open_Or_Warn(k9lazy::Hunspell))
        return false;
    // The slow dictionary load runs outside mutex_, so word tests on other threads are blocked
    // only for the swap below.
    std::unique_ptr<Hunhandle, THunspell_Free> h(
        Hunspell_create(QFile::encodeName(aff).constData(), QFile::encodeName(dicPath).constData()));
    if (!h)
        return false;
    QMutexLocker lock(&mutex_);
    hunspell_ = std::move(h);
    const char *encoding = Hunspell_get_dic_encoding(hunspell_.get());
    // A missing encoding counts as not UTF-8, and words are then passed as Latin-1.
    utf8_ = QString::fromLatin1(encoding ? encoding : "").compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
    // The new handle knows none of the user's words, even if the list was read before the
    // dictionary, so they are added again.
    for (const QString &w : std::as_const(userWords_))
        Hunspell_add(hunspell_.get(), Encoded(w).c_str());
    return true;
}

void TSpellChecker::THunspell_Free::operator()(Hunhandle *h) const
{
    Hunspell_destroy(h);
}

bool TSpellChecker::Has_Dictionary() const
{
    Wait_Until_Open();
    QMutexLocker lock(&mutex_);
    return hunspell_ != nullptr;
}

std::string TSpellChecker::Encoded(const QString &word) const
{
    return utf8_ ? word.toStdString() : word.toLatin1().toStdString();
}

QString TSpellChecker::Decoded(const std::string &word) const
{
    return utf8_ ? QString::fromStdString(word) : QString::fromLatin1(word.data(), static_cast<qsizetype>(word.size()));
}

void TSpellChecker::Open_User_Word_List(const QString &path)
{
    QStringList words;
    QFile f(path);
    // A missing or unreadable file leaves an empty list but still records the path, so
    // Add_To_Dictionary can create the file later.
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&f);
        while (!in.atEnd()) {
            const QString w = in.readLine().trimmed();
            if (!w.isEmpty() && !words.contains(w))
                words.append(w);
        }
    }
    QMutexLocker lock(&mutex_);
    userListPath_ = path;
    userWords_ = words;
    if (hunspell_)
        for (const QString &w : std::as_const(userWords_))
            Hunspell_add(hunspell_.get(), Encoded(w).c_str());
}

void TSpellChecker::Open_Auto_Corrections(const QString &path)
{
    QHash<QString, QString> pairs;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&f);
        while (!in.atEnd()) {
            const QString line = in.readLine();
            const qsizetype tab = line.indexOf(QLatin1Char('\t'));
            // Lines without a tab, or starting with one, are skipped; for a repeated wrong word
            // the later line wins.
            if (tab <= 0)
                continue;
            const QString wrong = line.left(tab).trimmed();
            const QString right = line.mid(tab + 1).trimmed();
            if (!wrong.isEmpty() && !right.isEmpty())
                pairs.insert(wrong, right);
        }
    }
    QMutexLocker lock(&mutex_);
    corrections_ = pairs;
}

bool TSpellChecker::Is_Word_Acceptable(const QString &word) const
{
    Wait_Until_Open();
    QMutexLocker lock(&mutex_);
    // Ignored words match exactly, case included.
    if (!hunspell_ || word.isEmpty() || ignored_.contains(word))
        return true;
    QString w = word;
    w.replace(QChar(0x2019), QLatin1Char('\'')); // the typographic apostrophe
    // The typographic apostrophe becomes the plain one, so "don’t" is tested like "don't".
    return Hunspell_spell(hunspell_.get(), Encoded(w).c_str()) != 0;
}

QStringList TSpellChecker::Suggestions(const QString &word) const
{
    Wait_Until_Open();
    QMutexLocker lock(&mutex_);
    QStringList out;
    if (!hunspell_)
        return out;
    char **list = nullptr;
    const int n = Hunspell_suggest(hunspell_.get(), &list, Encoded(word).c_str());
    for (int i = 0; i < n; ++i)
        out.append(Decoded(list[i]));
    // The list is freed with the same count Hunspell returned.
    if (list)
        Hunspell_free_list(hunspell_.get(), &list, n);
    return out;
}

bool TSpellChecker::Add_To_Dictionary(const QString &word)
{
    Wait_Until_Open();
    QMutexLocker lock(&mutex_);
    // An empty word counts as added without touching the list.
    if (word.isEmpty())
        return true;
    // The word goes into the handle before any write, so it is accepted for this run even when the
    // write below fails.
    if (hunspell_)
        Hunspell_add(hunspell_.get(), Encoded(word).c_str());
    if (userWords_.contains(word))
        return true;
    userWords_.append(word);
    // No list path (no Open_User_Word_List yet) means the word cannot be kept.
    if (userListPath_.isEmpty())
        return false;
    // The whole list is written anew; the old one stays until the new one is
    // complete.
    QDir().mkpath(QFileInfo(userListPath_).path());
    QSaveFile f(userListPath_);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    f.write(userWords_.join(QLatin1Char('\n')).toUtf8() + '\n');
    // QSaveFile replaces the old list only when commit succeeds.
    return f.commit();
}

void TSpellChecker::Ignore_All(const QString &word)
{
    Wait_Until_Open();
    QMutexLocker lock(&mutex_);
    ignored_.insert(word);
}

QString TSpellChecker::Auto_Correction(const QString &word) const
{
    Wait_Until_Open();
    QMutexLocker lock(&mutex_);
    if (word.isEmpty())
        return {};
    // The exact spelling is looked up first; the lowercase form is tried only for a word that is
    // not already lowercase.
    if (const auto it = corrections_.constFind(word); it != corrections_.constEnd())
        return *it;
    const QString lower = word.toLower();
    const auto it = corrections_.constFind(lower);
    if (it == corrections_.constEnd() || lower == word)
        return {};
    // "Teh" -> "The": a capital first letter carries over.
    if (word.at(0).isUpper() && word.mid(1) == lower.mid(1)) {
        QString r = *it;
        r[0] = r.at(0).toUpper();
        return r;
    }
    return {};
}

QString User_Word_List_Path()
{
    // The folder may not exist yet; Add_To_Dictionary creates it before the first write.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/VELMORA/K9300SIM_UserWords.txt");
}

TSpellChecker &Spell_Checker()
{
    static TSpellChecker checker;
    // The lambda runs once per process, and thread-safe static initialisation keeps concurrent
    // first calls from registering the open twice.
    static const bool started = [] {
        // Read in the background once the notes first need it: the
        // dictionary takes tens of milliseconds and megabytes that a session
        // which never shows the notes has no use for.
        const QString folder = Program_Folder;
        const QString userList = User_Word_List_Path();
        checker.Open_On_First_Use([folder, userList](TSpellChecker &c) {
            // The system dictionary is tried only when the program folder's cannot be opened.
            if (!c.Open_Dictionary(folder + QStringLiteral("/en_US.dic")))
                c.Open_Dictionary(QStringLiteral("/usr/share/hunspell/en_US.dic"));
            c.Open_User_Word_List(userList);
            c.Open_Auto_Corrections(folder + QStringLiteral("/Autocorrect.txt"));
        });
        return true;
    }();
    (void)started;
    return checker;
}
