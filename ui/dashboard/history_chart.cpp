#include "ui/dashboard/history_chart.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QEvent>
#include <QGraphicsItem>
#include <QGraphicsLayout>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QVBoxLayout>
#include <QValueAxis>

#include "core/sampling/sensor_store.h"
#include "platform/ui/colors.h"
#include "platform/ui/text_role.h"
#include "ui/dashboard/dash_pattern.h"
#include "ui/dashboard/history_chart_model.h"
#include "ui/dashboard/temperature_axis.h"
#include "ui/dashboard/tone_label.h"

namespace kestrune {

namespace {

QPen fixedPen(const QColor& color) {
    return QPen(color, 2);
}

constexpr double pinnedWidth = 1.5;
constexpr DashPattern pinnedDashes{5, 4};

QPen pinnedPen(const QColor& color) {
    QPen pen(color, pinnedWidth);
    pen.setDashPattern({pinnedDashes.on / pinnedWidth, pinnedDashes.off / pinnedWidth});  // in pen widths
    return pen;
}

void setPen(QLineSeries* series, const QPen& pen) {
    if (series->pen() != pen) series->setPen(pen);
}

double msecs(Date date) {
    return date.unixSeconds() * 1000;
}

}  // namespace

// Draws the pinned series' dashed lines, one dash at a time. The chart library strokes a dashed series as
// one path, which its antialiasing rasterizer takes quadratic time over on a flat line (about 1.5 ms a
// series). So each pinned series keeps its points, name, colour and legend entry in the chart but has
// no stroke of its own, and this item, on top of the series in the plot area, draws it instead.
class HistoryChart::PinnedLines : public QGraphicsItem {
public:
    explicit PinnedLines(QChart* chart) : QGraphicsItem(chart), chart_(chart) {
        setZValue(100);  // above the series, which the chart stacks from zero up
        QObject::connect(chart, &QChart::plotAreaChanged, [this](const QRectF&) {
            prepareGeometryChange();
            update();
        });
    }
    void setLines(std::vector<std::pair<QLineSeries*, QPen>> lines) {
        lines_ = std::move(lines);
        update();
    }
    QRectF boundingRect() const override { return chart_->plotArea(); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        painter->setClipRect(chart_->plotArea());
        painter->setRenderHint(QPainter::Antialiasing);
        std::vector<PlotPoint> polyline;
        QList<QLineF> dashes;
        for (const auto& [series, pen] : lines_) {
            QPen solid = pen;
            solid.setStyle(Qt::SolidLine);
            painter->setPen(solid);
            polyline.clear();
            for (const QPointF& value : series->points()) {
                QPointF at = chart_->mapToPosition(value, series);
                polyline.push_back({at.x(), at.y()});
            }
            dashes.clear();
            for (const auto& dash : pinnedDashes.dashes(polyline))
                dashes.append(QLineF(dash.from.x, dash.from.y, dash.to.x, dash.to.y));
            // Separate lines with a plain cap are rasterized one by one, so one call costs no more than
            // a call per dash, and saves the painter's overhead for each.
            painter->drawLines(dashes);
        }
    }

private:
    QChart* chart_;
    std::vector<std::pair<QLineSeries*, QPen>> lines_;
};

HistoryChart::HistoryChart(SensorStore& store, QWidget* parent)
    : QWidget(parent), store_(store), chart_(new QChart), time_(new QDateTimeAxis), celsius_(new QValueAxis) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(
        new ToneLabel("Last 10 minutes", roleFont(TextRole::headline), TextTone::primary, this));

