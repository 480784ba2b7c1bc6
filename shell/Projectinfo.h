#pragma once
// "Project Information": edits the project name, the user name and the
// formatted notes of the open project. The notes travel as RTF text; the
// editor offers a font, size, style, colour and alignment toolbar, the
// clipboard, live spelling with a suggestion menu and auto-correction.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

namespace Ui {
class TProject_Information;
}
class QMenu;
class QTextCharFormat;
class QTextEdit;
class TSpellChecker;
class TSpellHighlighter;

class TProject_Information : public QDialog {
    Q_OBJECT
public:
    explicit TProject_Information(QWidget *parent = nullptr, TSpellChecker *checker = nullptr);
    ~TProject_Information() override;

    // Shows the window modally with the three texts; on OK after an edit
    // they are taken back. Returns 1 for OK, 2 for Cancel.
    int Show_Project_Info(QString &name, QString &user, QString &notes);
    void Set_Project_Info(const QString &name, const QString &user, const QString &notes);
    // Takes the texts back; marks the project modified when any differs.
    void Save_Project_Info(QString &name, QString &user, QString &notes);

    // Help of the window (topic "Starting_a_New_Project"), when set.
    std::function<void(const QString &topic)> Get_Help;

    // The suggestion menu for the word at the caret, rebuilt each time; it
    // stays empty when that word is spelled correctly.
    QMenu *Build_Popup_Menu();
    // Replaces the word before the caret from the auto-correction list (on
    // Space and Enter, before the key is processed).
    void AutoCorrect_Word_Before_Caret();
    void Clear_Click();

    QTextEdit *Editor() const;
    TSpellHighlighter *Highlighter() const { return highlighter_; }
    bool Info_Edited = false;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void Text_Style_Changed(const QTextCharFormat &format);
    void Show_Alignment();
    Qt::Alignment Selected_Alignment() const;
    void Apply_Text_Style(const QTextCharFormat &format);
    void Apply_Font_Size();
    void Font_Click();
    void Color_Click();
    void Clipboard(int action);
    void Reset_Editor();

    std::unique_ptr<Ui::TProject_Information> ui;
    TSpellHighlighter *highlighter_ = nullptr;
    QMenu *PopupMenu1 = nullptr;
    bool Updating_Style = false;
    bool sizeTyped_ = false;
    QPointer<QWidget> lastField_; // the name or notes field that had the focus last
    QString Chosen_Font_Name;
    int32_t Chosen_Font_Size = 10;
};

// The program's one project information window, created at start-up.
extern TProject_Information *Project_Information;
