#include "ui/dashboard/history_chart.h"

#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QTime>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QtMath>
#include <cmath>

#include "core/sampling/sensor_store.h"
#include "platform/ui/colors.h"
#include "platform/ui/stored_setting.h"
#include "platform/ui/text_role.h"
#include "platform/ui/translations.h"
#include "ui/dashboard/chart_style.h"
#include "ui/dashboard/dash_pattern.h"
#include "ui/dashboard/history_chart_model.h"
#include "ui/dashboard/temperature_axis.h"
#include "ui/dashboard/time_ticks.h"
#include "ui/dashboard/tone_label.h"

namespace kestrune {

namespace {

QPen fixedPen(const QColor& color) {
    return ChartStyle::linePen(color, false);
}

QPen pinnedPen(const QColor& color) {
    return ChartStyle::linePen(color, true);
}

void setPen(QLineSeries* series, const QPen& pen) {
    if (series->pen() != pen) series->setPen(pen);
}

double msecs(Date date) {
    return date.unixSeconds() * 1000;
}

// Drops the points of a polyline that lie within a tenth of a pixel of the straight line through their
// neighbours kept on either side: what is drawn does not change by anything a pixel shows, and a reading
// that holds steady or climbs evenly becomes one segment instead of one per sample.
void dropStraightRuns(std::vector<PlotPoint>& points) {
    if (points.size() < 3) return;
    constexpr double tolerance = 0.1;
    // Whether `p` lies within the tolerance of the line through `a` and `b`, without a square root.
    auto near = [](const PlotPoint& a, const PlotPoint& b, const PlotPoint& p) {
        const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
        if (length2 == 0)
            return (p.x - a.x) * (p.x - a.x) + (p.y - a.y) * (p.y - a.y) <= tolerance * tolerance;
        const double cross = dx * (p.y - a.y) - dy * (p.x - a.x);
        return cross * cross <= tolerance * tolerance * length2;
    };
    std::vector<PlotPoint> kept{points.front()};
    std::size_t anchor = 0;
    for (std::size_t i = 2; i < points.size(); ++i) {
        bool straight = true;
        for (std::size_t j = anchor + 1; j < i && straight; ++j)
            straight = near(points[anchor], points[i], points[j]);
        if (!straight) {
            kept.push_back(points[i - 1]);
            anchor = i - 1;
        }
    }
    kept.push_back(points.back());
    points = std::move(kept);
}

}  // namespace

// The chart's view. Its frame (axes, grid, the temperature labels, the legend) changes only when a legend
// entry, the size or the palette does, so the chart library draws it once into an image, which is copied
// at each repaint. What moves at every sample is drawn over it here: the lines, and the time labels under
// the plot, which the library's axis keeps room for but does not draw (their texts move with the span, at
// every sample where they show seconds). So a sample repaints the plot area and the time labels alone.
// The library drew every line anew and the whole frame with them at each sample, and built an outline
// of each line for hit testing that nothing here uses.
//
// Dashed lines are drawn one dash at a time: the rasterizer takes quadratic time over a long dashed path
// on a flat line (about 1.5 ms a series).
class HistoryChart::Plot : public QChartView {
public:
    explicit Plot(QChart* chart, QWidget* parent) : QChartView(chart, parent) {
        // Every pixel is drawn here, the frame in the card's own colour.
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
        // Whatever the library changes in its scene (a relaid legend, new colours) changes the frame.
        connect(scene(), &QGraphicsScene::changed, this, [this](const QList<QRectF>&) { invalidateFrame(); });
        connect(chart, &QChart::plotAreaChanged, this, [this](const QRectF&) { invalidateFrame(); });
    }

