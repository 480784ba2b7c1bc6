#pragma once
// "Parameter Search": asks for the text the overview is searched for.

#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class TSearchIt;
}
class QComboBox;

class TSearchIt : public QDialog {
    Q_OBJECT
public:
    explicit TSearchIt(QWidget *parent = nullptr);
    ~TSearchIt() override;

    QString SearchText;            // the last text searched for
    bool Search_Requested = false; // the dialog closed with a search

    QComboBox *SearchBox() const;

    void SearchButtonClick();
    void CloseClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    std::unique_ptr<Ui::TSearchIt> ui;
};

// The one search dialog of the program, created on first use (owned by the
// main window when there is one) and kept until the program ends.
extern TSearchIt *SearchIt;
TSearchIt *Search_Dialog();
