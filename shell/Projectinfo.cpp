/*
 * Runs the project information dialog: a project name, a user name and rich-text notes held as
 * RTF. Show_Project_Info loads the three texts through Set_Project_Info and runs the dialog
 * modally. Only on OK after an edit does it write them back through Save_Project_Info, which sets
 * Project_Modified when a text really differs. The toolbar merges formats into the selection and
 * is set back from the caret by Text_Style_Changed and Show_Alignment; Updating_Style keeps those
 * updates from applying styles in turn. The spell highlighter feeds the context menu's suggestions
 * and the auto-correction that runs on space and Return.
 */
#include "Projectinfo.h"

#include "DataModel.h"
#include "FileProject.h"
#include "Pictures.h"
#include "RtfConverter.h"
#include "SpellChecker.h"
#include "SpellHighlighter.h"
#include "WindowConventions.h"
#include "ui_TProject_Information.h"

#include <QButtonGroup>
#include <QApplication>
#include <QColorDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

// Starts null.
TProject_Information *Project_Information = nullptr;

namespace {
// Sizes offered in the size box; any other whole size can be typed (see Apply_Font_Size).
const QStringList Font_Sizes = {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"};

// Words in a symbol font are pictures, not text to correct.
bool Is_Symbol_Format(const QTextCharFormat &f)
{
    // A format tagged with the RTF symbol charset counts as symbol. Otherwise the first font
    // family counts only when Symbol is its sole writing system.
    if (f.property(Rtf_Charset_Property).toInt() == Rtf_Symbol_Charset)
        return true;
    const QStringList families = f.fontFamilies().toStringList();
    return !families.isEmpty() && QFontDatabase::writingSystems(families.first()).contains(QFontDatabase::Symbol) &&
           QFontDatabase::writingSystems(families.first()).size() == 1;
}

bool Is_Word_Char(QChar c)
{
    // Straight and typographic (U+2019) apostrophes belong to words, so a contraction is
    // auto-corrected as one word.
    return c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('\'') || c == QChar(0x2019);
}
} // namespace

TProject_Information::TProject_Information(QWidget *parent, TSpellChecker *checker)
    : QDialog(parent), ui(std::make_unique<Ui::TProject_Information>())
{
    ui->setupUi(this);
    Set_Fixed_Dialog(this, QStringLiteral("Project Information"), TTitleButtons::Close, QSize(843, 442));
    // Return in a name field confirms; in the notes it starts a paragraph.
    Set_Dialog_Keys(this, ui->AcceptButton, {ui->ESCCANCEL});

    // Pairs each toolbar button with the ribbon icon name it shows.
    const struct {
        QToolButton *button;
        const char *icon;
    } icons[] = {
        {ui->btnLeft, "alignleft"}, {ui->btnCenter, "aligncenter"}, {ui->btnRight, "alignright"},
        {ui->BtnJustify, "justify"}, {ui->cxButton1, "font"},       {ui->cxButton2, "color"},
        {ui->cxButton6, "copy"},     {ui->cxButton7, "cut"},        {ui->cxButton8, "paste"},
        {ui->cxButton9, "clear"},
    };
    for (const auto &i : icons)
        i.button->setIcon(Ribbon_Icon(QLatin1String(i.icon)));
    // The bold, italic and underline buttons show their style in their own caption font.
    QFont f = ui->btnBold->font();
    f.setBold(true);
    ui->btnBold->setFont(f);
    f = ui->btnItalic->font();
    f.setItalic(true);
    ui->btnItalic->setFont(f);
    f = ui->BtnUnderline->font();
    f.setUnderline(true);
    ui->BtnUnderline->setFont(f);
    // The group is exclusive, so exactly one of the four alignment buttons stays checked after
    // Show_Alignment.
    auto *alignment = new QButtonGroup(this);
    for (QToolButton *b : {ui->btnLeft, ui->btnCenter, ui->btnRight, ui->BtnJustify})
        alignment->addButton(b);

    // Without a checker given, the shared Spell_Checker() is used.
    highlighter_ = new TSpellHighlighter(ui->info_rtf->document(), checker ? *checker : Spell_Checker());
    PopupMenu1 = new QMenu(this);

    // Any change by the user marks the texts edited.
    connect(ui->ProjectName_Edit, &QLineEdit::textEdited, this, [this] { Info_Edited = true; });
    connect(ui->UserName_Edit, &QLineEdit::textEdited, this, [this] { Info_Edited = true; });
    // modificationChanged also fires on the change back to unmodified, so only the true edge marks
    // the texts. Loading and resetting clear the modified state afterwards, so they do not count
    // as edits.
    connect(ui->info_rtf->document(), &QTextDocument::modificationChanged, this, [this](bool changed) {
        if (changed)
            Info_Edited = true;
    });

    // The toolbar follows the caret.
    connect(ui->info_rtf, &QTextEdit::currentCharFormatChanged, this, &TProject_Information::Text_Style_Changed);
    connect(ui->info_rtf, &QTextEdit::cursorPositionChanged, this, &TProject_Information::Show_Alignment);

    // Style changes of the selection.
    connect(ui->btnBold, &QToolButton::clicked, this, [this](bool down) {
        // clicked passes the button's toggled state, so the same button sets or clears the style
        // on the selection, or at the caret for text typed next.
        QTextCharFormat fmt;
        fmt.setFontWeight(down ? QFont::Bold : QFont::Normal);
        Apply_Text_Style(fmt);
    });
    connect(ui->btnItalic, &QToolButton::clicked, this, [this](bool down) {
        QTextCharFormat fmt;
        fmt.setFontItalic(down);
        Apply_Text_Style(fmt);
    });
    connect(ui->BtnUnderline, &QToolButton::clicked, this, [this](bool down) {
        QTextCharFormat fmt;
        fmt.setFontUnderline(down);
        Apply_Text_Style(fmt);
    });
    connect(ui->cmbFont, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Updating_Style is set while the box follows the caret, so that update does not apply the
        // font back. Index -1 comes from findText failing in Text_Style_Changed for a family not
        // in the list.
        if (Updating_Style || index < 0)
            return;
        Chosen_Font_Name = ui->cmbFont->itemText(index);
        QTextCharFormat fmt;
        fmt.setFontFamilies({Chosen_Font_Name});
        Apply_Text_Style(fmt);
        if (isVisible())
            ui->info_rtf->setFocus();
    });
    // A size is taken from the list at once; a typed one on Enter or on
    // leaving the box, so that "13" can be typed whole.
    connect(ui->cmbFontSize, &QComboBox::activated, this, [this] {
        sizeTyped_ = true;
        Apply_Font_Size();
    });
    // Typing only marks the size; eventFilter applies it on Return or when the box loses focus.
    connect(ui->cmbFontSize->lineEdit(), &QLineEdit::textEdited, this, [this] { sizeTyped_ = true; });
    ui->cmbFontSize->installEventFilter(this);
    ui->cmbFontSize->lineEdit()->installEventFilter(this);
    connect(ui->cxButton1, &QToolButton::clicked, this, &TProject_Information::Font_Click);
    connect(ui->cxButton2, &QToolButton::clicked, this, &TProject_Information::Color_Click);
    // Alignment is read from the checked button once the click has checked it.
    for (QToolButton *b : {ui->btnLeft, ui->btnCenter, ui->btnRight, ui->BtnJustify})
        connect(b, &QToolButton::clicked, this, [this] { ui->info_rtf->setAlignment(Selected_Alignment()); });

