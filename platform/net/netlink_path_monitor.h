#pragma once
// The network path over rtnetlink. A watcher thread listens for link and route messages and, after each
// burst of them, reads the links and default routes afresh from the kernel (a fresh dump, never a copy
// kept up to date by the messages, which can go stale), then turns them into a path (see PathClassifier).
//
// What is handed over, and when:
// - Losing the path is handed over at once; so is the loss when an interface under a default route went
//   down or lost its carrier and came back within one burst: every loss reaches the handler.
// - A path that appears or changes kind is handed over once it has held for `settleTime`, so a link that
//   flaps ten times in a second costs one probe on the link it ends on, not ten.
// - Nothing else: the first path follows at once, later ones only when they differ from the last one.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "core/ports/path_monitor.h"
#include "platform/net/path_classifier.h"

namespace kestrune {

class NetlinkPathMonitor : public PathMonitor {
public:
    static constexpr std::chrono::milliseconds settleTime{250};
    // A link that never stops flapping is still measured now and then.
    static constexpr std::chrono::milliseconds longestSettle{2000};

    explicit NetlinkPathMonitor(std::string sysfsNetRoot = "/sys/class/net");
    ~NetlinkPathMonitor() override;  // cancels

    NetlinkPathMonitor(const NetlinkPathMonitor&) = delete;
    NetlinkPathMonitor& operator=(const NetlinkPathMonitor&) = delete;

    void setUpdateHandler(std::function<void(const NetworkPath&)> handler) override;
    // Called on the watcher thread whenever the network under the default routes may have changed even
    // where the path's kind did not: a default route, its interface or its gateway came or went, or an
    // interface under one went down or lost its carrier. Connections kept from before may be dead.
    // Set it before start.
    void setNetworkChangeHandler(std::function<void()> handler);
    // Watches in the network namespace of the calling thread.
    void start() override;
    // Joins the watcher; the handlers are not called after it returns.
    void cancel() override;

    // Returns once the watcher has applied every message the kernel sent it so far, read the links and
    // routes afresh and handed over what they settle to (waiting out `settleTime` if a change is
    // settling). False when no watcher runs or it did not answer within `limit`. Lets tests check
    // each step of a sequence without guessing how long to wait.
    bool sync(std::chrono::milliseconds limit = std::chrono::seconds(10));

private:
    void watch(std::function<void(const NetworkPath&)> handler, std::function<void()> networkChanged);
    void acknowledge(std::uint64_t request);
    std::uint64_t takeSyncRequest();
    // Answers sync requests until cancelled: what runs when rtnetlink cannot be had.
    void waitForCancel();

    PathClassifier classifier_;
    std::function<void(const NetworkPath&)> handler_;
    std::function<void()> networkChanged_;
    int wakeFd_ = -1;  // eventfd that tells the watcher to stop
    int syncFd_ = -1;  // eventfd that asks the watcher for a sync
    std::thread watcher_;

    std::mutex syncMutex_;
    std::condition_variable synced_;
    std::uint64_t syncRequested_ = 0;
    std::uint64_t syncDone_ = 0;
};

}  // namespace kestrune