    struct Line {
        QPen pen;
        bool dashed = false;
        QList<QPointF> values;  // x: milliseconds since the epoch, y: degrees, oldest first
    };
    // The lines, the time span the plot's width stands for and its ticks on round times.
    void setLines(std::vector<Line> lines, double first, double last, std::vector<TimeTick> ticks) {
        lines_ = std::move(lines);
        first_ = first;
        last_ = last;
        viewport()->update(plotRect());
        if (ticks != ticks_) {
            ticks_ = std::move(ticks);
            labels_.clear();
            for (const TimeTick& tick : ticks_) labels_ << tick.label;
            viewport()->update(labelRect());
        }
    }
    void setLabelStyle(const QFont& font, const QColor& color, const QColor& grid) {
        labelFont_ = font;
        labelColor_ = color;
        gridColor_ = grid;
        viewport()->update();
    }
    // Room for the time labels: a line of text below the plot, half a label right of it.
    static QMargins labelRoom(const QFont& font, const QString& widest) {
        const QFontMetrics metrics(font);
        return QMargins(0, 0, metrics.horizontalAdvance(widest) / 2 + 1, metrics.height() + labelGap - 3);
    }
    const QStringList& labels() const { return labels_; }
    void invalidateFrame() {
        if (frameStale_) return;
        frameStale_ = true;
        viewport()->update();
    }
    int frameDraws() const { return frameDraws_; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QChartView::resizeEvent(event);
        invalidateFrame();
    }
    void changeEvent(QEvent* event) override {
        QChartView::changeEvent(event);
        if (event->type() == QEvent::PaletteChange) invalidateFrame();
    }
    void paintEvent(QPaintEvent* event) override {
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = (QSizeF(viewport()->size()) * ratio).toSize();
        if (frameStale_ || frame_.size() != pixels || frame_.devicePixelRatio() != ratio)
            drawFrame(pixels, ratio);
        QPainter painter(viewport());
        const QRect area = event->rect();
        painter.drawImage(area, frame_, QRectF(area.topLeft() * ratio, area.size() * ratio));
        const QRectF plot = chart()->plotArea();
        if (plot.isEmpty() || last_ <= first_) return;
        const double dx = plot.width() / (last_ - first_);
        if (area.intersects(labelRect())) {
            painter.setFont(labelFont_);
            painter.setPen(labelColor_);
            const double height = QFontMetricsF(labelFont_).height();
            for (const TimeTick& tick : ticks_) {
                const double x = plot.left() + (tick.msecs - first_) * dx;
                painter.drawText(QRectF(x - 100, plot.bottom() + labelGap, 200, height),
                                 Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, tick.label);
            }
        }
        if (!area.intersects(plotRect())) return;
        painter.setClipRect(plot.intersected(QRectF(area)));
        // The time grid moves with the ticks, so it is drawn with the lines, under them.
        painter.setPen(QPen(gridColor_, 1));
        for (const TimeTick& tick : ticks_) {
            const double x = std::round(plot.left() + (tick.msecs - first_) * dx) + 0.5;
            painter.drawLine(QLineF(x, plot.top(), x, plot.bottom()));
        }
        painter.setRenderHint(QPainter::Antialiasing);
        // The temperature axis's range, whatever scale it is set to.
        const auto* axis = qobject_cast<const QValueAxis*>(chart()->axes(Qt::Vertical).value(0));
        const double bottom = axis ? axis->min() : HistoryChartModel::minimum;
        const double top = axis ? axis->max() : HistoryChartModel::maximum;
        if (top <= bottom) return;
        const double dy = plot.height() / (top - bottom);
        std::vector<PlotPoint> points;
        QList<QLineF> segments;
        for (const Line& line : lines_) {
            if (line.values.isEmpty()) continue;
            painter.setPen(line.pen);
            points.clear();
            for (const QPointF& v : line.values)
                points.push_back(
                    {plot.left() + (v.x() - first_) * dx, plot.bottom() - (v.y() - bottom) * dy});
            dropStraightRuns(points);
            segments.clear();
            if (line.dashed) {
                for (const auto& dash : ChartStyle::pinnedDashes.dashes(points))
                    segments.append(QLineF(dash.from.x, dash.from.y, dash.to.x, dash.to.y));
            } else if (points.size() == 1) {
                segments.append(QLineF(points[0].x, points[0].y, points[0].x, points[0].y));
            } else {
                for (std::size_t i = 1; i < points.size(); ++i)
                    segments.append(QLineF(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y));
            }
            // Separate lines with a square or plain cap take the rasterizer's straight-line path, one by
            // one: several times cheaper than stroking the polyline as one outline with joins, which is
            // what the painter does with a polyline. A solid line's square caps fill its joins.
            painter.drawLines(segments);
        }
    }

private:
    static constexpr int labelGap = 5;  // between the plot's bottom edge and the labels, past the tick marks

