// The dashboard with a history file behind it: the range picker, the longer ranges' points, bands and
// axis, export of the shown range, the connection card's outages, and the history notice.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QToolButton>
#include <cstdlib>
#include <fstream>

#include "core/history/history_accumulator.h"
#include "core/history/history_recorder.h"
#include "platform/history/sqlite_history_database.h"
#include "platform/simulated/simulated_machine.h"
#include "platform/ui/elided_label.h"
#include "support/gui_test_app.h"
#include "support/scratch_dir.h"
#include "support/view_rig.h"
#include "ui/dashboard/card.h"
#include "ui/dashboard/chart_style.h"
#include "ui/dashboard/dashboard_view.h"
#include "ui/dashboard/history_chart.h"
#include "ui/dashboard/history_panel.h"
#include "ui/dashboard/outage_list.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;

// A day of readings every 30 s ending at `end`, offline from 3 h to 2 h 50 min before it (on Wi-Fi)
// and from 40 to 39 min before it (no link); and a day of CPU minutes.
void prepare(SqliteHistoryDatabase& db, Date end) {
    ASSERT_EQ(db.open().state, HistoryDatabase::OpenState::opened);
    HistoryBatch batch;
    for (double t = -86400; t < 0; t += 30) {
        const bool wifiDown = t >= -3 * 3600 && t < -3 * 3600 + 600;
        const bool noLink = t >= -40 * 60 && t < -39 * 60;
        ConnectionReading r{
            noLink ? "Offline" : "Wi-Fi", {20.0, 1.0, 0}, Date{end.secondsSinceReferenceDate + t}};
        if (wifiDown || noLink) r.stats = {std::nullopt, std::nullopt, 100};
        batch.connections.push_back(r);
    }
    for (long long m = minuteOf(end) - 1440; m < minuteOf(end); ++m)
        batch.minutes.push_back({"cpu", m, {40, 45, 50, 30}});
    ASSERT_EQ(db.write(batch, HistoryRetention::cutoffs(end)), std::nullopt);
}

