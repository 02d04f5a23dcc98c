#include "ui/dashboard/dashboard_view.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPaintEvent>
#include <QPen>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "fakes/fake_sensor_sources.h"
#include "platform/simulated/simulated_machine.h"
#include "platform/sources/no_sensors_source.h"
#include "platform/ui/colors.h"
#include "platform/ui/elided_label.h"
#include "platform/ui/legible_style.h"
#include "platform/ui/short_time.h"
#include "platform/ui/stored_setting.h"
#include "platform/ui/symbol_view.h"
#include "support/gui_test_app.h"
#include "support/themes.h"
#include "support/view_rig.h"
#include "ui/dashboard/card.h"
#include "ui/dashboard/group_list.h"
#include "ui/dashboard/history_chart.h"
#include "ui/dashboard/schematic_geometry.h"
#include "ui/dashboard/schematic_view.h"
#include "ui/dashboard/sensors_section.h"
#include "ui/dashboard/tone_label.h"
#include "ui/menubar/status_dot_widget.h"

namespace kestrune {
namespace {

using test::ViewRig;

class DashboardViewTest : public ::testing::Test {
protected:
    void SetUp() override { test::guiApp(); }

    // Shows the dashboard at the window's default size and lets it lay out.
    std::unique_ptr<DashboardView> open(ViewRig& rig) {
        auto view = std::make_unique<DashboardView>(*rig.store, *rig.monitor, rig.systemInfo, rig.views);
        view->resize(1000, 880);
        view->show();
        settle();
        return view;
    }
    static void settle() {
        QApplication::processEvents();
        QApplication::processEvents();
    }
    // Opens `row`'s context menu, picks `item` by keyboard and types `text` into the dialog it opens, if
    // any; what the menu offered.
    static QStringList choose(QWidget* row, const QString& item, const QString& text) {
        QStringList offered;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* action : menu->actions()) offered << action->text();
            QTimer::singleShot(0, [&] {
                auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
                if (!dialog) return;
                auto* edit = dialog->findChild<QLineEdit*>();
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Backspace);
                QTest::keyClicks(edit, text);
                QTest::keyClick(edit, Qt::Key_Return);
            });
            for (QAction* action : menu->actions())
                if (action->text() == item) menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        emit row->customContextMenuRequested(QPoint(4, 4));
        settle();
        return offered;
    }
};

TEST_F(DashboardViewTest, WithoutErrorReadingOrPowerTheColumnHoldsTheFiveFixedBlocks14Apart) {
    ViewRig rig;
    rig.sample();
    auto view = open(rig);
    std::vector<QWidget*> expected = {view->header(), view->schematicCard(), view->chartCard(),
                                      view->sensorsSection(), view->footnote()};
    ASSERT_EQ(view->visibleBlocks(), expected);
    for (std::size_t i = 1; i < expected.size(); ++i)
        EXPECT_EQ(expected[i]->geometry().top(),
                  expected[i - 1]->geometry().bottom() + 1 + DashboardView::spacing)
            << i;
    EXPECT_EQ(view->header()->geometry().top(), DashboardView::margin);
    EXPECT_EQ(view->title().toStdString(), "MacBook Pro M2 Pro thermals");
}

TEST_F(DashboardViewTest, OptionalBlocksComeAndGoWithTheStoreAndTheMonitor) {
    ViewRig rig;
    rig.service->down = true;  // the sensors cannot be opened: the store reports why
    rig.power = 12.34;
    rig.sample();
    auto view = open(rig);
    ASSERT_TRUE(rig.store->errorMessage());
    ASSERT_TRUE(view->errorBanner()->isVisibleTo(view.get()));
    EXPECT_EQ(view->errorBanner()->text().toStdString(), *rig.store->errorMessage());
    EXPECT_EQ(view->errorBanner()->width(), view->header()->width());  // full width
    EXPECT_FALSE(view->connectionCard()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->powerCard()->isVisibleTo(view.get()));

    rig.service->down = false;
    rig.sample();
    rig.probe();
    settle();
    EXPECT_FALSE(view->errorBanner()->isVisibleTo(view.get()));
    ASSERT_TRUE(view->powerCard()->isVisibleTo(view.get()));
    EXPECT_EQ(view->powerText(), "12.3 W");
    ASSERT_TRUE(view->connectionCard()->isVisibleTo(view.get()));
    EXPECT_EQ(view->connection()->summary, rig.monitor->reading()->summary());
    EXPECT_EQ(view->connection()->color, Palette::mild);
    EXPECT_EQ(view->connectionCard()->findChild<SymbolView*>()->symbol(), "wifi");
    EXPECT_EQ(view->checkedText(), "Checked " + shortTime(rig.monitor->reading()->date));
    EXPECT_EQ(view->visibleBlocks().size(), 7u);

    rig.power.reset();
    for (int i = 0; i < 5; ++i)
        rig.session.script.push_back({{HttpOutcome::Kind::error, 0}, std::chrono::seconds(5)});
    rig.sample();
    rig.probe(test::wiredPath);
    settle();
    EXPECT_FALSE(view->powerCard()->isVisibleTo(view.get()));
    // An offline measurement is still a reading: a wired link keeps its cable symbol, in the hot colour.
    ASSERT_TRUE(view->connectionCard()->isVisibleTo(view.get()));
    EXPECT_EQ(view->connection()->symbol, "cable.connector");
    EXPECT_EQ(view->connection()->color, Palette::hot);
    EXPECT_EQ(view->connection()->summary, "Wired, Offline");
}

