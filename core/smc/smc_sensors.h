#pragma once
// A machine's System Management Controller as its sensor source: every temperature key (its identity
// is the key itself, its group the one the key names), the whole machine's power ("PSTR") and the
// fans, read through the SMC client. Opens the client at the first read and at every read after until
// it opens; the keys are discovered again when the sampler asks for its periodic discovery. Used only
// from the sampling queue.
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/ports/iokit.h"
#include "core/ports/sensor_sources.h"
#include "core/smc/smc.h"

namespace kestrune {

class SmcSensors final : public SensorSources {
public:
    // The port must outlive the source.
    explicit SmcSensors(IOKit& iokit) : iokit_(iokit) {}

    SourceSample read(const std::set<std::string>& skip) override;
    bool refresh(bool periodic) override;

    bool isOpen() const { return smc_ != nullptr; }

private:
    void offerKeys(std::size_t fans);

    IOKit& iokit_;
    std::unique_ptr<SMC> smc_;
    bool discover_ = true;
    std::vector<std::string> temperatureKeys_;
    std::size_t fans_ = 0;  // fans offered, numbered from 0 as the controller numbers them
    std::shared_ptr<const std::vector<OfferedSensor>> offer_;
};

}  // namespace kestrune
