#pragma once
// Every sensor source of the machine as the sampler's one port: their offers side by side, each
// source read in one batch per sample (DeadlineSource makes that one hand-off to its reader), nothing
// cached between samples. A sensor keeps the identity its source gives it, so what the user set and
// the history kept of it follow the sensor, whatever joins or goes.
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/ports/sensor_sources.h"
#include "platform/sources/sensor_source.h"

namespace kestrune {

// Every call but machineChanged and setWatched comes from the sampling queue (or, before sampling
// starts, from the thread that made the provider).
class SourcesProvider final : public SensorSources {
public:
    // Sources in the order their sensors are offered in.
    explicit SourcesProvider(std::vector<std::unique_ptr<SensorSource>> sources);

    SourceSample read(const std::set<std::string>& skip) override;
    bool refresh(bool periodic) override;

    // Any thread: the machine may have changed (a watcher saw a device come or go); the next sample looks.
    void machineChanged() { changed_ = true; }
    // Before sampling starts: whether a watcher tells every change (HwmonWatch). Without one, the
    // sources look again at each periodic discovery instead.
    void setWatched(bool watched) { watched_ = watched; }

    // What has stopped answering right now, as a user would recognise it.
    std::vector<std::string> notAnswering() const;
    // Every source's offer, one after the other; each identity once.
    const std::vector<OfferedSensor>& offered() const { return *offer_; }
    // Whether any source offers anything to read.
    bool hasSensor() const { return !offer_->empty(); }
    // The four-character keys earlier versions served these sensors under, each with the identity it
    // now has: what settings and history written by them are upgraded with (see key_allocator.h).
    std::map<std::string, std::string> legacyKeys() const;

private:
    void gather();

    std::vector<std::unique_ptr<SensorSource>> sources_;
    std::shared_ptr<const std::vector<OfferedSensor>> offer_;
    std::vector<std::size_t> starts_;  // each source's first place in the offer
    std::atomic<bool> changed_{false};
    std::atomic<bool> watched_{false};
};

}  // namespace kestrune
