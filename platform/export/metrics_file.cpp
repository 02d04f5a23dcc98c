#include "platform/export/metrics_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/connection/connection_monitor.h"
#include "core/export/machine_report.h"
#include "core/sampling/sensor_store.h"

namespace kestrune {

MetricsFile::MetricsFile(std::filesystem::path path, Dispatch& dispatch, std::string machine)
    : path_(std::move(path)),
      dispatch_(dispatch),
      machine_(std::move(machine)),
      queue_(dispatch.makeSerialQueue("kestrune.metrics", QualityOfService::utility)) {}

MetricsFile::~MetricsFile() {
    subscription_.reset();
    queue_.reset();
}

void MetricsFile::follow(SensorStore& store, ConnectionMonitor* monitor) {
    subscription_ = Subscription(store, dispatch_, [this, &store, monitor] {
        // Pinning a sensor also tells; only a new sample is worth a new file.
        if (written_ && store.current().date == lastDate_) return;
        written_ = true;
        lastDate_ = store.current().date;
        MachineReport report = MachineReport::from(store, machine_);
        if (monitor) report.connection = monitor->reading();
        queue_->async([this, text = report.metrics()] {
            auto error = replace(path_, text);
            if (error && !errorTold_) std::fprintf(stderr, "kestrune: metrics file: %s\n", error->c_str());
            errorTold_ = errorTold_ || error.has_value();
        });
    });
    // A scraper reads the file on its own schedule and expects each sample in it as it is taken.
    store.heed("metrics", [](const SensorState&, const SensorState&) { return true; });
}

std::optional<std::string> MetricsFile::replace(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::path temporary = path;
    temporary += ".tmp-" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return "cannot write " + temporary.string() + ": " + std::strerror(errno);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string why = std::strerror(errno);
            ::close(fd);
            ::unlink(temporary.c_str());
            return "cannot write " + temporary.string() + ": " + why;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        ::unlink(temporary.c_str());
        return "cannot replace " + path.string() + ": " + why;
    }
    return std::nullopt;
}

}  // namespace kestrune
