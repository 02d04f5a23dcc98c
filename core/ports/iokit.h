#pragma once
// The IOKit operations the SMC client needs, and nothing more. Handles are plain numbers and 0 means
// "none", IOKit's own convention, so the client's checks read the same against every implementation:
// the stand-in IOKit in platform/ and scripted fakes in tests.
#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrune {

using kern_return_t = std::int32_t;
using io_object_t = std::uint32_t;
using io_service_t = io_object_t;
using io_connect_t = std::uint32_t;

inline constexpr kern_return_t kIOReturnSuccess = 0;

class IOKit {
public:
    // A matching description: which class of service to look for.
    struct Matching {
        std::string className;
    };

    virtual ~IOKit() = default;

    virtual Matching serviceMatching(const std::string& className) = 0;
    // The first service of the described class, or 0 when there is none.
    virtual io_service_t getMatchingService(const Matching& matching) = 0;
    // Opens a user-client connection of `type` for the calling task; the handle goes to *connect.
    virtual kern_return_t serviceOpen(io_service_t service, std::uint32_t type, io_connect_t* connect) = 0;
    virtual kern_return_t objectRelease(io_object_t object) = 0;
    // The caller owns both buffers; *outputSize holds the output's capacity on entry.
    virtual kern_return_t connectCallStructMethod(io_connect_t connection, std::uint32_t selector,
                                                  const void* input, std::size_t inputSize, void* output,
                                                  std::size_t* outputSize) = 0;
    virtual kern_return_t serviceClose(io_connect_t connection) = 0;
};

}  // namespace kestrune
