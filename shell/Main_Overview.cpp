// The parameter page of the main window: the tree of parameter groups, the
// overview grid with its filters, the search field and the overview commands.
#include "Main.h"
#include "ui_TMainform1.h"
#include "ui_TParametersPage.h"

#include "DataModel.h"
#include "MODSELECT.h"
#include "ParamPresentation.h"
#include "ParameterOverviewModel.h"
#include "seachit.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

std::function<bool(int32_t, int)> TMainform1::Compare_Drive_Parameters_Hook;
int32_t Clicked_Parameter = -1;

namespace {

constexpr int StateIndexRole = Qt::UserRole + 1;

// Watches the widgets of the overview for the few events that have a meaning
// of their own there: Enter in the grid, leaving and clicking the search field,
// and a press on the tree (to tell a click that changed the group from one
// that did not).
class TOverviewEvents : public QObject {
public:
    TOverviewEvents(TMainform1 *owner) : QObject(owner), form(owner) {}
    QTreeWidgetItem *PressedOn = nullptr;
    bool PressChangedNode = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == form->PRMGRID && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                return true; // the edit dialog opens by double click only
        } else if (watched == form->SearchEdit) {
            if (event->type() == QEvent::FocusOut)
                form->SearchEditExit();
            else if (event->type() == QEvent::MouseButtonPress)
                form->SearchEditClick();
        } else if (watched == form->ParameterGroupTree->viewport() && event->type() == QEvent::MouseButtonPress) {
            PressedOn = form->ParameterGroupTree->currentItem();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TMainform1 *form;
};

// The grid marks the current row, not cells: a pale row colour under the
// cells' own text colours, and a cell with a colour of its own (the red
// modified value, the yellow drive value) keeps it on that row.
class TOverviewRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~QStyle::State_HasFocus;
        if (!(option->state & QStyle::State_Selected))
            return;
        if (index.data(Qt::BackgroundRole).isValid()) {
            option->state &= ~QStyle::State_Selected;
            return;
        }
        const QVariant text = index.data(Qt::ForegroundRole);
        option->palette.setColor(QPalette::Highlight, QColor(0xc4, 0xdc, 0xf6));
        option->palette.setColor(QPalette::HighlightedText,
                                 text.isValid() ? text.value<QBrush>().color() : option->palette.color(QPalette::Text));
    }
};

QTreeWidgetItem *Last_Node(QTreeWidget *tree)
{
    QTreeWidgetItem *last = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        last = *it;
    return last;
}

} // namespace

int32_t TMainform1::Tree_Node_Item(const QTreeWidgetItem *node)
{
    if (!node)
        return -1;
    bool ok = false;
    const int v = node->data(0, StateIndexRole).toInt(&ok);
    return ok ? v : -1;
}

void TMainform1::Setup_Overview()
{
    OverviewModel = new ParameterOverviewModel(this);
    OverviewProxy = new ParameterOverviewProxy(this);
    OverviewProxy->setSourceModel(OverviewModel);
    connect(ParameterOverviewUpdateTimer, &QTimer::timeout, this, &TMainform1::ParameterOverviewUpdateTimerTimer);
    connect(ParameterOverviewButton, &QAction::triggered, this, &TMainform1::ParameterOverviewClick);
    connect(ModifiedParameterButton, &QAction::triggered, this, &TMainform1::ModifiedParameterOverviewClick);
    connect(ButtonFindParameters, &QAction::triggered, this, &TMainform1::FindParametersClick);
}

