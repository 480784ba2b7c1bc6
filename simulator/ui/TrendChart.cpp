#include "TrendChart.h"
#include "TrendPlot.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>
#include <vector>

k9lazy::TLibrary TTrendChart::Plot_Module{K9_CHARTS_MODULE, "the chart module", true};

namespace {

// The plot from the module, or null and the reason in error.
k9trend::IPlot *New_Plot(QWidget *parent, const k9trend::TPlot_Look &look, QString &error)
{
    const auto create = reinterpret_cast<k9trend::Create_Plot_Function>(
        k9lazy::Symbol(TTrendChart::Plot_Module, k9trend::Create_Plot_Name, error));
    return create ? create(parent, look) : nullptr;
}

} // namespace

TTrendChart::TTrendChart(QWidget *parent) : QWidget(parent)
{
    k9trend::TPlot_Look look;
    look.Line_Colours = QList<QColor>(Channel_Colours().begin(), Channel_Colours().end());
    look.Labels_Font = font();
    look.Labels_Font.setPixelSize(10);
    look.Time_Title = QStringLiteral("Time");
    look.Percent_Title = QStringLiteral("%");
    look.Percent_Max = 120;
    QString error;
    plot_ = New_Plot(this, look, error);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (plot_) {
        // A Tab stop, framed so that the frame can show it has the focus (the
        // program's style); the menu key or Shift+F10 opens its menu there.
        QWidget *view = plot_->View();
        view->setFocusPolicy(Qt::StrongFocus);
        if (auto *frame = qobject_cast<QFrame *>(view))
            frame->setFrameShape(QFrame::StyledPanel);
        layout->addWidget(view);
    } else {
        error_ = new QLabel(QStringLiteral("The trend chart cannot be shown.\n%1").arg(error), this);
        error_->setObjectName(QStringLiteral("Plot_Error"));
        error_->setAlignment(Qt::AlignCenter);
        error_->setWordWrap(true);
        error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        error_->setContextMenuPolicy(Qt::NoContextMenu);
        layout->addWidget(error_);
    }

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
    if (channel < 0 || channel >= TTrendModel::Channels || visible_[channel] == on)
        return;
    visible_[channel] = on;
    if (plot_)
        plot_->Set_Line_Visible(channel, on);
}

bool TTrendChart::Channel_Visible(int channel) const
{
    return channel >= 0 && channel < TTrendModel::Channels && visible_[channel];
}

void TTrendChart::Set_Channel_Name(int channel, const QString &name)
{
    if (channel >= 0 && channel < TTrendModel::Channels)
        names_[channel] = name;
}

QString TTrendChart::Channel_Name(int channel) const
{
    return channel >= 0 && channel < TTrendModel::Channels ? names_[channel] : QString();
}

QObject *TTrendChart::Chart() const
{
    return plot_ ? plot_->Chart() : nullptr;
}

QString TTrendChart::Plot_Error() const
{
    return error_ ? error_->text() : QString();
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
    rangePending_ = false;
    if (!plot_)
        return;
    const qint64 from = model_.Axis_Min, to = model_.Axis_Max;
    plot_->Set_Time_Range(Axis_Time(from), Axis_Time(std::max(to, from + 1)));
    if (plot_->Time_Title() != model_.Axis_Title)
        plot_->Set_Time_Title(model_.Axis_Title);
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
    if (!plot_)
        return;
    const qint64 from = model_.Axis_Min, to = model_.Axis_Max;
    // About one point per two pixels of the plot is all the eye can see.
    const int maxPoints = std::max(200, static_cast<int>(plot_->Plot_Width()) / 2);
    const auto points = model_.Visible(from, to, maxPoints);
    for (int c = 0; c < TTrendModel::Channels; ++c) {
        if (!visible_[c]) {
            if (plot_->Line_Points(c))
                plot_->Clear_Line(c);
            continue;
        }
        QList<QPointF> line;
        line.reserve(static_cast<qsizetype>(points.size()));
        for (const TTrendModel::Point *p : points)
            line.append(QPointF(static_cast<qreal>(p->Time), p->Percent[c]));
        plot_->Set_Line(c, line);
    }
}

