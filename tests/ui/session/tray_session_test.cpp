// The real program in a private desktop session: its StatusNotifierItem as a watcher sees it on the
// bus, its XEmbed icon in a real tray, its panel as a window when there is no tray, one copy per
// session, and a prompt, clean quit.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QElapsedTimer>

#include "core/history/history_record.h"
#include "core/history/history_retention.h"
#include "platform/clock/system_clock.h"
#include "platform/desktop/status_notifier_item.h"
#include "platform/history/sqlite_history_database.h"
#include "support/gui_test_app.h"
#include "ui/session/desktop_session.h"
#include "ui/session/wayland_compositor.h"

namespace kestrune {
namespace {

const QString program = QStringLiteral(KESTRUNE_BUILD_DIR "/app/kestrune");
// The interface every item on the bus offers, as a watcher knows it.
constexpr const char* itemInterface = "org.kde.StatusNotifierItem";
const QString screenshots = QStringLiteral(KESTRUNE_BUILD_DIR "/screenshots");

// The desktop's side of the protocol, as small as an item needs: it records who registered. Hosts
// differ in what they do next: list every item; drop one whose Menu property cannot be read (as GNOME's
// AppIndicator extension does); or take the registration and never list the item at all.
class TestWatcher : public QObject {
    Q_OBJECT
public:
    enum class Host { listsEveryItem, requiresMenu, neverLists };
    explicit TestWatcher(Host host = Host::listsEveryItem) : host(host) {}

    const Host host;
    QStringList registered;  // what the watcher lists
    QString menu;            // the Menu property, as a host that requires it read it
    int listReads = 0;       // how often RegisteredStatusNotifierItems was read

    std::optional<QDBusConnection> bus;  // the session bus it serves on

    void took(const QString& item) {
        if (host == Host::neverLists) return;
        registered << item;
        if (host != Host::requiresMenu) return;
        auto call = QDBusMessage::createMethodCall(item, StatusNotifierItem::itemPath,
                                                   "org.freedesktop.DBus.Properties", "Get");
        call << QString("org.kde.StatusNotifierItem") << QString("Menu");
        auto* pending = new QDBusPendingCallWatcher(bus->asyncCall(call), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this,
                [this, item](QDBusPendingCallWatcher* reply) {
                    reply->deleteLater();
                    const QDBusReply<QDBusVariant> answer = *reply;
                    if (answer.isValid()) {
                        menu = qdbus_cast<QDBusObjectPath>(answer.value().variant()).path();
                    } else {
                        menu = "error";
                        registered.removeAll(item);
                        emit dropped(item);
                    }
                });
    }
signals:
    void dropped(const QString& item);
};

class TestWatcherAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    explicit TestWatcherAdaptor(TestWatcher* watcher) : QDBusAbstractAdaptor(watcher), watcher_(watcher) {
        connect(watcher, &TestWatcher::dropped, this, &TestWatcherAdaptor::StatusNotifierItemUnregistered);
    }
    QStringList items() const {
        ++watcher_->listReads;
        return watcher_->registered;
    }
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
public slots:
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message) {
        // An item may give its bus name or only an object path; either way it is reached at the sender.
        watcher_->took(service.startsWith('/') ? message.service() : service);
        emit StatusNotifierItemRegistered(service);
    }
    void RegisterStatusNotifierHost(const QString&) {}
signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    TestWatcher* watcher_;
};

class TraySession : public ::testing::Test {
protected:
    void SetUp() override {
        test::guiApp();
        ASSERT_TRUE(session.ready()) << session.failure().toStdString();
        ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    }

    // Puts `watcher` on the session bus as the desktop's StatusNotifierWatcher.
    void serveWatcher(TestWatcher& watcher) {
        QDBusConnection bus = session.bus();
        watcher.bus = bus;
        new TestWatcherAdaptor(&watcher);
        ASSERT_TRUE(
            bus.registerObject(StatusNotifierItem::watcherPath, &watcher, QDBusConnection::ExportAdaptors));
        ASSERT_TRUE(bus.registerService(StatusNotifierItem::watcherService));
    }

    // Whether an item registered with `watcher` within 20 s.
    static bool itemRegistered(const TestWatcher& watcher) {
        return QTest::qWaitFor([&] { return !watcher.registered.isEmpty(); }, 20000);
    }

    // The panel's window on screen, or none.
    std::optional<QRect> panelOnScreen(int timeoutMs = 10000) {
        auto window = session.findWindow("^Kestrune$", timeoutMs);
        if (!window) return std::nullopt;
        return session.geometry(*window);
    }

    test::DesktopSession session;
};

QDBusMessage property(QDBusConnection& bus, const QString& service, const char* name) {
    auto call = QDBusMessage::createMethodCall(service, StatusNotifierItem::itemPath,
                                               "org.freedesktop.DBus.Properties", "Get");
    call << QString(itemInterface) << QString(name);
    return bus.call(call, QDBus::Block, 5000);
}

