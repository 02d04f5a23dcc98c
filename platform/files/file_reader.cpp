#include "platform/files/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <system_error>

namespace kestrune::files {

namespace {
constexpr std::size_t maxFileSize = 1 << 20;
}  // namespace

std::optional<std::string> readFile(const std::filesystem::path& path) {
    // Without O_NONBLOCK, opening a FIFO put in a kernel file's place would wait for a writer for ever;
    // only a regular file (what sysfs and proc files are) is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t size = ::read(fd, buffer, sizeof buffer);
        if (size < 0 && errno == EINTR) continue;
        if (size <= 0 || text.size() + static_cast<std::size_t>(size) > maxFileSize) {
            ::close(fd);
            if (size == 0) return text;
            return std::nullopt;
        }
        text.append(buffer, static_cast<std::size_t>(size));
    }
}

std::string_view trim(std::string_view text) {
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) || c == '\0'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<std::string> readText(const std::filesystem::path& path) {
    auto text = readFile(path);
    if (!text) return std::nullopt;
    return std::string(trim(*text));
}

std::optional<long long> readInteger(const std::filesystem::path& path) {
    auto text = readText(path);
    if (!text) return std::nullopt;
    long long value = 0;
    const char* end = text->data() + text->size();
    auto [stop, error] = std::from_chars(text->data(), end, value);
    if (error != std::errc{} || stop != end || text->empty()) return std::nullopt;
    return value;
}

std::vector<std::string> listFolder(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code error;
    // Error codes throughout: a folder that vanishes halfway is an empty or short list, not a throw.
    for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace kestrune::files
