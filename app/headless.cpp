#include "app/headless.h"

#include <QCoreApplication>
#include <clocale>
#include <cstdio>
#include <memory>

#include "app/back_end.h"
#include "app/quit_guard.h"
#include "platform/export/metrics_follower.h"
#include "platform/export/metrics_server.h"
#include "platform/qt/qt_dispatch.h"
#include "platform/qt/qt_run_loop.h"
#include "platform/qt/settings_user_defaults.h"
#include "platform/qt/termination_signals.h"

namespace kestrune {

namespace {

// The adapters the headless back end runs on, in the order they stop (declaration order, read upwards).
struct HeadlessRuntime {
    HeadlessRuntime(const CommandLine& command, const BackEnd::Environment& environment,
                    std::unique_ptr<MetricsServer> endpoint)
        : defaults(settingsStorageFor(environment)), server(std::move(endpoint)) {
        defaults.onWriteFailure([](const std::string& why) {
            std::fprintf(stderr, "kestrune: %s; changes are kept until Kestrune quits\n", why.c_str());
        });
        backEnd.emplace(command, environment, BackEnd::Ports{dispatch, runLoop, defaults, nullptr});
        if (server) {
            follower.emplace(dispatch, backEnd->systemInfo().machineName(),
                             [server = server.get()](std::string text) { server->publish(std::move(text)); });
            follower->follow(backEnd->store(), &backEnd->connection());
            server->start();
        }
    }

    QuitGuard quitGuard;  // first, so it goes last
    QtDispatch dispatch;
    QtRunLoop runLoop;
    SettingsUserDefaults defaults;
    std::optional<BackEnd> backEnd;
    // Stops serving (its thread joined) before the back end goes; it only reads what it was handed.
    std::unique_ptr<MetricsServer> server;
    std::optional<MetricsFollower> follower;
};

}  // namespace

int runHeadless(int argc, char** argv, const CommandLine& command,
                const std::function<std::optional<std::string>(const char*)>& environment) {
    // The port first: a service whose port is taken says so and ends before it starts sampling.
    std::unique_ptr<MetricsServer> server;
    if (command.listen) {
        auto listening = MetricsServer::listen(*MetricsServer::parseEndpoint(*command.listen));
        if (auto* error = std::get_if<std::string>(&listening)) {
            std::fprintf(stderr, "kestrune: %s\n", error->c_str());
            return 1;
        }
        server = std::move(std::get<std::unique_ptr<MetricsServer>>(listening));
    }
    QCoreApplication::setOrganizationName("Kestrune");
    QCoreApplication::setApplicationName("Kestrune");
    QCoreApplication::setApplicationVersion(KESTRUNE_VERSION);
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (server) {
        // The port as bound, so that a caller who asked for any free one (port 0) learns which.
        const auto endpoint = *MetricsServer::parseEndpoint(*command.listen);
        const bool v6 = endpoint.address.find(':') != std::string::npos;
        std::fprintf(stderr, "kestrune: serving the metrics at http://%s%s%s:%u/metrics\n", v6 ? "[" : "",
                     endpoint.address.c_str(), v6 ? "]" : "", static_cast<unsigned>(server->port()));
    }
    int status = 0;
    {
        // Before the back end starts: a SIGTERM while the sensors are listed ends the loop as it starts.
        TerminationSignals termination;
        QObject::connect(&termination, &TerminationSignals::received, &app, [] { QCoreApplication::quit(); });
        HeadlessRuntime runtime(command, environment, std::move(server));
        status = app.exec();
        runtime.quitGuard.quit(status);
    }
    return status;
}

}  // namespace kestrune