// The item's label once it matches `pattern`, waiting up to 15 s; otherwise the last one read.
QString labelMatching(QDBusConnection& bus, const QString& item, const QRegularExpression& pattern) {
    QString label;
    (void)QTest::qWaitFor(
        [&] {
            label = property(bus, item, "XAyatanaLabel")
                        .arguments()
                        .value(0)
                        .value<QDBusVariant>()
                        .variant()
                        .toString();
            return pattern.match(label).hasMatch();
        },
        15000);
    return label;
}

QString signatureOf(const QDBusMessage& reply) {
    const QVariant inner = reply.arguments().value(0).value<QDBusVariant>().variant();
    if (inner.canConvert<QDBusArgument>()) return inner.value<QDBusArgument>().currentSignature();
    if (inner.metaType() == QMetaType::fromType<QString>()) return "s";
    return inner.typeName();
}

template <typename T>
T demarshal(const QDBusMessage& reply) {
    T value;
    reply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusArgument>() >> value;
    return value;
}

// The opaque colours of a picture in the protocol's form, with how many pixels each.
std::map<QRgb, int> opaqueColoursOf(const SniPixmap& p) {
    std::map<QRgb, int> colours;
    for (qsizetype i = 0; i < p.bytes.size(); i += 4) {
        const auto* px = reinterpret_cast<const uchar*>(p.bytes.constData() + i);
        if (px[0] == 0) {
            EXPECT_EQ(px[1] | px[2] | px[3], 0) << "pixel " << i / 4 << " at height " << p.height;
        } else if (px[0] == 0xff) {
            ++colours[qRgb(px[1], px[2], px[3])];
        }
    }
    EXPECT_GT(colours.size(), 0u);
    return colours;
}

TEST_F(TraySession, WatcherReadsTheItemAndActivateOpensThePanelThere) {
    qDBusRegisterMetaType<SniPixmap>();
    qDBusRegisterMetaType<SniPixmaps>();
    qDBusRegisterMetaType<SniToolTip>();
    QDBusConnection bus = session.bus();
    TestWatcher watcher;
    ASSERT_NO_FATAL_FAILURE(serveWatcher(watcher));

    QProcess* app = session.start(program, {"--simulate"});
    ASSERT_TRUE(itemRegistered(watcher));
    const QString item = watcher.registered.first();

    // The label fills in once the first sample is applied.
    const QRegularExpression labelPattern("^\\d+\u00B0 \u00B7 (\\d+ms|--)$");
    const QString label = labelMatching(bus, item, labelPattern);
    ASSERT_TRUE(labelPattern.match(label).hasMatch()) << label.toStdString();
    EXPECT_EQ(signatureOf(property(bus, item, "XAyatanaLabel")), "s");
    EXPECT_FALSE(property(bus, item, "XAyatanaLabelGuide").arguments().isEmpty());

    const QDBusMessage icon = property(bus, item, "IconPixmap");
    EXPECT_EQ(signatureOf(icon), "a(iiay)");
    const auto pixmaps = demarshal<SniPixmaps>(icon);
    std::set<int> heights;
    for (const SniPixmap& p : pixmaps) {
        heights.insert(p.height);
        ASSERT_EQ(p.bytes.size(), p.width * p.height * 4);
        EXPECT_GT(p.width, p.height);  // the temperature digits stand beside the thermometer
        // Network byte order: alpha first. Transparent pixels are all zero. With no word on the panel's
        // colour (this host is none the item knows), the picture is light on a dark plate.
        const auto colours = opaqueColoursOf(p);
        EXPECT_TRUE(colours.contains(QColor(0xf5, 0xf5, 0xf5).rgb())) << p.height;
        EXPECT_TRUE(colours.contains(QColor(0x2a, 0x2a, 0x2a).rgb())) << p.height;
    }
    EXPECT_EQ(heights, (std::set<int>{16, 22, 24, 32, 48, 64}));

    const QDBusMessage tip = property(bus, item, "ToolTip");
    EXPECT_EQ(signatureOf(tip), "(sa(iiay)ss)");
    const auto toolTip = demarshal<SniToolTip>(tip);
    EXPECT_EQ(toolTip.title, "Kestrune");
    EXPECT_TRUE(labelPattern.match(toolTip.text).hasMatch()) << toolTip.text.toStdString();
    EXPECT_FALSE(toolTip.pixmaps.isEmpty());

    // A click on the item at (600, 30): the panel drops down under that point.
    auto activate =
        QDBusMessage::createMethodCall(item, StatusNotifierItem::itemPath, itemInterface, "Activate");
    activate << 600 << 30;
    EXPECT_EQ(bus.call(activate, QDBus::Block, 5000).type(), QDBusMessage::ReplyMessage);
    const auto panel = panelOnScreen();
    ASSERT_TRUE(panel.has_value());
    EXPECT_EQ(panel->width(), 290);
    EXPECT_NEAR(panel->center().x(), 600, 3);
    EXPECT_NEAR(panel->top(), 34, 3);
    QTest::qWait(500);  // let the readings land before the picture is taken
    EXPECT_TRUE(session.screenshot(*panel, screenshots + "/panel-status-notifier.png"));
    EXPECT_EQ(app->state(), QProcess::Running);
}