TEST(HistoryPanel, RangesOutagesAndExportFromTheHistoryFile) {
    test::guiApp();
    test::ScratchDir dir;
    test::ViewRig rig;
    rig.sample();
    SqliteHistoryDatabase writer(dir / "history.sqlite", rig.clock);
    prepare(writer, rig.clock.now());
    SqliteHistoryDatabase reader(dir / "history.sqlite", rig.clock, SqliteHistoryDatabase::Mode::read);
    DashboardView view(*rig.store, *rig.monitor, rig.systemInfo, rig.views, {&reader, nullptr});
    view.resize(1000, 880);
    rig.probe();
    view.refresh();

    // Outages: the newest first, with their length and link.
    ASSERT_NE(view.outageList(), nullptr);
    EXPECT_TRUE(view.outageList()->lastOutageText().startsWith("Last outage: "));
    EXPECT_TRUE(view.outageList()->lastOutageText().endsWith(", 1 min, no link"))
        << view.outageList()->lastOutageText().toStdString();
    ASSERT_EQ(view.outageList()->lines().size(), 2);
    EXPECT_TRUE(view.outageList()->lines()[1].endsWith(", 10 min, Wi-Fi"));

    // The picker starts at ten minutes: the in-memory chart, as before.
    HistoryPanel* panel = view.historyPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->range(), HistoryRange::tenMinutes);
    EXPECT_FALSE(panel->longRange());
    EXPECT_TRUE(view.historyChart()->isVisibleTo(&view));

    struct Case {
        HistoryRange range;
        std::size_t cpuPoints;
        const char* format;
    };
    for (const Case& c : {Case{HistoryRange::hour, 60, "HH:mm"}, Case{HistoryRange::day, 288, "HH:mm"},
                          Case{HistoryRange::week, 49, "ddd d"}, Case{HistoryRange::month, 13, "d MMM"}}) {
        const HistoryRangeInfo& info = HistoryRangeInfo::of(c.range);
        SCOPED_TRACE(info.title);
        panel->setRange(c.range);
        ASSERT_TRUE(panel->longRange());
        // A day of minutes: every bucket of the day, whole or partly filled.
        EXPECT_NEAR(static_cast<double>(panel->longRange()->series[0].points.size()),
                    static_cast<double>(c.cpuPoints), 1);
        EXPECT_EQ(panel->longTimeAxis()->format(), c.format);
        // Every tick on a round time: the axis starts on a whole step of the range, local time, and its
        // ticks split it in those steps.
        const qint64 step = (info.span / (info.tickCount - 1)).count() * 1000;
        const QDateTime min = panel->longTimeAxis()->min(), max = panel->longTimeAxis()->max();
        EXPECT_EQ((min.toMSecsSinceEpoch() + min.offsetFromUtc() * 1000LL) % step, 0);
        EXPECT_EQ(max.toMSecsSinceEpoch() - min.toMSecsSinceEpoch(),
                  step * (panel->longTimeAxis()->tickCount() - 1));
        EXPECT_GE(panel->longTimeAxis()->tickCount(), info.tickCount);
        // Mean line and band for each of the four fixed series.
        EXPECT_EQ(panel->longChart()->series().size(), 8);
        // A day on record fills the hour and the day; the week and the month are still collecting.
        const bool filling = c.range == HistoryRange::week || c.range == HistoryRange::month;
        EXPECT_EQ(panel->collectingNote().startsWith("Collecting since "), filling)
            << panel->collectingNote().toStdString();
        EXPECT_FALSE(view.historyChart()->isVisibleTo(&view));
    }

    // Pinning reaches every range.
    rig.store->setPinned("Tp01", true);
    view.refresh();
    ASSERT_EQ(panel->longRange()->series.size(), 5u);
    EXPECT_EQ(panel->longRange()->series[4].name, "Tp01");
    // Drawn in the ten-minute chart's style: the pinned mean line dashed 5 on, 4 off at 1.5 px.
    const auto* pinnedMean = qobject_cast<QLineSeries*>(panel->longChart()->series().back());
    ASSERT_NE(pinnedMean, nullptr);
    EXPECT_EQ(pinnedMean->pen(), ChartStyle::linePen(pinnedMean->pen().color(), true));
    EXPECT_EQ(pinnedMean->pen().style(), Qt::CustomDashLine);
    const auto* cpuMean = qobject_cast<QLineSeries*>(panel->longChart()->series()[1]);
    ASSERT_NE(cpuMean, nullptr);
    EXPECT_EQ(cpuMean->pen().widthF(), ChartStyle::fixedWidth);

    // Export writes what is shown.
    panel->setRange(HistoryRange::day);
    QString suggested;
    panel->setFileChooser([&](const QString& name) {
        suggested = name;
        return QString::fromStdString((dir / "day.csv").string());
    });
    panel->exportShown();
    EXPECT_EQ(panel->exportNote(), "Saved to " + QString::fromStdString((dir / "day.csv").string()));
    EXPECT_TRUE(suggested.endsWith(".csv"));
    EXPECT_TRUE(suggested.contains("kestrune-24h-"));
    QFile file(QString::fromStdString((dir / "day.csv").string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray csv = file.readAll();
    // The pinned sensor named as the sensor list names it, with its key and group.
    EXPECT_TRUE(
        csv.startsWith("time,CPU (°C),GPU (°C),SSD (°C),Battery (°C),CPU sensor · Tp01 · CPU (°C)\r\n"))
        << csv.left(120).toStdString();
    // A header, then a row per 5-minute bucket the day touches (288, or 289 when it starts mid-bucket).
    EXPECT_NEAR(static_cast<double>(csv.count('\n')), 1 + 288.5, 0.5);
    // Each mean at the tenth of a degree the window shows, never eight decimals.
    for (const QByteArray& line : csv.split('\n').mid(1))
        for (const QByteArray& value : line.trimmed().split(',').mid(1))
            EXPECT_LE(value.contains('.') ? value.size() - value.indexOf('.') - 1 : 0, 1)
                << line.toStdString();

    panel->setRange(HistoryRange::tenMinutes);
    EXPECT_FALSE(panel->longRange());
    EXPECT_TRUE(panel->shownTable().rows.size() >= 1);
}

TEST(HistoryPanel, TheFootnoteAreaSaysWhenHistoryIsNotSaved) {
    test::guiApp();
    test::ScratchDir dir;
    test::ViewRig rig;
    // A deep folder: the error names it, and the notice must not widen the page for it.
    const std::filesystem::path blocked = dir / std::string(200, 'b');
    std::filesystem::create_directories(blocked);
    std::ofstream(blocked / "kestrune");  // a file where the folder should be
    HistoryRecorder recorder(
        {rig.dispatch, rig.clock,
         std::make_unique<SqliteHistoryDatabase>(blocked / "kestrune" / "history.sqlite", rig.clock)});
    SqliteHistoryDatabase reader(dir / "none.sqlite", rig.clock, SqliteHistoryDatabase::Mode::read);
    DashboardView view(*rig.store, *rig.monitor, rig.systemInfo, rig.views, {&reader, &recorder});
    view.resize(1000, 880);
    rig.sample();
    view.refresh();
    ASSERT_TRUE(recorder.notice());
    EXPECT_TRUE(view.historyNotice()->isVisibleTo(&view));
    EXPECT_TRUE(view.historyNotice()->text().startsWith("History is not being saved (cannot create "))
        << view.historyNotice()->text().toStdString();
    view.show();
    QApplication::processEvents();
    view.grab();  // paints, so the label decides what it shows
    EXPECT_LE(view.widget()->width(), view.viewport()->width()) << "the page is wider than the window";
    auto* notice = dynamic_cast<ElidedLabel*>(view.historyNotice());
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->shownText().endsWith(QChar(0x2026))) << notice->shownText().toStdString();
    notice->grab();  // below the fold: the page's grab does not paint it
    EXPECT_EQ(notice->toolTip(), notice->text());
    EXPECT_TRUE(view.outageList()->lastOutageText().isEmpty() ||
                view.outageList()->lastOutageText().startsWith("No outage"));
}