void TMainform1::Setup_Overview_Page()
{
    SearchEdit = page_->SearchEdit;
    Creating_overview = page_->Creating_overview;
    // The notice floats over the grid's header while a fill runs, so the grid
    // does not jump down and up again on every fill.
    page_->OverviewLayout->removeWidget(Creating_overview);
    Creating_overview->setParent(PRMGRID);
    Creating_overview->setAutoFillBackground(true);
    Creating_overview->setContentsMargins(8, 1, 8, 1);
    Creating_overview->adjustSize();
    Creating_overview->move(2, 2);
    Creating_overview->hide();

    PRMGRID->setModel(OverviewProxy);
    PRMGRID->setItemDelegate(new TOverviewRowDelegate(PRMGRID));
    PRMGRID->setSortingEnabled(false);
    PRMGRID->setWordWrap(false);
    PRMGRID->verticalHeader()->hide();
    PRMGRID->verticalHeader()->setDefaultSectionSize(PRMGRID->fontMetrics().height() + 6);
    QHeaderView *h = PRMGRID->horizontalHeader();
    h->setHighlightSections(false);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int c = 0; c < OverviewColumnCount; ++c) {
        PRMGRID->setColumnHidden(c, !Overview_Column_Shown_By_Default(c));
        h->setSectionResizeMode(c, QHeaderView::Interactive);
    }
    // The name and its information take what the other columns leave; the
    // others are sized to the rows shown after every fill and filter.
    for (int c : {Title, Description, Description2})
        h->setSectionResizeMode(c, QHeaderView::Stretch);

    auto *events = new TOverviewEvents(this);
    PRMGRID->installEventFilter(events);
    SearchEdit->installEventFilter(events);
    ParameterGroupTree->viewport()->installEventFilter(events);

    connect(ParameterGroupTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current, QTreeWidgetItem *) {
                if (current)
                    ParameterGroupTreeChange();
            });
    connect(ParameterGroupTree, &QTreeWidget::itemClicked, this, [this, events](QTreeWidgetItem *item, int) {
        // A click that selected another node has run the group change already.
        const bool changed = events->PressedOn != item;
        events->PressedOn = nullptr;
        if (changed) {
            const Parameter_Group_Item *g = Active_Drive().GroupItems[Tree_Node_Item(item)];
            if (!g || g->ID != MODIFIED_PARAMETERS_NODE)
                Tree_Change_Pending = false;
            return;
        }
        ParameterGroupTreeClick();
    });
    // "#" and "_" are the search's own wildcards: the field refuses them,
    // typed or pasted.
    SearchEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^#_]*")), SearchEdit));
    connect(SearchEdit, &QLineEdit::textEdited, this, &TMainform1::SearchEditPropertiesChange);
    connect(PRMGRID, &QTableView::clicked, this, &TMainform1::ParameterCellClick);
    connect(PRMGRID, &QTableView::doubleClicked, this, &TMainform1::ParameterCellDblClick);
    // The row the keys move to counts as clicked: Enter in the grid opens
    // nothing, so "Edit Parameter" is the keyboard's way to the edit dialog.
    connect(PRMGRID->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TMainform1::ParameterRowHighlighted);
}

void TMainform1::set_email_subject(const QString &subject)
{
    Email_Subject = subject;
    if (EmailSubject)
        EmailSubject->setText(subject);
}

// ---------------------------------------------------------------------------
void TMainform1::Initialize_parameter_tree(int32_t slot)
{
    Drive_Prm_Array *drive = Drive_Slot(slot);
    if (!drive)
        return;
    if (drive->GroupItemCount > 0) {
        const QSignalBlocker block(ParameterGroupTree);
        ParameterGroupTree->clear();
        for (int32_t i = 1; i <= drive->GroupItemCount; ++i) {
            const Parameter_Group_Item *item = drive->GroupItems[i];
            if (!item)
                continue;
            QTreeWidgetItem *node = nullptr;
            if (item->IsRoot) {
                node = new QTreeWidgetItem(ParameterGroupTree);
            } else {
                QTreeWidgetItem *parent = nullptr;
                for (QTreeWidgetItemIterator it(ParameterGroupTree); *it; ++it)
                    if ((*it)->text(0).compare(item->ParentName, Qt::CaseInsensitive) == 0) {
                        parent = *it;
                        break;
                    }
                if (!parent)
                    continue; // an item whose parent is unknown is left out
                node = new QTreeWidgetItem(parent);
            }
            node->setText(0, item->Name);
            node->setData(0, StateIndexRole, i);
        }
    }
    QCoreApplication::processEvents();
    if (QTreeWidgetItem *first = ParameterGroupTree->topLevelItem(0)) {
        first->setExpanded(true);
        {
            const QSignalBlocker block(ParameterGroupTree);
            ParameterGroupTree->setCurrentItem(first);
        }
        ParameterGroupTreeChange();
    }
    Tree_Change_Pending = false;
}

