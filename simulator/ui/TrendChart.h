#pragma once
// The strip chart of the "Trender" page: four channels in percent over a
// date-time axis that follows the clock, drawn with Qt Charts from the trend
// model's bounded sample store. Its context menu copies the chart to the
// clipboard as a picture.

#include "SimPanel.h"

#include <QColor>
#include <QDateTime>
#include <QWidget>
#include <array>

class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QMenu;
class QValueAxis;

class TTrendChart : public QWidget {
    Q_OBJECT
public:
    explicit TTrendChart(QWidget *parent = nullptr);
    ~TTrendChart() override;

    // The channel colours (blue, black, red, green), also shown beside the selectors.
    static const std::array<QColor, TTrendModel::Channels> &Channel_Colours();

    TTrendModel &Model() { return model_; }
    const TTrendModel &Model() const { return model_; }

    void Set_Channel_Visible(int channel, bool on);
    bool Channel_Visible(int channel) const;
    // Draws the model's samples within the axis range (thinned to the width
    // of the plot) and sets the axis range and title; a hidden chart only
    // notes that its next show draws them.
    void Redraw();
    // Points the channel's line holds now (while hidden: as last drawn).
    int Channel_Points(int channel) const;
    // The last point drawn on the channel (x: ms since the epoch), or false.
    bool Last_Point(int channel, QPointF &point) const;
    // The axis range as drawn; while the chart is hidden it waits for the
    // next show, as the lines do.
    qint64 Axis_Min_Drawn() const;
    qint64 Axis_Max_Drawn() const;
    QString Axis_Title_Drawn() const;

    // "&Copy": the chart as a picture on the clipboard.
    void Copy_To_Clipboard();
    QMenu *PopupMenu1() const { return popup_; }
    // The chart library's chart (for the tests).
    QChart *Chart() const { return chart_; }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The axis time of ms as local time at a fixed offset from UTC: a local
    // time by the zone's rules reads the zone file at every conversion, and
    // the chart redraws 20 times a second. The offset is taken again once a
    // minute, so a change to or from summer time shows within a minute.
    QDateTime Axis_Time(qint64 ms);
    // The time axis on the model's span. Each change of the range converts
    // its ends to local time in the chart library, so while the chart is not
    // shown the range waits for the next show.
    void Show_Axis_Range();
    bool rangePending_ = false;
    // The samples changed while the chart was hidden.
    bool linesPending_ = false;
    qint64 offsetTakenAt_ = 0;
    int offsetSeconds_ = 0;
    bool offsetTaken_ = false;

    TTrendModel model_;
    QChartView *view_ = nullptr;
    QChart *chart_ = nullptr;
    QDateTimeAxis *xAxis_ = nullptr;
    QValueAxis *yAxis_ = nullptr;
    std::array<QLineSeries *, TTrendModel::Channels> series_{};
    QMenu *popup_ = nullptr;
};
