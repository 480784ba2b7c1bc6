/*
 * Runs the Options dialog over the setup model it inherits. The constructor loads the stored
 * values, but no control exists until Build_Form, which setVisible calls before any showing. Each
 * show refills the controls from Read_Form_State and checks again which services are connected.
 * Accept copies the controls back into the same State, tells the update window, saves and closes.
 * The database choice and its description stay in step through Database_SelectionChange, which is
 * called directly wherever its signal is blocked.
 */
#include "PSetup.h"
#include "ui_TPSetup.h"

#include "WindowConventions.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QFileDialog>
#include <algorithm>

// The one instance. The destructor clears it only while it still points at the window being
// destroyed.
TPSetup *PSetup = nullptr;

TPSetup::TPSetup(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PSetup"));
    Set_Caption(this, QStringLiteral("Options"));
    // The default browser, which tests can replace before the folder button is clicked.
    Browse_Folder = [](QWidget *owner, const QString &start) {
        return QFileDialog::getExistingDirectory(owner, QStringLiteral("Default Project Folder"), start);
    };
    // Only the model is read here; the controls are made later by Build_Form.
    Load();
}

namespace {
// The description of a database shows in at most this many lines.
constexpr int Description_Lines = 5;
} // namespace

void TPSetup::Build_Form()
{
    // Several entry points call this, so every call after the first does nothing and keeps the
    // controls and connections made once.
    if (ui)
        return;
    ui = new Ui::TPSetup;
    ui->setupUi(this);
    // The description takes the window's width and a few lines, never more:
    // the window keeps its size whatever a database says of itself.
    ui->DBInfo->setMaximumHeight(ui->DBInfo->fontMetrics().lineSpacing() * Description_Lines);
    ui->SetupTabs->setCurrentIndex(0);
    // Filled before the signals are connected, so filling the list calls no handler.
    Fill_Database_List();
    connect(ui->CtrlOK, &QPushButton::clicked, this, &TPSetup::SaveClick);
    connect(ui->Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->FolderSelectButton, &QToolButton::clicked, this, &TPSetup::FolderSelectButtonClick);
    connect(ui->Database_Selection, &QComboBox::currentIndexChanged, this, &TPSetup::Database_SelectionChange);
    connect(ui->Help, &QPushButton::clicked, this, [this] {
        if (Help_Requested)
            Help_Requested(QStringLiteral("Program_Setup"));
    });
    connect(ui->URL, &QLabel::linkActivated, this, [this] {
        if (Proxy_Settings_Requested)
            Proxy_Settings_Requested();
    });
    Set_Link_Keys(ui->URL);
    // At least 660 by 330, and larger if the form's own size hint asks for more.
    Set_Fixed_Dialog(this, QStringLiteral("Options"), TTitleButtons::Close, sizeHint().expandedTo(QSize(660, 330)));
    Set_Dialog_Keys(this, ui->CtrlOK, {ui->Cancel});
}

void TPSetup::setVisible(bool visible)
{
    if (visible)
        Build_Form();
    QDialog::setVisible(visible);
}

TPSetup::~TPSetup()
{
    delete ui;
    if (PSetup == this)
        PSetup = nullptr;
}

void TPSetup::Fill_Database_List()
{
    // Clearing and refilling would otherwise call Database_SelectionChange for each passing index.
    // Instead the description is shown once, at the end.
    ui->Database_Selection->blockSignals(true);
    ui->Database_Selection->clear();
    for (int32_t index : Valid_Database_Records())
        ui->Database_Selection->addItem(Database_List[index]->DBDisplayName);
    const int item = Database_Item_For(Active_DB);
    ui->Database_Selection->setCurrentIndex(item);
    ui->Database_Selection->blockSignals(false);
    Show_Database(Database_For_Item(item));
}

QString TPSetup::Database_Selection_Text() const
{
    if (ui)
        return ui->Database_Selection->currentText();
    // What the choice will show once built: the selected database's item.
    const Database_Record *r = Database_For_Item(Database_Item_For(Active_DB));
    return r ? r->DBDisplayName : QString();
}