    connect(ui->cxButton6, &QToolButton::clicked, this, [this] { Clipboard(0); });
    connect(ui->cxButton7, &QToolButton::clicked, this, [this] { Clipboard(1); });
    connect(ui->cxButton8, &QToolButton::clicked, this, [this] { Clipboard(2); });
    connect(ui->cxButton9, &QToolButton::clicked, this, &TProject_Information::Clear_Click);
    // lastField_ remembers the last of the three text fields that had the focus, for clipboard
    // buttons reached by Tab.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now == ui->ProjectName_Edit || now == ui->UserName_Edit || now == ui->info_rtf)
            lastField_ = now;
    });

    connect(ui->AcceptButton, &QPushButton::clicked, this, [this] {
        // Notes this program would refuse to read again (too large, or too
        // many pages) are not taken: the window stays open to shorten them.
        if (!ui->info_rtf->isReadOnly()) {
            // Read-only notes were too large to read at load and are kept unchanged, so they skip
            // this check. Otherwise the check runs on the same RTF that Save_Project_Info would
            // store.
            const QString refusal = Notes_Refusal(Document_To_Rtf(*ui->info_rtf->document()));
            if (!refusal.isEmpty()) {
                Project_Dialogs().Message(IProjectDialogs::Warning, refusal + QStringLiteral("\nShorten them to keep them."));
                return;
            }
        }
        accept();
    });
    connect(ui->ESCCANCEL, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->HelpButton, &QPushButton::clicked, this, [this] {
        if (Get_Help)
            Get_Help(QStringLiteral("Starting_a_New_Project"));
    });

    connect(ui->info_rtf, &QTextEdit::customContextMenuRequested, this, [this](const QPoint &pos) {
        // A right click puts the caret on the word clicked, unless it is in the selection.
        const QTextCursor at = ui->info_rtf->cursorForPosition(pos);
        const QTextCursor cur = ui->info_rtf->textCursor();
        if (!cur.hasSelection() || at.position() < cur.selectionStart() || at.position() > cur.selectionEnd())
            ui->info_rtf->setTextCursor(at);
        QMenu *menu = Build_Popup_Menu();
        // The menu stays empty unless the caret is on a misspelled word (see Build_Popup_Menu).
        if (!menu->isEmpty())
            menu->exec(ui->info_rtf->viewport()->mapToGlobal(pos));
    });
    ui->info_rtf->installEventFilter(this);
    // A word too long for any line (pasted, typed) lets the lines break
    // anywhere, else each key typed lays it out for seconds.
    Keep_Notes_Wrap_Fitting(*ui->info_rtf->document());

    FormCreate();
}

