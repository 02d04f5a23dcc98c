#pragma once
// The history chart card with its range picker: ten minutes (the in-memory chart, the default), then
// 1 hour, 24 hours, 7 days and 30 days read from the history file as minute means with a min-max band,
// and "Export…", which saves the shown range as CSV through the desktop's file dialog.
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/history/history_range.h"

class QButtonGroup;
class QChart;
class QChartView;
class QDateTimeAxis;
class QStackedWidget;
class QValueAxis;

namespace kestrune {

class DisplayUnit;
class HistoryChart;
class SensorStore;
class ToneLabel;

class HistoryPanel : public QWidget {
    Q_OBJECT
public:
    // The store, the reader and the unit must outlive the panel; the chart becomes the panel's.
    HistoryPanel(SensorStore& store, HistoryChart* tenMinutes, HistoryDatabase& reader,
                 const DisplayUnit& unit, QWidget* parent = nullptr);

    // Brings the shown range up to date: the ten-minute chart at every call, a longer range when a
    // minute has passed since it was read or the pins changed.
    void refresh();
    HistoryRange range() const { return range_; }
    void setRange(HistoryRange range);

    // What is shown, for export and tests.
    const std::optional<RangeChart>& longRange() const { return long_; }
    CsvTable shownTable() const;
    // Asks for a file name (the desktop's dialog unless a chooser is set) and writes the CSV there.
    void exportShown();
    // Tests replace the dialog: given a suggested name, returns the chosen path or an empty string.
    void setFileChooser(std::function<QString(const QString&)> chooser) { chooser_ = std::move(chooser); }

    QChart* longChart() const { return chart_; }
    QDateTimeAxis* longTimeAxis() const { return time_; }
    // "Saved to /home/…/kestrune-24h-….csv" after an export; empty before the first.
    QString exportNote() const;
    // "Collecting since 07:42…" while the shown range is still filling; empty otherwise.
    QString collectingNote() const;

signals:
    void exported(const QString& path, bool ok);

private:
    void reload();

    SensorStore& store_;
    HistoryDatabase& reader_;
    HistoryChart* tenMinutes_;
    HistoryRange range_ = HistoryRange::tenMinutes;
    std::optional<RangeChart> long_;
    std::vector<std::string> loadedPins_;
    QButtonGroup* picker_;
    QStackedWidget* stack_;
    ToneLabel* title_;
    ToneLabel* exported_;
    ToneLabel* collecting_;
    QChartView* view_;
    QChart* chart_;
    QDateTimeAxis* time_;
    QValueAxis* celsius_;
    std::function<QString(const QString&)> chooser_;
};

}  // namespace kestrune