// A virtual machine, or a desktop whose sensor-chip driver is not loaded: the banner says what is
// missing and what to do in the machine's own words, the dot is neutral, and neither a drawing of parts
// it lacks nor an empty chart or list is shown; the connection card works as ever.
TEST_F(DashboardViewTest, AMachineWithoutSensorsSaysWhatIsMissingAndDrawsNothingItLacks) {
    NoSensorsSource none;
    test::FixedSystemInfo machine;
    machine.name = "Virtual Machine";
    ViewRig rig(none, machine);
    rig.sample();
    rig.probe();
    auto view = open(rig);
    const QString banner = view->errorBanner()->text();
    EXPECT_EQ(banner.toStdString(), NoSensorsSource::message);
    for (const char* word : {"sensors-detect", "--simulate", "driver"}) EXPECT_TRUE(banner.contains(word));
    EXPECT_FALSE(banner.contains("SMC"));
    auto* dot = view->header()->findChild<StatusDotWidget*>();
    ASSERT_TRUE(dot);
    EXPECT_TRUE(dot->nothingRead());
    EXPECT_EQ(dot->phrase(), "No sensors read");
    std::vector<QWidget*> expected = {view->header(), view->errorBanner(), view->connectionCard()};
    EXPECT_EQ(view->visibleBlocks(), expected);

    // Later samples say the same; nothing waits for a first reading that never comes.
    rig.sample();
    settle();
    EXPECT_EQ(view->visibleBlocks(), expected);
}

// "Other, Good 100" and "16 ms, jitter 0 ms" once read as "Good 10016 ms": each text of the
// connection card keeps a gap to the next, wide or narrow, and the detail gives way by eliding.
TEST_F(DashboardViewTest, TheConnectionCardsTextsNeverRunTogether) {
    ViewRig rig;
    rig.sample();
    rig.probe();
    auto view = open(rig);
    ASSERT_TRUE(view->connection());
    auto labelWith = [&](const std::string& text) -> ToneLabel* {
        for (auto* label : view->connectionCard()->findChildren<ToneLabel*>())
            if (label->text().toStdString() == text) return label;
        return nullptr;
    };
    ToneLabel* summary = labelWith(view->connection()->summary);
    ToneLabel* detail = labelWith(view->connection()->detail);
    ToneLabel* checked = labelWith(view->checkedText().toStdString());
    ASSERT_TRUE(summary && detail && checked);
    for (int width : {1000, 520, 380}) {
        view->resize(width, 880);
        settle();
        SCOPED_TRACE(width);
        EXPECT_GE(detail->geometry().left() - summary->geometry().right() - 1, DashboardView::connectionGap);
        EXPECT_GE(checked->geometry().left() - detail->geometry().right() - 1, DashboardView::connectionGap);
        // The summary itself is never cut.
        EXPECT_GE(summary->width(), summary->sizeHint().width());
    }
}

// Everything the window offers without a mouse: the settings by a button in the header (reached by
// Tab) and by Ctrl+, ; Escape and Ctrl+W close the window; Ctrl+Q quits.
TEST_F(DashboardViewTest, TheKeyboardReachesSettingsClosesTheWindowAndQuits) {
    ViewRig rig;
    rig.sample();
    auto view = open(rig);
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QSignalSpy settings(view.get(), &DashboardView::settingsRequested);
    QSignalSpy quit(view.get(), &DashboardView::quitRequested);

    QAbstractButton* button = view->settingsButton();
    ASSERT_TRUE(button && button->isVisibleTo(view.get()));
    EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus);
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(settings.count(), 1);
    QTest::keyClick(view.get(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(settings.count(), 2);
    QTest::keyClick(view.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quit.count(), 1);

    for (const QKeyCombination key : {QKeyCombination(Qt::Key_Escape), Qt::CTRL | Qt::Key_W}) {
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        QTest::keyClick(view.get(), key.key(), key.keyboardModifiers());
        EXPECT_FALSE(view->isVisible()) << QKeySequence(key).toString().toStdString();
    }
}

// A focused control shows a ring that stands out from its card, in light and dark themes: a pin check
// box once had only a faint tint.
TEST_F(DashboardViewTest, AFocusedControlShowsARingThatStandsOutInEveryTheme) {
    installLegibleStyle();
    ViewRig rig;
    rig.sample();
    for (const auto& [theme, palette] : test::themes()) {
        SCOPED_TRACE(theme);
        auto view = open(rig);
        view->setPalette(palette);
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        for (QWidget* control : std::initializer_list<QWidget*>{
                 view->sensorsSection()->findChild<QCheckBox*>(), view->settingsButton()}) {
            ASSERT_TRUE(control);
            control->clearFocus();
            settle();
            const QImage before = control->grab().toImage();
            // Reached by Tab, as a keyboard user reaches it: only then is the ring drawn.
            for (int presses = 0; presses < 200 && !control->hasFocus(); ++presses)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view.get(),
                                Qt::Key_Tab);
            settle();
            ASSERT_TRUE(control->hasFocus());
            const QImage after = control->grab().toImage();
            // The pixels focus changed that stand out from the background (3:1, as for any control's
            // outline), and the box around them: a ring two pixels wide covers about twice its perimeter.
            int ring = 0;
            QRect box;
            const QColor background = control->palette().color(control->backgroundRole());
            for (int y = 0; y < after.height(); ++y)
                for (int x = 0; x < after.width(); ++x)
                    if (after.pixel(x, y) != before.pixel(x, y) &&
                        contrastRatio(after.pixelColor(x, y), background) >= 3) {
                        ++ring;
                        box |= QRect(x, y, 1, 1);
                    }
            EXPECT_GE(ring, 1.6 * 2 * (box.width() + box.height())) << control->metaObject()->className();
        }
    }
}

