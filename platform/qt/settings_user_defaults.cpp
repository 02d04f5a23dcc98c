#include "platform/qt/settings_user_defaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <optional>

namespace kestrune {

namespace {

// A settings file past this is not ours; it is read as far as this.
constexpr std::size_t maxFileSize = 1 << 20;

QString qKey(const std::string& key) {
    return QString::fromStdString(key);
}

enum class FileKind { none, regular, other };

FileKind kindOf(const QString& fileName) {
    struct stat info {};
    if (fileName.isEmpty() || ::stat(QFile::encodeName(fileName).constData(), &info) != 0)
        return FileKind::none;
    return S_ISREG(info.st_mode) ? FileKind::regular : FileKind::other;
}

// The file's bytes, if it is a regular file; opened without waiting, so a FIFO put in its place after
// the check is refused too.
std::optional<std::string> readRegularFile(const QString& fileName) {
    int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string text;
    char buffer[16384];
    while (text.size() < maxFileSize) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (text.size() > maxFileSize) text.resize(maxFileSize);
    return text;
}

void appendUtf8(std::string& out, unsigned long code) {
    if (code > 0x10FFFF) return;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// A key as the INI format writes it: '\' separates groups, %XX escapes a byte.
std::string unescapedKey(const std::string& raw) {
    std::string key;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\') {
            key += '/';
        } else if (raw[i] == '%' && i + 2 < raw.size() &&
                   std::isxdigit(static_cast<unsigned char>(raw[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(raw[i + 2]))) {
            key += static_cast<char>(std::strtoul(raw.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            key += raw[i];
        }
    }
    return key;
}

// A value as the INI format writes a plain string: quotes, backslash escapes, and a leading "@"
// doubled. None for anything else (a list, or an "@Type(...)" value, which is never decoded).
std::optional<std::string> plainString(const std::string& raw) {
    const std::string value = trimmed(raw);
    std::string out;
    bool quoted = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '"') {
            quoted = !quoted;
        } else if ((c == ',' || c == ';') && !quoted) {
            if (c == ',') return std::nullopt;  // a list of strings, not one
            break;                              // a comment
        } else if (c == '\\' && i + 1 < value.size()) {
            const char e = value[++i];
            switch (e) {
                case 'a':
                    out += '\a';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'v':
                    out += '\v';
                    break;
                case 'x': {
                    std::size_t end = i + 1;
                    while (end < value.size() && end - i <= 4 &&
                           std::isxdigit(static_cast<unsigned char>(value[end])))
                        ++end;
                    appendUtf8(out, std::strtoul(value.substr(i + 1, end - i - 1).c_str(), nullptr, 16));
                    i = end - 1;
                    break;
                }
                case '0':
                case '1':
                case '2':
                case '3':
                case '4':
                case '5':
                case '6':
                case '7': {
                    std::size_t end = i;
                    while (end < value.size() && end - i < 3 && value[end] >= '0' && value[end] <= '7') ++end;
                    appendUtf8(out, std::strtoul(value.substr(i, end - i).c_str(), nullptr, 8));
                    i = end - 1;
                    break;
                }
                default:
                    out += e;
                    break;
            }
        } else {
            out += c;
        }
    }
    if (!out.empty() && out.front() == '@') {
        if (out.size() < 2 || out[1] != '@') return std::nullopt;  // a typed value
        out.erase(0, 1);
    }
    return out;
}

// Every key of an INI file with its value still as written, later lines winning, as QSettings reads it.
std::map<std::string, std::string> rawEntries(const std::string& text) {
    std::map<std::string, std::string> entries;
    std::string section;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = trimmed(text.substr(at, end - at));
        at = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            const auto close = line.find(']');
            section =
                unescapedKey(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            if (section == "General") section.clear();
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = unescapedKey(trimmed(line.substr(0, equals)));
        entries[section.empty() ? key : section + "/" + key] = line.substr(equals + 1);
    }
    return entries;
}

}  // namespace

SettingsUserDefaults::SettingsUserDefaults(Storage storage) {
    if (storage == Storage::memory) return;
    // QSettings reads its files as it is made, so they are looked at first. Where they are is asked of
    // a settings object for an application that has no file: its folder is ours.
    const QString probe = QSettings(QSettings::UserScope, "Kestrune", "kestrune-location").fileName();
    const QString folder = QFileInfo(probe).path();
    for (const QString& file : {folder + "/Kestrune.conf", QFileInfo(folder).path() + "/Kestrune.conf"}) {
        if (kindOf(file) == FileKind::other) return;
    }
    settings_ = std::make_unique<QSettings>(QSettings::UserScope, "Kestrune", "Kestrune");
}

const std::map<std::string, std::string>& SettingsUserDefaults::entries() {
    if (!entries_) {
        entries_ = std::map<std::string, std::string>{};
        if (auto text = readRegularFile(settings_->fileName())) *entries_ = rawEntries(*text);
    }
    return *entries_;
}

// Arrays are stored as QSettings arrays (a "size" entry and one numbered entry per string), not as a
// QStringList value: the INI format reads a one-element list back as a plain string and an empty one as
// nothing, so a list value could not be told from a value of another kind, nor an empty list from none.
std::optional<std::vector<std::string>> SettingsUserDefaults::stringArray(const std::string& key) {
    // What this process wrote holds, whether or not the file could take it.
    if (auto it = memoryArrays_.find(key); it != memoryArrays_.end()) return it->second;
    if (!settings_ || memoryStrings_.count(key)) return std::nullopt;
    const auto& all = entries();
    auto sizeEntry = all.find(key + "/size");
    if (sizeEntry == all.end()) return std::nullopt;
    const std::string sizeText = trimmed(sizeEntry->second);
    if (sizeText.empty() || sizeText.size() > 9 ||
        sizeText.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int size = std::atoi(sizeText.c_str());
    if (size > maxArraySize) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(size));
    for (int i = 1; i <= size; ++i) {
        auto entry = all.find(key + "/" + std::to_string(i) + "/value");
        if (entry == all.end()) return std::nullopt;
        auto item = plainString(entry->second);
        if (!item) return std::nullopt;
        out.push_back(std::move(*item));
    }
    return out;
}

void SettingsUserDefaults::setStringArray(const std::string& key, const std::vector<std::string>& value) {
    memoryStrings_.erase(key);
    memoryArrays_[key] = value;
    if (!settings_) return;
    const QString k = qKey(key);
    settings_->remove(k);  // whatever was there, of any kind
    settings_->beginWriteArray(k, static_cast<int>(value.size()));
    for (int i = 0; i < static_cast<int>(value.size()); ++i) {
        settings_->setArrayIndex(i);
        settings_->setValue("value", QString::fromStdString(value[static_cast<std::size_t>(i)]));
    }
    settings_->endArray();
    settings_->sync();  // written at once, so a crash loses nothing
}

std::optional<std::string> SettingsUserDefaults::string(const std::string& key) {
    if (auto it = memoryStrings_.find(key); it != memoryStrings_.end()) return it->second;
    if (!settings_ || memoryArrays_.count(key)) return std::nullopt;
    const auto& all = entries();
    auto entry = all.find(key);
    if (entry == all.end()) return std::nullopt;
    return plainString(entry->second);
}

void SettingsUserDefaults::setString(const std::string& key, const std::string& value) {
    memoryArrays_.erase(key);
    memoryStrings_[key] = value;
    if (!settings_) return;
    const QString k = qKey(key);
    settings_->remove(k);
    settings_->setValue(k, QString::fromStdString(value));
    settings_->sync();
}

}  // namespace kestrune