    chart_->setBackgroundVisible(false);
    chart_->setMargins(QMargins(0, 0, 0, 0));
    chart_->layout()->setContentsMargins(0, 0, 0, 0);
    time_->setFormat(QLocale().timeFormat(QLocale::ShortFormat));
    time_->setTitleText({});  // the axis is time; a title would only say so
    celsius_->setRange(HistoryChartModel::minimum, HistoryChartModel::maximum);
    celsius_->setTitleText("°C");
    celsius_->setLabelFormat("%d");
    // Round ticks (20, 40, ... 100) rather than the range cut into equal fifths (20, 42.5, 65, ...).
    celsius_->setTickType(QValueAxis::TicksDynamic);
    celsius_->setTickAnchor(HistoryChartModel::minimum);
    celsius_->setTickInterval(20);
    chart_->addAxis(time_, Qt::AlignBottom);
    chart_->addAxis(celsius_, Qt::AlignLeft);

    for (const auto& fixed : HistoryChartModel::fixedSeries) {
        QLineSeries* series = addSeries();
        series->setName(QString::fromUtf8(fixed.name.data(), static_cast<qsizetype>(fixed.name.size())));
        fixed_.push_back(series);
    }

    pinnedLines_ = new PinnedLines(chart_);
    view_ = new QChartView(chart_, this);  // owns the chart
    view_->setRenderHint(QPainter::Antialiasing);
    // Every sample moves every series and the time axis, so the whole plot is redrawn anyway; one plain
    // rectangle is far cheaper to clip to than the many small dirty rectangles of a minimal update.
    view_->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    view_->setFixedHeight(chartHeight);
    view_->setStyleSheet("background: transparent");
    TemperatureAxis::attach(chart_, celsius_, view_, "Temperature history; x: Time, y: %1, series: Sensor");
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
    const auto model = HistoryChartModel::series(history, store_.pinned());
    const std::size_t pinCount = model.size() - fixed_.size();

    // One series object per model series; objects are added or removed only when the number of pins changes.
    while (pinned_.size() < pinCount) pinned_.push_back(addSeries());
    while (pinned_.size() > pinCount) {
        chart_->removeSeries(pinned_.back());
        delete pinned_.back();
        pinned_.pop_back();
    }
    auto all = series();

    // The chart recomputes a series' geometry both when its points change and when the time axis moves;
    // moving the axis while the series are empty makes the second pass cost nothing.
    if (!history.empty()) {
        for (QLineSeries* s : all) s->clear();
        double first = msecs(history.front().date), last = msecs(history.back().date);
        if (last <= first) last = first + 1000;  // one sample still needs a span to draw in
        time_->setRange(QDateTime::fromMSecsSinceEpoch(qint64(first)),
                        QDateTime::fromMSecsSinceEpoch(qint64(last)));
    }

    std::vector<std::pair<QLineSeries*, QPen>> dashed;
    QList<QPointF> line;
    for (std::size_t i = 0; i < all.size(); ++i) {
        QLineSeries* s = all[i];
        const ChartSeries& entry = model[i];
        // A pinned sensor's legend entry carries its driver's name where it has one.
        QString name = QString::fromStdString(
            HistoryChartModel::legendText(entry.pinned ? store_.shortName(entry.name) : entry.name));
        if (s->name() != name) s->setName(name);
        line.clear();
        line.reserve(static_cast<qsizetype>(entry.points.size()));
        for (const ChartPoint& point : entry.points) line.append(QPointF(msecs(point.date), point.value));
        s->replace(line);
        for (QLegendMarker* marker : chart_->legend()->markers(s)) {
            if (marker->isVisible() != entry.visible) marker->setVisible(entry.visible);
        }
        QColor color = toQColor(entry.color);
        if (!entry.pinned) {
            setPen(s, fixedPen(color));
        } else {
            // The colour stays on the series for its legend entry; the dashes are drawn on top.
            setPen(s, QPen(color, pinnedWidth, Qt::NoPen));
            if (entry.visible) dashed.emplace_back(s, pinnedPen(color));
        }
    }
    pinnedLines_->setLines(std::move(dashed));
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
    for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(time_), static_cast<QAbstractAxis*>(celsius_)}) {
        axis->setLabelsColor(dim);
        axis->setTitleBrush(dim);
        axis->setLinePenColor(faded(dim, 0.5));
        axis->setGridLineColor(faded(dim, 0.25));
    }
}

}  // namespace kestrune
