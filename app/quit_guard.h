#pragma once
// Quitting never waits for hardware. Once quit() is called the process ends with its status within
// `bound`, whatever is still running by then (a thread stuck in the kernel ends with it); and when the
// guard goes, at once if a hardware reader is still stuck in a read, since such a reader uses state
// that exit handlers would free under it. Whoever owns one declares it first, so it goes last.
#include <chrono>
#include <optional>

namespace kestrune {

class QuitGuard {
public:
    // Long enough for a sample in flight to meet its read deadline and for the queues to join.
    static constexpr auto bound = std::chrono::seconds(3);

    QuitGuard() = default;
    ~QuitGuard();
    QuitGuard(const QuitGuard&) = delete;
    QuitGuard& operator=(const QuitGuard&) = delete;

    // Main thread, after the event loop has ended.
    void quit(int status);

private:
    std::optional<int> status_;
};

}  // namespace kestrune
