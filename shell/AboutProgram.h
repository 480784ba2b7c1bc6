#pragma once
// The about box: the program version, the maker's web site, the drive
// databases with their revisions and the revision history.

#include <QDialog>
#include <memory>

namespace Ui {
class TAboutBox;
}
class QComboBox;
class TLink;

class TAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget *parent = nullptr);
    ~TAboutBox() override;

    void FormCreate();
    void FormShow();
    void BitBtn1Click();
    void CloseButtonClick();
    QComboBox *RevisionBox() const;
    TLink *URL() const;
    QString Version_Text() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TAboutBox> ui;
};

extern TAboutBox *AboutBox;
