#pragma once
// Fixture machines for the hwmon tests: trees laid out like /sys/class/hwmon and
// /sys/class/power_supply, read the way libsensors reads the real ones (one chip per folder, its
// temperature, fan and power channels with their labels, values scaled to degrees, rpm and watts),
// so the mapping and the provider can be tested without libsensors and without root.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/hwmon/hwmon_chip.h"
#include "platform/hwmon/hwmon_offer.h"
#include "platform/sources/sources_provider.h"

namespace kestrune::test {

// The folder of one fixture machine under tests/data/hwmon, which holds hwmon/ and power_supply/.
std::filesystem::path hwmonMachine(const std::string& name);

// A test-name-safe form of a machine's name ("intel_laptop").
std::string testName(std::string machine);

// A writable copy of a fixture machine, removed again with the object.
class MachineCopy {
public:
    explicit MachineCopy(const std::string& name);
    ~MachineCopy();
    MachineCopy(const MachineCopy&) = delete;
    MachineCopy& operator=(const MachineCopy&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The hwmon chips of a fixture as a sensor source, read without libsensors.
class HwmonFixture final : public SensorSource {
public:
    // The chips under `machine`/hwmon, in the order of their hwmon numbers.
    explicit HwmonFixture(const std::filesystem::path& machine);

    std::vector<HwmonChip> chips;

    const std::vector<OfferedSensor>& offered() const override { return offer_.sensors; }
    // Reads the attribute again on every call, as libsensors does.
    std::optional<double> read(std::size_t sensor) override;
    // The attribute file behind a chip's handle, "temp1_input".
    const std::string& attribute(std::size_t chip, int handle) const { return files_[chip][handle]; }
    // The key table over these chips and the machine's batteries, and a provider serving the chips and
    // the machine's batteries as two sources.
    HwmonKeyTable table() const;
    static std::unique_ptr<SourcesProvider> provider(const std::filesystem::path& machine);

private:
    std::filesystem::path machine_;
    std::vector<std::vector<std::string>> files_;
    HwmonOffer offer_;
};

// What a provider offers and reads, one line per sensor in offer order: "coretemp@coretemp.0/temp2
// temperature "Core 0" cpu 54.000" ("-" when it does not answer). Comparing two of these compares
// everything the sampler can see.
std::string describe(SourcesProvider& provider);

}  // namespace kestrune::test
