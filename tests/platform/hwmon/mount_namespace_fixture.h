#pragma once
// Runs code against libsensors over a fixture: libsensors reads only the real /sys/class/hwmon, so a
// child process takes a mount namespace of its own, puts a tmpfs over /sys/class and binds the
// fixture tree as /sys/class/hwmon. The mounts end with the child; the host never sees them.
#include <filesystem>
#include <functional>
#include <string>

namespace kestrune::test {

struct NamespaceRun {
    bool root = false;   // false: not running as root, nothing was tried
    bool ok = false;     // the child set up its namespace and `body` returned
    std::string output;  // what `body` returned, or why the child failed
};

// Bounded: a child that has not finished within `timeoutSeconds` is killed and reported as failed.
NamespaceRun runWithHwmonTree(const std::filesystem::path& hwmonTree,
                              const std::function<std::string()>& body, int timeoutSeconds = 60);

}  // namespace kestrune::test
