/*
 * Moves each text the follower makes to disk without holding up the thread that made it. The
 * follower's sink only queues a task on queue_; the task runs replace(), which fills a temporary
 * file and renames it over the target. Tasks use path_ and errorTold_ through `this`, so the queue
 * must be gone before those members are.
 */
#include "platform/export/metrics_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kestrune {

MetricsFile::MetricsFile(std::filesystem::path path, Dispatch& dispatch, std::string machine)
    : path_(std::move(path)),
      queue_(dispatch.makeSerialQueue("kestrune.metrics", QualityOfService::utility)),
      follower_(std::in_place, dispatch, std::move(machine), [this](std::string text) {
          queue_->async([this, text = std::move(text)] {
              auto error = replace(path_, text);
              // errorTold_ is never reset, so a disk that stays full is told once, not after each
              // sample.
              if (error && !errorTold_) std::fprintf(stderr, "kestrune: metrics file: %s\n", error->c_str());
              errorTold_ = errorTold_ || error.has_value();
          });
      }) {}

MetricsFile::~MetricsFile() {
    // No new write is queued once the queue starts to go; the one in flight finishes.
    follower_.reset();
    queue_.reset();
}

void MetricsFile::follow(SensorStore& store, ConnectionMonitor* monitor) {
    follower_->follow(store, monitor);
}

std::optional<std::string> MetricsFile::replace(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::path temporary = path;
    temporary += ".tmp-" + std::to_string(::getpid());
    // O_TRUNC reuses a leftover from the same pid; O_NOFOLLOW refuses a symbolic link at that
    // name.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return "cannot write " + temporary.string() + ": " + std::strerror(errno);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Saved first, since close and unlink may change errno.
            const std::string why = std::strerror(errno);
            ::close(fd);
            ::unlink(temporary.c_str());
            return "cannot write " + temporary.string() + ": " + why;
        }
        done += static_cast<std::size_t>(n);
    }
    // close may report a late write error; the rename is then skipped and the old file stays.
    if (::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        ::unlink(temporary.c_str());
        return "cannot replace " + path.string() + ": " + why;
    }
    return std::nullopt;
}

}  // namespace kestrune
