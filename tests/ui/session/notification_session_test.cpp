// Alerts from the real program on a private session bus: a stand-in notification service records every
// Notify call while the simulated machine runs hot; the adapter replaces a condition's notification and
// never waits on a service that does not answer; without any service the program runs on.
#include <gtest/gtest.h>

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <set>

#include "core/alerts/alert_monitor.h"
#include "core/alerts/sensor_limit.h"
#include "core/connection/connection_monitor.h"
#include "core/model/sensor_names.h"
#include "core/model/temperature_unit.h"
#include "fakes/connection_fakes.h"
#include "platform/clock/system_clock.h"
#include "platform/desktop/desktop_notifier.h"
#include "platform/net/curl_http_session.h"
#include "platform/net/thread_background_tasks.h"
#include "platform/qt/qt_dispatch.h"
#include "platform/qt/settings_codec.h"
#include "support/gui_test_app.h"
#include "support/https_test_server.h"
#include "ui/session/desktop_session.h"
#include "ui/session/published_samples.h"

namespace kestrune {
namespace {

const QString program = QStringLiteral(KESTRUNE_BUILD_DIR "/app/kestrune");

struct NotifyCall {
    QString appName;
    uint replacesId = 0;
    QString appIcon, summary, body;
    QVariantMap hints;
    int expireTimeout = 0;
};

// The desktop's side, as small as the program needs: it records each call and answers with new ids,
// or the id it was asked to replace. `silent` keeps every call waiting for an answer that never comes.
class StandInServer : public QObject {
    Q_OBJECT
public:
    std::vector<NotifyCall> calls;
    bool silent = false;
    uint nextId = 1;
};

class StandInAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit StandInAdaptor(StandInServer* server) : QDBusAbstractAdaptor(server), server_(server) {}
public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap& hints, int expireTimeout,
                const QDBusMessage& message) {
        server_->calls.push_back({appName, replacesId, appIcon, summary, body, hints, expireTimeout});
        if (server_->silent) message.setDelayedReply(true);  // and never answered
        return replacesId ? replacesId : server_->nextId++;
    }
    QStringList GetCapabilities() { return {"body"}; }
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        vendor = "test";
        version = "1";
        specVersion = "1.2";
        return "stand-in";
    }
    void CloseNotification(uint) {}

private:
    StandInServer* server_;
};

class NotificationSession : public ::testing::Test {
protected:
    void SetUp() override {
        test::guiApp();
        ASSERT_TRUE(session.ready()) << session.failure().toStdString();
        ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    }
    void serve(StandInServer& server) {
        QDBusConnection bus = session.bus();
        new StandInAdaptor(&server);
        ASSERT_TRUE(bus.registerObject(DesktopNotifier::path, &server, QDBusConnection::ExportAdaptors));
        ASSERT_TRUE(bus.registerService(DesktopNotifier::service));
    }
    static void quit(QProcess* app) {
        ::kill(static_cast<pid_t>(app->processId()), SIGTERM);
        ASSERT_TRUE(app->waitForFinished(10000)) << "still running after SIGTERM";
        EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app->exitCode(), 0);
    }

    // Debian's dunst on the session's bus, told to keep every notification on screen and stack them in
    // one column.
    void startDunst() {
        const QString config = session.home() + "/dunstrc";
        QFile rc(config);
        ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
        rc.write(
            "[global]\nfont = DejaVu Sans 10\nwidth = 380\norigin = top-right\noffset = 10x10\n"
            "frame_width = 1\ngap_size = 6\nicon_position = left\nmin_icon_size = 32\nmax_icon_size = 40\n"
            "format = \"<b>%s</b>\\n%b\"\nsort = no\n"
            "[urgency_normal]\ntimeout = 0\n[urgency_critical]\ntimeout = 0\n");
        rc.close();
        session.start("dunst", {"-config", config});
        QDBusConnection bus = session.bus();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return bus.interface()->isServiceRegistered(DesktopNotifier::service).value(); }, 10000));
    }
    int displayed() { return session.run("dunstctl", {"count", "displayed"}).toInt(); }
    // What dunst showed, as summary and body: every notification on screen is closed into its history,
    // which dunst tells.
    std::vector<std::pair<QString, QString>> shownByDunst() {
        session.run("dunstctl", {"close-all"});
        std::vector<std::pair<QString, QString>> out;
        const auto history = QJsonDocument::fromJson(session.run("dunstctl", {"history"}).toUtf8());
        for (const QJsonValue& group : history.object().value("data").toArray())
            for (const QJsonValue& n : group.toArray())
                out.emplace_back(n.toObject().value("summary").toObject().value("data").toString(),
                                 n.toObject().value("body").toObject().value("data").toString());
        return out;
    }
    // The program's settings file in the session's home, as the program writes it.
    void writeSettings(const SettingsCodec::Entries& entries) {
        ASSERT_TRUE(QDir(session.home()).mkpath(".config/Kestrune"));
        QFile file(session.home() + "/.config/Kestrune/Kestrune.conf");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(SettingsCodec::format(entries)));
    }

    test::DesktopSession session;
    // The program under test publishes its samples here (pass `samples.arguments()`).
    test::PublishedSamples samples{session.home() + "/metrics.prom"};
};

