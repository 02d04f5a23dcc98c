#include "app/data_out.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "core/sampling/sensor_keys_upgrade.h"
#include "core/smc/smc_sensors.h"
#include "platform/clock/system_clock.h"
#include "platform/desktop/xdg_autostart.h"
#include "platform/export/one_shot.h"
#include "platform/history/sqlite_history_database.h"
#include "platform/iokit/apple_smc_service.h"
#include "platform/iokit/stand_in_iokit.h"
#include "platform/qt/settings_user_defaults.h"
#include "platform/simulated/simulated_machine.h"
#include "platform/simulated/simulated_system_info.h"
#include "platform/sources/machine_sources.h"
#include "platform/sources/no_sensors_source.h"
#include "platform/system/linux_system_info.h"

namespace kestrune {

int runDataOut(const CommandLine& command,
               const std::function<std::optional<std::string>(const char*)>& environment) {
    SystemClock clock;
    OneShotOutput result;
    if (command.action == CommandLine::Action::json) {
        StandInIOKit iokit;
        std::shared_ptr<SimulatedMachine> machine;
        std::shared_ptr<SourcesProvider> sources;
        std::unique_ptr<SystemInfo> systemInfo;
        if (command.simulate) {
            machine = std::make_shared<SimulatedMachine>(clock, command.simulateHot
                                                                    ? SimulatedMachine::Scenario::hot
                                                                    : SimulatedMachine::Scenario::cycle);
            iokit.registerService("AppleSMC", std::make_shared<AppleSmcService>(machine));
            systemInfo = std::make_unique<SimulatedSystemInfo>(*machine);
        } else {
            sources = makeMachineSources();
            systemInfo = std::make_unique<LinuxSystemInfo>();
        }
        // Sensors the user hid in the window are hidden here too; without a settings folder none is.
        std::optional<SettingsUserDefaults> settings;
        if (XdgAutostart::autostartDirectory(environment)) settings.emplace();
        SmcSensors controller(iokit);
        NoSensorsSource none;
        SensorSources& sensors = sources   ? static_cast<SensorSources&>(*sources)
                                 : machine ? static_cast<SensorSources&>(controller)
                                           : none;
        // Settings an earlier version wrote name sensors by its keys: read as the upgrade would leave
        // them, and left as they are.
        const auto renames = sources ? sources->legacyKeys() : std::map<std::string, std::string>{};
        std::optional<SensorKeysUpgrade::Reading> upgraded;
        if (settings) upgraded.emplace(*settings, renames);
        result = machineJson(sensors, *systemInfo, clock, std::chrono::seconds(10),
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
