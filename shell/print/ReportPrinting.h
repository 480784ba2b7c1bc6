#pragma once
// The print preview and the printer of the report live in a module of the
// program: Qt's printing library is opened with it at the first preview or
// print, never at start. Header only, so the module needs nothing of the
// executable; both sides are built with the same Qt.

#include <QRectF>
#include <QSizeF>
#include <QString>

class QDialog;
class QPainter;
class QWidget;

// The report as the program lays it out, for the module to put on paper.
class IReport_Document {
public:
    virtual ~IReport_Document() = default;
    // Lays the report out for pages of the size given, in points; the number
    // of pages.
    virtual int Lay_Out(QSizeF pagePoints) = 0;
    // Paints page (0-based) into target, a rectangle of the device holding
    // the whole page.
    virtual void Paint_Page(QPainter &painter, int page, const QRectF &target) = 0;
    // The report could not be put on the printer (or the preview): the
    // program tells the user.
    virtual void Tell_Error(const QString &error) = 0;
};

class IReport_Printing {
public:
    virtual ~IReport_Printing() = default;
    // The preview of document on the default printer, A4 portrait, not shown
    // yet; it asks document for the pages whenever it draws them and keeps
    // its printer to itself. document outlives it.
    virtual QDialog *New_Preview(IReport_Document &document, QWidget *parent) = 0;
    // The printer dialog on the default printer, A4 portrait; when accepted
    // the pages the dialog's range asks for (all when none) are printed.
    virtual void Print(IReport_Document &document, QWidget *parent) = 0;
};

// The module's one entry, looked up by the program: the printing, owned by
// the module for as long as the program runs.
extern "C" IReport_Printing *k9_report_printing();
