#pragma once
// The strip chart of the "Trender" page: four channels in percent over a
// date-time axis that follows the clock, drawn from the trend model's bounded
// sample store. Its context menu (the right button, the menu key or
// Shift+F10) copies the chart to the clipboard as a picture. The drawing itself (Qt Charts) is a module of the program opened
// at the first chart; where it cannot be opened the chart's area says why
// and the rest of the simulator works on.

#include "LazyLibrary.h"
#include "SimPanel.h"

#include <QColor>
#include <QDateTime>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <array>

class QLabel;
class QMenu;

namespace k9trend {
class IPlot;
}

class TTrendChart : public QWidget {
    Q_OBJECT
public:
    explicit TTrendChart(QWidget *parent = nullptr);
    ~TTrendChart() override;

    // The channel colours (blue, black, red, green), also shown beside the selectors.
    static const std::array<QColor, TTrendModel::Channels> &Channel_Colours();
    // The module that draws the chart, opened by the first chart (a test
    // names one that is missing).
    static k9lazy::TLibrary Plot_Module;

    TTrendModel &Model() { return model_; }
    const TTrendModel &Model() const { return model_; }

    void Set_Channel_Visible(int channel, bool on);
    bool Channel_Visible(int channel) const;
    // The signal a channel shows, named in the legend of a copied chart.
    void Set_Channel_Name(int channel, const QString &name);
    QString Channel_Name(int channel) const;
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

    // "&Copy": the chart as a picture on the clipboard, with a legend under
    // it that names the signal of each line shown.
    void Copy_To_Clipboard();
    QMenu *PopupMenu1() const { return popup_; }
    // The chart library's chart, a QChart (for the tests); null when the
    // module could not be opened.
    QObject *Chart() const;
    // Why the chart cannot be drawn, shown in its place; empty when it can.
    QString Plot_Error() const;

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
    // The drawing, owned by its view (a child of this); null without the module.
    k9trend::IPlot *plot_ = nullptr;
    // In the chart's place when the module could not be opened.
    QLabel *error_ = nullptr;
    // The chart's picture with the legend under it.
    QPixmap With_Legend(const QPixmap &chart) const;

    std::array<bool, TTrendModel::Channels> visible_{};
    std::array<QString, TTrendModel::Channels> names_{};
    QMenu *popup_ = nullptr;
};
