#pragma once
// The "Status" window of the drive database module: a label and a progress
// bar, always on top, shown by table building, drive loading, dependency
// processing, scans and the parameter stick read.

#include "StatusProgress.h"

#include <QDialog>
#include <QPointer>
#include <memory>

namespace Ui {
class TDDB;
}
class QLabel;
class QProgressBar;

class TDDBStatus : public QDialog, public IStatusWindow {
    Q_OBJECT
public:
    // Registers itself as the core's status window.
    explicit TDDBStatus(QWidget *parent = nullptr);
    ~TDDBStatus() override;

    // The windows the Status window stays above: the main window, or the
    // parameter edit dialog while that is open.
    void Set_Owner_Widget(TStatusOwner owner, QWidget *widget);

    void Set_Bar_Range(int minimum, int maximum) override;
    int Bar_Minimum() const override { return min_; }
    int Bar_Maximum() const override { return max_; }
    void Set_Bar_Position(int position) override;
    int Bar_Position() const override { return pos_; }
    void Set_Status_Label(const QString &text) override;
    QString Status_Label() const override;
    bool Status_Visible() const override { return isVisible(); }
    void Show_Status() override;
    void Hide_Status() override { hide(); }
    void Set_Popup_Parent(TStatusOwner owner) override;
    void Repaint_Status() override;

    QLabel *StatusLabel() const;
    QProgressBar *ProgressBar1() const;
    // A bar without a range (maximum not above minimum) runs as a busy bar.
    bool Busy() const { return max_ <= min_; }

private:
    // The label and the bar, made at the first use.
    Ui::TDDB &Form() const;
    mutable std::unique_ptr<Ui::TDDB> ui_; // made by Form() at the first use
    QString label_ = QStringLiteral("-"); // the text given before the label was made
    int min_ = 0, max_ = 100, pos_ = 0;
    TStatusOwner owner_ = TStatusOwner::MainWindow;
    QPointer<QWidget> ownerWidgets_[2];
};

// Shows the database module's messages in plain message boxes.
void Install_Database_Message_Box();
