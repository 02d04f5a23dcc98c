#pragma once
// Takes one complete sample of the machine. Opens the SMC client lazily and retries at every sample
// until it opens, discovers the temperature keys once, and drops for good every key that fails to
// read. Used only from the sampling queue.
#include <memory>
#include <string>
#include <vector>

#include "core/ports/iokit.h"
#include "core/sampling/sample_result.h"
#include "core/smc/smc.h"

namespace kestrune {

class Sampler {
public:
    // The IOKit port must outlive the sampler. Opens nothing yet.
    explicit Sampler(IOKit& iokit) : iokit_(iokit) {}

    SampleResult sample();

    // The temperature keys still sampled, in the controller's index order.
    const std::vector<std::string>& keys() const { return keys_; }
    bool isOpen() const { return smc_ != nullptr; }

private:
    IOKit& iokit_;
    std::unique_ptr<SMC> smc_;
    std::vector<std::string> keys_;
};

}  // namespace kestrune
