/*
 * Answers every read with the fixed message as the sample's error.
 */
#include "platform/sources/no_sensors_source.h"

namespace kestrune {

SourceSample NoSensorsSource::read(const std::set<std::string>&) {
    SourceSample sample;
    sample.error = message;
    return sample;
}

}  // namespace kestrune
