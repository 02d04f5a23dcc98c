/*
 * Keeps services by class name and hands out numeric handles for matched objects and open
 * connections. A handle from getMatchingService() goes to serviceOpen(), and the connection that
 * yields goes to connectCallStructMethod(), which forwards to the client the service made. Handles
 * stay valid until objectRelease() or serviceClose() erases them.
 */
#include "platform/iokit/stand_in_iokit.h"

#include "platform/iokit/io_return.h"

namespace kestrune {

void StandInIOKit::registerService(std::string className, std::shared_ptr<Service> service) {
    registry_.emplace_back(std::move(className), std::move(service));
}

IOKit::Matching StandInIOKit::serviceMatching(const std::string& className) {
    return Matching{className};
}

io_service_t StandInIOKit::getMatchingService(const Matching& matching) {
    for (const auto& [className, service] : registry_) {
        if (className != matching.className) continue;
        io_service_t handle = nextHandle();
        // Each match gets a handle of its own, even for the same service, so two matches need two
        // releases.
        objects_.emplace(handle, service);
        return handle;
    }
    return 0;
}

kern_return_t StandInIOKit::serviceOpen(io_service_t service, std::uint32_t type, io_connect_t* connect) {
    auto it = objects_.find(service);
    if (it == objects_.end() || connect == nullptr) return kIOReturnBadArgument;
    std::unique_ptr<UserClient> client;
    kern_return_t result = it->second->open(type, &client);
    if (result != kIOReturnSuccess) return result;
    // Success without a client must not reach connections_, where a later call would go through a
    // null pointer.
    if (!client) return kIOReturnError;
    io_connect_t handle = nextHandle();
    connections_.emplace(handle, std::move(client));
    *connect = handle;
    return kIOReturnSuccess;
}

kern_return_t StandInIOKit::objectRelease(io_object_t object) {
    // Only this handle goes: the registry still holds the service, and connections already opened
    // stay open.
    return objects_.erase(object) == 1 ? kIOReturnSuccess : kIOReturnBadArgument;
}

kern_return_t StandInIOKit::connectCallStructMethod(io_connect_t connection, std::uint32_t selector,
                                                    const void* input, std::size_t inputSize, void* output,
                                                    std::size_t* outputSize) {
    ++exchanges_;
    auto it = connections_.find(connection);
    if (it == connections_.end()) return kIOReturnNotOpen;
    if (input == nullptr || output == nullptr || outputSize == nullptr) return kIOReturnBadArgument;
    return it->second->callStructMethod(selector, input, inputSize, output, outputSize);
}

kern_return_t StandInIOKit::serviceClose(io_connect_t connection) {
    // Erasing destroys the client, so closing the same handle twice gives kIOReturnBadArgument the
    // second time.
    return connections_.erase(connection) == 1 ? kIOReturnSuccess : kIOReturnBadArgument;
}

std::uint32_t StandInIOKit::nextHandle() {
    // Objects and connections share one namespace, as port names do, so a handle of one kind never
    // passes for the other. Zero means "none" and is never handed out.
    if (++lastHandle_ == 0) ++lastHandle_;
    // The counter is raised first, so the first handle is 0x1001.
    return lastHandle_;
}

}  // namespace kestrune
