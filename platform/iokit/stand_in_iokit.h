#pragma once
// IOKit on Linux: a registry of services by class name. Matching hands out a service object that the
// caller releases; opening it yields a user-client connection that answers struct-method calls until
// it is closed. Services are registered before use; afterwards every call comes from one thread (the
// sampling queue).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ports/iokit.h"

namespace kestrune {

class StandInIOKit : public IOKit {
public:
    // One open connection to a service.
    class UserClient {
    public:
        virtual ~UserClient() = default;
        virtual kern_return_t callStructMethod(std::uint32_t selector, const void* input,
                                               std::size_t inputSize, void* output,
                                               std::size_t* outputSize) = 0;
    };

    class Service {
    public:
        virtual ~Service() = default;
        // Opens a connection of `type`; on success *client holds it. A non-zero result is the failure.
        virtual kern_return_t open(std::uint32_t type, std::unique_ptr<UserClient>* client) = 0;
    };

    // Services of one class are matched in the order they were registered.
    void registerService(std::string className, std::shared_ptr<Service> service);

    Matching serviceMatching(const std::string& className) override;
    io_service_t getMatchingService(const Matching& matching) override;
    kern_return_t serviceOpen(io_service_t service, std::uint32_t type, io_connect_t* connect) override;
    kern_return_t objectRelease(io_object_t object) override;
    kern_return_t connectCallStructMethod(io_connect_t connection, std::uint32_t selector, const void* input,
                                          std::size_t inputSize, void* output,
                                          std::size_t* outputSize) override;
    kern_return_t serviceClose(io_connect_t connection) override;

    // Struct-method calls made so far, answered or not.
    std::uint64_t exchangeCount() const { return exchanges_; }
    // Service objects not yet released and connections not yet closed, to find leaks.
    std::size_t liveObjectCount() const { return objects_.size(); }
    std::size_t openConnectionCount() const { return connections_.size(); }

private:
    std::uint32_t nextHandle();

    std::vector<std::pair<std::string, std::shared_ptr<Service>>> registry_;
    std::map<io_object_t, std::shared_ptr<Service>> objects_;
    std::map<io_connect_t, std::unique_ptr<UserClient>> connections_;
    std::uint32_t lastHandle_ = 0x1000;
    std::uint64_t exchanges_ = 0;
};

}  // namespace kestrune