TEST_F(DashboardViewTest, RedrawsOncePerPublishedChangeAndNotWhileHidden) {
    ViewRig rig;
    auto view = open(rig);
    int before = view->refreshCount();
    rig.sample();
    rig.probe();  // store and monitor change in the same turn of the event loop
    settle();
    EXPECT_EQ(view->refreshCount(), before + 1);

    view->hide();
    rig.sample();
    rig.sample();
    settle();
    EXPECT_EQ(view->refreshCount(), before + 1);
    view->show();
    settle();
    EXPECT_EQ(view->refreshCount(), before + 2);
    EXPECT_EQ(view->sensorsSection()->countLine(), "5 live sensors. Tick to plot on the chart (up to 12).");
}

// Counts the paint events of every widget in a window, with the area each repaints.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget* window) {
        for (QWidget* w : window->findChildren<QWidget*>()) w->installEventFilter(this);
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted[static_cast<QWidget*>(watched)] += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
    std::map<QWidget*, QRegion> painted;
};

TEST_F(DashboardViewTest, RepaintsOnlyWhatChangedAndNothingForAChangeThatShowsNothingNew) {
    ViewRig rig;
    for (int i = 0; i < 3; ++i) rig.sample();
    rig.store->setPinned("Tp05", true);
    auto view = open(rig);
    // Tall enough for the whole column, so every block is on screen.
    view->resize(1000, view->widget()->heightForWidth(1000) + 1);
    settle();
    HistoryChart* chart = view->historyChart();
    QWidget* canvas = view->schematicView()->canvas();
    const int frames = chart->frameDraws();

    {  // Nothing the dashboard shows changes: no widget repaints at all.
        PaintLog log(view.get());
        rig.store->setPinned("Tzzz", false);  // not pinned: announced all the same
        settle();
        EXPECT_TRUE(log.painted.empty());
    }
    {  // The same readings a sample later: only the chart moves, its frame is not drawn again, and of the
       // chart's view only the plot and the time labels under it repaint.
        PaintLog log(view.get());
        rig.sample();
        settle();
        EXPECT_EQ(chart->frameDraws(), frames);
        EXPECT_FALSE(log.painted.count(canvas));
        ASSERT_EQ(log.painted.size(), 1u);
        const QRect plot = chart->chart()->plotArea().toAlignedRect();
        const QRect repainted = log.painted.begin()->second.boundingRect();
        EXPECT_GE(repainted.top(), plot.top() - 3) << "the legend is not repainted";
        EXPECT_LE(repainted.left(), plot.left());
    }
    {  // A CPU reading changes: the CPU tile of the schematic and the sensor's row, not the whole canvas.
        PaintLog log(view.get());
        rig.values["Tp01"] = 71;
        rig.sample();
        settle();
        ASSERT_TRUE(log.painted.count(canvas));
        const double scale = canvas->width() / SchematicGeometry::width;
        const QRect cpu = QRectF(SchematicGeometry::cpuBox.x * scale, SchematicGeometry::cpuBox.y * scale,
                                 SchematicGeometry::cpuBox.w * scale, SchematicGeometry::cpuBox.h * scale)
                              .toAlignedRect()
                              .adjusted(-3, -3, 3, 3);
        EXPECT_TRUE(cpu.contains(log.painted[canvas].boundingRect()));
        // The sensor's value in its row.
        EXPECT_TRUE(std::any_of(log.painted.begin(), log.painted.end(), [](const auto& entry) {
            auto* label = qobject_cast<QLabel*>(entry.first);
            return label && label->text().startsWith("71");
        }));
        EXPECT_EQ(chart->frameDraws(), frames);
    }
    {  // A new pin changes the legend: the frame is drawn again.
        rig.store->setPinned("Tg0a", true);
        settle();
        EXPECT_GT(chart->frameDraws(), frames);
    }
}