void TMainform1::ParameterGroupTreeChange()
{
    QTreeWidgetItem *node = ParameterGroupTree->currentItem();
    const int32_t itemIndex = Tree_Node_Item(node);
    if (!node || itemIndex == -1)
        return;
    Tree_Change_Pending = true;
    const int32_t slot = Active_Drive_Slot;
    Drive_Prm_Array *drive = Drive_Slot(slot);
    const Parameter_Group_Item *item = drive ? drive->GroupItems[itemIndex] : nullptr;
    if (!item)
        return;

    const QString driveText = stDriveInfoLabel ? stDriveInfoLabel->text() : QString();
    const auto subject = [&](const QString &suffix) {
        if (!Project_Active)
            set_email_subject(QString());
        else if (!Drives.ProjectName.isEmpty())
            set_email_subject(Drives.ProjectName + ": " + driveText + suffix);
        else
            set_email_subject(driveText + suffix);
    };

    uint8_t kind = 0;
    if (item->ID == MODIFIED_PARAMETERS_NODE) {
        Overview_Kind = 1;
        subject(QStringLiteral(" - Modified Parameter Overview"));
        if (!PRMGRID->isColumnHidden(DriveSetting)) {
            TModifiedSelection *choice = Modified_Selection_Dialog();
            if (choice->exec() != QDialog::Accepted)
                return; // the grid stays as it was
            kind = static_cast<uint8_t>(choice->Selection);
        } else {
            kind = 2;
        }
    } else {
        Overview_Kind = 0;
        subject(QStringLiteral(" - Parameter Overview"));
    }
    // The grid shows the group from now on, not what was searched for, and
    // like a search result with no row highlighted: a row highlighted in the
    // view before is not taken over, nor is a row the system would move the
    // highlight to when that one leaves the list.
    SearchEdit->clear();
    PRMGRID->clearSelection();
    PRMGRID->setCurrentIndex(QModelIndex());
    Update_Parameter_Table(itemIndex, slot, kind, Rebuild_Pending);
    Rebuild_Pending = false;
    // Another group shows from its first row.
    PRMGRID->scrollToTop();
}

void TMainform1::ParameterGroupTreeClick()
{
    if (!Tree_Change_Pending)
        return;
    ParameterGroupTreeChange();
    const Parameter_Group_Item *item = Active_Drive().GroupItems[Tree_Node_Item(ParameterGroupTree->currentItem())];
    if (!item || item->ID != MODIFIED_PARAMETERS_NODE)
        Tree_Change_Pending = false;
}

void TMainform1::Update_Parameter_Table(int32_t groupItem, int32_t slot, uint8_t filterKind, bool rebuild)
{
    Drive_Prm_Array *drive = Drive_Slot(slot);
    if (!drive)
        return;
    Overview_Filter_Kind = filterKind;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Creating_overview->show();
    Creating_overview->raise();
    Creating_overview->repaint();

    if (rebuild)
        OverviewModel->Clear();
    Report_Row_Count = 0; // the report builds its rows again from the grid
    Parameter_Group_Item none;
    none.IsRoot = 1;
    const Parameter_Group_Item *item = drive->GroupItems[groupItem];
    if (!item)
        item = &none;
    if (rebuild)
        OverviewModel->Set_GroupName(item->Name);
    PRMGRID->setUpdatesEnabled(false);
    OverviewModel->Fill(slot, rebuild);
    OverviewProxy->Set_Filter(Build_Group_Filter(Get_Access_Level_Code(slot), Get_Control_Method_Position(slot),
                                                 *item, groupItem, filterKind));
    Fit_Overview_Columns();
    PRMGRID->setUpdatesEnabled(true);

    QApplication::restoreOverrideCursor();
    Creating_overview->hide();
    Creating_overview->repaint();
}

