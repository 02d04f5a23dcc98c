#include "platform/sources/sources_provider.h"

#include <algorithm>

#include "platform/sources/key_allocator.h"

namespace kestrune {

SourcesProvider::SourcesProvider(std::vector<std::unique_ptr<SensorSource>> sources)
    : sources_(std::move(sources)) {
    gather();
}

// Two sensors the sources cannot tell apart (two chips with no device behind them and one name) keep
// their order: the later one is numbered.
void SourcesProvider::gather() {
    auto offer = std::make_shared<std::vector<OfferedSensor>>();
    starts_.clear();
    std::map<std::string, int> seen;
    for (const auto& source : sources_) {
        const std::size_t start = offer->size();
        starts_.push_back(start);
        for (OfferedSensor sensor : source->offered()) {
            if (const int n = ++seen[sensor.id]; n > 1) sensor.id += "#" + std::to_string(n);
            if (sensor.kind == OfferedSensor::Kind::fanMinimum ||
                sensor.kind == OfferedSensor::Kind::fanMaximum)
                sensor.limits += start;
            offer->push_back(std::move(sensor));
        }
    }
    offer_ = std::move(offer);
}

bool SourcesProvider::refresh(bool periodic) {
    // A watcher that tells every change leaves the periodic discovery nothing to find.
    bool told = changed_.exchange(false);
    for (const auto& source : sources_) told = source->changed() || told;
    if (!told && !(periodic && !watched_)) return false;
    bool joined = false;
    for (const auto& source : sources_) joined = source->rediscover() || joined;
    if (!joined) return false;
    gather();
    return true;
}

SourceSample SourcesProvider::read(const std::set<std::string>& skip) {
    SourceSample out;
    out.sensors = offer_;
    out.readings.resize(offer_->size());
    std::vector<std::size_t> wanted;
    for (std::size_t s = 0; s < sources_.size(); ++s) {
        SensorSource& source = *sources_[s];
        const std::size_t start = starts_[s];
        // What the source offers now may have grown under a listing that returned late: its newcomers
        // are read once the offer is gathered again.
        const std::size_t end = s + 1 < starts_.size() ? starts_[s + 1] : offer_->size();
        const std::size_t count = std::min(end - start, source.offered().size());
        source.lookAtDevices();
        wanted.clear();
        for (std::size_t i = 0; i < count; ++i) {
            SensorReading& reading = out.readings[start + i];
            if (source.asleep(i)) {
                reading.asleep = true;
                continue;
            }
            const OfferedSensor& sensor = (*offer_)[start + i];
            if (!skip.empty() && sensor.kind == OfferedSensor::Kind::temperature && skip.count(sensor.id))
                continue;
            wanted.push_back(i);
        }
        if (!wanted.empty()) {
            auto values = source.readAll(wanted);
            for (std::size_t k = 0; k < wanted.size() && k < values.size(); ++k)
                out.readings[start + wanted[k]].value = values[k];
        }
        // Asked after the reads, which may have just taken a fresh value.
        for (std::size_t i = 0; i < count; ++i) out.readings[start + i].readAt = source.readAt(i);
        auto stuck = source.notAnswering();
        out.notAnswering.insert(out.notAnswering.end(), stuck.begin(), stuck.end());
    }
    return out;
}

std::vector<std::string> SourcesProvider::notAnswering() const {
    std::vector<std::string> out;
    for (const auto& source : sources_) {
        auto names = source->notAnswering();
        out.insert(out.end(), names.begin(), names.end());
    }
    return out;
}

std::map<std::string, std::string> SourcesProvider::legacyKeys() const {
    return legacyKeyMap(*offer_, starts_);
}

}  // namespace kestrune