TEST_F(DashboardViewTest, TitleUsesTheMachinesOwnNameOffAMac) {
    ViewRig rig;
    rig.systemInfo.name = "ThinkPad X1 Carbon Gen 9";
    auto view = open(rig);
    EXPECT_EQ(view->title().toStdString(), "ThinkPad X1 Carbon Gen 9 M2 Pro thermals");
}

TEST_F(DashboardViewTest, ATickBeyondTheTwelfthPinShowsUntickedAtOnce) {
    std::vector<std::string> keys;
    for (int i = 10; i < 23; ++i) keys.push_back("Tp" + std::to_string(i));
    ViewRig rig(keys);
    rig.sample();
    auto view = open(rig);
    GroupList* cpu = view->sensorsSection()->groupList(SensorGroup::cpu);
    ASSERT_NE(cpu, nullptr);
    for (int i = 0; i < 12; ++i) cpu->checkBox(keys[i])->click();
    ASSERT_EQ(rig.store->pinned().size(), 12u);

    QCheckBox* thirteenth = cpu->checkBox(keys[12]);
    thirteenth->click();
    EXPECT_FALSE(thirteenth->isChecked());
    EXPECT_EQ(rig.store->pinned().size(), 12u);
    settle();
    EXPECT_FALSE(cpu->checkBox(keys[12])->isChecked());

    // Unticking one makes room; the new pin goes at the end.
    cpu->checkBox(keys[3])->click();
    cpu->checkBox(keys[12])->click();
    settle();
    EXPECT_TRUE(cpu->checkBox(keys[12])->isChecked());
    EXPECT_FALSE(cpu->checkBox(keys[3])->isChecked());
    EXPECT_EQ(rig.store->pinned().back(), keys[12]);
}

// Data first at every size: the schematic keeps its aspect and never grows past what it needs; from
// 1280 wide the chart stands beside it, so at 1280x800 (and 2560x1600 at scale 2, the same logical
// size) the chart and the first sensors are on the first screen; nothing reaches past the window.
TEST_F(DashboardViewTest, TheDataComesFirstAtEverySize) {
    ViewRig rig;
    rig.sample();
    auto view = open(rig);
    const QSize sizes[] = {{760, 600}, {1000, 880}, {1280, 800}, {1920, 1080}};
    for (const QSize size : sizes) {
        SCOPED_TRACE(size.width());
        view->resize(size);
        settle();
        QWidget* canvas = view->schematicView()->canvas();
        EXPECT_LE(view->schematicCard()->width(), DashboardView::schematicMaxWidth);
        EXPECT_NEAR(canvas->height(), canvas->width() / 1.5, 0.5);
        const QRect schematic = view->schematicCard()->geometry(), chart = view->chartCard()->geometry();
        const bool beside = size.width() >= DashboardView::sideBySideWidth;
        if (beside) {
            EXPECT_EQ(chart.top(), schematic.top());
            EXPECT_EQ(chart.left(), schematic.right() + 1 + DashboardView::spacing);
            EXPECT_LT(view->sensorsSection()->geometry().top(), size.height());
        } else {
            EXPECT_EQ(chart.top(), schematic.bottom() + 1 + DashboardView::spacing);
        }
        for (QWidget* block : view->visibleBlocks())
            EXPECT_LE(block->geometry().right(), view->viewport()->width() - DashboardView::margin)
                << block->metaObject()->className();
    }
}