void TPSetup::Connect_Services()
{
    // Checked on every show, since the owners may assign the callbacks after the window was built.
    ui->Help->setEnabled(bool(Help_Requested));
    ui->URL->setEnabled(bool(Proxy_Settings_Requested));
    ui->URL->setVisible(bool(Proxy_Settings_Requested));
}

void TPSetup::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TPSetup::FormShow()
{
    Build_Form();
    Connect_Services();
    // SaveClick writes into this same object, so options without a check box keep the values read
    // here.
    State = Read_Form_State();
    for (QCheckBox *box : findChildren<QCheckBox *>()) {
        // The box named L1 stands for the option kept as L1A, and L50 stands for the update
        // notification, which has a field of its own. Every other box is looked up by its object
        // name.
        const QString name = box->objectName() == QLatin1String("L1") ? QStringLiteral("L1A") : box->objectName();
        if (name == QLatin1String("L50"))
            box->setChecked(State.UpdateNotification);
        else
            box->setChecked(State.Checks.value(name));
    }
    ui->ProjectFolder->setText(State.ProjectFolder);
    ui->Database_Selection->blockSignals(true);
    ui->Database_Selection->setCurrentIndex(State.DatabaseItem);
    ui->Database_Selection->blockSignals(false);
    // Called directly because the signal was blocked, and because an unchanged index would not
    // fire currentIndexChanged and would leave an older description.
    Database_SelectionChange(State.DatabaseItem);
}

void TPSetup::Database_SelectionChange(int item)
{
    Show_Database(Database_For_Item(item));
}

void TPSetup::Show_Database(const Database_Record *r)
{
    // A description longer than its lines can show is cut before the label
    // lays it out: at most the lines' width in characters of an eighth of
    // the font's size each (no glyph in use is narrower).
    const QString description = r ? r->Description : QString();
    // At least 1, so the division below never divides by zero.
    const int em = std::max(QFontInfo(ui->DBInfo->font()).pixelSize(), 1);
    // Example: a 660-pixel-wide window and a 16-pixel font give 660*8/16+1 = 331 characters a
    // line, times 6 (one line more than is shown) = 1986 characters.
    const qsizetype limit = qsizetype(Description_Lines + 1) * (width() * 8 / em + 1);
    qsizetype shown = std::min(description.size(), limit);
    // A cut between the two halves of a surrogate pair would keep half a character, so the high
    // half is dropped too.
    if (shown < description.size() && shown > 0 && description.at(shown - 1).isHighSurrogate())
        --shown;
    ui->DBInfo->setText(description.left(shown));
    ui->VersionLabel->setText(r ? r->Revision_Number : QString());
}

void TPSetup::FolderSelectButtonClick()
{
    // The button can be clicked through code before the window has shown, so the controls are made
    // first.
    Build_Form();
    const QString chosen = Browse_Folder ? Browse_Folder(this, ui->ProjectFolder->text()) : QString();
    // An empty answer (a cancelled browser, or no browser at all) leaves the folder as it was.
    if (!chosen.isEmpty())
        ui->ProjectFolder->setText(chosen);
}

void TPSetup::SaveClick()
{
    Build_Form();
    // Shown boxes replace their values; hidden options keep what the store held.
    for (QCheckBox *box : findChildren<QCheckBox *>()) {
        const QString name = box->objectName() == QLatin1String("L1") ? QStringLiteral("L1A") : box->objectName();
        if (name == QLatin1String("L50"))
            State.UpdateNotification = box->isChecked();
        else
            State.Checks[name] = box->isChecked();
    }
    // Told before saving, with the value just read from the box.
    if (Update_Notification_Changed)
        Update_Notification_Changed(State.UpdateNotification);
    State.ProjectFolder = ui->ProjectFolder->text();
    // Stored as the combo's index, the same index FormShow later gives back to the combo.
    State.DatabaseItem = ui->Database_Selection->currentIndex();
    Save(State);
    accept();
}
