#pragma once
// The "Drive Documentation" window: per drive series its quick start guide
// and technical manual, as PDF files of the program folder or online
// documents.

#include <QDialog>
#include <QString>
#include <memory>
#include <vector>

namespace Ui {
class TDocForm;
}
class QTextBrowser;

class TDocForm : public QDialog {
    Q_OBJECT

public:
    explicit TDocForm(QWidget *parent = nullptr);
    ~TDocForm() override;

    void FormShow();
    // A click on hyperlink n (0-based).
    void PInfoJump(int n);
    void CloseButtonClick();

    std::vector<QString> Doc_Links; // target of each hyperlink
    int32_t Doc_Link_Count = 0;
    QTextBrowser *PInfo() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TDocForm> ui;
};

extern TDocForm *DocForm;
