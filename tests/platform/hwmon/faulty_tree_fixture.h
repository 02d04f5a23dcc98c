#pragma once
// A small FUSE file system for hardware faults: it serves a backing folder as it is (renames,
// removals and new files show at once, nothing is cached) and lets a test make chosen files misbehave
// the way a driver can: a read that never returns (until its reader is killed, as a driver's killable
// wait), one that takes seconds, one that fails with EIO once or a number of times. It speaks /dev/fuse
// directly, so it needs no library, only root and a mount namespace (see mount_namespace_fixture.h) to mount
// in.
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace kestrune::test {

class FaultyTree {
public:
    struct Fault {
        enum class Kind { none, hang, slow, fail };
        Kind kind = Kind::none;
        std::chrono::milliseconds delay{0};  // slow: how long a read takes
        int failures = 0;                    // fail: how many reads fail before reads answer again
    };

    explicit FaultyTree(std::filesystem::path backing);
    // Unmounts; a read still held answers with an error as the connection goes.
    ~FaultyTree();
    FaultyTree(const FaultyTree&) = delete;
    FaultyTree& operator=(const FaultyTree&) = delete;

    // Mounts over `at` in the calling process's mount namespace; an error text when it cannot.
    std::string mount(const std::filesystem::path& at);

    // `path` is relative to the backing folder, as "hwmon2/temp1_input".
    void setFault(const std::string& path, Fault fault);
    void clearFaults();
    // Answers every read held by a hang now (with the file's contents).
    void releaseHeld();
    // Reads of `path` that reached the file system.
    int reads(const std::string& path);

private:
    struct Server;
    std::shared_ptr<Server> server_;
    std::thread thread_;
};

}  // namespace kestrune::test