    // The plot area with room for the widest pen's half width, in whole pixels.
    QRect plotRect() const { return chart()->plotArea().toAlignedRect().adjusted(-2, -2, 2, 2); }
    // Under the plot, the full width of the view.
    QRect labelRect() const {
        const int top = qFloor(chart()->plotArea().bottom()) + 3;
        return QRect(0, top, viewport()->width(), viewport()->height() - top);
    }

    void drawFrame(const QSize& pixels, qreal ratio) {
        // Laid out first, where a change is still waiting for its layout pass.
        QCoreApplication::sendPostedEvents(chart(), QEvent::LayoutRequest);
        frame_ = QImage(pixels, QImage::Format_RGB32);
        frame_.setDevicePixelRatio(ratio);
        frame_.fill(controlBackground(palette()));
        QPainter painter(&frame_);
        painter.setRenderHints(renderHints());
        const QRectF area(QPointF(0, 0), QSizeF(viewport()->size()));
        scene()->render(&painter, area, area);
        ++frameDraws_;
        frameStale_ = false;
    }

    std::vector<Line> lines_;
    double first_ = 0, last_ = 0;
    std::vector<TimeTick> ticks_;
    QStringList labels_;
    QFont labelFont_;
    QColor labelColor_;
    QColor gridColor_;
    QImage frame_;
    bool frameStale_ = true;
    int frameDraws_ = 0;
};

HistoryChart::HistoryChart(SensorStore& store, const DisplayUnit& unit, QWidget* parent, SettingHub* settings)
    : QWidget(parent), store_(store), chart_(new QChart), time_(new QDateTimeAxis), celsius_(new QValueAxis) {
    if (settings) {
        limits_ = StoredSensorLimits::read(settings->defaults());
        connect(settings, &SettingHub::written, this, [this, settings](const std::string& key) {
            if (key != StoredSensorLimits::key) return;
            limits_ = StoredSensorLimits::read(settings->defaults());
            source_.reset();  // the lines are drawn afresh
            refresh();
        });
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(
        new ToneLabel(tr("Last 10 minutes"), roleFont(TextRole::headline), TextTone::primary, this));

    chart_->setBackgroundVisible(false);
    chart_->layout()->setContentsMargins(0, 0, 0, 0);
    // The widest a label gets (see TimeTicks), for the room the axis keeps.
    time_->setFormat(TimeTicks::format(QLocale(), true));
    time_->setTitleText({});  // the axis is time; a title would only say so
    // The ticks fall on round times, which the axis cannot place: it marks the ends only, and the view
    // draws the labels and the grid (see Plot).
    time_->setTickCount(2);
    time_->setGridLineVisible(false);
    time_->setLabelsVisible(false);
    TemperatureAxis::setUpCelsius(celsius_);
    chart_->addAxis(time_, Qt::AlignBottom);
    chart_->addAxis(celsius_, Qt::AlignLeft);
    // With the chart's own fonts, which it gives an axis when the axis is added.
    chart_->setMargins(
        Plot::labelRoom(time_->labelsFont(), chart_->locale().toString(QTime(23, 58, 58), time_->format())));

    for (const SummaryInfo* fixed : HistoryChartModel::fixedSeries()) {
        QLineSeries* series = addSeries();
        series->setName(coreText(fixed->chartName));
        fixed_.push_back(series);
    }

    view_ = new Plot(chart_, this);  // owns the chart
    view_->setRenderHint(QPainter::Antialiasing);
    // The view repaints itself as a whole or its plot area; the scene's own small updates only mark its
    // frame for drawing again.
    view_->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    view_->setFixedHeight(chartHeight);
    TemperatureAxis::attach(chart_, celsius_, view_, unit,
                            tr("Temperature history; x: Time, y: %1, series: Sensor"));
    column->addWidget(view_);
    applyPalette();
    refresh();
}

QLineSeries* HistoryChart::addSeries() {
    auto* series = new QLineSeries;
    chart_->addSeries(series);
    series->attachAxis(time_);
    series->attachAxis(celsius_);
    return series;
}

void HistoryChart::refresh() {
    const auto& history = store_.history();
    Source source{history.size(), history.empty() ? Date{} : history.front().date,
                  history.empty() ? Date{} : history.back().date,
                  history.empty() ? Readings{} : history.back().readings, store_.pinned()};
    // A change that moved nothing plotted (a new connection reading, a pin that was not there) draws
    // nothing at all.
    if (source == source_) return;
    source_ = std::move(source);
    const auto& model = model_.update(history, store_.pinned());
    const std::size_t pinCount = model.size() - fixed_.size();

    // One series object per model series; objects are added or removed only when the number of pins changes.
    while (pinned_.size() < pinCount) pinned_.push_back(addSeries());
    while (pinned_.size() > pinCount) {
        chart_->removeSeries(pinned_.back());
        delete pinned_.back();
        pinned_.pop_back();
    }
    auto all = series();

    double first = 0, last = 0;
    std::vector<TimeTick> ticks;
    if (!history.empty()) {
        first = msecs(history.front().date), last = msecs(history.back().date);
        if (last <= first) last = first + 1000;  // one sample still needs a span to draw in
        ticks = TimeTicks::inLocalTime(first, last, chart_->locale(), maxTimeTicks);
    }
    std::vector<Plot::Line> lines, dashed;
    for (std::size_t i = 0; i < all.size(); ++i) {
        QLineSeries* s = all[i];
        const ChartSeries& entry = model[i];
        // A pinned sensor's legend entry carries its driver's name where it has one.
        QString name =
            entry.pinned ? QString::fromStdString(HistoryChartModel::legendText(store_.shortName(entry.name)))
                         : coreText(entry.name.c_str());
        if (s->name() != name) s->setName(name);
        for (QLegendMarker* marker : chart_->legend()->markers(s))
            if (marker->isVisible() != entry.visible) marker->setVisible(entry.visible);
        QColor color = toQColor(entry.color);
        // The series draws nothing; its pen gives its legend entry the line's colour.
        setPen(s, entry.pinned ? QPen(color, ChartStyle::pinnedWidth, Qt::NoPen) : fixedPen(color));
        if (!entry.visible) continue;
        Plot::Line line{entry.pinned ? pinnedPen(color) : fixedPen(color), entry.pinned, {}};
        line.values.reserve(static_cast<qsizetype>(entry.points.size()));
        for (const ChartPoint& point : entry.points)
            line.values.append(QPointF(msecs(point.date), point.value));
        if (entry.pinned) {
            line.pen.setStyle(Qt::SolidLine);  // the dashes are cut by hand
            dashed.push_back(std::move(line));
        } else {
            lines.push_back(std::move(line));
        }
    }
    // A limit is a thin level line across the whole span, under the readings it is a limit on.
    limitLines_ =
        history.empty() ? std::vector<ChartLimit>{} : HistoryChartModel::limits(store_.pinned(), limits_);
    for (const ChartLimit& limit : limitLines_) {
        QPen pen(faded(toQColor(limit.color), 0.8), 1);
        pen.setCosmetic(true);
        lines.insert(lines.begin(),
                     Plot::Line{pen, false, {QPointF(first, limit.value), QPointF(last, limit.value)}});
    }
    // The dashed lines over the solid ones, as the chart library stacks series added later.
    for (auto& line : dashed) lines.push_back(std::move(line));
    view_->setLines(std::move(lines), first, last, std::move(ticks));
}

QStringList HistoryChart::timeLabels() const {
    return view_->labels();
}

int HistoryChart::frameDraws() const {
    return view_->frameDraws();
}

std::vector<QLineSeries*> HistoryChart::series() const {
    std::vector<QLineSeries*> all = fixed_;
    all.insert(all.end(), pinned_.begin(), pinned_.end());
    return all;
}

QChart* HistoryChart::chart() const {
    return chart_;
}

QPen HistoryChart::stroke(std::size_t index) const {
    auto all = series();
    if (index >= all.size()) return QPen(Qt::NoPen);
    QPen pen = all[index]->pen();
    return index < fixed_.size() ? pen : pinnedPen(pen.color());
}

void HistoryChart::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyPalette();
}

void HistoryChart::applyPalette() {
    // The chart library has its own light theme; its texts and lines follow the window's palette instead.
    const QColor text = primaryText(palette()), dim = secondaryText(palette());
    chart_->legend()->setLabelColor(text);
    if (view_) view_->setLabelStyle(time_->labelsFont(), dim, faded(dim, 0.25));
    for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(time_), static_cast<QAbstractAxis*>(celsius_)}) {
        axis->setLabelsColor(dim);
        axis->setTitleBrush(dim);
        axis->setLinePenColor(faded(dim, 0.5));
        axis->setGridLineColor(faded(dim, 0.25));
    }
}

}  // namespace kestrune
