#pragma once
// A scripted sensor source for the core's tests: an offer and the value each sensor gives, with a count
// of the batches read and of the sensors asked for.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/ports/sensor_sources.h"

namespace kestrune::test {

class FakeSensorSources : public SensorSources {
public:
    std::vector<OfferedSensor> offer;
    std::map<std::string, double> values;  // by identity; a sensor missing here does not answer
    std::set<std::string> asleep;
    std::map<std::string, std::int64_t> readAt;
    std::vector<std::string> notAnswering;
    bool changed = false;  // the next refresh reports a new offer
    int batches = 0;
    std::map<std::string, int> reads;  // by identity

    // A temperature.
    OfferedSensor& add(std::string id, SensorGroup group, std::string name = {}) {
        offer.push_back(OfferedSensor{std::move(id)});
        offer.back().group = group;
        offer.back().name = std::move(name);
        shared_.reset();
        return offer.back();
    }

    SourceSample read(const std::set<std::string>& skip) override {
        ++batches;
        if (!shared_) shared_ = std::make_shared<const std::vector<OfferedSensor>>(offer);
        SourceSample out{shared_, std::vector<SensorReading>(offer.size()), notAnswering, std::nullopt};
        for (std::size_t i = 0; i < offer.size(); ++i) {
            const std::string& id = offer[i].id;
            if (auto at = readAt.find(id); at != readAt.end()) out.readings[i].readAt = at->second;
            if (asleep.count(id)) {
                out.readings[i].asleep = true;
                continue;
            }
            if (skip.count(id)) continue;
            ++reads[id];
            if (auto v = values.find(id); v != values.end()) out.readings[i].value = v->second;
        }
        return out;
    }
    bool refresh(bool) override {
        if (!changed) return false;
        changed = false;
        shared_.reset();
        return true;
    }

private:
    std::shared_ptr<const std::vector<OfferedSensor>> shared_;
};

}  // namespace kestrune::test