// A real product name and a long processor name, as firmware reports them, must not widen the page: at
// the default size and at the window's minimum every right-hand element stays inside the window, and the
// title ends in an ellipsis with the whole of it in the tooltip.
TEST_F(DashboardViewTest, LongNamesEndInAnEllipsisAndNothingIsPushedOutOfTheWindow) {
    ViewRig rig([](const Clock& clock) { return std::make_shared<SimulatedMachine>(clock); });
    const std::string machine =
        "HP EliteBook 845 14 inch G10 Notebook PC AMD Ryzen 7 PRO 7840U w/ Radeon 780M Graphics Enterprise "
        "Ed";
    rig.systemInfo.name = machine + std::string(120 - machine.size(), 'X');
    rig.systemInfo.brand = "AMD Ryzen 7 PRO 7840U w/ Radeon 780M Graphics and a longtail";
    ASSERT_EQ(rig.systemInfo.name.size(), 120u);
    // The store reads the processor's name when it is made.
    rig.store.reset();
    rig.store = std::make_unique<SensorStore>(
        SensorStore::Ports{rig.sensors(), rig.dispatch, rig.clock, rig.systemInfo, rig.defaults});
    rig.sample();
    rig.probe();
    auto view = open(rig);

    for (const QSize size : {QSize(1000, 880), QSize(760, 600)}) {
        SCOPED_TRACE(size.width());
        view->resize(size);
        settle();
        view->grab();  // paints, so the labels decide what they show
        const QRect window = view->viewport()->rect();
        EXPECT_LE(view->widget()->width(), window.width()) << "the page is wider than the window";
        // Across: the page scrolls down, never sideways, so a block below the fold is still reachable.
        auto inside = [&](const QWidget* w) {
            const QRect where(w->mapTo(view->viewport(), QPoint(0, 0)), w->size());
            return where.left() >= window.left() && where.right() <= window.right();
        };

        auto* title = view->header()->findChild<ElidedLabel*>();
        ASSERT_NE(title, nullptr);
        EXPECT_TRUE(title->shownText().endsWith(QChar(0x2026))) << title->shownText().toStdString();
        EXPECT_EQ(title->toolTip(), view->title());
        EXPECT_TRUE(inside(view->header()->findChild<StatusDotWidget*>())) << "status dot";

        const auto labels = view->connectionCard()->findChildren<ElidedLabel*>();
        auto checked = std::find_if(labels.begin(), labels.end(),
                                    [](ElidedLabel* l) { return l->text().startsWith("Checked"); });
        ASSERT_NE(checked, labels.end());
        EXPECT_TRUE(inside(*checked)) << "the Checked time";
        EXPECT_TRUE(inside(view->schematicView()->canvas())) << "the schematic with both fan rings";
        const auto groups = view->sensorsSection()->findChildren<GroupList*>();
        ASSERT_FALSE(groups.isEmpty());
        for (const GroupList* group : groups) EXPECT_TRUE(inside(group)) << "a column of sensor cards";
    }
}

TEST_F(DashboardViewTest, ChartKeepsItsSeriesObjectsAndStylesPinsDashed) {
    ViewRig rig;
    rig.sample();
    auto view = open(rig);
    HistoryChart* chart = view->historyChart();
    auto fixed = chart->series();
    ASSERT_EQ(fixed.size(), 4u);

    rig.store->setPinned("Tp05", true);
    rig.store->setPinned("Tzzz", true);  // no sensor has it: neither a line nor a legend entry
    rig.sample();
    settle();
    auto all = chart->series();
    ASSERT_EQ(all.size(), 6u);
    EXPECT_TRUE(std::equal(fixed.begin(), fixed.end(), all.begin()));
    EXPECT_EQ(all[0]->name(), "CPU");
    EXPECT_EQ(chart->stroke(0).widthF(), 2);
    EXPECT_EQ(chart->stroke(0).style(), Qt::SolidLine);
    EXPECT_EQ(all[4]->name(), "Tp05");
    EXPECT_EQ(all[4]->pen().color(), toQColor(Palette::pins[0]));  // the legend entry's colour
    EXPECT_EQ(chart->stroke(4).widthF(), 1.5);
    EXPECT_EQ(chart->stroke(4).style(), Qt::CustomDashLine);
    EXPECT_EQ(chart->stroke(4).dashPattern(), (QList<qreal>{5 / 1.5, 4 / 1.5}));
    EXPECT_EQ(all[5]->pen().color(), toQColor(Palette::pins[1]));
    EXPECT_EQ(chart->plotted()[4].points.size(),
              2u);  // both snapshots hold it, including the one before the pin
    EXPECT_EQ(all[5]->name(), "Tzzz");
    EXPECT_TRUE(chart->plotted()[5].points.empty());
    EXPECT_TRUE(all[5]->isVisible());

    QLineSeries* pinned = all[4];
    rig.sample();
    settle();
    EXPECT_EQ(chart->series()[4], pinned);
    EXPECT_EQ(chart->plotted()[4].points.size(), 3u);
}

TEST_F(DashboardViewTest, HiddenSensorsComeBackThroughTheToggleAndTheirRowsMenu) {
    // One sensor named, another an input that is not wired (it starts at 40, its mark).
    test::FakeSensorSources names;
    names.add("TB0T", SensorGroup::battery);
    names.add("Tg0a", SensorGroup::gpu, "AUXTIN0 · nct6798").unwiredFrom = 40.0;
    names.add("Tp01", SensorGroup::cpu, "Core 0");
    names.values = {{"TB0T", 40.0}, {"Tg0a", 40.0}, {"Tp01", 40.0}};
    ViewRig rig(names);
    rig.sample();
    auto view = open(rig);
    SensorsSection* section = view->sensorsSection();
    EXPECT_EQ(section->countLine(), "2 live sensors. Tick to plot on the chart (up to 12).");
    ASSERT_FALSE(section->hiddenToggle()->isHidden());
    EXPECT_EQ(section->hiddenToggle()->text(), "Show 1 hidden sensor");
    EXPECT_EQ(section->groupList(SensorGroup::gpu), nullptr);  // its only sensor is hidden
    EXPECT_EQ(section->groupList(SensorGroup::cpu)->nameLabel("Tp01")->text(), "Core 0");
    EXPECT_EQ(section->groupList(SensorGroup::cpu)->checkBox("Tp01")->parentWidget()->toolTip(),
              "Core 0, key Tp01");

    section->hiddenToggle()->click();
    settle();
    ASSERT_NE(section->groupList(SensorGroup::gpu), nullptr);
    EXPECT_EQ(section->groupList(SensorGroup::gpu)->nameLabel("Tg0a")->text(), "AUXTIN0 · nct6798 (hidden)");
    EXPECT_EQ(section->hiddenToggle()->text(), "Hide 1 hidden sensor");

    section->groupList(SensorGroup::gpu)->setHidden("Tg0a", false);  // "Show Sensor" from its menu
    settle();
    EXPECT_TRUE(section->hiddenToggle()->isHidden());
    EXPECT_EQ(section->countLine(), "3 live sensors. Tick to plot on the chart (up to 12).");
    EXPECT_EQ(rig.store->current().gpu, 40.0);
    EXPECT_EQ(rig.defaults.stringArray(SensorStore::shownSensorsKey), std::vector<std::string>{"Tg0a"});
}

