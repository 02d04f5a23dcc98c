// Which host the tray item is shown in, and when it moves between them, on scripted hosts: the choice
// is the item's own and needs neither a session bus nor a tray.
#include "ui/menubar/tray_item.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>

#include "platform/desktop/xdg_autostart.h"
#include "platform/sources/no_sensors_source.h"
#include "platform/ui/stored_setting.h"
#include "support/gui_test_app.h"
#include "support/scratch_dir.h"
#include "support/view_rig.h"
#include "ui/menubar/menu_panel.h"
#include "ui/menubar/status_dot.h"
#include "ui/menubar/tray_icon_image.h"
#include "ui/menubar/tray_reading.h"

namespace kestrune {
namespace {

// A host whose answers the test gives: what `start` returns and, for the XEmbed host, whether a tray
// shows it at once.
class ScriptedHost : public TrayHost {
public:
    ScriptedHost(bool starts, std::optional<bool> shownAtStart)
        : starts_(starts), shownAtStart_(shownAtStart) {}
    bool start() override {
        ++starts;
        if (shownAtStart_) emit availabilityChanged(*shownAtStart_);
        return starts_;
    }
    void show(const TrayPicture& picture) override {
        shown = picture.text;
        tip = picture.toolTipText();
        ++pictures;
        last = picture;
        if (!picture.heights.empty())
            lastImage = picture.draw(picture.heights.front(), TrayShape::wide, TrayInk::on(std::nullopt));
    }
    void setMenu(const QList<MenuEntry>& entries) override { menu = entries; }
    bool fallsBackToXEmbed() const override { return fallback; }
    void answer(bool available) { emit availabilityChanged(available); }
    void click(QRect anchor) { emit activated(anchor); }
    void choose(int id) { emit menuChosen(id); }

    QList<MenuEntry> menu;
    bool fallback = true;

    int starts = 0;
    int pictures = 0;
    QString shown;
    QString tip;
    QImage lastImage;
    TrayPicture last;

private:
    bool starts_;
    std::optional<bool> shownAtStart_;
};

class ScriptedHosts : public TrayHosts {
public:
    std::unique_ptr<TrayHost> statusNotifier() override {
        if (!watcher) return nullptr;
        auto host = std::make_unique<ScriptedHost>(busConnected, std::nullopt);
        notifier = host.get();
        return host;
    }
    std::unique_ptr<TrayHost> xembed() override {
        auto host = std::make_unique<ScriptedHost>(true, trayAvailable);
        embedded = host.get();
        ++xembedMade;
        return host;
    }

