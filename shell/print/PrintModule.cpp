// The report's print preview and printing through Qt's printing library,
// opened by the program at the first preview or print.
#include "ReportPrinting.h"

#include <QApplication>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <algorithm>
#include <optional>

namespace {
// The report on the default printer, A4 portrait.
void Prepare_Printer(QPrinter &printer)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setFullPage(true);
    printer.setDocName(QStringLiteral("Parameter Report"));
}

// Lays the report out for the printer's paper and prints the pages the
// printer's range asks for (all when none); false with the reason when the
// printer could not be used.
bool Print_Pages(QPrinter &printer, IReport_Document &document, QString &error)
{
    printer.setFullPage(true);
    const int pages = document.Lay_Out(printer.pageLayout().fullRect(QPageLayout::Point).size());
    QPainter painter;
    if (!painter.begin(&printer)) {
        error = QStringLiteral("The printer %1 could not be opened.").arg(printer.printerName());
        return false;
    }
    int first = 1, last = pages;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(1, printer.fromPage());
        last = std::min(last, printer.toPage() > 0 ? printer.toPage() : last);
    }
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    for (int n = first; n <= last; ++n) {
        if (n > first && !printer.newPage()) {
            error = QStringLiteral("The printer %1 stopped at page %2.").arg(printer.printerName()).arg(n);
            return false;
        }
        document.Paint_Page(painter, n - 1, QRectF(QPointF(0, 0), paper.size()));
    }
    if (!painter.end()) {
        error = QStringLiteral("The report could not be printed on %1.").arg(printer.printerName());
        return false;
    }
    return true;
}

// Prints with the wait cursor up, and tells a failure once the cursor is back.
void Print_Or_Tell(QPrinter &printer, IReport_Document &document)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool printed = Print_Pages(printer, document, error);
    QApplication::restoreOverrideCursor();
    if (!printed)
        document.Tell_Error(error);
}

// Constructed before the dialog and destroyed after it: the preview draws on
// its printer until it goes.
struct TPreview_Printer {
    TPreview_Printer() { Prepare_Printer(Printer); }
    QPrinter Printer{QPrinter::HighResolution};
};

// The preview opens with the focus on the page, where Page Up, Page Down,
// Home and End turn to the previous, next, first and last page, as the
// toolbar's page buttons do; Ctrl+P prints.
class TReport_Preview : private TPreview_Printer, public QPrintPreviewDialog {
public:
    TReport_Preview(IReport_Document &document, QWidget *parent)
        : QPrintPreviewDialog(&Printer, parent), pages_(findChild<QPrintPreviewWidget *>()),
          view_(pages_ ? pages_->findChild<QGraphicsView *>() : nullptr)
    {
        connect(this, &QPrintPreviewDialog::paintRequested, this,
                [&document](QPrinter *target) { Print_Or_Tell(*target, document); });
        if (view_) {
            view_->setFocusPolicy(Qt::StrongFocus);
            view_->installEventFilter(this);
        }
        // The desktop's print key prints, as the toolbar's print button does.
        for (QToolBar *bar : findChildren<QToolBar *>())
            for (QAction *a : bar->actions())
                if (a->text() == QLatin1String("Print")) {
                    a->setShortcut(QKeySequence::Print);
                    a->setShortcutContext(Qt::WindowShortcut);
                }
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QPrintPreviewDialog::showEvent(event);
        if (view_)
            view_->setFocus(Qt::OtherFocusReason);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == view_ && event->type() == QEvent::KeyPress && pages_->viewMode() != QPrintPreviewWidget::AllPagesView) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const int page = pages_->currentPage(), last = std::max(pages_->pageCount(), 1);
            const bool plain = key->modifiers() == Qt::NoModifier;
            std::optional<int> to;
            if (key->matches(QKeySequence::MoveToPreviousPage))
                to = page - 1;
            else if (key->matches(QKeySequence::MoveToNextPage))
                to = page + 1;
            else if (key->key() == Qt::Key_Home && plain)
                to = 1;
            else if (key->key() == Qt::Key_End && plain)
                to = last;
            if (to) {
                pages_->setCurrentPage(std::clamp(*to, 1, last));
                // The toolbar's page number and buttons follow the page.
                emit pages_->previewChanged();
                return true;
            }
        }
        return QPrintPreviewDialog::eventFilter(watched, event);
    }

private:
    QPrintPreviewWidget *pages_;
    QGraphicsView *view_;
};

class TReport_Printing : public IReport_Printing {
public:
    QDialog *New_Preview(IReport_Document &document, QWidget *parent) override
    {
        return new TReport_Preview(document, parent);
    }
    void Print(IReport_Document &document, QWidget *parent) override
    {
        QPrinter printer(QPrinter::HighResolution);
        Prepare_Printer(printer);
        QPrintDialog dialog(&printer, parent);
        if (dialog.exec() != QDialog::Accepted)
            return;
        Print_Or_Tell(printer, document);
    }
};
} // namespace

extern "C" __attribute__((visibility("default"))) IReport_Printing *k9_report_printing()
{
    static TReport_Printing printing;
    return &printing;
}