// A host the item knows nothing of (this test's watcher) gets a picture that carries its own contrast,
// and a real menu over com.canonical.dbusmenu whose entries do what the drop-down's do.
TEST_F(TraySession, AnUnknownHostGetsAPlatedPictureAndAMenuThatWorks) {
    qDBusRegisterMetaType<SniPixmap>();
    qDBusRegisterMetaType<SniPixmaps>();
    QDBusConnection bus = session.bus();
    TestWatcher watcher;
    ASSERT_NO_FATAL_FAILURE(serveWatcher(watcher));
    QProcess* app = session.start(program, {"--simulate"});
    ASSERT_TRUE(itemRegistered(watcher));
    const QString item = watcher.registered.first();
    auto coloursAt22 = [&] {
        for (const SniPixmap& p : demarshal<SniPixmaps>(property(bus, item, "IconPixmap")))
            if (p.height == 22) return opaqueColoursOf(p);
        return std::map<QRgb, int>{};
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto colours = coloursAt22();
            return colours.contains(qRgb(0x2a, 0x2a, 0x2a)) && colours.contains(qRgb(0xf5, 0xf5, 0xf5));
        },
        10000))
        << "light digits on a dark plate";

    const QString menuPath =
        qdbus_cast<QDBusObjectPath>(
            property(bus, item, "Menu").arguments().value(0).value<QDBusVariant>().variant())
            .path();
    ASSERT_EQ(menuPath, DBusMenu::path);
    auto menuCall = [&](const char* method, const QVariantList& arguments) {
        auto message = QDBusMessage::createMethodCall(item, menuPath, "com.canonical.dbusmenu", method);
        message.setArguments(arguments);
        return bus.call(message, QDBus::Block, 5000);
    };
    const QDBusMessage layout = menuCall("GetLayout", {0, -1, QStringList()});
    ASSERT_EQ(layout.type(), QDBusMessage::ReplyMessage) << layout.errorMessage().toStdString();
    ASSERT_EQ(layout.arguments().size(), 2);
    QStringList labels;
    {
        const QDBusArgument root = layout.arguments()[1].value<QDBusArgument>();
        int id = -1;
        QVariantMap properties;
        root.beginStructure();
        root >> id >> properties;
        EXPECT_EQ(id, 0);
        EXPECT_EQ(properties.value("children-display").toString(), "submenu");
        root.beginArray();
        while (!root.atEnd()) {
            QDBusVariant child;
            root >> child;
            const QDBusArgument entry = child.variant().value<QDBusArgument>();
            int childId = 0;
            QVariantMap childProperties;
            entry.beginStructure();
            entry >> childId >> childProperties;
            entry.endStructure();
            labels << (childProperties.value("type").toString() == "separator"
                           ? QString("-")
                           : childProperties.value("label").toString());
        }
        root.endArray();
        root.endStructure();
    }
    EXPECT_EQ(labels, (QStringList{"Open dashboard", "Settings\u2026", "-", "Quit Kestrune"}));
    EXPECT_EQ(menuCall("AboutToShow", {0}).type(), QDBusMessage::ReplyMessage);
    // Events for entries the menu has not, and of other kinds, change nothing.
    const uint now = 0;
    EXPECT_EQ(menuCall("Event", {99, QString("clicked"), QVariant::fromValue(QDBusVariant(0)), now}).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(menuCall("Event", {4, QString("hovered"), QVariant::fromValue(QDBusVariant(0)), now}).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(menuCall("Event", {1, QString("clicked"), QVariant::fromValue(QDBusVariant(0)), now}).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_TRUE(session.findWindow("^Kestrune for Mac$", 10000).has_value()) << "Open dashboard";
    EXPECT_EQ(app->state(), QProcess::Running);
    EXPECT_EQ(menuCall("Event", {4, QString("clicked"), QVariant::fromValue(QDBusVariant(0)), now}).type(),
              QDBusMessage::ReplyMessage);
    ASSERT_TRUE(app->waitForFinished(10000)) << "Quit";
    EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app->exitCode(), 0);
}

TEST_F(TraySession, XEmbedTrayShowsTheIconAndAClickOpensThePanel) {
    session.start("trayer", {"--edge", "top", "--align", "left", "--widthtype", "request", "--height", "32",
                             "--transparent", "false", "--SetDockType", "false"});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !session.run("xdotool", {"search", "--onlyvisible", "--class", "trayer"}).isEmpty();
        },
        10000));
    session.start(program, {"--simulate"});

    // The icon is a window of ours inside the tray.
    QString icon;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            icon = session.run("xdotool", {"search", "--onlyvisible", "--classname", "kestrune"})
                       .section('\n', 0, 0);
            return !icon.isEmpty();
        },
        15000));
    const QRect where = session.geometry(icon);
    ASSERT_GT(where.width(), 0);
    EXPECT_LT(where.top(), 32);  // docked in the tray along the top edge
    EXPECT_FALSE(panelOnScreen(500).has_value());

    session.run("xdotool", {"mousemove", QString::number(where.center().x()),
                            QString::number(where.center().y()), "click", "1"});
    const auto panel = panelOnScreen();
    ASSERT_TRUE(panel.has_value());
    EXPECT_GE(panel->top(), where.bottom());  // under the icon
    QTest::qWait(500);
    EXPECT_TRUE(session.screenshot(*panel, screenshots + "/panel-xembed.png"));
    EXPECT_TRUE(session.screenshot(where.adjusted(-4, -4, 4, 4), screenshots + "/tray-xembed.png"));
}

