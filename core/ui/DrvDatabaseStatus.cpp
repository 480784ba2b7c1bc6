/*
 * Implements the status window as a dialog whose form is built lazily by Form(). Until then the
 * setters keep label, range and position in members, and Form() applies them when it builds the
 * form. Show_Status reparents the window to the chosen owner, builds it, centres it and shows it.
 */
#include "DrvDatabaseStatus.h"
#include "DrvDatabase.h"
#include "ui_TDDB.h"

#include "WindowConventions.h"

#include <QGuiApplication>
#include "MessageBoxes.h"

TDDBStatus::TDDBStatus(QWidget *parent)
    : QDialog(parent)
{
    // The label and the bar are made when first used: most starts never
    // show the window.
    Set_Fixed_Dialog(this, QStringLiteral("Status"), TTitleButtons::None, QSize(460, 90), true);
    setModal(false);
    Set_Status_Window(this);
}

Ui::TDDB &TDDBStatus::Form() const
{
    if (!ui_) {
        ui_ = std::make_unique<Ui::TDDB>();
        // Form() is const, but setupUi needs the widget itself; ui_ is mutable, so the lazy build
        // stays invisible to callers.
        auto *self = const_cast<TDDBStatus *>(this);
        ui_->setupUi(self);
        QFont f = ui_->StatusLabel->font();
        f.setPixelSize(13);
        ui_->StatusLabel->setFont(f);
        ui_->StatusLabel->setText(label_);
        // These run after ui_ exists, so the stored range and position reach the new bar.
        self->Set_Bar_Range(min_, max_);
        self->Set_Bar_Position(pos_);
    }
    return *ui_;
}

TDDBStatus::~TDDBStatus()
{
    // Clears the registration only while this window is the registered one, so a window registered
    // later stays registered.
    if (&Status_Window() == this)
        Set_Status_Window(nullptr);
}

QLabel *TDDBStatus::StatusLabel() const
{
    return Form().StatusLabel;
}

QProgressBar *TDDBStatus::ProgressBar1() const
{
    return Form().ProgressBar1;
}

void TDDBStatus::Set_Owner_Widget(TStatusOwner owner, QWidget *widget)
{
    // Slot 0 holds the main window and slot 1 the other owner. A QPointer turns null when its
    // widget goes, and Show_Status then keeps the current parent.
    ownerWidgets_[owner == TStatusOwner::MainWindow ? 0 : 1] = widget;
}

void TDDBStatus::Set_Bar_Range(int minimum, int maximum)
{
    min_ = minimum;
    max_ = maximum;
    if (!ui_)
        return;
    if (Busy())
        ui_->ProgressBar1->setRange(0, 0); // nothing to count: a moving bar, not a frozen one
    else
        ui_->ProgressBar1->setRange(minimum, maximum);
}

void TDDBStatus::Set_Bar_Position(int position)
{
    pos_ = position;
    // Range 0..100 with position 150 shows 100; a busy bar ignores the position but pos_ still
    // keeps it.
    if (ui_ && !Busy())
        ui_->ProgressBar1->setValue(std::clamp(position, min_, max_));
}

void TDDBStatus::Set_Status_Label(const QString &text)
{
    label_ = text;
    if (ui_)
        ui_->StatusLabel->setText(text);
}

QString TDDBStatus::Status_Label() const
{
    return ui_ ? ui_->StatusLabel->text() : label_;
}

void TDDBStatus::Set_Popup_Parent(TStatusOwner owner)
{
    owner_ = owner;
}

void TDDBStatus::Show_Status()
{
    QWidget *owner = ownerWidgets_[owner_ == TStatusOwner::MainWindow ? 0 : 1];
    // Passing windowFlags() keeps the dialog's flags, which setParent would otherwise reset.
    if (owner && parentWidget() != owner)
        setParent(owner, windowFlags());
    Form();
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
    Form();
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
