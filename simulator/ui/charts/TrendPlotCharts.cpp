// The trend chart drawn with Qt Charts: the program's charts module, opened
// at the first trend chart. It links Qt only; the trend chart reaches it
// through TrendPlot.h and the one function exported below.
#include "TrendPlot.h"

#include <QPen>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <type_traits>
#include <vector>

namespace {

// The chart with its axes and its hidden lines, in the order given.
QChart *New_Chart(const k9trend::TPlot_Look &look)
{
    // The chart is returned without an owner; the view built from it in TCharts_Plot takes it
    // over.
    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 8, 4));
    chart->setBackgroundRoundness(0);
    chart->setPlotAreaBackgroundVisible(true);
    chart->setPlotAreaBackgroundBrush(QColor(252, 252, 250));
    auto *xAxis = new QDateTimeAxis;
    xAxis->setFormat(QStringLiteral("hh:mm:ss.zzz"));
    xAxis->setTickCount(6);
    xAxis->setTitleText(look.Time_Title);
    // With the trend chart's Percent_Max of 120, seven ticks split the axis into six steps of 20:
    // 0, 20, … 120.
    auto *yAxis = new QValueAxis;
    yAxis->setRange(0, look.Percent_Max);
    yAxis->setTickCount(7);
    yAxis->setLabelFormat(QStringLiteral("%.2f"));
    yAxis->setTitleText(look.Percent_Title);
    xAxis->setLabelsFont(look.Labels_Font);
    yAxis->setLabelsFont(look.Labels_Font);
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);
    // Lines are added in the order of the colours, so line n draws in colour n. Each starts hidden
    // until Set_Line_Visible turns it on.
    for (const QColor &colour : look.Line_Colours) {
        auto *s = new QLineSeries;
        QPen pen(colour);
        pen.setWidthF(1.6);
        s->setPen(pen);
        chart->addSeries(s);
        s->attachAxis(xAxis);
        s->attachAxis(yAxis);
        s->setVisible(false);
    }
    return chart;
}

// The view and the plot are one object: View returns this, so deleting the parent widget deletes
// the plot too.
class TCharts_Plot final : public QChartView, public k9trend::IPlot {
public:
    // The view owns the chart.
    TCharts_Plot(QWidget *parent, const k9trend::TPlot_Look &look)
        : QChartView(New_Chart(look), parent), chart_(chart()),
          xAxis_(static_cast<QDateTimeAxis *>(chart_->axes(Qt::Horizontal).constFirst()))
    {
        // The series come back in the order New_Chart added them. Because New_Chart adds only
        // QLineSeries, each cast holds and each line index keeps its colour.
        for (QAbstractSeries *s : chart_->series())
            series_.push_back(static_cast<QLineSeries *>(s));
        setRenderHint(QPainter::Antialiasing);
        // The trend chart's own menu shows instead.
        setContextMenuPolicy(Qt::NoContextMenu);
    }

    QWidget *View() override { return this; }
    QObject *Chart() override { return chart_; }
    // Redraw thins the samples to about half this width. For example, an 800-pixel plot area
    // allows at most 400 points per line.
    double Plot_Width() const override { return chart_->plotArea().width(); }

    void Set_Time_Range(const QDateTime &from, const QDateTime &to) override { xAxis_->setRange(from, to); }
    QDateTime Time_Min() const override { return xAxis_->min(); }
    QDateTime Time_Max() const override { return xAxis_->max(); }
    void Set_Time_Title(const QString &title) override { xAxis_->setTitleText(title); }
    QString Time_Title() const override { return xAxis_->titleText(); }

    void Set_Line_Visible(int line, bool on) override
    {
        if (QLineSeries *s = Line(line))
            s->setVisible(on);
    }
    void Set_Line(int line, const QList<QPointF> &points) override
    {
        if (QLineSeries *s = Line(line))
            s->replace(points);
    }
    void Clear_Line(int line) override
    {
        if (QLineSeries *s = Line(line))
            s->clear();
    }
    int Line_Points(int line) const override
    {
        const QLineSeries *s = Line(line);
        return s ? static_cast<int>(s->count()) : 0;
    }
    QPointF Line_Point(int line, int index) const override
    {
        const QLineSeries *s = Line(line);
        // An unknown line or an index outside the line gives a default QPointF, (0,0).
        return s && index >= 0 && index < s->count() ? s->at(index) : QPointF();
    }

private:
    // Every public line method goes through this, so an out-of-range line number is ignored or
    // reads as empty.
    QLineSeries *Line(int line) const
    {
        return line >= 0 && line < static_cast<int>(series_.size()) ? series_[static_cast<size_t>(line)] : nullptr;
    }

    QChart *const chart_;
    QDateTimeAxis *const xAxis_;
    std::vector<QLineSeries *> series_;
};

} // namespace

// extern "C" keeps the name unmangled, so the lookup by Create_Plot_Name finds it. Default
// visibility exports it even from a build that hides symbols.
extern "C" __attribute__((visibility("default"))) k9trend::IPlot *k9trend_create_plot(QWidget *parent,
                                                                                     const k9trend::TPlot_Look &look)
{
    return new TCharts_Plot(parent, look);
}

// This check keeps the function's type identical to the pointer type the executable casts the
// looked-up symbol to.
static_assert(std::is_same_v<decltype(&k9trend_create_plot), k9trend::Create_Plot_Function>);