// A proxy that takes connections and never answers, so the program's connection probe stays in flight
// until its time-outs (five requests of 5 seconds) unless it is abandoned.
class SilentProxy {
public:
    SilentProxy() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
    }
    ~SilentProxy() {
        for (int fd : accepted_) ::close(fd);
        if (listener_ >= 0) ::close(listener_);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    bool reached() {
        for (int fd; (fd = ::accept(listener_, nullptr, nullptr)) >= 0;) accepted_.push_back(fd);
        return !accepted_.empty();
    }

private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> accepted_;
};

TEST_F(TraySession, WithoutATrayThePanelIsAWindowOneCopyRunsAndQuitEndsCleanly) {
    SilentProxy proxy;
    QProcessEnvironment viaProxy;
    viaProxy.insert("https_proxy", proxy.url());
    viaProxy.insert("HTTPS_PROXY", proxy.url());
    viaProxy.insert("no_proxy", "");
    QProcess* first = session.start(program, {"--simulate"}, viaProxy);
    const auto panel = session.findWindow("^Kestrune$", 15000);
    ASSERT_TRUE(panel.has_value()) << "no tray: the panel must stand on screen as a window";
    ASSERT_TRUE(QTest::qWaitFor([&] { return proxy.reached(); }, 15000)) << "the first probe did not start";

    // A second launch in the same session brings the first one's dashboard forward and exits.
    QProcess* second = session.start(program, {"--simulate"});
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(session.findWindow("^Kestrune for Mac$", 10000).has_value());
    EXPECT_EQ(first->state(), QProcess::Running);

    // The platform's Quit shortcut in the panel ends the program at once, with status 0, although a
    // probe is still waiting on the proxy.
    session.run("xdotool", {"windowfocus", "--sync", *panel});
    QElapsedTimer quitting;
    quitting.start();
    session.run("xdotool", {"key", "--clearmodifiers", "ctrl+q"});
    ASSERT_TRUE(first->waitForFinished(20000)) << "still running after Quit";
    EXPECT_LT(quitting.elapsed(), 4000) << "quit waited for the probe";
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);
}

// Any client on the session bus may call the item's methods with any arguments: the program takes
// them all, keeps running and keeps its panel on the screen. (Run under ASan and UBSan too, where an
// overflow ends the program.)
TEST_F(TraySession, TheItemsMethodsTakeAnyArguments) {
    QDBusConnection bus = session.bus();
    TestWatcher watcher;
    ASSERT_NO_FATAL_FAILURE(serveWatcher(watcher));
    QProcess* app = session.start(program, {"--simulate"});
    ASSERT_TRUE(itemRegistered(watcher));
    const QString item = watcher.registered.first();

    auto call = [&](const char* method, const QVariantList& arguments) {
        auto message =
            QDBusMessage::createMethodCall(item, StatusNotifierItem::itemPath, itemInterface, method);
        message.setArguments(arguments);
        return bus.call(message, QDBus::Block, 5000).type();
    };
    constexpr int lowest = std::numeric_limits<int>::min(), highest = std::numeric_limits<int>::max();
    const std::pair<int, int> points[] = {{0, highest},     {lowest, 0},       {highest, highest},
                                          {lowest, lowest}, {highest, lowest}, {-1, -1}};
    for (const auto& [x, y] : points) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        EXPECT_EQ(call("Activate", {x, y}), QDBusMessage::ReplyMessage);
        // The panel opens (or, for the second click of a pair, closes) on the screen.
        if (auto panel = panelOnScreen(3000)) {
            EXPECT_GE(panel->left(), 0);
            EXPECT_GE(panel->top(), 0);
        }
        EXPECT_EQ(call("ContextMenu", {x, y}), QDBusMessage::ReplyMessage);
        EXPECT_EQ(call("SecondaryActivate", {x, y}), QDBusMessage::ReplyMessage);
        EXPECT_EQ(app->state(), QProcess::Running);
    }
    EXPECT_EQ(call("Scroll", {lowest, QString(200000, 'x')}), QDBusMessage::ReplyMessage);
    EXPECT_EQ(call("Scroll", {highest, QString("horizontal")}), QDBusMessage::ReplyMessage);
    // Wrong argument types are the bus's to refuse; the program goes on.
    EXPECT_EQ(call("Activate", {QString("x"), QString("y")}), QDBusMessage::ErrorMessage);
    EXPECT_EQ(call("Activate", {}), QDBusMessage::ErrorMessage);
    auto show = QDBusMessage::createMethodCall("org.kestrune.Kestrune", "/org/kestrune/Kestrune",
                                               "org.kestrune.Kestrune", "ShowDashboard");
    EXPECT_EQ(bus.call(show, QDBus::Block, 5000).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(session.findWindow("^Kestrune for Mac$", 10000).has_value());
    QTest::qWait(500);
    EXPECT_EQ(app->state(), QProcess::Running) << app->readAllStandardError().toStdString();
}

