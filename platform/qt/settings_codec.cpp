#include "platform/qt/settings_codec.h"

#include <QString>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace kestrune {

namespace {

std::string trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return std::string(s.substr(first, s.find_last_not_of(" \t\r") - first + 1));
}

bool isHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// The control characters the format writes as a backslash and a letter, both ways.
constexpr std::pair<char, char> escapes[] = {{'\a', 'a'}, {'\b', 'b'}, {'\f', 'f'}, {'\n', 'n'},
                                             {'\r', 'r'}, {'\t', 't'}, {'\v', 'v'}};

std::optional<char> control(char letter) {
    for (const auto& [ch, l] : escapes)
        if (l == letter) return ch;
    return std::nullopt;
}

std::optional<char> escapeLetter(char c) {
    for (const auto& [ch, l] : escapes)
        if (ch == c) return l;
    return std::nullopt;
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

// A key as the file writes it: '\' separates groups, %XX escapes a Latin-1 character and %UXXXX any
// other UTF-16 unit.
std::string unescapedKey(std::string_view raw) {
    QString key;
    // Bytes as they stand are decoded together, so that a character of several bytes stays whole.
    std::string literal;
    auto flush = [&] {
        key += QString::fromStdString(literal);
        literal.clear();
    };
    auto code = [&](std::size_t at, std::size_t digits) {
        return QChar(
            static_cast<char16_t>(std::strtoul(std::string(raw.substr(at, digits)).c_str(), nullptr, 16)));
    };
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\') {
            flush();
            key += QLatin1Char('/');
        } else if (raw[i] == '%' && i + 5 < raw.size() && raw[i + 1] == 'U' && isHex(raw[i + 2]) &&
                   isHex(raw[i + 3]) && isHex(raw[i + 4]) && isHex(raw[i + 5])) {
            flush();
            key += code(i + 2, 4);
            i += 5;
        } else if (raw[i] == '%' && i + 2 < raw.size() && isHex(raw[i + 1]) && isHex(raw[i + 2])) {
            flush();
            key += code(i + 1, 2);
            i += 2;
        } else {
            literal += raw[i];
        }
    }
    flush();
    return key.toStdString();
}

std::string escapedKey(const std::string& key) {
    std::string out;
    char hex[8];
    for (QChar c : QString::fromStdString(key)) {
        const char16_t u = c.unicode();
        if (u == '/') {
            out += '\\';
        } else if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
                   u == '-' || u == '.') {
            out += static_cast<char>(u);
        } else if (u <= 0xFF) {
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned>(u));
            out += hex;
        } else {
            std::snprintf(hex, sizeof hex, "%%U%04X", static_cast<unsigned>(u));
            out += hex;
        }
    }
    return out;
}

// A value as the file writes a plain string: quotes, backslash escapes, a leading "@" doubled, and a
// string holding a NUL character as "@String(...)". None for anything else: a list, or an
// "@Type(...)" value of another type, which is never decoded.
std::optional<std::string> plainString(std::string_view raw) {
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
                case 'x': {
                    std::size_t end = i + 1;
                    while (end < value.size() && end - i <= 4 && isHex(value[end])) ++end;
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
                    out += control(e).value_or(e);
                    break;
            }
        } else {
            out += c;
        }
    }
    constexpr std::string_view nulString = "@String(";
    if (out.size() > nulString.size() && out.compare(0, nulString.size(), nulString) == 0 &&
        out.back() == ')')
        return out.substr(nulString.size(), out.size() - nulString.size() - 1);
    if (!out.empty() && out.front() == '@') {
        if (out.size() < 2 || out[1] != '@') return std::nullopt;  // a typed value
        out.erase(0, 1);
    }
    return out;
}