std::set<QString> summaries(const std::vector<NotifyCall>& calls) {
    std::set<QString> out;
    for (const auto& c : calls) out.insert(c.summary);
    return out;
}

TEST_F(NotificationSession, TheProgramRunningHotSendsExactlyTheExpectedNotifications) {
    StandInServer server;
    serve(server);
    QProcess* app = session.start(program, QStringList{"--simulate=hot"} + samples.arguments());
    // Hot from the start: the CPU average and hotspot after three samples, throttling within seconds,
    // the failed fan once the CPU has been warm for three samples.
    const std::set<QString> expected = {"CPU average is running hot", "CPU hotspot is running hot",
                                        "Hot, performance reduced", "Fan 2 stopped"};
    ASSERT_TRUE(QTest::qWaitFor([&] { return summaries(server.calls) == expected; }, 30000))
        << ::testing::PrintToString(summaries(server.calls).size());
    // Nothing more while it all lasts: two samples later, each condition still hot, no call came.
    ASSERT_TRUE(samples.waitForMore(2));
    ASSERT_EQ(server.calls.size(), expected.size());
    for (const NotifyCall& call : server.calls) {
        SCOPED_TRACE(call.summary.toStdString());
        EXPECT_EQ(call.appName, "Kestrune");
        EXPECT_EQ(call.appIcon, "org.kestrune.Kestrune");
        EXPECT_EQ(call.replacesId, 0u);
        EXPECT_EQ(call.expireTimeout, -1);
        EXPECT_FALSE(call.body.isEmpty());
        EXPECT_EQ(call.hints.value("desktop-entry").toString(), "org.kestrune.Kestrune");
        const auto image = call.hints.value("image-data").value<QDBusArgument>();
        EXPECT_EQ(image.currentSignature(), "(iiibiiay)");
        const uchar urgency = call.hints.value("urgency").value<uchar>();
        EXPECT_EQ(urgency, call.summary == "Fan 2 stopped" ? 2 : 1);
        if (call.summary == "Fan 2 stopped") {
            EXPECT_TRUE(call.body.startsWith("Fan 2 stopped while the CPU is at "))
                << call.body.toStdString();
            EXPECT_TRUE(call.body.endsWith(" \u00B0C.")) << call.body.toStdString();
        }
    }
    quit(app);
}

TEST_F(NotificationSession, AlertsInFahrenheitWhenTheUserChoseIt) {
    StandInServer server;
    serve(server);
    QDir(session.home()).mkpath(".config/Kestrune");
    QFile settings(session.home() + "/.config/Kestrune/Kestrune.conf");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[General]\ntemperatureUnit=fahrenheit\nnotifyThermal=false\n");
    settings.close();
    QProcess* app = session.start(program, {"--simulate=hot"});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return summaries(server.calls).count("CPU hotspot is running hot") == 1; }, 30000));
    for (const NotifyCall& call : server.calls) {
        EXPECT_NE(call.summary, "Hot, performance reduced");  // switched off
        if (call.summary == "CPU hotspot is running hot") {
            EXPECT_TRUE(call.body.endsWith("hot from 194 \u00B0F.")) << call.body.toStdString();
        }
    }
    quit(app);
}

TEST_F(NotificationSession, AConditionsNextNotificationReplacesItsLastAndASilentServiceCostsNothing) {
    StandInServer server;
    serve(server);
    QDBusConnection bus = QDBusConnection::connectToBus(session.busAddress(), "notifier-under-test");
    {
        DesktopNotifier notifier(bus, DesktopNotifier::Route::notifications);
        notifier.notify({AlertKind::connection, "connection", "Offline", "No reply.", false});
        // The answer with the id comes back.
        ASSERT_TRUE(QTest::qWaitFor([&] { return notifier.answered() == 1; }, 5000));
        ASSERT_EQ(server.calls.size(), 1u);
        notifier.notify(
            {AlertKind::connection, "connection", "Back online after 45 s", "Wired, Good 92.", false});
        notifier.notify({AlertKind::fan, "fan.0", "Fan 1 stopped", "...", true});
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.calls.size() == 3; }, 5000));
        EXPECT_EQ(server.calls[1].replacesId, server.calls[0].replacesId ? server.calls[0].replacesId : 1u);
        EXPECT_EQ(server.calls[2].replacesId, 0u);  // another condition stacks

        server.silent = true;
        QElapsedTimer timer;
        timer.start();
        notifier.notify({AlertKind::hot, "hot.cpu", "CPU average is running hot", "...", false});
        EXPECT_LT(timer.elapsed(), 100);  // sent, not waited for
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return notifier.failures() == 1; }, DesktopNotifier::callTimeoutMs + 3000));
    }
    QDBusConnection::disconnectFromBus("notifier-under-test");
}

