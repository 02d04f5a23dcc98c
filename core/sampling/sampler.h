#pragma once
// Takes one complete sample of the machine. Opens the SMC client lazily and retries at every sample
// until it opens, discovers the temperature keys once, and drops for good every key that fails to
// read. Fans and inputs that have plainly nothing connected stay out. Used only from the sampling queue.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/ports/iokit.h"
#include "core/ports/sensor_descriptions.h"
#include "core/sampling/sample_result.h"
#include "core/smc/smc.h"

namespace kestrune {

class Sampler {
public:
    // The ports must outlive the sampler; `descriptions` may be null. Opens nothing yet.
    explicit Sampler(IOKit& iokit, SensorDescriptions* descriptions = nullptr)
        : iokit_(iokit), describer_(descriptions) {}

    SampleResult sample();

    // The temperature keys still sampled, in the controller's index order.
    const std::vector<std::string>& keys() const { return keys_; }
    bool isOpen() const { return smc_ != nullptr; }

private:
    void judgeWiring(const std::string& key, double value, SampleResult& result);
    std::vector<Fan> connectedFans();

    IOKit& iokit_;
    SensorDescriptions* describer_;
    std::unique_ptr<SMC> smc_;
    std::vector<std::string> keys_;
    std::shared_ptr<const SensorDescriptionMap> descriptions_;
    std::set<std::string> judged_;   // keys whose first reading has been seen
    std::set<std::string> unwired_;  // of those, the ones presumed not wired until they read below the mark
    std::set<int> spun_;             // fans seen turning since start
};

}  // namespace kestrune