void TMainform1::Set_Filter_Overview(int32_t slot, int search)
{
    if (search == 1) {
        const QString driveText = stDriveInfoLabel ? stDriveInfoLabel->text() : QString();
        set_email_subject(driveText + " - Parameter Search Overview");
    }
    OverviewProxy->Set_Filter(Build_Search_Filter(Get_Access_Level_Code(slot), Get_Control_Method_Position(slot),
                                                  search == 1, SearchEdit->text()));
    Fit_Overview_Columns();
}

void TMainform1::Fit_Overview_Columns()
{
    // The header's own resizing to contents looks at the rows of the moment
    // it runs (none while the page is hidden), so a later group with longer
    // codes or values was cut; the widths follow the rows shown instead.
    const QFontMetrics fm = PRMGRID->fontMetrics();
    const int margin = 2 * (PRMGRID->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, PRMGRID) + 1) + 6;
    for (int c : {ParameterNumber, WORKVALUE, DriveSetting, DEFAULTSETTING}) {
        if (PRMGRID->isColumnHidden(c))
            continue;
        int width = PRMGRID->horizontalHeader()->sectionSizeHint(c);
        for (int r = 0; r < OverviewProxy->rowCount(); ++r)
            width = std::max(width, fm.horizontalAdvance(OverviewProxy->index(r, c).data().toString()) + margin);
        PRMGRID->setColumnWidth(c, width);
    }
}

void TMainform1::Clear_Parameter_Overview()
{
    Overview_Filter_Kind = 0;
    {
        const QSignalBlocker block(ParameterGroupTree);
        ParameterGroupTree->clear();
    }
    Clicked_Parameter = -1;
    OverviewModel->Clear();
    OverviewProxy->Clear_Filter();
    Rebuild_Pending = true;
}

void TMainform1::clear_and_enable_search()
{
    SearchEdit->setEnabled(true);
    SearchEdit->clear();
}

void TMainform1::show_drive_setting_overview()
{
    PRMGRID->setColumnHidden(DriveSetting, false);
    PRMGRID->setColumnHidden(Description2, false);
    for (int c : {ConversionParameterNumber, ConversionSetting, ConversionSettingDescription})
        PRMGRID->setColumnHidden(c, true);
    Fit_Overview_Columns();
}

void TMainform1::clear_drive_setting_overview()
{
    Overview_Kind = 0;
    for (int c : {DriveSetting, Description2, ConversionParameterNumber, ConversionSetting, ConversionSettingDescription})
        PRMGRID->setColumnHidden(c, true);
}

// ---------------------------------------------------------------------------
void TMainform1::SearchEditPropertiesChange()
{
    Set_Filter_Overview(Active_Drive_Slot, 1);
    Overview_Kind = 2;
    // The result is no group of the tree, and it shows from its first row
    // with no row taken over from the view before.
    ParameterGroupTree->clearSelection();
    PRMGRID->clearSelection();
    PRMGRID->setCurrentIndex(QModelIndex());
    PRMGRID->scrollToTop();
}

void TMainform1::SearchEditClick()
{
    // Clicking into the field to type is no search yet: the row the user
    // highlighted stays the one "Edit Parameter" opens, in view, as long as
    // the search filter lists it.
    const int32_t highlighted = Clicked_Parameter;
    Set_Filter_Overview(Active_Drive_Slot, 1);
    Overview_Kind = 2;
    ParameterGroupTree->clearSelection();
    Highlight_Parameter_Row(highlighted);
}

