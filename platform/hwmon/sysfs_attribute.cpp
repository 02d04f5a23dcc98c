#include "platform/hwmon/sysfs_attribute.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kestrune::sysfs_attribute {

std::optional<std::string> readText(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer for ever; only a regular file (what
    // sysfs attributes are) is read.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // An attribute is at most one page; device-tree strings and labels are far shorter.
    char buffer[4096];
    ssize_t size;
    do {
        size = ::read(fd, buffer, sizeof buffer);
    } while (size < 0 && errno == EINTR);
    ::close(fd);
    if (size < 0) return std::nullopt;
    std::string text(buffer, static_cast<std::size_t>(size));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) text.pop_back();
    return text;
}

std::optional<long long> readInteger(const std::string& path) {
    auto text = readText(path);
    if (!text || text->empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(text->c_str(), &end, 10);
    if (errno != 0 || end == text->c_str() || *end != '\0') return std::nullopt;
    return value;
}

std::vector<std::string> listFolder(const std::string& path) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code error;
    // Error codes throughout: a folder that vanishes halfway is an empty or short list, not a throw.
    for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace kestrune::sysfs_attribute
