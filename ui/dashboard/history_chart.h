#pragma once
// The ten-minute history as temperature lines: CPU, GPU, SSD and battery, plus one dashed line per
// pinned sensor. The chart library lays out the frame (axes, grid, legend), whose series objects live as
// long as the chart and name the legend entries; the lines themselves are drawn by the chart's own view.
#include <QPen>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "core/model/snapshot.h"
#include "ui/dashboard/history_chart_model.h"

class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

namespace kestrune {

class DisplayUnit;
class SensorStore;
class SettingHub;

class HistoryChart : public QWidget {
    Q_OBJECT
public:
    // The store and the unit must outlive the chart. With `settings` (which must too) a pinned sensor's
    // alert limit is drawn across it.
    HistoryChart(SensorStore& store, const DisplayUnit& unit, QWidget* parent = nullptr,
                 SettingHub* settings = nullptr);

    // Reads the history and the pins again; when anything plotted changed, repaints the plot area, and
    // the frame as well only where a time label or a legend entry changed.
    void refresh();

    // The legend's series in colour-domain order: the four fixed ones, then one per pinned key.
    std::vector<QLineSeries*> series() const;
    // What is plotted, in the same order.
    const std::vector<ChartSeries>& plotted() const { return model_.current(); }
    // The limit lines drawn, as last refreshed.
    const std::vector<ChartLimit>& limitLines() const { return limitLines_; }
    // How many times the frame has been drawn by the chart library, for tests of the redraw rules.
    int frameDraws() const;
    // The stroke each series is drawn with, in the same order.
    QPen stroke(std::size_t index) const;
    QChart* chart() const;

    static constexpr int chartHeight = 230;
    // Ten minutes at most take a label every 2 minutes.
    static constexpr int maxTimeTicks = 6;
    // The time labels under the plot, as last drawn.
    QStringList timeLabels() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    class Plot;
    // What the plotted lines are made from: when none of it changed, neither did the lines.
    struct Source {
        std::size_t count = 0;
        Date first, last;
        Readings newest;
        std::vector<std::string> pinned;
        friend bool operator==(const Source&, const Source&) = default;
    };
    QLineSeries* addSeries();
    void applyPalette();

    SensorStore& store_;
    Plot* view_ = nullptr;
    QChart* chart_;
    QDateTimeAxis* time_;
    QValueAxis* celsius_;
    std::vector<QLineSeries*> fixed_;
    std::vector<QLineSeries*> pinned_;
    HistoryChartSeries model_;
    std::optional<Source> source_;
    SensorLimits limits_;
    std::vector<ChartLimit> limitLines_;
};

}  // namespace kestrune