// `value` as the file writes a plain string; what plainString reads back.
std::string escapedString(const std::string& value) {
    // Invalid UTF-8 is written as the replacement character, as it always was.
    std::string text = QString::fromStdString(value).toStdString();
    if (text.find('\0') != std::string::npos)
        text = "@String(" + text + ")";
    else if (!text.empty() && text.front() == '@')
        text.insert(0, 1, '@');
    std::string out;
    bool needsQuotes = false;
    bool escapeNextIfHex = false;  // after \x or \0, a hex digit would be read as part of the escape
    char hex[8];
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == ';' || c == ',' || c == '=') needsQuotes = true;
        if (escapeNextIfHex && isHex(c)) {
            std::snprintf(hex, sizeof hex, "\\x%x", u);
            out += hex;
            continue;
        }
        escapeNextIfHex = false;
        if (c == '\0') {
            out += "\\0";
            escapeNextIfHex = true;
        } else if (const auto letter = escapeLetter(c)) {
            out += '\\';
            out += *letter;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u <= 0x1F) {
            std::snprintf(hex, sizeof hex, "\\x%x", u);
            out += hex;
            escapeNextIfHex = true;
        } else {
            out += c;
        }
    }
    if (needsQuotes || (!out.empty() && (out.front() == ' ' || out.back() == ' '))) out = '"' + out + '"';
    return out;
}

// Removes `key` and everything under it, as a write of any kind replaces what was there.
void remove(SettingsCodec::Entries& entries, const std::string& key) {
    entries.erase(key);
    const std::string prefix = key + "/";
    for (auto it = entries.lower_bound(prefix); it != entries.end() && it->first.starts_with(prefix);)
        it = entries.erase(it);
}

}  // namespace

SettingsCodec::Entries SettingsCodec::parse(std::string_view text) {
    Entries entries;
    std::string section;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string line = trimmed(text.substr(at, end - at));
        at = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            const auto close = line.find(']');
            const std::string raw =
                line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            if (QString::fromStdString(raw).compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
                section.clear();
            else if (QString::fromStdString(raw).compare(QLatin1String("%general"), Qt::CaseInsensitive) == 0)
                section = "General";
            else
                section = unescapedKey(raw);
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = unescapedKey(trimmed(line.substr(0, equals)));
        entries[section.empty() ? key : section + "/" + key] = trimmed(line.substr(equals + 1));
    }
    return entries;
}

std::string SettingsCodec::format(const Entries& entries) {
    // Section by section: the first group of a key names its section, the rest stays in the key.
    std::map<std::string, std::map<std::string, const std::string*>> sections;
    for (const auto& [key, value] : entries) {
        const auto slash = key.find('/');
        if (slash == std::string::npos)
            sections[""][key] = &value;
        else
            sections[key.substr(0, slash)][key.substr(slash + 1)] = &value;
    }
    std::string out;
    for (const auto& [name, keys] : sections) {
        if (!out.empty()) out += '\n';
        if (name.empty())
            out += "[General]\n";
        else if (QString::fromStdString(name).compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
            out += "[%General]\n";
        else
            out += "[" + escapedKey(name) + "]\n";
        for (const auto& [key, value] : keys) out += escapedKey(key) + "=" + *value + "\n";
    }
    return out;
}

std::optional<std::string> SettingsCodec::string(const Entries& entries, const std::string& key) {
    const auto entry = entries.find(key);
    if (entry == entries.end()) return std::nullopt;
    return plainString(entry->second);
}

// Arrays are stored as a "size" entry and one numbered entry per string, not as a list value: the
// format reads a one-element list back as a plain string and an empty one as nothing, so a list value
// could not be told from a value of another kind, nor an empty list from none.
std::optional<std::vector<std::string>> SettingsCodec::stringArray(const Entries& entries,
                                                                   const std::string& key) {
    const auto sizeEntry = entries.find(key + "/size");
    if (sizeEntry == entries.end()) return std::nullopt;
    const std::string sizeText = trimmed(sizeEntry->second);
    if (sizeText.empty() || sizeText.size() > 9 ||
        sizeText.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int size = std::atoi(sizeText.c_str());
    if (size > maxArraySize) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(size));
    for (int i = 1; i <= size; ++i) {
        const auto entry = entries.find(key + "/" + std::to_string(i) + "/value");
        if (entry == entries.end()) return std::nullopt;
        auto item = plainString(entry->second);
        if (!item) return std::nullopt;
        out.push_back(std::move(*item));
    }
    return out;
}

void SettingsCodec::setString(Entries& entries, const std::string& key, const std::string& value) {
    remove(entries, key);
    entries[key] = escapedString(value);
}

void SettingsCodec::setStringArray(Entries& entries, const std::string& key,
                                   const std::vector<std::string>& value) {
    remove(entries, key);
    entries[key + "/size"] = std::to_string(value.size());
    for (std::size_t i = 0; i < value.size(); ++i)
        entries[key + "/" + std::to_string(i + 1) + "/value"] = escapedString(value[i]);
}

}  // namespace kestrune