// Renders the dashboard's chart card over 24 hours of the simulated machine for the docs; only when
// KESTRUNE_SCREENSHOTS names a folder, since a simulated day takes a while.
TEST(HistoryPanel, ScreenshotOfADayOfTheSimulatedMachine) {
    const char* out = std::getenv("KESTRUNE_SCREENSHOTS");
    if (!out) GTEST_SKIP() << "set KESTRUNE_SCREENSHOTS to a folder to render";
    test::guiApp();
    test::ScratchDir dir;
    test::ViewRig rig([](const Clock& clock) { return std::make_shared<SimulatedMachine>(clock); });
    HistoryAccumulator day;
    for (int i = 0; i < 43200; ++i) {
        rig.sample();
        day.add(rig.store->current(), rig.store->fans(), rig.store->systemPower());
    }
    SqliteHistoryDatabase writer(dir / "history.sqlite", rig.clock);
    ASSERT_EQ(writer.open().state, HistoryDatabase::OpenState::opened);
    ASSERT_EQ(writer.write(day.take(), HistoryRetention::cutoffs(rig.clock.now())), std::nullopt);
    SqliteHistoryDatabase reader(dir / "history.sqlite", rig.clock, SqliteHistoryDatabase::Mode::read);
    rig.store->setPinned("TW0P", true);
    DashboardView view(*rig.store, *rig.monitor, rig.systemInfo, rig.views, {&reader, nullptr});
    view.resize(1000, 880);
    view.historyPanel()->setRange(HistoryRange::day);
    view.refresh();
    view.chartCard()->adjustSize();
    ASSERT_TRUE(view.chartCard()->grab().toImage().save(QString(out) + "/history-24h.png"));
}

}  // namespace
}  // namespace kestrune