// A real program whose NVMe reading hangs for ever (the platform hwmon test executable serves the
// fixture machine's tree over FUSE in a mount namespace and runs the program inside it): the other
// readings still show, Quit ends it at once, and a launch right after is a new first instance.
TEST_F(TraySession, AHungSensorHidesNothingAndQuitLetsANewLaunchIn) {
    if (::geteuid() != 0 || !QFileInfo::exists("/dev/fuse"))
        GTEST_SKIP() << "a FUSE mount in a namespace needs root and /dev/fuse";
    const QString wrapper = QStringLiteral(KESTRUNE_BUILD_DIR "/tests/platform_hwmon_tests");
    ASSERT_TRUE(QFileInfo(wrapper).isExecutable()) << wrapper.toStdString();
    QDBusConnection bus = session.bus();
    TestWatcher watcher;
    ASSERT_NO_FATAL_FAILURE(serveWatcher(watcher));

    QProcessEnvironment hung;
    hung.insert("KESTRUNE_TEST_HUNG_HWMON", KESTRUNE_TEST_DATA "/hwmon/intel-laptop");
    QProcess* first = session.start(wrapper, {"--", program}, hung);
    ASSERT_TRUE(itemRegistered(watcher)) << first->readAllStandardError().toStdString();
    const QString item = watcher.registered.first();

    // The processor's reading shows although the drive never answers.
    const QRegularExpression labelPattern("^\\d+\u00B0 \u00B7 ");
    const QString label = labelMatching(bus, item, labelPattern);
    EXPECT_TRUE(labelPattern.match(label).hasMatch()) << label.toStdString();

    auto activate =
        QDBusMessage::createMethodCall(item, StatusNotifierItem::itemPath, itemInterface, "Activate");
    activate << 600 << 30;
    EXPECT_EQ(bus.call(activate, QDBus::Block, 5000).type(), QDBusMessage::ReplyMessage);
    const auto panel = session.findWindow("^Kestrune$", 10000);
    ASSERT_TRUE(panel.has_value());
    session.run("xdotool", {"windowfocus", "--sync", *panel});
    QElapsedTimer quitting;
    quitting.start();
    session.run("xdotool", {"key", "--clearmodifiers", "ctrl+q"});

    // A new launch right after Quit is the first instance and registers its own item.
    QProcess* second = session.start(program, {"--simulate"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return watcher.registered.size() >= 2; }, 2000 + 8000))
        << "the new launch did not register its item";
    ASSERT_TRUE(first->state() == QProcess::NotRunning || first->waitForFinished(10000))
        << "still running after Quit; items: " << watcher.registered.join(", ").toStdString() << "; "
        << first->readAllStandardError().toStdString();
    EXPECT_LT(quitting.elapsed(), 5000) << "quit waited for the hung read";
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_EQ(second->state(), QProcess::Running);
}

// What a logout, `systemctl --user stop` or Ctrl-C sends: each ends the program the way Quit does, at
// once although a probe hangs on the proxy, with status 0 and the user's settings as they were.
TEST_F(TraySession, TerminationSignalsEndTheProgramInAnOrderlyWay) {
    SilentProxy proxy;
    QProcessEnvironment viaProxy;
    viaProxy.insert("https_proxy", proxy.url());
    viaProxy.insert("HTTPS_PROXY", proxy.url());
    viaProxy.insert("no_proxy", "");
    const QString settingsFile = session.home() + "/.config/Kestrune/Kestrune.conf";
    QDir().mkpath(QFileInfo(settingsFile).absolutePath());
    {
        QFile file(settingsFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\nmenuBarMode=both\npinnedSensors=TCMz, Tp09\n");
    }

    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        QProcess* app = session.start(program, {"--simulate"}, viaProxy);
        ASSERT_TRUE(session.findWindow("^Kestrune$", 15000).has_value()) << "the program did not come up";
        ASSERT_TRUE(QTest::qWaitFor([&] { return proxy.reached(); }, 15000)) << "no probe in flight";

        QElapsedTimer ending;
        ending.start();
        ::kill(static_cast<pid_t>(app->processId()), number);
        ASSERT_TRUE(app->waitForFinished(5000)) << "still running after the signal";
        EXPECT_LT(ending.elapsed(), 1000);
        EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app->exitCode(), 0);

        QSettings settings(settingsFile, QSettings::IniFormat);
        EXPECT_EQ(settings.status(), QSettings::NoError);
        EXPECT_EQ(settings.value("menuBarMode").toString(), "both");
        EXPECT_EQ(settings.value("pinnedSensors").toStringList(), (QStringList{"TCMz", "Tp09"}));
    }
}