// A sensor row's context menu offers the sensor for the tray (the application stores the choice); a
// hidden sensor's menu does not, as the tray would only show "--" for it.
TEST_F(DashboardViewTest, ASensorRowsMenuOffersItForTheMenuBar) {
    ViewRig rig;
    rig.sample();
    auto view = open(rig);
    QSignalSpy asked(view.get(), &DashboardView::showInMenuBarRequested);
    QStringList offered;
    auto pick = [&offered] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* action : menu->actions()) offered << action->text();
        for (QAction* action : menu->actions())
            if (action->text() == "Show in menu bar") menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
    };
    QTimer::singleShot(0, pick);
    QWidget* row = view->sensorsSection()->groupList(SensorGroup::cpu)->checkBox("Tp01")->parentWidget();
    emit row->customContextMenuRequested(QPoint(4, 4));
    EXPECT_EQ(offered, QStringList({"Hide Sensor", "Show in menu bar", "Rename\u2026", "Alert above\u2026"}));
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.at(0).at(0).value<std::string>(), "Tp01");
}

// Rename… by keyboard: the row, its tooltip and the store take the user's name, with the driver's beside
// it in the tooltip; an empty name gives the driver's back.
TEST_F(DashboardViewTest, ASensorRowsMenuRenamesItByKeyboard) {
    test::FakeSensorSources names;
    names.add("Tp01", SensorGroup::cpu, "Core 0");
    names.values = {{"Tp01", 40.0}};
    ViewRig rig(names);
    rig.sample();
    auto view = open(rig);
    GroupList* list = view->sensorsSection()->groupList(SensorGroup::cpu);
    auto rename = [&](const QString& text) {
        choose(view->sensorsSection()->groupList(SensorGroup::cpu)->checkBox("Tp01")->parentWidget(),
               "Rename\u2026", text);
    };
    rename("Hot core");
    EXPECT_EQ(rig.store->sensors()[0].label(), "Hot core");
    list = view->sensorsSection()->groupList(SensorGroup::cpu);
    EXPECT_EQ(list->nameLabel("Tp01")->text(), "Hot core");
    EXPECT_EQ(list->checkBox("Tp01")->parentWidget()->toolTip(), "Hot core (Core 0), key Tp01");
    EXPECT_EQ(StoredSensorNames::read(rig.defaults), (SensorNames{{"Tp01", "Hot core"}}));
    rename("");
    list = view->sensorsSection()->groupList(SensorGroup::cpu);
    EXPECT_EQ(list->nameLabel("Tp01")->text(), "Core 0");
    EXPECT_TRUE(StoredSensorNames::read(rig.defaults).empty());
}

// Alert above… by keyboard, in the unit shown: stored in Celsius by the sensor's identity, and every
// binding to the limits hears of it; No alert removes it.
TEST_F(DashboardViewTest, ASensorRowsMenuSetsItsAlertLimitInTheUnitShown) {
    ViewRig rig;
    rig.sample();
    rig.views.unit.set(TemperatureUnit::fahrenheit);
    auto view = open(rig);
    StoredSetting limits(rig.views.settings, StoredSensorLimits::key, {});
    QSignalSpy heard(&limits, &StoredSetting::changed);
    QStringList offered;
    auto chooseFor = [&](const QString& item, const QString& text) {
        offered =
            choose(view->sensorsSection()->groupList(SensorGroup::cpu)->checkBox("Tp01")->parentWidget(),
                   item, text);
    };
    chooseFor("Alert above\u2026", "158");
    EXPECT_FALSE(offered.contains("No alert"));
    EXPECT_EQ(StoredSensorLimits::read(rig.defaults), (SensorLimits{{"Tp01", {70}}}));
    EXPECT_EQ(heard.count(), 1);
    ToneLabel* name = view->sensorsSection()->groupList(SensorGroup::cpu)->nameLabel("Tp01");
    EXPECT_TRUE(name->text().endsWith(" \u00B7 alert at 158 \u00B0F")) << name->text().toStdString();
    chooseFor("No alert", "");
    EXPECT_TRUE(offered.contains("No alert"));
    EXPECT_TRUE(StoredSensorLimits::read(rig.defaults).empty());
    EXPECT_EQ(heard.count(), 2);
    name = view->sensorsSection()->groupList(SensorGroup::cpu)->nameLabel("Tp01");
    EXPECT_FALSE(name->text().contains("alert")) << name->text().toStdString();
}