int TTrendChart::Channel_Points(int channel) const
{
    return plot_ && channel >= 0 && channel < TTrendModel::Channels ? plot_->Line_Points(channel) : 0;
}

bool TTrendChart::Last_Point(int channel, QPointF &point) const
{
    const int points = Channel_Points(channel);
    if (points == 0)
        return false;
    point = plot_->Line_Point(channel, points - 1);
    return true;
}

qint64 TTrendChart::Axis_Min_Drawn() const
{
    return plot_ ? plot_->Time_Min().toMSecsSinceEpoch() : 0;
}

qint64 TTrendChart::Axis_Max_Drawn() const
{
    return plot_ ? plot_->Time_Max().toMSecsSinceEpoch() : 0;
}

QString TTrendChart::Axis_Title_Drawn() const
{
    return plot_ ? plot_->Time_Title() : QString();
}

void TTrendChart::Copy_To_Clipboard()
{
    // The chart inside the view's frame: the frame shows whether the chart
    // has the focus, which is no part of the picture.
    QWidget *shown = plot_ ? plot_->View() : error_;
    const auto *frame = qobject_cast<QFrame *>(shown);
    QApplication::clipboard()->setPixmap(With_Legend(frame ? shown->grab(frame->contentsRect()) : shown->grab()));
}

QPixmap TTrendChart::With_Legend(const QPixmap &chart) const
{
    // On the page the selectors beside their colour swatches tell which line
    // is which signal; the copied picture has to tell it itself. One item
    // per line shown: its colour and its signal, in rows as wide as the chart.
    struct Item {
        QColor colour;
        QString name;
        QRect swatch, text;
    };
    const QFontMetrics metrics(font());
    const QSize chartSize = chart.deviceIndependentSize().toSize();
    const int margin = 8, gap = 16, rowHeight = metrics.height() + 8;
    const QSize swatchSize(24, 12);
    std::vector<Item> items;
    QPoint at(margin, 0);
    for (int c = 0; c < TTrendModel::Channels; ++c) {
        if (!visible_[c])
            continue;
        const QString name = names_[c];
        const int width = swatchSize.width() + 6 + metrics.horizontalAdvance(name);
        if (at.x() > margin && at.x() + width > chartSize.width() - margin)
            at = QPoint(margin, at.y() + rowHeight);
        const QRect swatch(QPoint(at.x(), at.y() + (rowHeight - swatchSize.height()) / 2), swatchSize);
        const QRect text(swatch.right() + 7, at.y(), width - swatchSize.width() - 6, rowHeight);
        items.push_back({Channel_Colours()[c], name, swatch, text});
        at.rx() += width + gap;
    }
    if (items.empty())
        return chart;
    const int legendHeight = at.y() + rowHeight + 4;
    const qreal ratio = chart.devicePixelRatio();
    QPixmap out(QSize(chartSize.width(), chartSize.height() + legendHeight) * ratio);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawPixmap(0, 0, chart);
    p.translate(0, chartSize.height());
    p.setFont(font());
    for (const Item &item : items) {
        p.fillRect(item.swatch, item.colour);
        p.setPen(QColor(0x88, 0x88, 0x88));
        p.drawRect(item.swatch.adjusted(0, 0, -1, -1));
        p.setPen(Qt::black);
        p.drawText(item.text, Qt::AlignLeft | Qt::AlignVCenter, item.name);
    }
    return out;
}

void TTrendChart::contextMenuEvent(QContextMenuEvent *event)
{
    // From the keyboard the menu opens in the middle of the chart, not at
    // its corner (the chart has no text cursor to open it at), on its first
    // command, so that Enter runs it as in a menu opened from a menu bar.
    if (event->reason() != QContextMenuEvent::Keyboard) {
        popup_->popup(event->globalPos());
        return;
    }
    popup_->popup(mapToGlobal(rect().center()));
    popup_->setActiveAction(popup_->actions().value(0));
}