// The portal's side: it records each AddNotification.
class StandInPortal : public QObject {
    Q_OBJECT
public:
    std::vector<std::pair<QString, QVariantMap>> added;
};

class StandInPortalAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Notification")
public:
    explicit StandInPortalAdaptor(StandInPortal* portal) : QDBusAbstractAdaptor(portal), portal_(portal) {}
public slots:
    void AddNotification(const QString& id, const QVariantMap& notification) {
        portal_->added.emplace_back(id, notification);
    }

private:
    StandInPortal* portal_;
};

TEST_F(NotificationSession, InASandboxThroughThePortalWithTheConditionAsItsId) {
    QTemporaryDir root;
    EXPECT_EQ(DesktopNotifier::routeFor(root.path().toStdString()), DesktopNotifier::Route::notifications);
    QFile marker(root.path() + "/.flatpak-info");
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    EXPECT_EQ(DesktopNotifier::routeFor(root.path().toStdString()), DesktopNotifier::Route::portal);

    StandInPortal portal;
    QDBusConnection bus = session.bus();
    new StandInPortalAdaptor(&portal);
    ASSERT_TRUE(bus.registerObject(DesktopNotifier::portalPath, &portal, QDBusConnection::ExportAdaptors));
    ASSERT_TRUE(bus.registerService(DesktopNotifier::portalService));
    QDBusConnection sender = QDBusConnection::connectToBus(session.busAddress(), "portal-sender");
    {
        DesktopNotifier notifier(sender, DesktopNotifier::Route::portal);
        notifier.notify({AlertKind::thermal, "thermal", "Critical, heavy throttling", "Slowing down.", true});
        ASSERT_TRUE(QTest::qWaitFor([&] { return portal.added.size() == 1; }, 5000));
        EXPECT_EQ(portal.added[0].first, "thermal");  // the same id replaces
        EXPECT_EQ(portal.added[0].second.value("title").toString(), "Critical, heavy throttling");
        EXPECT_EQ(portal.added[0].second.value("body").toString(), "Slowing down.");
        EXPECT_EQ(portal.added[0].second.value("priority").toString(), "urgent");
        ASSERT_TRUE(QTest::qWaitFor([&] { return notifier.answered() == 1; }, 5000));
        EXPECT_EQ(notifier.failures(), 0);
    }
    QDBusConnection::disconnectFromBus("portal-sender");
}

TEST_F(NotificationSession, DunstShowsThemAsARealServiceWould) {
    startDunst();

    QProcess* app = session.start(program, QStringList{"--simulate=hot"} + samples.arguments());
    ASSERT_TRUE(QTest::qWaitFor([&] { return displayed() == 4; }, 30000)) << displayed();
    ASSERT_TRUE(samples.waitForMore(2));
    EXPECT_EQ(displayed(), 4);

    // Its window, for the docs: the top right corner of the screen.
    const auto window = session.findWindow("^Dunst$", 5000);
    ASSERT_TRUE(window.has_value());
    const QRect area = session.geometry(*window).adjusted(-10, -10, 10, 10);
    EXPECT_TRUE(session.screenshot(area, KESTRUNE_BUILD_DIR "/screenshots/notifications.png"));
    quit(app);
}

TEST_F(NotificationSession, ASensorsOwnLimitArrivesInDunstUnderTheUsersName) {
    startDunst();
    // Only the sensor's own kind on: the summaries' alerts of the hot machine would only crowd it.
    SettingsCodec::Entries settings{
        {"notifyHot", "false"}, {"notifyThermal", "false"}, {"notifyFans", "false"}};
    SettingsCodec::setStringArray(settings, StoredSensorLimits::key, {"Tp01\tabove\t80"});
    SettingsCodec::setStringArray(settings, StoredSensorNames::key, {"Tp01\tLeft core"});
    writeSettings(settings);

    QProcess* app = session.start(program, QStringList{"--simulate=hot"} + samples.arguments());
    ASSERT_TRUE(QTest::qWaitFor([&] { return displayed() == 1; }, 30000)) << displayed();
    ASSERT_TRUE(samples.waitForMore(2));
    EXPECT_EQ(displayed(), 1);  // told once while it stays above
    const auto shown = shownByDunst();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "Left core above your limit");
    EXPECT_TRUE(shown[0].second.startsWith("Left core is at ")) << shown[0].second.toStdString();
    EXPECT_TRUE(shown[0].second.endsWith(", above your 80 \u00B0C.")) << shown[0].second.toStdString();
    quit(app);
}