// The area where two pictures of the same screen differ, ignoring the shell's clock in its top bar.
QRect changedArea(const QImage& before, const QImage& after) {
    QRect changed;
    if (before.size() != after.size()) return changed;
    for (int y = 40; y < after.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(after.constScanLine(y));
        for (int x = 0; x < after.width(); ++x)
            if (a[x] != b[x]) changed |= QRect(x, y, 1, 1);
    }
    return changed;
}

// A native Wayland client under Weston: no X11 display at all. The item registers, Activate opens the
// panel where the compositor puts it and a second Activate closes it, a second launch brings up the
// dashboard and exits, and a signal ends it in order.
TEST_F(TraySession, RunsAsANativeWaylandClient) {
    test::WaylandCompositor compositor;
    ASSERT_TRUE(compositor.ready()) << "weston did not start";
    QDBusConnection bus = session.bus();
    TestWatcher watcher;
    ASSERT_NO_FATAL_FAILURE(serveWatcher(watcher));
    // The desktop as the shell leaves it once it has finished drawing: two pictures in a row agree.
    QImage empty;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage next = compositor.screenshot();
            const bool settled = !empty.isNull() && !next.isNull() && changedArea(empty, next).isEmpty();
            empty = next;
            return settled;
        },
        15000))
        << "weston's screenshot client took no steady picture";

    const QStringList noX11{"DISPLAY", "XAUTHORITY"};
    QProcess* app = session.start(program, {"--simulate"}, compositor.clientEnvironment(), noX11);
    ASSERT_TRUE(itemRegistered(watcher)) << "no item registered";
    const QString item = watcher.registered.first();
    auto activate = [&] {
        auto call =
            QDBusMessage::createMethodCall(item, StatusNotifierItem::itemPath, itemInterface, "Activate");
        call << 0 << 0;  // hosts on Wayland do not know where the item is on the screen
        return bus.call(call, QDBus::Block, 5000).type();
    };
    QDir().mkpath(screenshots);

    ASSERT_EQ(activate(), QDBusMessage::ReplyMessage);
    QRect panel;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            panel = changedArea(empty, compositor.screenshot());
            return panel.width() >= 290 && panel.height() > 200;
        },
        10000))
        << "no panel on the screen; changed " << panel.width() << "x" << panel.height();
    EXPECT_LT(panel.width(), 400) << "the panel, not a bigger window";
    QTest::qWait(300);
    compositor.screenshot().save(screenshots + "/wayland-panel.png");

    // A second click on the item closes the panel again.
    ASSERT_EQ(activate(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(QTest::qWaitFor([&] { return changedArea(empty, compositor.screenshot()).isEmpty(); }, 10000))
        << "the panel stayed on the screen";

    // A second launch shows the first one's dashboard and exits.
    QProcess* second = session.start(program, {"--simulate"}, compositor.clientEnvironment(), noX11);
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_EQ(second->exitCode(), 0);
    QRect dashboard;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            dashboard = changedArea(empty, compositor.screenshot());
            return dashboard.width() >= 760;
        },
        10000))
        << "no dashboard; changed " << dashboard.width() << "x" << dashboard.height();
    QTest::qWait(500);
    compositor.screenshot().save(screenshots + "/wayland-dashboard.png");
    EXPECT_EQ(app->state(), QProcess::Running);

    ::kill(static_cast<pid_t>(app->processId()), SIGTERM);
    ASSERT_TRUE(app->waitForFinished(5000));
    EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app->exitCode(), 0);
}

struct Outcome {
    int status;
    QString out, err;
};

Outcome runProgram(const QStringList& arguments, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(15000)) process.kill();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

TEST(CommandLine, HelpVersionUnknownOptionsAndNoDisplay) {
    test::guiApp();
    QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) bare.remove(name);

    const Outcome help = runProgram({"--help"}, bare);
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: kestrune")) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("--simulate"));

    const Outcome version = runProgram({"--version"}, bare);
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(QRegularExpression("^kestrune \\d+\\.\\d+\\.\\d+\n$").match(version.out).hasMatch())
        << version.out.toStdString();

    const Outcome noDisplay = runProgram({"--simulate"}, bare);
    EXPECT_EQ(noDisplay.status, 1);
    EXPECT_EQ(noDisplay.err.count('\n'), 1) << noDisplay.err.toStdString();
    EXPECT_TRUE(noDisplay.err.contains("no display"));

    QProcessEnvironment gone = bare;
    gone.insert("DISPLAY", ":4999");  // no server there
    const Outcome unreachable = runProgram({}, gone);
    EXPECT_EQ(unreachable.status, 1);
    EXPECT_EQ(unreachable.err, "kestrune: cannot open the display: cannot connect to display :4999\n")
        << unreachable.err.toStdString();

    QProcessEnvironment offscreen = bare;
    offscreen.insert("QT_QPA_PLATFORM", "offscreen");
    const Outcome unknown = runProgram({"--simualte"}, offscreen);
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.err.contains("unknown argument '--simualte'")) << unknown.err.toStdString();
}

}  // namespace
}  // namespace kestrune

