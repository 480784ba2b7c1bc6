/*
 * Shows the changes a dependency script would make in a fixed "Related Parameters" dialog and
 * returns the user's answer. The constructor sets up the grid and the keys, and registers the
 * dialog as the confirmation of frmScriptEngineChanges. Confirm_Related_Changes then fills the
 * grid, centres the dialog on its owner and runs it modally. Every way out (Accept, Cancel,
 * Escape, close) ends through done with DEP_RESULT_OK or DEP_RESULT_CANCEL.
 */
#include "frmScriptEngineChanges.h"

#include "ui_frmScriptEngineChanges.h"

#include "WindowConventions.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyle>
#include <QStyledItemDelegate>

namespace {

// Grid columns in display order; PrmNum is filled but hidden, and ColumnCount sizes both the grid
// and each row's text array.
enum Column { cgtChngNumber, Title, Setting, NewSetting, Description, NewDescription, PrmNum, ColumnCount };

// The two background styles the columns alternate between.
const QColor kColumnBackground[2] = {QColor(0xFF, 0xFF, 0xFF), QColor(0xEC, 0xF1, 0xF8)};

// The selected row is drawn bold, yellow on blue.
class TSelectedRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base options are built first, so only the selected state's font and highlight colours
    // are replaced.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->state & QStyle::State_Selected) {
            option->font.setBold(true);
            option->palette.setColor(QPalette::Highlight, QColor(0x00, 0x00, 0xC0));
            option->palette.setColor(QPalette::HighlightedText, QColor(0xFF, 0xFF, 0x00));
        }
    }
};

} // namespace

TfrmScriptEngineChangesDialog::TfrmScriptEngineChangesDialog(QWidget *owner)
    : QDialog(owner), ui(new Ui::frmScriptEngineChanges)
{
    ui->setupUi(this);
    // No title-bar buttons: the dialog ends by Accept or Cancel (or Escape).
    Set_Fixed_Dialog(this, QStringLiteral("Related Parameters"), TTitleButtons::None, QSize(1000, 281));

    // Columns cgtChngNumber to Description get fixed widths from widths, indexed by column.
    // NewDescription stretches to fill the rest of the 1000-pixel width, and PrmNum stays hidden.
    QTableWidget *grid = ui->cxGrid;
    grid->setColumnCount(ColumnCount);
    grid->setColumnHidden(PrmNum, true);
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->setItemDelegate(new TSelectedRowDelegate(grid));
    QHeaderView *header = grid->horizontalHeader();
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const int widths[] = {70, 250, 150, 150, 170};
    for (int c = cgtChngNumber; c <= Description; ++c)
        grid->setColumnWidth(c, widths[c]);
    header->setSectionResizeMode(NewDescription, QHeaderView::Stretch);
    // Lets eventFilter see the grid's mouse-enter events.
    grid->installEventFilter(this);

    ui->imgInfo->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    connect(ui->btnOk, &QPushButton::clicked, this, &TfrmScriptEngineChangesDialog::btnOkClick);
    connect(ui->btnCncl, &QPushButton::clicked, this, &TfrmScriptEngineChangesDialog::btnCnclClick);
    // Tab leaves the grid for the buttons; Return accepts unless Cancel has
    // the focus.
    Set_Dialog_Keys(this, ui->btnOk, {ui->btnCncl});
    Set_Tab_Order({grid, ui->btnOk, ui->btnCncl});

    // The destructor clears this registration only while it still points here.
    frmScriptEngineChanges.Set_Confirmation(this);
}

TfrmScriptEngineChangesDialog::~TfrmScriptEngineChangesDialog()
{
    if (frmScriptEngineChanges.Confirmation() == this)
        frmScriptEngineChanges.Set_Confirmation(nullptr);
}

void TfrmScriptEngineChangesDialog::Fill_Grid(const std::vector<TRelatedChangeRow> &rows)
{
    QTableWidget *grid = ui->cxGrid;
    // Old items are cleared before the row count changes, so a shorter list leaves no stale cells.
    grid->clearContents();
    grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const TRelatedChangeRow &row = rows[static_cast<size_t>(r)];
        // One text per column in Column order; PrmNum is stored as its decimal text, for example
        // 42 becomes "42".
        const QString texts[ColumnCount] = {row.Number,      row.Title,          row.Setting,
                                            row.NewSetting,  row.Description,    row.NewDescription,
                                            QString::number(row.PrmNum)};
        for (int c = 0; c < ColumnCount; ++c) {
            auto *item = new QTableWidgetItem(texts[c]);
            // Cells can be selected but not edited. Even columns are white and odd columns
            // blue-grey.
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            item->setBackground(kColumnBackground[c % 2]);
            grid->setItem(r, c, item);
        }
    }
    // With no rows the grid stays empty and nothing is selected.
    if (!rows.empty())
        grid->selectRow(0);
}

int TfrmScriptEngineChangesDialog::Confirm_Related_Changes(const std::vector<TRelatedChangeRow> &rows)
{
    Fill_Grid(rows);
    Center_On_Owner();
    // Any result other than DEP_RESULT_OK, including an unexpected one, is reported as
    // DEP_RESULT_CANCEL.
    return exec() == DEP_RESULT_OK ? DEP_RESULT_OK : DEP_RESULT_CANCEL;
}

void TfrmScriptEngineChangesDialog::btnOkClick() { done(DEP_RESULT_OK); }

void TfrmScriptEngineChangesDialog::btnCnclClick() { done(DEP_RESULT_CANCEL); }

// Escape and closing the window both end here, with DEP_RESULT_CANCEL instead of QDialog's
// rejected code.
void TfrmScriptEngineChangesDialog::reject() { done(DEP_RESULT_CANCEL); }

bool TfrmScriptEngineChangesDialog::eventFilter(QObject *watched, QEvent *event)
{
    // When the mouse enters the grid, the grid is raised above its sibling widgets. The event is
    // then passed on unchanged.
    if (watched == ui->cxGrid && event->type() == QEvent::Enter)
        ui->cxGrid->raise();
    return QDialog::eventFilter(watched, event);
}

void TfrmScriptEngineChangesDialog::Center_On_Owner()
{
    Centre_Window(this, parentWidget());
}
