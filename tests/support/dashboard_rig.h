#pragma once
// A real store and a real connection monitor for the dashboard's widget tests and benchmark, over the
// stand-in AppleSMC service read by the SMC client (or over a machine's own sensor sources) and fake
// ports that run only when the test says so: `sample()` takes and applies one sample, `probe()`
// completes one connection measurement. The key table's values are set through `values`.
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/connection/connection_monitor.h"
#include "core/ports/system_info.h"
#include "core/sampling/sensor_store.h"
#include "core/smc/smc_sensors.h"
#include "fakes/connection_fakes.h"
#include "fakes/manual_clock.h"
#include "platform/iokit/apple_smc_service.h"
#include "platform/iokit/io_return.h"
#include "platform/iokit/smc_key_table.h"
#include "platform/iokit/stand_in_iokit.h"
#include "support/connection_rig.h"
#include "support/fake_dispatch.h"
#include "support/memory_user_defaults.h"

namespace kestrune::test {

class FixedSystemInfo : public SystemInfo {
public:
    int sysctlByName(const std::string& name, void* value, std::size_t* length) override {
        if (name != "machdep.cpu.brand_string") return -1;
        if (!value) {
            *length = brand.size() + 1;
        } else {
            std::memcpy(value, brand.c_str(), std::min(*length, brand.size() + 1));
        }
        return 0;
    }
    ThermalState thermalState() override { return thermal; }
    std::string machineName() override { return name; }
    Chassis chassis() override { return kind; }

    std::string brand = "Apple M2 Pro";
    std::string name = "MacBook Pro";
    Chassis kind{ChassisKind::laptop, {}, true};  // the Apple laptop the design draws
    ThermalState thermal = ThermalState::nominal;
};

// The AppleSMC service that can be made to refuse opening, to produce the store's error text.
class SwitchableService : public StandInIOKit::Service {
public:
    explicit SwitchableService(std::shared_ptr<SmcKeyProvider> provider) : inner_(std::move(provider)) {}
    kern_return_t open(std::uint32_t type, std::unique_ptr<StandInIOKit::UserClient>* client) override {
        return down ? kIOReturnNotPrivileged : inner_.open(type, client);
    }
    bool down = false;

private:
    AppleSmcService inner_;
};

struct DashboardRig : ConnectionRig {
    // The sensors the table serves; a value of 0 is implausible, so that key is missing from a sample.
    std::map<std::string, double> values;
    std::optional<double> power;

    // A table of these temperature keys, each reading `values[key]` (40 to start), and "PSTR" reading
    // `power`.
    explicit DashboardRig(std::vector<std::string> keys = {"TB0T", "TH0x", "Tg0a", "Tp01", "Tp05"}) {
        std::vector<SmcKeyTable::Entry> entries;
        for (const auto& key : keys) {
            values[key] = 40;
            entries.push_back(SmcKeyTable::Entry::flt(key, [this, key] { return values[key]; }));
        }
        entries.push_back(SmcKeyTable::Entry::flt("PSTR", [this] { return power.value_or(0); }));
        start(std::make_shared<SmcKeyTable>(std::move(entries)));
    }
    // Any provider, made with the rig's clock at hand (the simulated machine runs on it), and the machine
    // it runs on.
    explicit DashboardRig(const std::function<std::shared_ptr<SmcKeyProvider>(const Clock&)>& provider,
                          FixedSystemInfo machine = {}) {
        systemInfo = std::move(machine);
        start(provider(clock));
    }
    // A machine's own sensor sources (they must outlive the rig), and the machine they are on.
    explicit DashboardRig(SensorSources& sources, FixedSystemInfo machine = {}) {
        systemInfo = std::move(machine);
        sources_ = &sources;
        start(std::make_shared<SmcKeyTable>(std::vector<SmcKeyTable::Entry>{}));
    }
    ~DashboardRig() {
        monitor.reset();
        store.reset();
    }

    // Takes one sample and applies it; the first is due at once, later ones every 2 seconds.
    void sample() {
        dispatch.advance(started_ ? std::chrono::seconds(2) : std::chrono::seconds(0));
        started_ = true;
    }
    StandInIOKit iokit;
    SmcSensors controller{iokit};
    std::shared_ptr<SwitchableService> service;
    FixedSystemInfo systemInfo;
    MemoryUserDefaults defaults;
    std::unique_ptr<SensorStore> store;

    // What the store reads: the SMC client over the service, or the machine's sources.
    SensorSources& sensors() { return *sources_; }

private:
    void start(std::shared_ptr<SmcKeyProvider> provider) {
        service = std::make_shared<SwitchableService>(std::move(provider));
        iokit.registerService("AppleSMC", service);
        store = std::make_unique<SensorStore>(
            SensorStore::Ports{sensors(), dispatch, clock, systemInfo, defaults});
    }

    SensorSources* sources_ = &controller;

    bool started_ = false;
};

}  // namespace kestrune::test
