#pragma once
// Keeps a file of the current readings in the Prometheus text format, for a node exporter's textfile
// collector: rewritten after every sample, on a queue of its own, through a temporary file in the same
// folder and a rename, so a reader never sees half a file.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/connection/connection_reading.h"
#include "core/ports/clock.h"
#include "core/ports/dispatch.h"
#include "platform/export/metrics_follower.h"

namespace kestrune {

class SensorStore;
class ConnectionMonitor;

class MetricsFile {
public:
    // Main thread. The dispatch and what it follows must outlive it.
    MetricsFile(std::filesystem::path path, Dispatch& dispatch, std::string machine);
    ~MetricsFile();  // unfollows; a write in flight finishes
    MetricsFile(const MetricsFile&) = delete;
    MetricsFile& operator=(const MetricsFile&) = delete;

    void follow(SensorStore& store, ConnectionMonitor* monitor);

    // Writes `text` to `path` through a temporary file and a rename; an error text on failure.
    static std::optional<std::string> replace(const std::filesystem::path& path, const std::string& text);

private:
    std::filesystem::path path_;
    std::unique_ptr<SerialQueue> queue_;
    bool errorTold_ = false;                   // on the queue
    std::optional<MetricsFollower> follower_;  // queues each sample's text on queue_
};

}  // namespace kestrune