    bool watcher = false;
    bool busConnected = true;
    bool trayAvailable = false;
    int xembedMade = 0;
    QPointer<ScriptedHost> notifier;
    QPointer<ScriptedHost> embedded;
};

class TrayItemTest : public ::testing::Test {
protected:
    void SetUp() override { test::guiApp(); }
    test::ViewRig rig;
    ScriptedHosts hosts;
};

TEST_F(TrayItemTest, HostIsChosenByWhatTheDesktopOffers) {
    struct Row {
        const char* what;
        bool watcher, busConnected, trayAvailable;
        std::optional<bool> watcherAnswer;  // the watcher's reply to the registration, when one comes
        TrayItem::Kind kind;
        bool xembedMade;
    };
    using K = TrayItem::Kind;
    const Row rows[] = {
        {"watcher accepts", true, true, false, true, K::statusNotifier, false},
        {"watcher yet to answer", true, true, true, std::nullopt, K::pending, false},
        {"watcher refuses, tray", true, true, true, false, K::xembed, true},
        {"watcher refuses, no tray", true, true, false, false, K::none, true},
        {"no session bus", true, false, true, std::nullopt, K::xembed, true},
        {"no watcher, tray", false, true, true, std::nullopt, K::xembed, true},
        {"no watcher, no tray", false, true, false, std::nullopt, K::none, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScriptedHosts offered;
        offered.watcher = row.watcher;
        offered.busConnected = row.busConnected;
        offered.trayAvailable = row.trayAvailable;
        TrayItem tray(*rig.store, *rig.monitor, rig.views, offered);
        tray.start();
        if (row.watcherAnswer) offered.notifier->answer(*row.watcherAnswer);
        EXPECT_EQ(tray.kind(), row.kind);
        EXPECT_EQ(offered.xembedMade > 0, row.xembedMade);
        // Every host made has the current picture from its start on.
        for (ScriptedHost* host : {offered.notifier.data(), offered.embedded.data()}) {
            if (host) {
                EXPECT_GE(host->pictures, 1);
                EXPECT_EQ(host->shown, QString::fromStdString(tray.label().text()));
            }
        }
    }
}

// The host's own menu: the three actions of the drop-down's foot, each reported as what it is; an id the
// menu does not have is nothing.
TEST_F(TrayItemTest, TheHostsMenuOffersTheDropDownsActions) {
    hosts.watcher = true;
    TrayItem tray(*rig.store, *rig.monitor, rig.views, hosts);
    QSignalSpy chosen(&tray, &TrayItem::menuChosen);
    tray.start();
    ASSERT_TRUE(hosts.notifier);
    QStringList labels;
    for (const MenuEntry& entry : hosts.notifier->menu) labels << entry.label;
    EXPECT_EQ(labels, (QStringList{"Open dashboard", "Settings\u2026", "", "Quit Kestrune"}));
    for (int id : {1, 2, 3, 4, 99}) hosts.notifier->choose(id);
    ASSERT_EQ(chosen.size(), 3);
    EXPECT_EQ(chosen[0][0].value<TrayItem::MenuAction>(), TrayItem::MenuAction::openDashboard);
    EXPECT_EQ(chosen[1][0].value<TrayItem::MenuAction>(), TrayItem::MenuAction::settings);
    EXPECT_EQ(chosen[2][0].value<TrayItem::MenuAction>(), TrayItem::MenuAction::quit);
}

// A host whose desktop shows XEmbed icons only as bare squares (GNOME's extension) leaves the item to
// the drop-down as a window when it drops it, not to the XEmbed tray.
TEST_F(TrayItemTest, AHostWithoutAnXEmbedFallbackLeavesTheItemToTheWindow) {
    hosts.watcher = true;
    hosts.trayAvailable = true;
    TrayItem tray(*rig.store, *rig.monitor, rig.views, hosts);
    tray.start();
    hosts.notifier->fallback = false;
    hosts.notifier->answer(true);
    hosts.notifier->answer(false);
    EXPECT_EQ(tray.kind(), TrayItem::Kind::none);
    EXPECT_EQ(hosts.xembedMade, 0);
}

TEST_F(TrayItemTest, AWatcherThatGoesAndComesBackMovesTheItemBetweenHosts) {
    hosts.watcher = true;
    hosts.trayAvailable = true;
    TrayItem tray(*rig.store, *rig.monitor, rig.views, hosts);
    QSignalSpy kinds(&tray, &TrayItem::kindChanged);
    tray.start();
    hosts.notifier->answer(true);
    EXPECT_EQ(tray.kind(), TrayItem::Kind::statusNotifier);

    hosts.notifier->answer(false);  // the watcher went away
    EXPECT_EQ(tray.kind(), TrayItem::Kind::xembed);
    ASSERT_TRUE(hosts.embedded);
    EXPECT_EQ(hosts.embedded->pictures, 1);

    hosts.notifier->answer(true);  // a new watcher took the item again: the tray icon goes
    EXPECT_EQ(tray.kind(), TrayItem::Kind::statusNotifier);
    EXPECT_FALSE(hosts.embedded);
    EXPECT_EQ(kinds.count(), 3);

    // A second loss reuses nothing stale: a new tray icon is made.
    hosts.notifier->answer(false);
    EXPECT_EQ(hosts.xembedMade, 2);
}

TEST_F(TrayItemTest, EveryLiveHostGetsEachNewLabelAndRelaysClicks) {
    hosts.watcher = true;
    hosts.trayAvailable = true;
    TrayItem tray(*rig.store, *rig.monitor, rig.views, hosts);
    QSignalSpy clicks(&tray, &TrayItem::activated);
    tray.start();
    hosts.notifier->answer(false);  // both hosts now exist: the notifier keeps trying
    rig.sample();
    QCoreApplication::processEvents();
    ASSERT_TRUE(hosts.embedded);
    const QString text = QString::fromStdString(tray.label().text());
    EXPECT_FALSE(text.isEmpty());
    EXPECT_EQ(hosts.notifier->shown, text);
    EXPECT_EQ(hosts.embedded->shown, text);
    EXPECT_EQ(hosts.embedded->lastImage.height(), TrayIconImage::heights[0]);
    // Each host's shape: the number beside the symbol, the number alone in a square, and beside a host's
    // own text of the label the symbol alone, the square the symbol takes.
    const TrayPicture& picture = hosts.notifier->last;
    EXPECT_GT(picture.draw(22, TrayShape::wide, TrayInk::on(std::nullopt)).width(), 22);
    EXPECT_EQ(picture.draw(22, TrayShape::square, TrayInk::on(std::nullopt)).size(), QSize(22, 22));
    EXPECT_EQ(picture.draw(22, TrayShape::besideLabel, TrayInk::on(std::nullopt)).size(), QSize(22, 22));
    EXPECT_NE(picture.draw(22, TrayShape::besideLabel, TrayInk::on(std::nullopt)),
              picture.draw(22, TrayShape::square, TrayInk::on(std::nullopt)));

    hosts.embedded->click(QRect(10, 0, 24, 24));
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toRect(), QRect(10, 0, 24, 24));
}

// The stored reading picks the temperature at once, and the tool tip says what it is; the default says
// nothing more than it always did.
TEST_F(TrayItemTest, TheStoredReadingChoosesTheTemperatureAndTheToolTipNamesIt) {
    hosts.watcher = true;
    TrayItem tray(*rig.store, *rig.monitor, rig.views, hosts);
    tray.start();
    rig.values["Tp01"] = 50;
    rig.values["Tp05"] = 52;
    rig.values["TH0x"] = 61.2;
    rig.values["Tg0a"] = 45;
    rig.sample();
    QCoreApplication::processEvents();
    ASSERT_TRUE(hosts.notifier);
    EXPECT_EQ(hosts.notifier->shown, QString("51\u00B0 \u00B7 --"));
    EXPECT_EQ(hosts.notifier->tip, hosts.notifier->shown);

    StoredSetting reading(rig.views.settings, TrayReadings::key, "cpu");
    StoredSetting chosen(rig.views.settings, TrayReadings::sensorKey, "");
    reading.setValue("hottest");
    EXPECT_EQ(hosts.notifier->shown, QString("61\u00B0 \u00B7 --"));
    EXPECT_TRUE(hosts.notifier->tip.startsWith(QString("61\u00B0 \u00B7 --\nHottest: ")))
        << hosts.notifier->tip.toStdString();
    EXPECT_TRUE(hosts.notifier->tip.endsWith(QString(", 61 \u00B0C")));

    chosen.setValue("Tg0a");
    reading.setValue("sensor");
    EXPECT_EQ(hosts.notifier->shown, QString("45\u00B0 \u00B7 --"));
    rig.store->setHidden("Tg0a", true);
    rig.sample();
    QCoreApplication::processEvents();
    EXPECT_EQ(hosts.notifier->shown, QString("-- \u00B7 --"));
    EXPECT_TRUE(hosts.notifier->tip.endsWith(" is hidden")) << hosts.notifier->tip.toStdString();

    reading.setValue("cpu");
    EXPECT_EQ(hosts.notifier->tip, QString("51\u00B0 \u00B7 --"));
}

// A machine with no readable sensor: the tool tip says what is missing, as the window's banner does,
// and the panel shows a neutral dot and no rows of "--". In icon mode too, where no temperature shows.
TEST(TrayWithoutSensors, TheToolTipAndThePanelSayWhatIsMissing) {
    test::guiApp();
    NoSensorsSource none;
    test::ViewRig rig(none);
    ScriptedHosts hosts;
    hosts.watcher = true;
    StoredSetting mode(rig.views.settings, MenuBarModes::key, "");
    for (const char* shown : {"temperature", "icon"}) {
        mode.setValue(shown);
        TrayItem tray(*rig.store, *rig.monitor, rig.views, hosts);
        tray.start();
        rig.sample();
        QCoreApplication::processEvents();
        ASSERT_TRUE(hosts.notifier);
        EXPECT_TRUE(hosts.notifier->tip.endsWith(QString(NoSensorsSource::message)))
            << shown << ": " << hosts.notifier->tip.toStdString();
    }

    test::ScratchDir scratch;
    XdgAutostart loginItem{scratch / "autostart", "/usr/bin/kestrune"};
    MenuPanel panel(*rig.store, *rig.monitor, rig.views, loginItem, std::nullopt);
    const MenuPanelModel model = panel.model();
    EXPECT_TRUE(model.nothingRead);
    EXPECT_TRUE(model.rows.empty());
    EXPECT_EQ(model.error, NoSensorsSource::message);
    EXPECT_EQ(StatusDot({model.thermalState, model.nothingRead}).color(), Palette::idle);
}

}  // namespace
}  // namespace kestrune
