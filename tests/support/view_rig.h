#pragma once
// The dashboard rig with what the program builds once and hands to its views and its shell: a view
// context over the rig's defaults, this session's tray hosts and a launcher that opens nothing.
#include <string>

#include "platform/desktop/launcher.h"
#include "platform/desktop/tray_host.h"
#include "platform/ui/view_context.h"
#include "support/dashboard_rig.h"
#include "ui/menubar/kestrune_mac_app.h"

namespace kestrune::test {

class NoLauncher : public Launcher {
public:
    bool openInTerminal(const std::string&) override { return false; }
};

struct ViewRig : DashboardRig {
    using DashboardRig::DashboardRig;

    // What the shell is made of, on the rig's ports and `context`'s defaults, as the program makes it:
    // the rig's store and monitor are made again on them.
    KestruneMacApp::Environment shell(ViewContext& context, LoginItem& loginItem) {
        monitor.reset();
        store.reset();
        store = std::make_unique<SensorStore>(
            SensorStore::Ports{sensors(), dispatch, clock, systemInfo, context.settings.defaults()});
        monitor = std::make_unique<ConnectionMonitor>(ConnectionMonitor::Ports{
            dispatch, path, session, runLoop, tasks, clock, "https://probe.invalid/cdn-cgi/trace"});
        return {.store = *store,
                .connection = *monitor,
                .systemInfo = systemInfo,
                .views = context,
                .loginItem = loginItem,
                .launcher = launcher,
                .trayHosts = trayHosts,
                .sourceDir = std::nullopt};
    }

    ViewContext views{defaults};
    DesktopTrayHosts trayHosts;
    NoLauncher launcher;
};

}  // namespace kestrune::test
