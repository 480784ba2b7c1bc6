#pragma once
// The "Related Parameters" dialog: lists the values a dependency script is
// about to change and lets the user accept or discard them. Created once at
// start-up; it registers itself as the confirmation of the dependency
// processing (frmScriptEngineChanges) and is shown modally from there.

#include "ScriptEngineChanges.h"

#include <QDialog>
#include <memory>

namespace Ui {
class frmScriptEngineChanges;
}

class TfrmScriptEngineChangesDialog : public QDialog, public IRelatedChangesConfirmation {
    Q_OBJECT
public:
    explicit TfrmScriptEngineChangesDialog(QWidget *owner = nullptr);
    ~TfrmScriptEngineChangesDialog() override;

    // Fills the grid with the rows and shows the dialog modally, centred on
    // its owner; DEP_RESULT_OK for Accept, DEP_RESULT_CANCEL otherwise.
    int Confirm_Related_Changes(const std::vector<TRelatedChangeRow> &rows) override;
    // The grid filled as Confirm_Related_Changes fills it, without showing it.
    void Fill_Grid(const std::vector<TRelatedChangeRow> &rows);

public slots:
    void btnOkClick();
    void btnCnclClick();
    void reject() override; // Escape and the window's close act as Cancel

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Center_On_Owner();

    std::unique_ptr<Ui::frmScriptEngineChanges> ui;
};