TProject_Information::~TProject_Information()
{
    // The child fields give up the focus while the base window destroys
    // them; the window must not hear of it by then.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

QTextEdit *TProject_Information::Editor() const
{
    return ui->info_rtf;
}

void TProject_Information::FormCreate()
{
    // Fonts and sizes are listed once, at creation; Text_Style_Changed selects from these lists.
    ui->cmbFont->addItems(QFontDatabase::families());
    ui->cmbFontSize->addItems(Font_Sizes);
    ui->ProjectName_Edit->clear();
    ui->UserName_Edit->clear();
    Reset_Editor();
}

// An empty editor in the window's font, its toolbar set from the caret, and
// no undo step back into the texts of another project.
void TProject_Information::Reset_Editor()
{
    QTextDocument *doc = ui->info_rtf->document();
    // Turning undo off empties the undo stack, so the clear itself is no undo step; undo is then
    // on again with nothing to go back to.
    doc->setUndoRedoEnabled(false);
    doc->clear();
    doc->setUndoRedoEnabled(true);
    doc->setModified(false);
    ui->info_rtf->setCurrentCharFormat(QTextCharFormat());
    Text_Style_Changed(ui->info_rtf->currentCharFormat());
    Show_Alignment();
}

void TProject_Information::showEvent(QShowEvent *event)
{
    // The dialog is centred each time it is shown, and the focus goes to the project name after
    // the base class has shown it.
    Centre_Window(this, nullptr);
    QDialog::showEvent(event);
    ui->ProjectName_Edit->setFocus();
}

int TProject_Information::Show_Project_Info(QString &name, QString &user, QString &notes)
{
    Info_Edited = false;
    // The dictionary is read while the notes come in and show.
    highlighter_->Checker().Start_Opening();
    Set_Project_Info(name, user, notes);
    // The result is 1 for OK and 2 for Cancel or close. The texts are written back only on OK
    // after an edit, so an untouched dialog leaves name, user and notes as they were.
    const int result = exec() == QDialog::Accepted ? 1 : 2;
    if (result == 1 && Info_Edited)
        Save_Project_Info(name, user, notes);
    return result;
}

void TProject_Information::Set_Project_Info(const QString &name, const QString &user, const QString &notes)
{
    ui->ProjectName_Edit->setText(name);
    ui->UserName_Edit->setText(user);
    QTextDocument *doc = ui->info_rtf->document();
    // Undo stays off while the notes load, so loading cannot be undone; modified is cleared
    // afterwards, so the load does not mark an edit.
    doc->setUndoRedoEnabled(false);
    // Notes that are no RTF come in as plain text: nothing of them is lost.
    // Notes too large to read show only that; they stay as they are.
    QString refusal;
    Rtf_To_Document(notes, *doc, nullptr, &refusal);
    // A refusal leaves the editor read-only; the accept check and Save_Project_Info both skip
    // read-only notes.
    ui->info_rtf->setReadOnly(!refusal.isEmpty());
    doc->setUndoRedoEnabled(true);
    doc->setModified(false);
    QTextCursor c(doc);
    c.movePosition(QTextCursor::Start);
    ui->info_rtf->setTextCursor(c);
    Text_Style_Changed(ui->info_rtf->currentCharFormat());
    Show_Alignment();
    // Cleared after loading, so nothing the load set counts as a user edit.
    Info_Edited = false;
    if (!refusal.isEmpty())
        Project_Dialogs().Message(IProjectDialogs::Warning,
                                  refusal + QStringLiteral("\nThey are kept unchanged and cannot be edited here."));
}

void TProject_Information::Save_Project_Info(QString &name, QString &user, QString &notes)
{
    // Project_Modified is set only when a text really changed, so OK after typing and undoing
    // leaves the project unmodified even though Info_Edited is true.
    const QString oldName = name, oldUser = user, oldNotes = notes;
    name = ui->ProjectName_Edit->text();
    user = ui->UserName_Edit->text();
    if (!ui->info_rtf->isReadOnly()) // else notes too large to read: kept
        notes = Document_To_Rtf(*ui->info_rtf->document());
    if (name != oldName || user != oldUser || notes != oldNotes)
        Project_Modified = true;
}

// ---------------------------------------------------------------------------
// Toolbar

void TProject_Information::Text_Style_Changed(const QTextCharFormat &format)
{
    // While this flag is set, the font box's handler and Apply_Font_Size return at once, so
    // showing the caret's style never applies it back.
    Updating_Style = true;
    const QFont font = format.font();
    const QStringList families = format.fontFamilies().toStringList();
    // A format without its own family or size falls back to the document's default font.
    const QString family = families.isEmpty() ? ui->info_rtf->document()->defaultFont().family() : families.first();
    ui->cmbFont->setCurrentIndex(ui->cmbFont->findText(family, Qt::MatchFixedString));
    const double size = format.fontPointSize() > 0 ? format.fontPointSize() : ui->info_rtf->document()->defaultFont().pointSizeF();
    ui->cmbFontSize->setEditText(QString::number(size));
    // The size shown now comes from the caret, not from the user, so a later focus loss applies no
    // typed size.
    sizeTyped_ = false;
    // DemiBold and heavier weights count as bold.
    ui->btnBold->setChecked(format.fontWeight() >= QFont::DemiBold);
    ui->btnItalic->setChecked(format.fontItalic());
    ui->BtnUnderline->setChecked(format.fontUnderline());
    Updating_Style = false;
}

void TProject_Information::Show_Alignment()
{
    const Qt::Alignment a = ui->info_rtf->alignment();
    // Centre is tested before justify and right; any other alignment shows as left.
    if (a & Qt::AlignHCenter)
        ui->btnCenter->setChecked(true);
    else if (a & Qt::AlignJustify)
        ui->BtnJustify->setChecked(true);
    else if (a & (Qt::AlignRight | Qt::AlignTrailing))
        ui->btnRight->setChecked(true);
    else
        ui->btnLeft->setChecked(true);
}

Qt::Alignment TProject_Information::Selected_Alignment() const
{
    // Reads back the exclusive group; justify is the case when none of the other three is checked.
    if (ui->btnLeft->isChecked())
        return Qt::AlignLeft;
    if (ui->btnRight->isChecked())
        return Qt::AlignRight;
    if (ui->btnCenter->isChecked())
        return Qt::AlignHCenter;
    return Qt::AlignJustify;
}

void TProject_Information::Apply_Text_Style(const QTextCharFormat &format)
{
    // Merging keeps every property that format leaves unset, so a bold click leaves font and size
    // alone. Without a selection it applies to the text typed next.
    ui->info_rtf->mergeCurrentCharFormat(format);
}

void TProject_Information::Apply_Font_Size()
{
    if (!sizeTyped_ || Updating_Style)
        return;
    sizeTyped_ = false;
    // A size that is not a whole number of points is 10.
    bool ok = false;
    // Examples: "13" gives 13, "12.5" or "abc" give 10, and "2000" gives 1638.
    int size = ui->cmbFontSize->currentText().trimmed().toInt(&ok);
    if (!ok || size <= 0)
        size = 10;
    Chosen_Font_Size = std::min(size, 1638);
    // The box shows the size actually applied, not the text typed.
    ui->cmbFontSize->setEditText(QString::number(Chosen_Font_Size));
    QTextCharFormat fmt;
    fmt.setFontPointSize(Chosen_Font_Size);
    Apply_Text_Style(fmt);
    // A size chosen in the box (Enter, the list) sends the typing back to the
    // notes; leaving the box for another control (Tab, a click) keeps that
    // control's focus.
    const QWidget *focus = QApplication::focusWidget();
    if (isVisible() && (!focus || focus == ui->cmbFontSize || ui->cmbFontSize->isAncestorOf(focus)))
        ui->info_rtf->setFocus();
}

void TProject_Information::Font_Click()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, ui->info_rtf->currentCharFormat().font(), this, QStringLiteral("Font"));
    if (!ok)
        return;
    QTextCharFormat fmt;
    fmt.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
    // The dialog's size is clamped to 1..72 points, e.g. 96 becomes 72. A pixel-sized font, whose
    // pointSizeF is -1, becomes 1.
    fmt.setFontPointSize(std::clamp(font.pointSizeF(), 1.0, 72.0));
    Apply_Text_Style(fmt);
}

