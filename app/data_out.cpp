#include "app/data_out.h"

#include "app/machine_adapters.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "core/sampling/sensor_keys_upgrade.h"
#include "platform/clock/system_clock.h"
#include "platform/desktop/xdg_autostart.h"
#include "platform/export/one_shot.h"
#include "platform/history/sqlite_history_database.h"
#include "platform/qt/settings_user_defaults.h"
#include "platform/sources/machine_sources.h"

namespace kestrune {

int runDataOut(const CommandLine& command,
               const std::function<std::optional<std::string>(const char*)>& environment) {
    SystemClock clock;
    OneShotOutput result;
    if (command.action == CommandLine::Action::json) {
        MachineAdapters machine(command, clock);
        // Sensors the user hid in the window are hidden here too; without a settings folder none is.
        std::optional<SettingsUserDefaults> settings;
        if (XdgAutostart::autostartDirectory(environment)) settings.emplace();
        // Settings an earlier version wrote name sensors by its keys: read as the upgrade would leave
        // them, and left as they are.
        SourcesProvider* sources = machine.machineSources();
        const auto renames = sources ? sources->legacyKeys() : std::map<std::string, std::string>{};
        std::optional<SensorKeysUpgrade::Reading> upgraded;
        if (settings) upgraded.emplace(*settings, renames);
        result = machineJson(machine.sensors(), machine.systemInfo(), clock, std::chrono::seconds(10),
                             upgraded ? &*upgraded : nullptr);
    } else {
        const auto path = SqliteHistoryDatabase::defaultPath(environment);
        if (!path) {
            std::fputs("kestrune: no history: neither XDG_STATE_HOME nor HOME is set\n", stderr);
            return 1;
        }
        result = historyCsv(*path, command.since, clock);
    }
    std::fwrite(result.out.data(), 1, result.out.size(), stdout);
    std::fwrite(result.err.data(), 1, result.err.size(), stderr);
    return result.status;
}

}  // namespace kestrune
