#pragma once
// The IOKit result codes the stand-in IOKit answers with. They keep IOKit's own values because the error
// texts print the code ("error 0xe00002c7"), and a user or a bug report can look those up.
#include "core/ports/iokit.h"

namespace kestrune {

inline constexpr kern_return_t kIOReturnError = static_cast<kern_return_t>(0xe00002bc);
inline constexpr kern_return_t kIOReturnNotPrivileged = static_cast<kern_return_t>(0xe00002c1);
inline constexpr kern_return_t kIOReturnBadArgument = static_cast<kern_return_t>(0xe00002c2);
inline constexpr kern_return_t kIOReturnUnsupported = static_cast<kern_return_t>(0xe00002c7);
inline constexpr kern_return_t kIOReturnNotOpen = static_cast<kern_return_t>(0xe00002cd);

}  // namespace kestrune
