#include "TrendChart.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QMenu>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

TTrendChart::TTrendChart(QWidget *parent) : QWidget(parent)
{
    chart_ = new QChart;
    chart_->legend()->hide();
    chart_->setMargins(QMargins(4, 4, 8, 4));
    chart_->setBackgroundRoundness(0);
    chart_->setPlotAreaBackgroundVisible(true);
    chart_->setPlotAreaBackgroundBrush(QColor(252, 252, 250));
    xAxis_ = new QDateTimeAxis;
    xAxis_->setFormat(QStringLiteral("hh:mm:ss.zzz"));
    xAxis_->setTickCount(6);
    xAxis_->setTitleText(QStringLiteral("Time"));
    yAxis_ = new QValueAxis;
    yAxis_->setRange(0, 120);
    yAxis_->setTickCount(7);
    yAxis_->setLabelFormat(QStringLiteral("%.2f"));
    yAxis_->setTitleText(QStringLiteral("%"));
    QFont small = font();
    small.setPixelSize(10);
    xAxis_->setLabelsFont(small);
    yAxis_->setLabelsFont(small);
    chart_->addAxis(xAxis_, Qt::AlignBottom);
    chart_->addAxis(yAxis_, Qt::AlignLeft);
    for (int c = 0; c < TTrendModel::Channels; ++c) {
        auto *s = new QLineSeries;
        QPen pen(Channel_Colours()[c]);
        pen.setWidthF(1.6);
        s->setPen(pen);
        chart_->addSeries(s);
        s->attachAxis(xAxis_);
        s->attachAxis(yAxis_);
        s->setVisible(false);
        series_[c] = s;
    }
    view_ = new QChartView(chart_, this);
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);

    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMenu1"));
    popup_->addAction(QStringLiteral("&Copy"), this, &TTrendChart::Copy_To_Clipboard);

    model_.TIMEBASEChange(Trend_Span_Default);
    Redraw();
}

TTrendChart::~TTrendChart() = default;

const std::array<QColor, TTrendModel::Channels> &TTrendChart::Channel_Colours()
{
    static const std::array<QColor, TTrendModel::Channels> colours = {QColor(0, 0, 255), QColor(0, 0, 0),
                                                                       QColor(255, 0, 0), QColor(0, 160, 0)};
    return colours;
}

void TTrendChart::Set_Channel_Visible(int channel, bool on)
{
    if (channel >= 0 && channel < TTrendModel::Channels && series_[channel]->isVisible() != on)
        series_[channel]->setVisible(on);
}

bool TTrendChart::Channel_Visible(int channel) const
{
    return channel >= 0 && channel < TTrendModel::Channels && series_[channel]->isVisible();
}

QDateTime TTrendChart::Axis_Time(qint64 ms)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!offsetTaken_ || now < offsetTakenAt_ || now - offsetTakenAt_ >= 60000) {
        offsetSeconds_ = QDateTime::fromMSecsSinceEpoch(now).offsetFromUtc();
        offsetTakenAt_ = now;
        offsetTaken_ = true;
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offsetSeconds_);
}

void TTrendChart::Show_Axis_Range()
{
    const qint64 from = model_.Axis_Min, to = model_.Axis_Max;
    xAxis_->setRange(Axis_Time(from), Axis_Time(std::max(to, from + 1)));
    if (xAxis_->titleText() != model_.Axis_Title)
        xAxis_->setTitleText(model_.Axis_Title);
    rangePending_ = false;
}

void TTrendChart::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (linesPending_)
        Redraw();
    else if (rangePending_)
        Show_Axis_Range();
}

void TTrendChart::Redraw()
{
    // A hidden chart draws nothing: the model keeps every sample, and the
    // next show draws them all at once.
    if (!isVisible()) {
        rangePending_ = true;
        linesPending_ = true;
        return;
    }
    linesPending_ = false;
    Show_Axis_Range();
    const qint64 from = model_.Axis_Min, to = model_.Axis_Max;
    // About one point per two pixels of the plot is all the eye can see.
    const int maxPoints = std::max(200, static_cast<int>(chart_->plotArea().width()) / 2);
    const auto points = model_.Visible(from, to, maxPoints);
    for (int c = 0; c < TTrendModel::Channels; ++c) {
        if (!series_[c]->isVisible()) {
            if (series_[c]->count())
                series_[c]->clear();
            continue;
        }
        QList<QPointF> line;
        line.reserve(static_cast<qsizetype>(points.size()));
        for (const TTrendModel::Point *p : points)
            line.append(QPointF(static_cast<qreal>(p->Time), p->Percent[c]));
        series_[c]->replace(line);
    }
}

int TTrendChart::Channel_Points(int channel) const
{
    return channel >= 0 && channel < TTrendModel::Channels ? static_cast<int>(series_[channel]->count()) : 0;
}

bool TTrendChart::Last_Point(int channel, QPointF &point) const
{
    if (Channel_Points(channel) == 0)
        return false;
    point = series_[channel]->at(series_[channel]->count() - 1);
    return true;
}

qint64 TTrendChart::Axis_Min_Drawn() const
{
    return xAxis_->min().toMSecsSinceEpoch();
}

qint64 TTrendChart::Axis_Max_Drawn() const
{
    return xAxis_->max().toMSecsSinceEpoch();
}

QString TTrendChart::Axis_Title_Drawn() const
{
    return xAxis_->titleText();
}

void TTrendChart::Copy_To_Clipboard()
{
    QApplication::clipboard()->setPixmap(view_->grab());
}

void TTrendChart::contextMenuEvent(QContextMenuEvent *event)
{
    popup_->popup(event->globalPos());
}
