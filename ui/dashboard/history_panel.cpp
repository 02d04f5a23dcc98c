/*
 * Switches one card between an in-memory ten-minute chart and a chart of longer ranges read
 * through the history reader, and exports whichever is shown. Picker clicks go through setRange,
 * which selects the stacked page and then either refreshes the short chart or calls reload. For a
 * long range, refresh calls reload when the data has aged or the pins differ. reload fills long_,
 * rebuilds the series and the time axis from it, and remembers the pins it used. long_ is empty
 * exactly while the ten minutes are shown, and shownTable relies on that to choose what is
 * exported.
 */
#include "ui/dashboard/history_panel.h"

#include <QAbstractButton>
#include <QAreaSeries>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include "core/sampling/sensor_store.h"
#include "platform/ui/colors.h"
#include "platform/ui/short_time.h"
#include "platform/ui/text_role.h"
#include "ui/dashboard/chart_style.h"
#include "ui/dashboard/history_chart.h"
#include "ui/dashboard/history_chart_model.h"
#include "ui/dashboard/range_chart_model.h"
#include "ui/dashboard/temperature_axis.h"
#include "ui/dashboard/time_ticks.h"
#include "ui/dashboard/tone_label.h"

namespace kestrune {

namespace {
// The range picker's texts come from the history's own table; listed here for the translation files.
[[maybe_unused]] constexpr const char* rangeTitles[] = {
    QT_TRANSLATE_NOOP("kestrune::HistoryPanel", "10 min"), QT_TRANSLATE_NOOP("kestrune::HistoryPanel", "1 h"),
    QT_TRANSLATE_NOOP("kestrune::HistoryPanel", "24 h"), QT_TRANSLATE_NOOP("kestrune::HistoryPanel", "7 d"),
    QT_TRANSLATE_NOOP("kestrune::HistoryPanel", "30 d")};
}  // namespace

// The panel starts on ten minutes without reading the history: range_ already holds that value, so
// it is enough to check the matching button. The long page stays without title and series until
// the first reload. The axes are created without a parent and pass to the chart in addAxis.
HistoryPanel::HistoryPanel(SensorStore& store, HistoryChart* tenMinutes, HistoryDatabase& reader,
                           const DisplayUnit& unit, QWidget* parent)
    : QWidget(parent),
      store_(store),
      reader_(reader),
      tenMinutes_(tenMinutes),
      picker_(new QButtonGroup(this)),
      stack_(new QStackedWidget(this)),
      chart_(new QChart),
      time_(new QDateTimeAxis),
      celsius_(new QValueAxis) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    for (const HistoryRangeInfo& info : HistoryRangeInfo::all()) {
        auto* button = new QToolButton(this);
        button->setText(tr(info.title));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setAccessibleName(tr("Show %1").arg(tr(info.title)));
        // The button's id is the enum's value, so the click handler can cast it back and setRange
        // can find the button for a range.
        picker_->addButton(button, static_cast<int>(info.range));
        row->addWidget(button);
    }
    picker_->button(static_cast<int>(HistoryRange::tenMinutes))->setChecked(true);
    row->addStretch(1);
    // Where the last export went: a dialog that closes without a word leaves the user guessing.
    exported_ = new ToneLabel({}, roleFont(TextRole::footnote), TextTone::secondary, this);
    exported_->setEliding(true);
    // Hidden also means "nothing exported yet": exportNote reads this state.
    exported_->hide();
    row->addWidget(exported_, 0, Qt::AlignVCenter);
    auto* exportButton = new QPushButton(tr("Export…"), this);
    exportButton->setToolTip(tr("Save the shown range as CSV"));
    row->addWidget(exportButton);
    column->addLayout(row);

    auto* longPage = new QWidget;
    auto* longColumn = new QVBoxLayout(longPage);
    longColumn->setContentsMargins(0, 0, 0, 0);
    longColumn->setSpacing(8);
    title_ = new ToneLabel({}, roleFont(TextRole::headline), TextTone::primary, longPage);
    longColumn->addWidget(title_);
    // A range still filling would look like a gap in the record without it.
    collecting_ = new ToneLabel({}, roleFont(TextRole::footnote), TextTone::secondary, longPage);
    collecting_->setWordWrap(true);
    collecting_->hide();
    longColumn->addWidget(collecting_);
    chart_->setBackgroundVisible(false);
    chart_->setMargins(QMargins(0, 0, 0, 0));
    chart_->layout()->setContentsMargins(0, 0, 0, 0);
    TemperatureAxis::setUpCelsius(celsius_);
    // The axes must be in the chart before reload attaches series to them. They stay for the
    // panel's life, while the series are replaced at each reload.
    chart_->addAxis(time_, Qt::AlignBottom);
    chart_->addAxis(celsius_, Qt::AlignLeft);
    view_ = new QChartView(chart_, longPage);  // owns the chart
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setFixedHeight(HistoryChart::chartHeight);
    view_->setStyleSheet("background: transparent");
    TemperatureAxis::attach(
        chart_, celsius_, view_, unit,
        tr("Temperature history; x: Time, y: %1, series: Sensor, mean with minimum and maximum"));
    longColumn->addWidget(view_);

