#pragma once
// A network namespace of the test's own, so route and link changes touch nothing on the machine.
// Needs root; removed again when the object goes.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/child_process.h"

namespace kestrune::test {

class NetworkNamespace {
public:
    NetworkNamespace() : name_("kestrune-test-" + std::to_string(getpid())) {
        if (geteuid() != 0) return;
        runChild({"ip", "netns", "del", name_});  // left over from a killed run with the same pid
        ok_ = runChild({"ip", "netns", "add", name_}) == 0 && ip({"link", "set", "lo", "up"});
    }
    ~NetworkNamespace() {
        leave();
        if (ok_) runChild({"ip", "netns", "del", name_});
    }
    NetworkNamespace(const NetworkNamespace&) = delete;
    NetworkNamespace& operator=(const NetworkNamespace&) = delete;

    bool ok() const { return ok_; }
    // `ip -n <namespace> args...`; true when it succeeded.
    bool ip(std::vector<std::string> args) const {
        args.insert(args.begin(), {"ip", "-n", name_});
        return runChild(args) == 0;
    }
    // Moves the calling thread in; threads and processes it starts afterwards are in it too.
    bool enter() {
        if (!ok_ || home_ != -1) return false;
        home_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        const int target = open(("/run/netns/" + name_).c_str(), O_RDONLY | O_CLOEXEC);
        const bool entered = home_ != -1 && target != -1 && setns(target, CLONE_NEWNET) == 0;
        if (target != -1) close(target);
        if (!entered) leave();
        return entered;
    }
    void leave() {
        if (home_ == -1) return;
        setns(home_, CLONE_NEWNET);
        close(home_);
        home_ = -1;
    }

private:
    std::string name_;
    bool ok_ = false;
    int home_ = -1;
};

}  // namespace kestrune::test
