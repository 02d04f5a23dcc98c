#pragma once
// The machine's own hwmon sensors served as a controller's key table to the stand-in AppleSMC service.
// Every value is read when the client asks for it (one sysfs read per key), so a steady-state sample
// costs one read per sensor and nothing is cached between samples. A reading that fails, or that the
// key's type cannot hold, does not answer: the client sees a missing value, as it would from a
// controller key that stops answering.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ports/key_table_changes.h"
#include "core/ports/sensor_descriptions.h"
#include "core/ports/stalled_reads.h"
#include "platform/hwmon/hwmon_key_table.h"
#include "platform/iokit/smc_key_provider.h"
#include "platform/iokit/smc_key_table.h"

namespace kestrune {

// Where the provider's readings come from: libsensors and the power-supply class on a machine, a
// fixture in tests.
class HwmonSource {
public:
    virtual ~HwmonSource() = default;
    // The current value of a key whose source is a chip reading or the battery's power; none when it
    // does not answer.
    virtual std::optional<double> read(const HwmonKey& key) = 0;
    // What the key reads, as a user would recognise it ("nvme Composite"); the key itself by default.
    virtual std::string describe(const HwmonKey& key) const { return key.key; }
    // What has stopped answering right now (see DeadlineSource); nothing by default.
    virtual std::vector<std::string> notAnswering() const { return {}; }
    // Looks at the machine's chips again: the key table for them when chips joined since the table was
    // made, none when nothing joined (or it cannot tell now). Nothing changes by default.
    virtual std::optional<HwmonKeyTable> rediscover() { return std::nullopt; }
};

// Also names the keys it made up, for the store, and what has stopped answering, and makes its key
// table again when chips join (KeyTableChanges). Every call but machineChanged comes from the sampling
// queue.
class HwmonProvider final : public SmcKeyProvider,
                            public SensorDescriptions,
                            public StalledReads,
                            public KeyTableChanges {
public:
    HwmonProvider(HwmonKeyTable table, std::unique_ptr<HwmonSource> source);

    std::uint32_t keyCount() override { return keys_->keyCount(); }
    std::optional<std::uint32_t> keyAtIndex(std::uint32_t index) override { return keys_->keyAtIndex(index); }
    std::optional<SMCKeyInfo> keyInfo(std::uint32_t key) override { return keys_->keyInfo(key); }
    std::optional<std::vector<std::uint8_t>> readValue(std::uint32_t key) override {
        return keys_->readValue(key);
    }

    SensorDescriptionMap describe() override;

    std::vector<std::string> notAnswering() const override { return source_->notAnswering(); }

    // Any thread: the chips may have changed (a watcher saw one come or go); the next sample looks.
    void machineChanged() { changed_ = true; }
    // Before sampling starts: whether a watcher tells every change (HwmonWatch). Without one, the chips
    // are listed again at each periodic discovery instead.
    void setWatched(bool watched) { watched_ = watched; }
    bool refresh(bool periodic) override;

    const HwmonKeyTable& table() const { return *table_; }

private:
    std::unique_ptr<const HwmonKeyTable> table_;  // the served keys read its entries in place
    std::unique_ptr<HwmonSource> source_;
    std::unique_ptr<SmcKeyTable> keys_;
    std::atomic<bool> changed_{false};
    std::atomic<bool> watched_{false};
};

struct HwmonOptions {
    std::string sensorsConfig;  // empty: the system's libsensors configuration
    std::string powerSupplyRoot = "/sys/class/power_supply";
};

// The provider over this machine's sensors, or none when it has none (or libsensors cannot start), so
// that the AppleSMC service is only offered where there is something to serve. Every reading it serves
// has a deadline (DeadlineSource). Starts libsensors on the calling thread; see LibsensorsReader for the
// threading rule the provider then follows.
std::unique_ptr<HwmonProvider> makeHwmonProvider(const HwmonOptions& options = {});

}  // namespace kestrune