    // The order fixes the page indexes that setRange uses: 0 for the ten minutes, 1 for all longer
    // ranges.
    stack_->addWidget(tenMinutes_);
    stack_->addWidget(longPage);
    column->addWidget(stack_);

    // idClicked is emitted for a click but not for setChecked, so setRange can check a button
    // without being called again.
    connect(picker_, &QButtonGroup::idClicked, this,
            [this](int id) { setRange(static_cast<HistoryRange>(id)); });
    connect(exportButton, &QPushButton::clicked, this, &HistoryPanel::exportShown);
}

// Choosing the long range already shown is not skipped: it reads the history again.
void HistoryPanel::setRange(HistoryRange range) {
    range_ = range;
    if (auto* button = picker_->button(static_cast<int>(range)); button && !button->isChecked())
        button->setChecked(true);
    if (range == HistoryRange::tenMinutes) {
        // Without this, shownTable would go on exporting the long range after the switch.
        long_.reset();
        stack_->setCurrentIndex(0);
        tenMinutes_->refresh();
        return;
    }
    stack_->setCurrentIndex(1);
    reload();
}

void HistoryPanel::refresh() {
    if (range_ == HistoryRange::tenMinutes) {
        tenMinutes_->refresh();
        return;
    }
    const Date now = store_.current().date;
    // Pins count as well as age because they decide which series are loaded and in which colours.
    // With a range ending at second 1000, a sample at 1059 keeps it and one at 1060 reloads it.
    if (!long_ || store_.pinned() != loadedPins_ ||
        now.secondsSinceReferenceDate - long_->to.secondsSinceReferenceDate >= 60)
        reload();
}

void HistoryPanel::reload() {
    // The newest sample's time, not the wall clock, so the range ends where the ten minutes end.
    Date now = store_.current().date;
    // Before the first sample the store's date is that of the empty snapshot, which says nothing
    // about the present, so the wall clock stands in.
    if (now == Snapshot::empty().date)
        now = Date::fromUnixSeconds(static_cast<double>(QDateTime::currentSecsSinceEpoch()));
    // Copied before loading, so that the query, the series colours and the later comparison in
    // refresh all go by the same list.
    loadedPins_ = store_.pinned();
    long_ = loadRange(reader_, range_, now, loadedPins_);
    const HistoryRangeInfo& info = HistoryRangeInfo::of(range_);
    title_->setTextIfChanged(tr(RangeChartModel::title(range_)));

    // This deletes the series as well as removing them, so no pointer to one may be kept from one
    // reload to the next.
    chart_->removeAllSeries();
    const auto pinnedName = [this](const std::string& key) { return store_.shortName(key); };
    for (const RangeChartSeries& s : RangeChartModel::series(*long_, loadedPins_, pinnedName)) {
        const QColor color = toQColor(s.color);
        auto* mean = new QLineSeries;
        auto* upper = new QLineSeries;
        auto* lower = new QLineSeries;
        QList<QPointF> means, highs, lows;
        means.reserve(static_cast<qsizetype>(s.points.size()));
        highs.reserve(means.capacity());
        lows.reserve(means.capacity());
        for (const RangeBandPoint& p : s.points) {
            means.append({p.msecs, p.mean});
            highs.append({p.msecs, p.high});
            lows.append({p.msecs, p.low});
        }
        mean->replace(means);
        upper->replace(highs);
        lower->replace(lows);
        auto* band = new QAreaSeries(upper, lower);
        band->setPen(Qt::NoPen);
        band->setBrush(ChartStyle::bandColor(color));
        mean->setPen(ChartStyle::linePen(color, s.pinned));
        mean->setName(QString::fromStdString(s.legend));
        // The band goes in first because series are painted in the order they were added, which
        // keeps the mean line on top. attachAxis needs a series that is already in the chart, so
        // it follows addSeries.
        for (QAbstractSeries* series :
             {static_cast<QAbstractSeries*>(band), static_cast<QAbstractSeries*>(mean)}) {
            chart_->addSeries(series);
            series->attachAxis(time_);
            series->attachAxis(celsius_);
        }
        // The legend names each series once, by its mean line.
        for (QLegendMarker* marker : chart_->legend()->markers(band)) marker->setVisible(false);
    }
    // Within a day, the time in the locale's 12- or 24-hour form.
    time_->setFormat(info.span <= std::chrono::hours(24) ? TimeTicks::format(QLocale(), false)
                                                         : QString(info.axisFormat));
    const auto since = RangeChartModel::collectingSince(*long_);
    collecting_->setVisible(since.has_value());
    if (since) {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(since->unixSeconds() * 1000));
        const QString when =
            info.span <= std::chrono::hours(24)
                ? shortTime(*since)
                : QLocale().toString(at, TimeTicks::format(QLocale(), false).prepend("ddd "));
        collecting_->setTextIfChanged(
            tr("Collecting since %1; the rest of the range fills in as Kestrune keeps running.").arg(when));
    }
    // The axis splits its range evenly; widened to whole steps of the range's own tick step, each tick
    // falls on a round time (on the hour's tenths, every four hours, at midnight).
    const double first = long_->from.unixSeconds() * 1000, last = long_->to.unixSeconds() * 1000;
    // The step is the span divided by the gaps between ticks, one fewer than the ticks: 24 hours
    // with 7 ticks would give 4 hours. The offset from UTC is the one in force at the range's
    // start.
    const SteppedSpan span =
        TimeTicks::widened(first, last, (info.span / (info.tickCount - 1)).count(),
                           QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(first)).offsetFromUtc());
    // The count comes from the widened span, not from the range's table, since moving the ends
    // outward can change how many steps fit.
    time_->setTickCount(span.ticks);
    time_->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(span.first)),
                    QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(span.last)));
}

