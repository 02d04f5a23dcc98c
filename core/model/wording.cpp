/*
 * Supplies the English wording, a wording that remembers its lookups, and the filling of numbered
 * markers in a pattern.
 */
#include "core/model/wording.h"

#include <vector>

namespace kestrune {

const Wording& Wording::english() {
    static const Wording english;
    return english;
}

std::string RememberingWording::operator()(const char* source) const {
    // One lookup both finds and reserves the entry, keyed by the text itself, not its pointer.
    // seen_ changes here without a lock although the call is const.
    auto [it, fresh] = seen_.try_emplace(source);
    if (fresh) it->second = inner_(source);
    return it->second;
}

std::string filled(const std::string& pattern, std::initializer_list<std::string> args) {
    const std::vector<std::string> values(args);
    std::string out;
    out.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Markers are read in one pass, so an argument holding "%2" is never filled in itself.
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            // "%1" is index 0. Only one digit is read, so "%12" is the first argument followed by
            // "2".
            const auto index = static_cast<std::size_t>(pattern[i + 1] - '1');
            if (index < values.size()) {
                out += values[index];
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

}  // namespace kestrune
