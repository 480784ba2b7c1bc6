#pragma once
// What draws the trend chart: the chart library's chart, its axes and its
// lines. It lives in a module of the program that the first trend chart
// opens, so that the program starts without the chart library and the OpenGL
// libraries it brings. This header is the whole interface between the two:
// pure virtual and inline, so the module needs nothing of the executable and
// the executable nothing of the chart library.

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QString>

class QObject;
class QWidget;

namespace k9trend {

// What the chart shows, as the trend chart gives it.
struct TPlot_Look {
    QList<QColor> Line_Colours; // one line per colour
    QFont Labels_Font;
    QString Time_Title;
    QString Percent_Title;
    double Percent_Max = 100;
};

// The chart with its time axis (below), its percent axis (left) and its
// lines, all hidden until shown.
class IPlot {
public:
    virtual ~IPlot() = default;
    // The widget that draws the chart: a child of the parent it was made for,
    // deleted with it, and the plot with it.
    virtual QWidget *View() = 0;
    // The chart library's chart (a QChart), for the tests.
    virtual QObject *Chart() = 0;
    // The width of the area inside the axes, in pixels.
    virtual double Plot_Width() const = 0;

    virtual void Set_Time_Range(const QDateTime &from, const QDateTime &to) = 0;
    virtual QDateTime Time_Min() const = 0;
    virtual QDateTime Time_Max() const = 0;
    virtual void Set_Time_Title(const QString &title) = 0;
    virtual QString Time_Title() const = 0;

    virtual void Set_Line_Visible(int line, bool on) = 0;
    // Replaces every point of the line (x: ms since the epoch).
    virtual void Set_Line(int line, const QList<QPointF> &points) = 0;
    virtual void Clear_Line(int line) = 0;
    virtual int Line_Points(int line) const = 0;
    virtual QPointF Line_Point(int line, int index) const = 0;
};

// The module's one exported function, looked up by this name: a new plot
// whose view is a child of parent.
using Create_Plot_Function = IPlot *(*)(QWidget *parent, const TPlot_Look &look);
inline constexpr char Create_Plot_Name[] = "k9trend_create_plot";

} // namespace k9trend
