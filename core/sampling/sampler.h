#pragma once
// Takes one complete sample of the machine. Opens the SMC client lazily and retries at every sample
// until it opens, discovers the temperature keys, and drops from its loop every key that fails to
// read. The keys are discovered again every rediscoveryInterval samples, so a key dropped after a
// passing failure (one EIO) comes back once it answers, and a sensor that appeared is found. Used only
// from the sampling queue.
#include <memory>
#include <string>
#include <vector>

#include "core/ports/iokit.h"
#include "core/ports/stalled_reads.h"
#include "core/sampling/sample_result.h"
#include "core/smc/smc.h"

namespace kestrune {

class Sampler {
public:
    // The IOKit port (and `stalled`, when given) must outlive the sampler. Opens nothing yet.
    explicit Sampler(IOKit& iokit, const StalledReads* stalled = nullptr)
        : iokit_(iokit), stalled_(stalled) {}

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
    IOKit& iokit_;
    const StalledReads* stalled_;
    std::unique_ptr<SMC> smc_;
    std::vector<std::string> keys_;
    int samplesSinceDiscovery_ = 0;
};

}  // namespace kestrune
