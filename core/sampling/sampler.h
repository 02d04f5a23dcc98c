#pragma once
// Takes one complete sample of the machine. Opens the SMC client lazily and retries at every sample
// until it opens, discovers the temperature keys, and drops from its loop every key that fails to
// read. The keys are discovered again every rediscoveryInterval samples, so a key dropped after a
// passing failure (one EIO) comes back once it answers, and a sensor that appeared is found; where the
// hardware's key table itself changed (SensorSources::refresh), the client starts over at once. Fans and
// inputs that have plainly nothing connected stay out. A key whose device sleeps is not read (a read
// would wake it) and not dropped: it is reported asleep until its device wakes, and read again at the
// first sample after. Used only from the sampling queue.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/ports/iokit.h"
#include "core/ports/sensor_sources.h"
#include "core/sampling/sample_result.h"
#include "core/smc/smc.h"

namespace kestrune {

class Sampler {
public:
    // The ports must outlive the sampler; `sources` may be null. Opens nothing yet.
    explicit Sampler(IOKit& iokit, SensorSources* sources = nullptr) : iokit_(iokit), sources_(sources) {}

    // Speeds above this are no reading: no laptop fan comes near it, a broken one reads in billions.
    static constexpr double maxFanRPM = 100000;
    // A minute at one sample every 2 seconds.
    static constexpr int rediscoveryInterval = 30;

    SampleResult sample();
    // The fans that give a plausible speed; a limit that is not plausible, or a minimum above the
    // maximum, reads as not reported (0).
    static std::vector<Fan> checkedFans(std::vector<Fan> fans);

    // The temperature keys still sampled, in the controller's index order.
    const std::vector<std::string>& keys() const { return keys_; }
    bool isOpen() const { return smc_ != nullptr; }

private:
    void judgeWiring(const std::string& key, double value, SampleResult& result);
    void describe();
    std::vector<Fan> connectedFans(std::vector<Fan> read);

    IOKit& iokit_;
    SensorSources* sources_;
    std::unique_ptr<SMC> smc_;
    std::vector<std::string> keys_;
    int samplesSinceDiscovery_ = 0;
    std::shared_ptr<const SensorDescriptionMap> descriptions_;
    std::set<std::string> judged_;   // keys whose first reading has been seen
    std::set<std::string> unwired_;  // of those, the ones presumed not wired until they read below the mark
    std::set<int> spun_;             // fans seen turning since start
};

}  // namespace kestrune
