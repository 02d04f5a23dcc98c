#pragma once
// What the platform knows of the sensors it serves under the controller's keys, beyond their values:
// their names, which have stopped answering, whether the key table changed, which sleep. One port, as
// one provider (all of the machine's sources) answers all four. Each has a neutral answer, so a fake
// overrides only what its test is about. Asked on the sampling queue.
#include <set>
#include <string>
#include <vector>

#include "core/ports/sensor_descriptions.h"

namespace kestrune {

class SensorSources {
public:
    virtual ~SensorSources() = default;

    // Asked each time the sampler opens the controller.
    virtual SensorDescriptionMap describe() { return {}; }

    // Sensors whose read is stuck past its deadline, asked after a sample's reads to name the culprit
    // in the error text: names a user recognises ("nvme Composite"); empty while everything answers.
    virtual std::vector<std::string> notAnswering() const { return {}; }

    // Chips can come, go or be renumbered while the program runs (a module reload, a GPU reset, a
    // hot-plug). Asked before each sample: looks at the machine again when it has been told the machine
    // changed, or when `periodic` (the sampler's periodic discovery); true when the keys it serves
    // changed, so that the client must start over (keys and their types may differ).
    virtual bool refresh(bool /*periodic*/) { return false; }

    // The keys whose device sleeps now (a discrete GPU powered down on a hybrid laptop): reading them
    // would wake the device and keep it awake at every sample, so they are not read, not dropped, and
    // shown as asleep. Asked once before each sample's reads.
    virtual std::set<std::string> asleep() { return {}; }
};

}  // namespace kestrune
