/*
 * Keeps one modified-selection dialog over the main window, created on first request. Selection
 * holds the last accepted choice (2..4), which showEvent checks again each time and AcceptClick
 * reads back from the radio buttons. Cancel rejects and leaves Selection unchanged.
 */
#include "MODSELECT.h"

#include "ui_TModifiedSelection.h"

#include "Main.h"
#include "WindowConventions.h"

TModifiedSelection *ModifiedSelection = nullptr;

TModifiedSelection *Modified_Selection_Dialog()
{
    // Over the main window, which frees it with the program's other windows.
    if (!ModifiedSelection)
        ModifiedSelection = new TModifiedSelection(Mainform1);
    return ModifiedSelection;
}

TModifiedSelection::TModifiedSelection(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TModifiedSelection>())
{
    ui->setupUi(this);
    Set_Fixed_Dialog(this, QStringLiteral("Modified Parameter Overview"), TTitleButtons::Close, size());
    Set_Dialog_Keys(this, ui->AcceptButton, {ui->CancelButton});
    connect(ui->AcceptButton, &QPushButton::clicked, this, &TModifiedSelection::AcceptClick);
    connect(ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TModifiedSelection::~TModifiedSelection()
{
    // Freed with its owner as well as on its own.
    if (ModifiedSelection == this)
        ModifiedSelection = nullptr;
}

QRadioButton *TModifiedSelection::Option(int selection) const
{
    // Maps 2 to OPT1, 3 to OPT2 and 4 to OPT3; any other value gives nullptr, which showEvent
    // skips, leaving the buttons as they were.
    switch (selection) {
    case 2: return ui->OPT1;
    case 3: return ui->OPT2;
    case 4: return ui->OPT3;
    default: return nullptr;
    }
}

void TModifiedSelection::showEvent(QShowEvent *event)
{
    // The choice last accepted stays selected.
    if (QRadioButton *b = Option(Selection))
        b->setChecked(true);
    QDialog::showEvent(event);
}

void TModifiedSelection::AcceptClick()
{
    // OPT3 is tested first, then OPT2; with neither checked the result falls back to 2, e.g. OPT1
    // checked gives 2.
    Selection = ui->OPT3->isChecked() ? 4 : ui->OPT2->isChecked() ? 3 : 2;
    accept();
}
