#pragma once
// Every sensor source of the machine served as one controller's key table to the stand-in AppleSMC
// service. Each value is read from its source when the client asks for it (one read per key), so a
// steady-state sample costs one read per sensor and nothing is cached between samples. A reading that
// fails, or that the key's type cannot hold, does not answer: the client sees a missing value, as it
// would from a controller key that stops answering.
#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/ports/sensor_sources.h"
#include "platform/iokit/smc_key_provider.h"
#include "platform/iokit/smc_key_table.h"
#include "platform/sources/key_allocator.h"
#include "platform/sources/sensor_source.h"

namespace kestrune {

// Also the store's SensorSources: names the keys it made up, says what has stopped answering and what
// sleeps, and makes its keys again when sensors join. Every call but machineChanged and setWatched
// comes from the sampling queue.
class SourcesProvider final : public SmcKeyProvider, public SensorSources {
public:
    // Sources in the order their sensors are numbered in.
    explicit SourcesProvider(std::vector<std::unique_ptr<SensorSource>> sources);

    std::uint32_t keyCount() override { return keys_->keyCount(); }
    std::optional<std::uint32_t> keyAtIndex(std::uint32_t index) override { return keys_->keyAtIndex(index); }
    std::optional<SMCKeyInfo> keyInfo(std::uint32_t key) override { return keys_->keyInfo(key); }
    std::optional<std::vector<std::uint8_t>> readValue(std::uint32_t key) override {
        return keys_->readValue(key);
    }

    SensorDescriptionMap describe() override;
    std::vector<std::string> notAnswering() const override;
    std::set<std::string> asleep() override;

    // Any thread: the machine may have changed (a watcher saw a device come or go); the next sample looks.
    void machineChanged() { changed_ = true; }
    // Before sampling starts: whether a watcher tells every change (HwmonWatch). Without one, the
    // sources look again at each periodic discovery instead.
    void setWatched(bool watched) { watched_ = watched; }
    bool refresh(bool periodic) override;

    const KeyAllocation& allocation() const { return allocation_; }
    // Whether any source offers anything to serve.
    bool hasSensor() const { return allocation_.hasSensor(); }

private:
    void allocate();

    std::vector<std::unique_ptr<SensorSource>> sources_;
    KeyAllocation allocation_;  // the served keys read its entries in place
    std::unique_ptr<SmcKeyTable> keys_;
    std::atomic<bool> changed_{false};
    std::atomic<bool> watched_{false};
};

}  // namespace kestrune
