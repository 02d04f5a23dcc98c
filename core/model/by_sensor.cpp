/*
 * Converts between the stored list of tab-separated entries and a map keyed by identity. read()
 * splits each entry, checks it and drops what does not fit. write() joins without checking, so its
 * callers must keep tabs out of identities and fields, or read() will count too many fields and
 * skip the entry.
 */
#include "core/model/by_sensor.h"

#include <algorithm>

namespace kestrune::BySensor {

bool usableIdentity(std::string_view identity) {
    return !identity.empty() && identity.size() <= identityLength &&
           std::all_of(identity.begin(), identity.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

std::map<std::string, std::vector<std::string>> read(const std::optional<std::vector<std::string>>& stored,
                                                     std::size_t fields) {
    std::map<std::string, std::vector<std::string>> out;
    if (!stored) return out;
    for (const std::string& entry : *stored) {
        // Counts accepted identities, so skipped entries do not use up the limit.
        if (out.size() >= entryLimit) break;
        std::vector<std::string> parts;
        std::size_t start = 0;
        for (std::size_t tab; (tab = entry.find('\t', start)) != std::string::npos; start = tab + 1)
            parts.push_back(entry.substr(start, tab - start));
        // The rest after the last tab is a field even when empty.
        parts.push_back(entry.substr(start));
        if (parts.size() != fields + 1 || !usableIdentity(parts[0])) continue;
        const std::string identity = parts[0];
        parts.erase(parts.begin());
        // emplace leaves an existing identity untouched, which makes the first one win.
        out.emplace(identity, std::move(parts));
    }
    return out;
}

std::vector<std::string> write(const std::map<std::string, std::vector<std::string>>& entries) {
    std::vector<std::string> out;
    for (const auto& [identity, fields] : entries) {
        std::string entry = identity;
        for (const std::string& field : fields) entry += '\t' + field;
        out.push_back(std::move(entry));
    }
    return out;
}

}  // namespace kestrune::BySensor