QModelIndex TMainform1::Listed_Row(int32_t index) const
{
    const int sourceRow = index > 0 ? OverviewModel->Row_Of_Parameter(index) : -1;
    return sourceRow >= 0 ? OverviewProxy->mapFromSource(OverviewModel->index(sourceRow, PRMNUM)) : QModelIndex();
}

void TMainform1::Highlight_Parameter_Row(int32_t index)
{
    const QModelIndex row = Listed_Row(index);
    if (!row.isValid()) {
        // Not a row the view moved the highlight to when this one left.
        PRMGRID->clearSelection();
        PRMGRID->setCurrentIndex(QModelIndex());
        return;
    }
    const QModelIndex current = PRMGRID->currentIndex();
    const QModelIndex cell = row.siblingAtColumn(current.isValid() ? current.column() : ParameterNumber);
    PRMGRID->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The scroll range still fits the rows before the filter changed; laid
    // out now, the row can be scrolled to wherever the filter put it.
    PRMGRID->doItemsLayout();
    PRMGRID->scrollTo(cell);
}

void TMainform1::SearchEditExit()
{
    Tree_Change_Pending = true;
}

void TMainform1::ParameterOverviewUpdateTimerTimer()
{
    ParameterOverviewUpdateTimer->stop();
}

void TMainform1::ParameterOverviewClick()
{
    ParameterOverviewPageShow();
    ReportSelection->setCurrentWidget(page_->ReportOverviewPage);
    ParameterTabs->repaint();
    Set_Filter_Overview(Active_Drive_Slot, 0);
    if (Project_Active && ParameterGroupTree->topLevelItemCount() > 0) {
        QTreeWidgetItem *first = ParameterGroupTree->topLevelItem(0);
        {
            const QSignalBlocker block(ParameterGroupTree);
            ParameterGroupTree->setCurrentItem(first);
        }
        ParameterGroupTreeChange();
    }
}

void TMainform1::ModifiedParameterOverviewClick()
{
    if (No_Project_Active_Message())
        return;
    ParameterOverviewClick();
    if (QTreeWidgetItem *last = Last_Node(ParameterGroupTree)) {
        {
            const QSignalBlocker block(ParameterGroupTree);
            ParameterGroupTree->setCurrentItem(last);
        }
        ParameterGroupTreeChange();
    }
}

void TMainform1::FindParametersClick()
{
    if (No_Project_Active_Message())
        return;
    TSearchIt *search = Search_Dialog();
    search->exec();
    if (!search->Search_Requested)
        return;
    ParameterOverviewClick();
    SearchEdit->setText(search->SearchText);
    SearchEditPropertiesChange();
    Tree_Change_Pending = true;
}

void TMainform1::FindParametersMenuClick()
{
    FindParametersClick();
}

void TMainform1::CompareParametersClick()
{
    if (No_Project_Active_Message())
        return;
    if (Compare_Drive_Parameters_Hook && Compare_Drive_Parameters_Hook(Active_Drive_Slot, 0))
        Show_Compare_Result();
}

void TMainform1::Show_Compare_Result()
{
    show_drive_setting_overview();
    // Every drive value was read anew: all rows are rewritten, not only the
    // rows of parameters an edit changed.
    if (Drive_Prm_Array *drive = Drive_Slot(Active_Drive_Slot))
        for (int32_t i = 1; i <= drive->ParameterCount; ++i)
            if (PRM_Rec *p = drive->Parameters[i])
                p->RowChanged = 1;
    const int32_t item = Tree_Node_Item(ParameterGroupTree->currentItem());
    Update_Parameter_Table(item, Active_Drive_Slot, Overview_Filter_Kind, false);
    ParameterOverviewClick();
}