void TProject_Information::Color_Click()
{
    const QTextCharFormat current = ui->info_rtf->currentCharFormat();
    // The colour dialog starts from the caret's colour, or from black when the text has no colour
    // of its own.
    const QColor start = current.foreground().style() != Qt::NoBrush ? current.foreground().color() : QColor(Qt::black);
    const QColor color = QColorDialog::getColor(start, this, QStringLiteral("Color"));
    if (!color.isValid())
        return;
    QTextCharFormat fmt;
    fmt.setForeground(color);
    Apply_Text_Style(fmt);
}

bool TProject_Information::eventFilter(QObject *watched, QEvent *event)
{
    // Key presses in the notes pass through here before the editor handles them.
    if (watched == ui->info_rtf && event->type() == QEvent::KeyPress) {
        const auto *keyEvent = static_cast<QKeyEvent *>(event);
        // The style keys press their toolbar buttons, in the notes only: in
        // a name field they would change notes the user does not look at.
        for (const auto &[keys, button] : {std::pair{QKeySequence::Bold, ui->btnBold},
                                           std::pair{QKeySequence::Italic, ui->btnItalic},
                                           std::pair{QKeySequence::Underline, ui->BtnUnderline}}) {
            if (keyEvent->matches(keys)) {
                button->click();
                // Returning true keeps the editor from handling the shortcut a second time.
                return true;
            }
        }
        const int key = keyEvent->key();
        // The word is corrected before the space or line break goes in, because the key has not
        // reached the editor yet.
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)
            AutoCorrect_Word_Before_Caret();
    } else if (watched == ui->cmbFontSize || watched == ui->cmbFontSize->lineEdit()) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                sizeTyped_ = true;
                Apply_Font_Size();
                return true; // the key is used up here, no beep and no OK
            }
        } else if (event->type() == QEvent::FocusOut && watched == ui->cmbFontSize) {
            // A typed size is applied when the box loses the focus, by Tab or by a click
            // elsewhere.
            Apply_Font_Size();
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Clipboard and clear

void TProject_Information::Clipboard(int action)
{
    // A clipboard button reached by Tab works on the field the user left
    // for it; a click leaves the focus in the field.
    QWidget *field = QApplication::focusWidget();
    if (field && (field == ui->cxButton6 || field == ui->cxButton7 || field == ui->cxButton8))
        field = lastField_;
    for (QLineEdit *edit : {ui->ProjectName_Edit, ui->UserName_Edit}) {
        if (field == edit) {
            action == 0 ? edit->copy() : action == 1 ? edit->cut() : edit->paste();
            return;
        }
    }
    // When the focus is anywhere else (another button, or no widget), the action does nothing.
    if (field == ui->info_rtf)
        action == 0 ? ui->info_rtf->copy() : action == 1 ? ui->info_rtf->cut() : ui->info_rtf->paste();
}

void TProject_Information::Clear_Click()
{
    // Only Yes clears; Cancel or closing the question keeps everything.
    if (Project_Dialogs().Message(IProjectDialogs::Confirmation, QStringLiteral("Clear project information?"),
                                  QMessageBox::Yes | QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    ui->ProjectName_Edit->clear();
    ui->UserName_Edit->clear();
    ui->info_rtf->setReadOnly(false); // notes too large to read go too
    // Clearing is an edit: undoable, and the texts are taken back on OK.
    QTextCursor c(ui->info_rtf->document());
    // Removing through a cursor makes the clear a single undo step. Resetting the block and
    // character formats makes the next typing start plain.
    c.select(QTextCursor::Document);
    c.removeSelectedText();
    c.setBlockFormat(QTextBlockFormat());
    c.setBlockCharFormat(QTextCharFormat());
    ui->info_rtf->setTextCursor(c);
    ui->info_rtf->setCurrentCharFormat(QTextCharFormat());
    // Set directly, because clear() on the name fields does not emit textEdited.
    Info_Edited = true;
    Text_Style_Changed(ui->info_rtf->currentCharFormat());
    Show_Alignment();
}

// ---------------------------------------------------------------------------
// Spelling

QMenu *TProject_Information::Build_Popup_Menu()
{
    // The menu is rebuilt on each request; clear() drops the old actions together with their
    // connections.
    PopupMenu1->clear();
    QTextCursor c = ui->info_rtf->textCursor();
    const QString text = c.block().text();
    const qsizetype at = c.positionInBlock();
    // Only the word touching the caret is considered, including a caret just after its last
    // letter. A correctly spelled word there ends the search and leaves the menu empty.
    for (const Spell_Word &w : Spell_Words(text)) {
        if (at < w.Start || at > w.Start + w.Length)
            continue;
        const QString word = text.mid(w.Start, w.Length);
        if (!highlighter_->Is_Misspelled(word))
            break;
        // The word is selected so that a chosen suggestion, inserted at the current cursor,
        // replaces it.
        c.setPosition(c.block().position() + static_cast<int>(w.Start));
        c.setPosition(c.block().position() + static_cast<int>(w.Start + w.Length), QTextCursor::KeepAnchor);
        ui->info_rtf->setTextCursor(c);
        const QStringList suggestions = highlighter_->Checker().Suggestions(word);
        for (const QString &s : suggestions) {
            QString caption = s;
            // A literal "&" in a suggestion is doubled, otherwise the menu would read it as a
            // shortcut mark.
            caption.replace(QLatin1Char('&'), QLatin1String("&&"));
            connect(PopupMenu1->addAction(caption), &QAction::triggered, this, [this, s] {
                ui->info_rtf->textCursor().insertText(s);
            });
        }
        if (suggestions.isEmpty())
            PopupMenu1->addAction(QStringLiteral("(no suggestions)"))->setEnabled(false);
        PopupMenu1->addSeparator();
        // Adding or ignoring re-checks the word's occurrences through Revalidate. When the word
        // list cannot be saved, the warning says the word stays accepted until the program ends.
        connect(PopupMenu1->addAction(QStringLiteral("&Add to Dictionary")), &QAction::triggered, this, [this, word] {
            if (!highlighter_->Checker().Add_To_Dictionary(word))
                Project_Dialogs().Message(IProjectDialogs::Warning,
                                          QStringLiteral("The word could not be saved in your word list; it is accepted until the program ends.\n") +
                                              User_Word_List_Path());
            highlighter_->Revalidate(word);
        });
        connect(PopupMenu1->addAction(QStringLiteral("&Ignore All")), &QAction::triggered, this, [this, word] {
            highlighter_->Checker().Ignore_All(word);
            highlighter_->Revalidate(word);
        });
        break;
    }
    return PopupMenu1;
}

void TProject_Information::AutoCorrect_Word_Before_Caret()
{
    QTextCursor c = ui->info_rtf->textCursor();
    // Nothing is corrected inside a selection or in symbol-font text.
    if (c.hasSelection() || Is_Symbol_Format(c.charFormat()))
        return;
    const QString text = c.block().text();
    const int end = c.positionInBlock();
    int start = end;
    // Walks back over word characters from the caret; e.g. "teh" with the caret after "h" gives
    // start 0 and end 3.
    while (start > 0 && Is_Word_Char(text.at(start - 1)))
        --start;
    // A caret after a space or at the start of a block has no word to correct.
    if (start == end)
        return;
    const QString replacement = highlighter_->Checker().Auto_Correction(text.mid(start, end - start));
    // An empty replacement means the word has no correction.
    if (replacement.isEmpty())
        return;
    const int base = c.block().position();
    c.setPosition(base + start);
    c.setPosition(base + end, QTextCursor::KeepAnchor);
    // Inserting over the anchored range replaces the word and leaves the caret after it, ready for
    // the key still to come.
    c.insertText(replacement);
    ui->info_rtf->setTextCursor(c);
}