namespace kestrune {
namespace {

// Settings and a history file written by the version that kept sensors under keys it made up, on a
// desktop board with one NVMe drive: the user hid the drive's "Sensor 1" and chose its "Composite"
// for the tray. One start of this version moves both to the sensors' identities; then a SATA drive
// joins (its driver's name sorts before the NVMe's, which made the earlier version hand it the NVMe's
// key) and the program starts again: the same sensors stay hidden, pinned and in the tray, and each
// sensor's series goes on with its own device's readings only.
TEST_F(TraySession, WhatTheUserSetAndTheHistoryFollowTheSensorWhenADriveJoins) {
    if (::geteuid() != 0 || !QFileInfo::exists("/dev/fuse"))
        GTEST_SKIP() << "a FUSE mount in a namespace needs root and /dev/fuse";
    const QString wrapper = QStringLiteral(KESTRUNE_BUILD_DIR "/tests/platform_hwmon_tests");
    ASSERT_TRUE(QFileInfo(wrapper).isExecutable()) << wrapper.toStdString();
    namespace fs = std::filesystem;
    QTemporaryDir scratch;
    const fs::path machine = fs::path(scratch.path().toStdString()) / "nct-desktop";
    fs::copy(KESTRUNE_TEST_DATA "/hwmon/nct-desktop", machine,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);

    const QString settingsFile = session.home() + "/.config/Kestrune/Kestrune.conf";
    QDir().mkpath(QFileInfo(settingsFile).absolutePath());
    {
        QFile file(settingsFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "[General]\ntrayReading=sensor\ntraySensor=TH00\n\n[hiddenSensors]\n1\\value=TH01\nsize=1\n\n"
            "[pinnedSensors]\n1\\value=TH00\nsize=1\n");
    }
    // A month's file as the earlier version left it: its series under the made-up keys, schema 1.
    const fs::path history = session.home().toStdString() + "/.local/state/kestrune/history.sqlite";
    SystemClock clock;
    const long long earlier = minuteOf(clock.now()) - 60;
    {
        SqliteHistoryDatabase db(history, clock);
        ASSERT_EQ(db.open().state, HistoryDatabase::OpenState::opened);
        HistoryBatch batch;
        batch.minutes = {{"sensor:TH00", earlier, {33.0, 33.5, 34.0, 30}},
                         {"sensor:TH01", earlier, {44.0, 44.5, 45.0, 30}}};
        ASSERT_EQ(db.write(batch, HistoryRetention::cutoffs(clock.now())), std::nullopt);
    }
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(history.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 1", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    TestWatcher watcher;
    ASSERT_NO_FATAL_FAILURE(serveWatcher(watcher));
    QDBusConnection bus = session.bus();
    QProcessEnvironment tree;
    tree.insert("KESTRUNE_TEST_HWMON", QString::fromStdString(machine.string()));
    // The tray's sensor is the NVMe drive's Composite, 33.85 °C.
    const QRegularExpression drive("^34\u00B0");
    auto run = [&](const char* when) {
        SCOPED_TRACE(when);
        const auto before = watcher.registered.size();
        QProcess* app = session.start(wrapper, {"--", program}, tree);
        ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.registered.size() > before; }, 20000))
            << app->readAllStandardError().toStdString();
        const QString label = labelMatching(bus, watcher.registered.last(), drive);
        EXPECT_TRUE(drive.match(label).hasMatch()) << label.toStdString();
        // The program is the wrapper's child; the wrapper ends with it.
        const QString pid = QString::number(app->processId());
        QFile children("/proc/" + pid + "/task/" + pid + "/children");
        ASSERT_TRUE(children.open(QIODevice::ReadOnly));
        const QStringList programs = QString(children.readAll()).split(' ', Qt::SkipEmptyParts);
        ASSERT_EQ(programs.size(), 1);
        ::kill(static_cast<pid_t>(programs[0].toLongLong()), SIGTERM);
        ASSERT_TRUE(app->waitForFinished(10000));
        EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app->exitCode(), 0) << app->readAllStandardError().toStdString();
    };
    run("first start of this version");

    const QString composite = "nvme@0000:e1:00.0/temp1", sensor1 = "nvme@0000:e1:00.0/temp2";
    auto expectSettings = [&] {
        QSettings settings(settingsFile, QSettings::IniFormat);
        EXPECT_EQ(settings.value("traySensor").toString(), composite);
        for (const auto& [list, key] : {std::pair{"pinnedSensors", composite}, {"hiddenSensors", sensor1}}) {
            ASSERT_EQ(settings.beginReadArray(list), 1) << list;
            settings.setArrayIndex(0);
            EXPECT_EQ(settings.value("value").toString(), key) << list;
            settings.endArray();
        }
    };
    expectSettings();

    // A SATA drive at 41 °C, which the kernel lists first.
    const fs::path device = machine / "hwmon" / ".devices" / "ata1" / "host0" / "target0:0:0" / "0:0:0:0";
    fs::create_directories(device);
    std::ofstream(device / "scsi_level") << "8\n";
    std::ofstream(device / "wwid") << "naa.5002538e40a1b2c3\n";
    const fs::path chip = machine / "hwmon" / "hwmon9";
    fs::create_directories(chip);
    std::ofstream(chip / "name") << "drivetemp\n";
    std::ofstream(chip / "temp1_input") << "41000\n";
    fs::create_directory_symlink("../.devices/ata1/host0/target0:0:0/0:0:0:0", chip / "device");
    run("after the drive joined");

    expectSettings();

    SqliteHistoryDatabase db(history, clock, SqliteHistoryDatabase::Mode::read);
    ASSERT_EQ(db.open().state, HistoryDatabase::OpenState::opened);
    const auto names = db.seriesNames();
    const std::set<std::string> series(names.begin(), names.end());
    EXPECT_FALSE(series.count("sensor:TH00"));
    EXPECT_FALSE(series.count("sensor:TH01"));
    const Date from = minuteStart(earlier - 1), to = clock.now();
    auto range = [&](const std::string& id) {
        std::pair<double, double> out{1e9, -1e9};
        for (const MinutePoint& p : db.minutes("sensor:" + id, from, to)) {
            out.first = std::min(out.first, p.min);
            out.second = std::max(out.second, p.max);
        }
        return out;
    };
    // The month before carries on under the drive's identity, with this run's readings and no other
    // device's.
    EXPECT_EQ(db.minutes("sensor:" + composite.toStdString(), from, minuteStart(earlier + 1)).size(), 1u);
    EXPECT_EQ(range(composite.toStdString()), std::make_pair(33.0, 34.0));
    EXPECT_EQ(range(sensor1.toStdString()).second, 45.0);
    EXPECT_EQ(range("drivetemp@naa.5002538e40a1b2c3/temp1"), std::make_pair(41.0, 41.0));
}