// isHidden tells whether the label itself was hidden, so the note can be read even while the panel
// is not on screen.
QString HistoryPanel::exportNote() const {
    return exported_->isHidden() ? QString() : exported_->text();
}

// The range is checked too because the label keeps its state from the last reload while the
// ten-minute page is in front.
QString HistoryPanel::collectingNote() const {
    return range_ != HistoryRange::tenMinutes && !collecting_->isHidden() ? collecting_->text() : QString();
}

CsvTable HistoryPanel::shownTable() const {
    if (long_) return long_->table(store_.sensors());
    return recentTable(store_.history(), store_.pinned(), store_.sensors());
}

// A cancelled dialog ends the export with no note, no signal and the earlier note left in place.
// Otherwise the signal is emitted for success and failure alike, after the warning box, if there
// is one, has been closed.
void HistoryPanel::exportShown() {
    const QString stamp = QDateTime::currentDateTime().toString("yyyy-MM-dd-HHmm");
    // The title is used untranslated, so the file name does not depend on the language; "24 h"
    // becomes "24h".
    const QString range = QString(HistoryRangeInfo::of(range_).title).remove(' ');
    const QString suggested = QDir::home().filePath("kestrune-" + range + "-" + stamp + ".csv");
    const QString path = chooser_ ? chooser_(suggested)
                                  : QFileDialog::getSaveFileName(this, tr("Export history"), suggested,
                                                                 "CSV files (*.csv);;All files (*)");
    if (path.isEmpty()) return;
    const std::string text = shownTable().text();
    QSaveFile file(path);
    // The data goes to a temporary file that replaces the target at commit. If opening fails,
    // fewer bytes are written than asked or the commit fails, a file already at that path keeps
    // its content.
    const bool ok =
        file.open(QIODevice::WriteOnly) &&
        file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) &&
        file.commit();
    const QString shown = QDir::toNativeSeparators(path);
    exported_->setTextIfChanged(ok ? tr("Saved to %1").arg(shown)
                                   : tr("Not saved: could not write %1").arg(shown));
    exported_->setToolTip(ok ? exported_->text() : exported_->text() + ": " + file.errorString());
    exported_->show();
    // With a chooser set no box is opened, as a modal one would block a test.
    if (!ok && !chooser_)
        QMessageBox::warning(this, tr("Export history"),
                             tr("Could not write %1: %2").arg(path, file.errorString()));
    emit exported(path, ok);
}

}  // namespace kestrune
