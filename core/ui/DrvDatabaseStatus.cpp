#include "DrvDatabaseStatus.h"
#include "DrvDatabase.h"
#include "ui_TDDB.h"

#include "WindowConventions.h"

#include <QGuiApplication>
#include "MessageBoxes.h"

TDDBStatus::TDDBStatus(QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TDDB>())
{
    ui_->setupUi(this);
    QFont f = ui_->StatusLabel->font();
    f.setPixelSize(13);
    ui_->StatusLabel->setFont(f);
    Set_Fixed_Dialog(this, QStringLiteral("Status"), TTitleButtons::None, QSize(460, 90), true);
    setModal(false);
    ui_->ProgressBar1->setRange(min_, max_);
    Set_Status_Window(this);
}

TDDBStatus::~TDDBStatus()
{
    if (&Status_Window() == this)
        Set_Status_Window(nullptr);
}

QLabel *TDDBStatus::StatusLabel() const
{
    return ui_->StatusLabel;
}

QProgressBar *TDDBStatus::ProgressBar1() const
{
    return ui_->ProgressBar1;
}

void TDDBStatus::Set_Owner_Widget(TStatusOwner owner, QWidget *widget)
{
    ownerWidgets_[owner == TStatusOwner::MainWindow ? 0 : 1] = widget;
}

void TDDBStatus::Set_Bar_Range(int minimum, int maximum)
{
    min_ = minimum;
    max_ = maximum;
    if (Busy())
        ui_->ProgressBar1->setRange(0, 0); // nothing to count: a moving bar, not a frozen one
    else
        ui_->ProgressBar1->setRange(minimum, maximum);
}

void TDDBStatus::Set_Bar_Position(int position)
{
    pos_ = position;
    if (!Busy())
        ui_->ProgressBar1->setValue(std::clamp(position, min_, max_));
}

void TDDBStatus::Set_Status_Label(const QString &text)
{
    ui_->StatusLabel->setText(text);
}

QString TDDBStatus::Status_Label() const
{
    return ui_->StatusLabel->text();
}

void TDDBStatus::Set_Popup_Parent(TStatusOwner owner)
{
    owner_ = owner;
}

void TDDBStatus::Show_Status()
{
    QWidget *owner = ownerWidgets_[owner_ == TStatusOwner::MainWindow ? 0 : 1];
    if (owner && parentWidget() != owner)
        setParent(owner, windowFlags());
    // Centred on the screen.
    Centre_Window(this, nullptr);
    show();
    raise();
    Repaint_Status();
}

void TDDBStatus::Repaint_Status()
{
    if (!isVisible())
        return;
    ui_->StatusLabel->repaint();
    ui_->ProgressBar1->repaint();
}

void Install_Database_Message_Box()
{
    Set_Database_Message_Hook([](const QString &text) {
        Show_Message_Box(nullptr, QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(),
                         text, QMessageBox::Ok);
    });
}
