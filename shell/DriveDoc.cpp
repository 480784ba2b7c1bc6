/*
 * Shows the drive documentation in a fixed dialog and opens the document behind a clicked link.
 * The list is rebuilt from the database series and the program folder on each show, and it fills
 * Doc_Links. Each link's anchor is "doc:<index>", which PInfoJump resolves against Doc_Links.
 */
#include "DriveDoc.h"
#include "ui_TDocForm.h"

#include "DocumentList.h"
#include "FileProject.h"
#include "Helpers.h"
#include "Main.h"
#include "WindowConventions.h"

#include <QFileInfo>
#include <QTextBlock>
#include <QTextCursor>

TDocForm *DocForm = nullptr;

TDocForm::TDocForm(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TDocForm>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("DocForm"));
    Set_Fixed_Dialog(this, QStringLiteral("Drive Documentation"), TTitleButtons::Close, size());
    Set_Dialog_Keys(this, ui->CloseButton, {ui->CloseButton});
    connect(ui->CloseButton, &QPushButton::clicked, this, &TDocForm::CloseButtonClick);
    connect(ui->PInfo, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        bool ok = false;
        // For the anchor "doc:3" the path is "3", giving index 3. A path that is not a number
        // becomes Doc_Link_Count, which PInfoJump rejects as not found.
        const int n = url.path().toInt(&ok);
        PInfoJump(ok ? n : Doc_Link_Count);
    });
}

TDocForm::~TDocForm()
{
    if (DocForm == this)
        DocForm = nullptr;
}

QTextBrowser *TDocForm::PInfo() const
{
    return ui->PInfo;
}

void TDocForm::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TDocForm::FormShow()
{
    const TDocument_List list = Build_Document_List(Database_Series_Documents(), Program_Folder);
    // Doc_Links and Doc_Link_Count are replaced together, so link indices always refer to the
    // current list.
    Doc_Links = list.Links;
    Doc_Link_Count = static_cast<int32_t>(list.Links.size());
    ui->PInfo->clear();
    QTextCursor cursor(ui->PInfo->document());
    QTextBlockFormat block;
    // Every line shares two left tab stops, at 200 and 420.
    block.setTabPositions({QTextOption::Tab(200, QTextOption::LeftTab), QTextOption::Tab(420, QTextOption::LeftTab)});
    QTextCharFormat category;
    category.setFontWeight(QFont::Bold);
    category.setForeground(Qt::black);
    QTextCharFormat normal;
    normal.setForeground(QColor(0x1d, 0x2b, 0x3c));
    bool first = true;
    for (const TDocument_Line &line : list.Lines) {
        // The first line reuses the document's existing empty block, so no blank paragraph opens
        // the text.
        if (!first)
            cursor.insertBlock(block);
        else
            cursor.setBlockFormat(block);
        first = false;
        cursor.insertText(line.Text, line.Kind == TDocument_Line::Category ? category : normal);
        if (line.Link >= 0) {
            // "Jump 1": the underlined green hyperlink
            QTextCharFormat jump;
            jump.setAnchor(true);
            // The href carries the link's index into Doc_Links.
            jump.setAnchorHref(QStringLiteral("doc:%1").arg(line.Link));
            jump.setForeground(QColor(0x00, 0x80, 0x00));
            jump.setFontUnderline(true);
            cursor.insertText(line.Link_Text, jump);
        }
    }
    // Scrolls back to the top after filling.
    ui->PInfo->moveCursor(QTextCursor::Start);
}

void TDocForm::PInfoJump(int n)
{
    if (n < 0 || n >= Doc_Link_Count) {
        Project_Dialogs().Message(IProjectDialogs::Information, QStringLiteral("Document Not Found."));
        return;
    }
    const QString &target = Doc_Links[static_cast<size_t>(n)];
    // Without the main form, a valid link does nothing.
    if (!Mainform1)
        return;
    // A target that exists as a file under Program_Folder opens as a PDF; any other target is
    // opened as a web file.
    if (QFileInfo(Program_Folder + QLatin1Char('/') + target).isFile())
        Mainform1->Open_PDF_File(target);
    else
        Mainform1->Open_Web_File(target);
}

void TDocForm::CloseButtonClick()
{
    accept();
}