// Every thread the program starts carries a name: one that inherited the program's own would be
// nameless in /proc, a debugger and `top -H`.
TEST_F(TraySession, EveryThreadHasAName) {
    TestWatcher watcher;
    ASSERT_NO_FATAL_FAILURE(serveWatcher(watcher));
    QProcess* app = session.start(program, {"--simulate"});
    ASSERT_TRUE(itemRegistered(watcher));
    const QString tasks = QString("/proc/%1/task").arg(app->processId());
    QStringList unnamed;
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (task.toLongLong() == app->processId()) continue;
        QFile comm(tasks + "/" + task + "/comm");
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "kestrune") unnamed << task;
    }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(' ').toStdString();
}

// A host that reads the item's Menu property and drops an item without one keeps this item: it answers
// its menu's path, and it checks that the watcher lists it and finds it there.
TEST_F(TraySession, AHostThatRequiresAMenuKeepsTheItem) {
    TestWatcher watcher(TestWatcher::Host::requiresMenu);
    ASSERT_NO_FATAL_FAILURE(serveWatcher(watcher));
    const QString errors = session.home() + "/stderr.txt";
    QProcess* app = session.start("sh", {"-c", "exec \"$0\" --simulate 2>\"$1\"", program, errors});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.menu.isEmpty(); }, 20000))
        << "the item never registered";
    EXPECT_EQ(watcher.menu, DBusMenu::path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.listReads > 0; }, 20000)) << "the item never looked";
    EXPECT_EQ(watcher.registered.size(), 1);
    app->terminate();
    ASSERT_TRUE(app->waitForFinished(10000));
    QFile file(errors);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("does not show the item"));
}

// A host that takes the registration but never lists the item: within 10 s the program notices, says
// so once, and shows the panel as a window, as where there is no tray at all.
TEST_F(TraySession, AHostThatDropsTheItemLeadsToTheFallback) {
    TestWatcher watcher(TestWatcher::Host::neverLists);
    ASSERT_NO_FATAL_FAILURE(serveWatcher(watcher));
    // Its own standard error, which the session otherwise passes on to the test's.
    const QString errors = session.home() + "/stderr.txt";
    QProcess* app = session.start("sh", {"-c", "exec \"$0\" --simulate 2>\"$1\"", program, errors});
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.listReads > 0; }, 20000)) << "the item never looked";
    EXPECT_TRUE(panelOnScreen(10000).has_value()) << "the item is shown nowhere and nothing else came up";
    app->terminate();
    ASSERT_TRUE(app->waitForFinished(10000));
    QFile file(errors);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count("does not show the item"), 1);
}

}  // namespace
}  // namespace kestrune

#include "tray_session_test.moc"
