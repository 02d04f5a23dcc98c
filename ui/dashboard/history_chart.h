#pragma once
// The ten-minute history as temperature lines: CPU, GPU, SSD and battery, plus one dashed line per
// pinned sensor. The series objects live as long as the chart; a redraw replaces their points.
#include <QPen>
#include <QWidget>
#include <string>
#include <vector>

class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

namespace kestrune {

class SensorStore;

class HistoryChart : public QWidget {
    Q_OBJECT
public:
    // The store must outlive the chart.
    explicit HistoryChart(SensorStore& store, QWidget* parent = nullptr);

    // Reads the history and the pins again and replaces the points of every series.
    void refresh();

    // The series in colour-domain order: the four fixed ones, then one per pinned key.
    std::vector<QLineSeries*> series() const;
    // The stroke each series is drawn with, in the same order.
    QPen stroke(std::size_t index) const;
    QChart* chart() const;

    static constexpr int chartHeight = 230;

protected:
    void changeEvent(QEvent* event) override;

private:
    class PinnedLines;
    QLineSeries* addSeries();
    void applyPalette();

    SensorStore& store_;
    QChartView* view_;
    QChart* chart_;
    QDateTimeAxis* time_;
    QValueAxis* celsius_;
    std::vector<QLineSeries*> fixed_;
    std::vector<QLineSeries*> pinned_;
    PinnedLines* pinnedLines_;
};

}  // namespace kestrune
