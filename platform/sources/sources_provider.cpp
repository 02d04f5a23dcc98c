#include "platform/sources/sources_provider.h"

namespace kestrune {

SourcesProvider::SourcesProvider(std::vector<std::unique_ptr<SensorSource>> sources)
    : sources_(std::move(sources)) {
    allocate();
}

void SourcesProvider::allocate() {
    // The old entries read the old allocation's keys in place: they go first.
    keys_.reset();
    std::vector<const std::vector<OfferedSensor>*> offers;
    for (const auto& source : sources_) offers.push_back(&source->offered());
    allocation_ = KeyAllocation::of(offers);
    std::vector<SmcKeyTable::Entry> entries;
    entries.reserve(allocation_.keys().size());
    for (const AllocatedKey& key : allocation_.keys()) {
        SmcKeyTable::Number value;
        if (!key.source) {
            value = [constant = key.constant]() -> std::optional<double> { return constant; };
        } else {
            value = [source = sources_[*key.source].get(), sensor = key.sensor] {
                return source->read(sensor);
            };
        }
        entries.push_back(SmcKeyTable::Entry::number(key.key, key.type, std::move(value)));
    }
    keys_ = std::make_unique<SmcKeyTable>(std::move(entries));
}

bool SourcesProvider::refresh(bool periodic) {
    // A watcher that tells every change leaves the periodic discovery nothing to find.
    bool told = changed_.exchange(false);
    for (const auto& source : sources_) told = source->changed() || told;
    if (!told && !(periodic && !watched_)) return false;
    bool joined = false;
    for (const auto& source : sources_) joined = source->rediscover() || joined;
    if (!joined) return false;
    allocate();
    return true;
}

SensorDescriptionMap SourcesProvider::describe() {
    SensorDescriptionMap out;
    for (const AllocatedKey& key : allocation_.keys())
        if (!key.name.empty())
            out.emplace(key.key, SensorDescription{
                                     key.name, key.unwiredFrom, key.shareOnly,
                                     key.source ? sources_[*key.source]->readAt(key.sensor) : std::nullopt});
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

std::set<std::string> SourcesProvider::asleep() {
    for (const auto& source : sources_) source->lookAtDevices();
    std::set<std::string> out;
    for (const AllocatedKey& key : allocation_.keys())
        if (key.source && sources_[*key.source]->asleep(key.sensor)) out.insert(key.key);
    return out;
}

}  // namespace kestrune