TEST_F(NotificationSession, ASlowConnectionIsToldByDunstOnTheThirdSlowReading) {
    startDunst();
    // The real probe over libcurl against the loopback server, whose every reply waits 120 ms; the
    // link is given and the next probe started by the test, not by the minute.
    test::HttpsTestServer server;
    ASSERT_TRUE(server.running());
    CurlHttpSession::Options curl;
    curl.caFile = server.caFile();
    CurlHttpSession http(curl);
    QtDispatch dispatch;
    SystemClock clock;
    ThreadBackgroundTasks tasks;
    test::FakePathMonitor path;
    test::ManualRunLoop runLoop;
    QDBusConnection bus = QDBusConnection::connectToBus(session.busAddress(), "slow-connection-alerts");
    DesktopNotifier desktop(bus, DesktopNotifier::Route::notifications);
    // What the alerts hand over, counted on the way to the desktop: when nothing was sent, there is
    // nothing to wait for.
    struct Counted : Notifier {
        explicit Counted(Notifier& to) : to(to) {}
        void notify(const Alert& alert) override {
            ++sent;
            to.notify(alert);
        }
        Notifier& to;
        int sent = 0;
    } notifier(desktop);
    {
        ConnectionMonitor monitor({dispatch, path, http, runLoop, tasks, clock, server.url("/delay/120")});
        AlertOptions options;
        options.slowAboveMs = 60;
        AlertMonitor alerts(dispatch, clock, notifier, options);
        alerts.follow(monitor);
        path.deliver(test::wiredPath);
        auto readings = [&](int count) {
            for (int i = 0; i < count; ++i) {
                const Date last = monitor.reading() ? monitor.reading()->date : Date::distantPast();
                if (i > 0 || monitor.reading()) runLoop.tick();
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] { return monitor.reading() && monitor.reading()->date != last; }, 20000));
            }
        };
        readings(2);
        ASSERT_GE(*monitor.reading()->stats.medianMs, 120);
        for (int pass = 0; pass < 3; ++pass) QCoreApplication::processEvents();  // the alerts heard of it
        EXPECT_EQ(notifier.sent, 0);
        readings(1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return notifier.sent == 1; }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return displayed() == 1; }, 10000)) << displayed();
    }
    http.abort();
    tasks.joinAll();
    const auto shown = shownByDunst();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "Slow connection");
    EXPECT_TRUE(shown[0].second.startsWith("Median latency 1")) << shown[0].second.toStdString();
    EXPECT_TRUE(shown[0].second.endsWith(" on 3 checks in a row over Wired, above your 60 ms."))
        << shown[0].second.toStdString();
}

TEST_F(NotificationSession, WithoutANotificationServiceTheProgramRunsOn) {
    // A bus of its own that can start no service, so nothing answers for notifications.
    QTemporaryDir dir;
    QFile config(dir.path() + "/bus.conf");
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>unix:dir=" +
        dir.path().toUtf8() +
        "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
        "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    config.close();
    QProcess* bus =
        session.start("dbus-daemon", {"--config-file=" + config.fileName(), "--nofork", "--print-address"});
    ASSERT_TRUE(bus->waitForReadyRead(5000));
    const QString address = QString::fromUtf8(bus->readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());

    // Every Notify call crossing that bus, as its monitor prints them.
    QProcessEnvironment env;
    env.insert("DBUS_SESSION_BUS_ADDRESS", address);
    QProcess* monitor =
        session.start("dbus-monitor",
                      {"--address", address, "type='method_call',interface='org.freedesktop.Notifications'"});
    int notifyCalls = 0;
    QObject::connect(monitor, &QProcess::readyReadStandardOutput, [&] {
        while (monitor->canReadLine())
            if (monitor->readLine().contains("member=Notify")) ++notifyCalls;
    });
    ASSERT_TRUE(monitor->waitForReadyRead(5000)) << "dbus-monitor did not start";  // its own NameAcquired

    QProcess* app = session.start(program, QStringList{"--simulate=hot"} + samples.arguments(), env);
    // Every alert of the hot machine sent into the void, and two samples more on top of the failures.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifyCalls == 4; }, 30000)) << notifyCalls;
    ASSERT_TRUE(samples.waitForMore(2));
    ASSERT_EQ(app->state(), QProcess::Running);
    EXPECT_EQ(notifyCalls, 4);
    quit(app);
}

}  // namespace
}  // namespace kestrune

#include "notification_session_test.moc"