// A fan's row, in the fans' card: Alert below… in rpm and Rename… by keyboard, kept by the fan's
// identity; the row shows both, and the store's fan carries the user's name wherever its label is shown.
TEST_F(DashboardViewTest, AFanRowsMenuSetsALimitBelowAndANameByKeyboard) {
    test::FakeSensorSources sources;
    sources.add("Tp01", SensorGroup::cpu, "Core 0");
    sources.add("nct6798@isa0290/fan2", SensorGroup::other, "fan2").kind = OfferedSensor::Kind::fan;
    sources.values = {{"Tp01", 40.0}, {"nct6798@isa0290/fan2", 1240}};
    ViewRig rig(sources);
    rig.sample();
    auto view = open(rig);
    const std::string fan = "nct6798@isa0290/fan2";
    ASSERT_NE(view->sensorsSection()->fanList(), nullptr);
    EXPECT_EQ(view->sensorsSection()->model().fans->rows[0].value, "1240 rpm");
    QStringList offered;
    auto chooseFor = [&](const QString& item, const QString& text) {
        offered = choose(view->sensorsSection()->fanList()->checkBox(fan)->parentWidget(), item, text);
    };
    chooseFor("Alert below\u2026", "600");
    EXPECT_EQ(offered, QStringList({"Rename\u2026", "Alert below\u2026"}));
    EXPECT_EQ(StoredSensorLimits::read(rig.defaults), (SensorLimits{{fan, {600, true}}}));
    EXPECT_EQ(view->sensorsSection()->fanList()->nameLabel(fan)->text(), "fan2 \u00B7 alert below 600 rpm");
    EXPECT_TRUE(view->sensorsSection()->fanList()->checkBox(fan)->isHidden());  // nothing to pin

    chooseFor("Rename\u2026", "Rear intake");
    ASSERT_EQ(rig.store->fans().size(), 1u);
    EXPECT_EQ(rig.store->fans()[0].label(), "Rear intake");
    EXPECT_EQ(view->sensorsSection()->fanList()->checkBox(fan)->parentWidget()->toolTip(),
              "Rear intake \u00B7 alert below 600 rpm (fan2), key nct6798@isa0290/fan2");
    rig.sample();  // a new sample's fan is named too
    EXPECT_EQ(rig.store->fans()[0].label(), "Rear intake");

    chooseFor("No alert", "");
    EXPECT_TRUE(offered.contains("No alert"));
    EXPECT_TRUE(StoredSensorLimits::read(rig.defaults).empty());
}

// Readings in their heat colours, and the connection's verdict in its quality colour, read at 4.5:1 on
// their cards in light and dark themes, measured on the drawn pixels; they once were 2.5:1 (amber) and
// 3.5:1 (green) on white. The pin check boxes stand out from the card at 3:1 under a dark theme too.
TEST_F(DashboardViewTest, ReadingsAndCheckBoxesAreReadableInEveryTheme) {
    installLegibleStyle();
    ViewRig rig([](const Clock& clock) {
        return std::make_shared<SimulatedMachine>(clock, SimulatedMachine::Scenario::hot);
    });
    for (int i = 0; i < 20; ++i) rig.sample();
    rig.probe();
    // The most a label's pixels stand out from the background, which is what its text's core is drawn in.
    auto strongest = [](QWidget* widget, const QColor& background) {
        const QImage image = widget->grab().toImage();
        double best = 1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                best = std::max(best, contrastRatio(image.pixelColor(x, y), background));
        return best;
    };
    const QRegularExpression reading(QStringLiteral("^[0-9]+\\.[0-9]$"));
    for (const auto& [theme, palette] : test::themes()) {
        SCOPED_TRACE(theme);
        auto view = open(rig);
        view->setPalette(palette);
        settle();
        const QColor card = controlBackground(view->palette());
        std::set<QRgb> colours;
        for (auto* label : view->sensorsSection()->findChildren<ToneLabel*>()) {
            if (!reading.match(label->text()).hasMatch()) continue;
            colours.insert(label->palette().color(QPalette::WindowText).rgb());
            EXPECT_GE(strongest(label, card), 4.5) << label->text().toStdString();
        }
        EXPECT_GE(colours.size(), 3u);  // hot, warm and mild readings were all measured
        for (auto* label : view->connectionCard()->findChildren<ToneLabel*>()) {
            if (label->text().toStdString() == view->connection()->summary) {
                EXPECT_GE(strongest(label, card), 4.5);
            }
        }
        auto* box = view->sensorsSection()->findChild<QCheckBox*>();
        ASSERT_TRUE(box);
        EXPECT_GE(strongest(box, card), 3.0);
    }
}

