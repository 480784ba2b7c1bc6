#pragma once
// Live spelling of the notes editor: misspelled words get a red wavy
// underline. The words are tested beside the window, in a thread of their
// own; the highlighter marks only words whose answer has come back and asks
// again for the block when it does, so typing never waits for a word test.

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <QThread>

class TSpellChecker;

class TSpellHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    TSpellHighlighter(QTextDocument *doc, TSpellChecker &checker);
    ~TSpellHighlighter() override;

    TSpellChecker &Checker() const { return checker_; }
    // Whether the word is misspelled: the answer already known, else asked
    // at once (one word, on a user's request).
    bool Is_Misspelled(const QString &word);
    // Asks again for one word everywhere (after "Add" or "Ignore All").
    void Revalidate(const QString &word);
    // No word test is under way (for the tests and the grab).
    bool Idle() const { return asked_.isEmpty(); }

signals:
    void Check_Words(const QStringList &words);

protected:
    void highlightBlock(const QString &text) override;

private:
    void Words_Checked(const QStringList &words, const QList<bool> &acceptable);

    TSpellChecker &checker_;
    QHash<QString, bool> known_; // word -> acceptable
    QSet<QString> asked_;        // sent to the checking thread, no answer yet
    int batches_ = 0;            // lists sent, no answer yet
    QThread thread_;
};
