#pragma once
// Follows the network path and measures the connection every 30 seconds and whenever the kind of link
// changes, publishing the latest reading. One lives for the whole run of the program.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/connection/connection_reading.h"
#include "core/model/lifetime.h"
#include "core/model/observable.h"
#include "core/ports/clock.h"
#include "core/ports/dispatch.h"
#include "core/ports/http_session.h"
#include "core/ports/path_monitor.h"
#include "core/ports/run_loop.h"

namespace kestrune {

class ConnectionMonitor : public Observable {
public:
    // Any HTTPS host that answers a plain GET here quickly with a small body will do.
    static constexpr std::string_view pingURL = "https://www.cloudflare.com/cdn-cgi/trace";

    // Everything the monitor works through. The adapters belong to the caller and must outlive both the
    // monitor and every probe it started: on quit, abort the session and join the background tasks
    // before destroying them.
    struct Ports {
        Dispatch& dispatch;
        PathMonitor& pathMonitor;
        HttpSession& session;
        RunLoop& runLoop;
        BackgroundTasks& backgroundTasks;
        Clock& clock;
        std::string pingURL;  // ConnectionMonitor::pingURL in the program
    };

    // Main thread. Starts following the path and the 30-second timer; the first probe waits for the
    // first path update that names a link, or for the first tick.
    explicit ConnectionMonitor(Ports ports);
    ~ConnectionMonitor();  // main thread; a probe still running is dropped when it ends

    ConnectionMonitor(const ConnectionMonitor&) = delete;
    ConnectionMonitor& operator=(const ConnectionMonitor&) = delete;

    // The latest completed reading; absent until the first probe ends. Main thread.
    const std::optional<ConnectionReading>& reading() const { return reading_; }

    // Starts one probe unless one is running, and returns at once. Main thread.
    void probe();

    // "Offline", "Wi-Fi" (tested first), "Wired" or "Other".
    static std::string linkName(const NetworkPath& path);

private:
    void linkChanged(const std::string& name);
    void publish(ConnectionReading reading);

    // Main-thread fields only; values from other threads arrive through asyncMain.
    std::optional<ConnectionReading> reading_;
    PathMonitor& pathMonitor_;
    std::string link_{LinkName::offline};
    std::unique_ptr<RepeatingTimer> timer_;
    bool running_ = false;
    HttpSession& session_;

    Dispatch& dispatch_;
    BackgroundTasks& backgroundTasks_;
    Clock& clock_;
    const std::string pingURL_;
    // Ended first thing in the destructor; main-thread callbacks do nothing after that.
    Lifetime lifetime_;
};

}  // namespace kestrune