// With a larger desktop font a row once read "Power delivery sen… T…": the name gives way, keeping its
// first letters, and a controller's key stays whole.
TEST_F(DashboardViewTest, WithALargerFontRowsCutTheNameNeverTheKey) {
    const QFont usual = QApplication::font();
    QFont larger = usual;
    larger.setPointSizeF(usual.pointSizeF() * 1.6);
    QApplication::setFont(larger);
    ViewRig rig([](const Clock& clock) { return std::make_shared<SimulatedMachine>(clock); });
    rig.sample();
    for (int width : {1280, 760}) {
        SCOPED_TRACE(width);
        auto view = open(rig);
        view->resize(width, 800);
        settle();
        int rows = 0;
        for (auto* list : view->sensorsSection()->findChildren<GroupList*>()) {
            for (auto* name : list->findChildren<ToneLabel*>()) {
                auto* row = name->parentWidget();
                const auto key =
                    std::find_if(rig.store->sensors().begin(), rig.store->sensors().end(),
                                 [&](const Sensor& s) { return list->nameLabel(s.key) == name; });
                if (key == rig.store->sensors().end()) continue;
                ++rows;
                for (auto* label : row->findChildren<ToneLabel*>()) {
                    if (label->text().toStdString() == key->key) {
                        EXPECT_FALSE(label->elided()) << key->key;
                    }
                }
                const QString shown = name->shownText();
                EXPECT_GE(shown.size(), std::min<qsizetype>(name->text().size(), GroupList::leastNameShown))
                    << shown.toStdString();
                EXPECT_LE(row->mapTo(view->widget(), QPoint(row->width(), 0)).x(), view->viewport()->width());
            }
        }
        EXPECT_GT(rows, 20);
    }
    QApplication::setFont(usual);
}

// A settings write that fails (a read-only home) is said once, under the footnote, in a window open
// then or opened later; pins and units then last for the session only.
TEST_F(DashboardViewTest, ASettingsWriteThatFailsIsSaidOnceInTheWindow) {
    ViewRig rig;
    rig.sample();
    auto view = open(rig);
    EXPECT_FALSE(view->settingsNotice()->isVisibleTo(view.get()));
    rig.views.settings.setSaveFailure("cannot save settings to /home/u/.config/Kestrune/Kestrune.conf");
    settle();
    ASSERT_TRUE(view->settingsNotice()->isVisibleTo(view.get()));
    const QString said = view->settingsNotice()->text();
    EXPECT_TRUE(said.contains("Kestrune.conf")) << said.toStdString();
    rig.views.settings.setSaveFailure("a second failure");
    EXPECT_EQ(view->settingsNotice()->text(), said);
    auto later = open(rig);
    EXPECT_EQ(later->settingsNotice()->text(), said);
    EXPECT_TRUE(later->settingsNotice()->isVisibleTo(later.get()));
}

// The pictures in docs/: the window at 1280x800 on a machine without sensors, on the simulated laptop
// running hot with a fan stopped, and in a dark theme.
TEST_F(DashboardViewTest, ScreenshotsOfTheWindowsStates) {
    const char* out = std::getenv("KESTRUNE_SCREENSHOTS");
    if (!out) GTEST_SKIP() << "set KESTRUNE_SCREENSHOTS to a folder to render";
    installLegibleStyle();  // as the program does
    auto shoot = [&](ViewRig& rig, const QPalette& palette, const char* name) {
        for (int i = 0; i < 40; ++i) rig.sample();
        rig.probe();
        auto view = open(rig);
        view->setPalette(palette);
        view->resize(1280, 800);
        settle();
        ASSERT_TRUE(view->grab().save(QString(out) + "/" + name));
    };
    NoSensorsSource none;
    test::FixedSystemInfo machine;
    machine.name = "Virtual Machine";
    machine.brand = "QEMU Virtual CPU";
    ViewRig empty(none, machine);
    shoot(empty, test::lightPalette(), "dashboard-no-sensors.png");
    auto hot = [](const Clock& clock) {
        return std::make_shared<SimulatedMachine>(clock, SimulatedMachine::Scenario::hot);
    };
    // The simulated machine running hot is throttling ("serious") within seconds, as the program's own
    // simulated system info reports it.
    test::FixedSystemInfo throttling;
    throttling.thermal = ThermalState::serious;
    ViewRig hotRig(hot, throttling);
    shoot(hotRig, test::lightPalette(), "dashboard-hot.png");
    ViewRig darkRig(hot, throttling);
    shoot(darkRig, test::darkPalette(), "dashboard-dark.png");
}

}  // namespace
}  // namespace kestrune
