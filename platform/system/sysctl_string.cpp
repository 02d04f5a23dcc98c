/*
 * Answers a length query or a copy from one optional string, keeping no state between calls.
 */
#include "platform/system/sysctl_string.h"

#include <algorithm>
#include <cstring>

namespace kestrune {

int sysctlString(const std::optional<std::string>& value, void* out, std::size_t* length) {
    if (!value || !length) return -1;
    const std::size_t full = value->size() + 1;
    if (!out) {
        *length = full;
        return 0;
    }
    // For "M2", `full` is 3: a 2-byte buffer gets both letters, no terminating zero, and -1.
    const std::size_t n = std::min(*length, full);
    std::memcpy(out, value->c_str(), n);
    *length = n;
    return n == full ? 0 : -1;
}

}  // namespace kestrune
