/*
 * Underlines misspelled words in each text block without testing them on the editor's thread.
 * highlightBlock marks words whose answers are already in known_ and sends the rest as one list to
 * a TWordTester in thread_. The answers come back to Words_Checked, which stores them and repaints
 * when a word is bad. Is_Misspelled and Revalidate test their word at once, in the calling thread.
 * Work_Under_Way() rises by one for each list sent and falls by one for each answer or, at
 * destruction, for each answer still owed.
 */
#include "SpellHighlighter.h"

#include "FirstPaint.h"
#include "SpellChecker.h"

namespace {
// Lives in the checking thread: tests words and sends the answers back.
class TWordTester : public QObject {
    Q_OBJECT
public:
    explicit TWordTester(TSpellChecker &checker) : checker_(checker) {}

    void Test(const QStringList &words)
    {
        QList<bool> acceptable;
        acceptable.reserve(words.size());
        for (const QString &w : words)
            acceptable.append(checker_.Is_Word_Acceptable(w));
        emit Tested(words, acceptable);
    }

signals:
    void Tested(const QStringList &words, const QList<bool> &acceptable);

private:
    TSpellChecker &checker_;
};
} // namespace

TSpellHighlighter::TSpellHighlighter(QTextDocument *doc, TSpellChecker &checker)
    : QSyntaxHighlighter(doc), checker_(checker)
{
    // The tester has no parent so it can move to thread_, and deleteLater frees it once that
    // thread has finished.
    auto *tester = new TWordTester(checker);
    tester->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, tester, &QObject::deleteLater);
    connect(this, &TSpellHighlighter::Check_Words, tester, &TWordTester::Test, Qt::QueuedConnection);
    connect(tester, &TWordTester::Tested, this, &TSpellHighlighter::Words_Checked, Qt::QueuedConnection);
    thread_.start();
}

TSpellHighlighter::~TSpellHighlighter()
{
    thread_.quit();
    thread_.wait();
    // Answers still on their way never come.
    Work_Under_Way() -= batches_;
}

void TSpellHighlighter::highlightBlock(const QString &text)
{
    QTextCharFormat wavy;
    wavy.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    wavy.setUnderlineColor(Qt::red);
    QStringList unknown;
    for (const Spell_Word &w : Spell_Words(text)) {
        const QString word = text.mid(w.Start, w.Length);
        const auto it = known_.constFind(word);
        if (it == known_.constEnd()) {
            // This checks two things: asked_ stops a word whose answer is still pending from going
            // out again, and unknown keeps one list free of repeats, so "teh teh" sends ["teh"]
            // once.
            if (!asked_.contains(word) && !unknown.contains(word))
                unknown.append(word);
        } else if (!*it) {
            setFormat(static_cast<int>(w.Start), static_cast<int>(w.Length), wavy);
        }
    }
    if (!unknown.isEmpty()) {
        for (const QString &w : std::as_const(unknown))
            asked_.insert(w);
        // One count per list, whatever its length, matched by the single decrement in
        // Words_Checked.
        ++batches_;
        ++Work_Under_Way();
        emit Check_Words(unknown);
    }
}

void TSpellHighlighter::Words_Checked(const QStringList &words, const QList<bool> &acceptable)
{
    --batches_;
    --Work_Under_Way();
    bool anyBad = false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        // An answer for a word revalidated in the meantime is out of date.
        if (!asked_.remove(words.at(i)))
            continue;
        known_.insert(words.at(i), acceptable.at(i));
        anyBad = anyBad || !acceptable.at(i);
    }
    // Unknown words were never underlined, so only a bad answer changes what is shown.
    if (anyBad)
        rehighlight();
}

bool TSpellHighlighter::Is_Misspelled(const QString &word)
{
    const auto it = known_.constFind(word);
    if (it != known_.constEnd())
        return !*it;
    const bool ok = checker_.Is_Word_Acceptable(word);
    known_.insert(word, ok);
    // A list answer for this word arriving later then finds it missing from asked_ and is dropped.
    asked_.remove(word);
    return !ok;
}

void TSpellHighlighter::Revalidate(const QString &word)
{
    asked_.remove(word);
    known_.insert(word, checker_.Is_Word_Acceptable(word));
    // Repaints every block, so the underline appears or goes away wherever the word stands.
    rehighlight();
}

#include "SpellHighlighter.moc"
