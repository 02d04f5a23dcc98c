#include "ui/dashboard/history_chart.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QEvent>
#include <QGraphicsLayout>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QVBoxLayout>
#include <QValueAxis>
#include <unordered_map>

#include "core/sampling/sensor_store.h"
#include "platform/ui/colors.h"
#include "platform/ui/text_role.h"
#include "ui/dashboard/history_chart_model.h"
#include "ui/dashboard/tone_label.h"

namespace kestrune {

namespace {

QPen fixedPen(const QColor& color) {
    return QPen(color, 2);
}

QPen pinnedPen(const QColor& color) {
    QPen pen(color, 1.5);
    pen.setDashPattern({5 / 1.5, 4 / 1.5});  // in units of the pen width: 5 drawn, 4 gap
    return pen;
}

void setPen(QLineSeries* series, const QPen& pen) {
    if (series->pen() != pen) series->setPen(pen);
}

double msecs(Date date) {
    return date.unixSeconds() * 1000;
}

}  // namespace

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
    chart_->addAxis(time_, Qt::AlignBottom);
    chart_->addAxis(celsius_, Qt::AlignLeft);

    for (const auto& fixed : HistoryChartModel::fixedSeries) {
        QLineSeries* series = addSeries();
        series->setName(QString::fromUtf8(fixed.name.data(), static_cast<qsizetype>(fixed.name.size())));
        fixed_.push_back(series);
    }

    view_ = new QChartView(chart_, this);  // owns the chart
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setFixedHeight(chartHeight);
    view_->setStyleSheet("background: transparent");
    view_->setAccessibleName("Temperature history; x: Time, y: °C, series: Sensor");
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
    const auto& pins = store_.pinned();
    const auto names = HistoryChartModel::domain(pins);
    const auto colors = HistoryChartModel::seriesColors(pins);
    const auto points = HistoryChartModel::points(store_.history(), pins);

    // One series per domain entry; objects are added or removed only when the number of pins changes.
    while (pinned_.size() < pins.size()) pinned_.push_back(addSeries());
    while (pinned_.size() > pins.size()) {
        chart_->removeSeries(pinned_.back());
        delete pinned_.back();
        pinned_.pop_back();
    }
    auto all = series();

    // A key pinned twice (possible only through a stored list) is drawn once, in its first colour.
    std::unordered_map<std::string, std::size_t> indexOf;
    for (std::size_t i = 0; i < names.size(); ++i) indexOf.emplace(names[i], i);
    std::vector<QList<QPointF>> lines(all.size());
    for (const auto& point : points)
        lines[indexOf.at(point.series)].append(QPointF(msecs(point.date), point.value));

    for (std::size_t i = 0; i < all.size(); ++i) {
        QLineSeries* s = all[i];
        QString name = QString::fromStdString(names[i]);
        if (s->name() != name) s->setName(name);
        QColor color = toQColor(colors[i]);
        setPen(s, i < fixed_.size() ? fixedPen(color) : pinnedPen(color));
        bool duplicate = indexOf.at(names[i]) != i;
        s->replace(duplicate ? QList<QPointF>{} : lines[i]);
        for (QLegendMarker* marker : chart_->legend()->markers(s)) marker->setVisible(!duplicate);
    }

    const auto& history = store_.history();
    if (!history.empty()) {
        double first = msecs(history.front().date), last = msecs(history.back().date);
        if (last <= first) last = first + 1000;  // one sample still needs a span to draw in
        time_->setRange(QDateTime::fromMSecsSinceEpoch(qint64(first)),
                        QDateTime::fromMSecsSinceEpoch(qint64(last)));
    }
}

std::vector<QLineSeries*> HistoryChart::series() const {
    std::vector<QLineSeries*> all = fixed_;
    all.insert(all.end(), pinned_.begin(), pinned_.end());
    return all;
}

QChart* HistoryChart::chart() const {
    return chart_;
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
