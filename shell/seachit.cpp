/*
 * Keeps one parameter-search dialog, built on first request by Search_Dialog and parented to the
 * main window. Each showing puts the last searched text back in the box, selected, and clears
 * Search_Requested. The Search button or Enter stores the box's text in SearchText, sets
 * Search_Requested and accepts; Close clears the flag and rejects. Callers read both fields after
 * the dialog closes.
 */
#include "seachit.h"

#include "ui_TSearchIt.h"

#include "Main.h"
#include "WindowConventions.h"

#include <QLineEdit>

TSearchIt *SearchIt = nullptr;

TSearchIt *Search_Dialog()
{
    // The main window's, like the program's other windows, once it exists.
    if (!SearchIt)
        SearchIt = new TSearchIt(Mainform1);
    return SearchIt;
}

TSearchIt::TSearchIt(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TSearchIt>())
{
    ui->setupUi(this);
    Set_Fixed_Dialog(this, QStringLiteral("Parameter Search"), TTitleButtons::Close, QSize(380, 109));
    Set_Dialog_Keys(this, ui->SearchButton, {ui->CloseButton});
    FormCreate();
    connect(ui->SearchButton, &QPushButton::clicked, this, &TSearchIt::SearchButtonClick);
    connect(ui->CloseButton, &QPushButton::clicked, this, &TSearchIt::CloseClick);
    // Enter in the text field searches like the button.
    connect(ui->SearchBox->lineEdit(), &QLineEdit::returnPressed, this, &TSearchIt::SearchButtonClick);
}

TSearchIt::~TSearchIt()
{
    // Compared first, so destroying another instance leaves the shared pointer alone; clearing it
    // lets the next Search_Dialog build a fresh dialog.
    if (SearchIt == this)
        SearchIt = nullptr;
}

QComboBox *TSearchIt::SearchBox() const
{
    return ui->SearchBox;
}

void TSearchIt::FormCreate()
{
    QStringList items = {"%",     "Acceleration", "Control", "Deceleration", "Hz",        "Input",
                         "Level", "Motor",        "Multi",   "Network",      "Output",    "PID",
                         "Protection", "Reference", "Restart", "Sec"};
    items.sort(Qt::CaseInsensitive);
    ui->SearchBox->addItems(items);
    ui->SearchBox->setCurrentIndex(-1);
}

void TSearchIt::showEvent(QShowEvent *event)
{
    // Cleared here as well, so a dialog closed any way other than the Search button reports no
    // search.
    Search_Requested = false;
    ui->SearchBox->setEditText(SearchText);
    ui->SearchBox->lineEdit()->selectAll();
    ui->SearchBox->setFocus();
    QDialog::showEvent(event);
}

void TSearchIt::SearchButtonClick()
{
    Search_Requested = true;
    SearchText = ui->SearchBox->currentText();
    accept();
}

void TSearchIt::CloseClick()
{
    Search_Requested = false;
    reject();
}
