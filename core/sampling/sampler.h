#pragma once
// Takes one complete sample of the machine from its sensor sources, and judges what they gave: a
// temperature outside what a sensor can read, a fan speed no fan can reach and a power no laptop draws
// are no reading; a temperature that fails to read is dropped from the sources' reads until the next
// discovery (every rediscoveryInterval samples), so a key dropped after a passing failure (one EIO)
// comes back once it answers, and a sensor that appeared is found; fans and inputs that have plainly
// nothing connected stay out. A sensor whose device sleeps is not read (a read would wake it) and not
// dropped: it is reported asleep until its device wakes, and read again at the first sample after.
// Used only from the sampling queue.
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/ports/sensor_sources.h"
#include "core/sampling/sample_result.h"

namespace kestrune {

class Sampler {
public:
    // The port must outlive the sampler. Reads nothing yet.
    explicit Sampler(SensorSources& sources) : sources_(sources) {}

    // Speeds above this are no reading: no laptop fan comes near it, a broken one reads in billions.
    static constexpr double maxFanRPM = 100000;
    // A minute at one sample every 2 seconds.
    static constexpr int rediscoveryInterval = 30;

    SampleResult sample();
    // The fans that give a plausible speed; a limit that is not plausible, or a minimum above the
    // maximum, reads as not reported (0).
    static std::vector<Fan> checkedFans(std::vector<Fan> fans);

    // The temperatures left out of the reads after a failed one, until the next discovery.
    const std::set<std::string>& dropped() const { return dropped_; }
    // The temperatures still read, by key.
    std::vector<std::string> keys() const;

private:
    // What is made once of one offer: the temperatures in key order, each fan with its limits, the
    // whole machine's power.
    struct Layout {
        std::vector<std::size_t> temperatures;
        struct FanPlaces {
            std::size_t speed;
            std::optional<std::size_t> minimum, maximum;
        };
        std::vector<FanPlaces> fans;
        std::vector<std::size_t> power;
    };
    static Layout layoutOf(const std::vector<OfferedSensor>& offer);

    void judgeWiring(const OfferedSensor& sensor, double value, SampleResult& result);
    std::vector<Fan> connectedFans(std::vector<Fan> read);

    SensorSources& sources_;
    std::shared_ptr<const std::vector<OfferedSensor>> offer_;  // what the last sample was read from
    Layout layout_;
    int samplesSinceDiscovery_ = 0;
    std::set<std::string> dropped_;
    std::set<std::string> judged_;   // keys whose first reading has been seen
    std::set<std::string> unwired_;  // of those, the ones presumed not wired until they read below the mark
    std::set<std::string> spun_;     // fans seen turning since start
};

}  // namespace kestrune
