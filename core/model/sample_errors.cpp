/*
 * Builds English error messages from patterns and translates finished ones later. worded() tries
 * the whole text first, then looks for a pattern that could have produced it. The part in place of
 * %1 is translated by the same function, so nested messages work too.
 */
#include "core/model/sample_errors.h"

#include <array>
#include <string_view>

namespace kestrune::SampleErrors {

std::string accessFailed(const std::string& why) {
    return filled(accessFailedPattern, {why});
}

std::string stoppedAnswering(const std::string& names) {
    return filled(stoppedAnsweringPattern, {names});
}

std::string worded(const std::string& english, const Wording& wording) {
    if (const std::string whole = wording(english.c_str()); whole != english) return whole;
    constexpr std::array patterns = {accessFailedPattern, stoppedAnsweringPattern, openFailedPattern};
    for (const char* pattern : patterns) {
        const std::string_view p(pattern);
        const auto marker = p.find("%1");
        // Relies on every pattern containing %1.
        const auto head = p.substr(0, marker), tail = p.substr(marker + 2);
        const std::string_view text(english);
        // The size check keeps head and tail from matching overlapping characters.
        if (text.size() < head.size() + tail.size() || !text.starts_with(head) || !text.ends_with(tail))
            continue;
        const std::string part(text.substr(head.size(), text.size() - head.size() - tail.size()));
        return filled(wording(pattern), {worded(part, wording)});
    }
    return english;
}

}  // namespace kestrune::SampleErrors
