#include "platform/qt/settings_user_defaults.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

#include "platform/files/file_reader.h"

namespace kestrune {

namespace {

enum class FileKind { none, regular, other };

FileKind kindOf(const QString& fileName) {
    struct stat info {};
    if (fileName.isEmpty() || ::stat(QFile::encodeName(fileName).constData(), &info) != 0)
        return FileKind::none;
    return S_ISREG(info.st_mode) ? FileKind::regular : FileKind::other;
}

QString qPath(const std::filesystem::path& path) {
    return QFile::decodeName(path.c_str());
}

}  // namespace

SettingsUserDefaults::SettingsUserDefaults(Storage storage) {
    if (storage == Storage::memory) return;
    // Where the file is is asked of a settings object for an application that has no file: its folder
    // is ours. Qt would also read the organisation's file beside that folder, so neither may be
    // anything but a regular file.
    const QString probe = QSettings(QSettings::UserScope, "Kestrune", "kestrune-location").fileName();
    const QString folder = QFileInfo(probe).path();
    const QString file = folder + "/Kestrune.conf";
    for (const QString& path : {file, QFileInfo(folder).path() + "/Kestrune.conf"}) {
        if (kindOf(path) == FileKind::other) return;
    }
    file_ = std::filesystem::path(QFile::encodeName(file).toStdString());
}

const SettingsCodec::Entries& SettingsUserDefaults::entries() {
    if (!entries_) {
        // Read as carefully as a kernel file: only a regular file, opened without waiting (a FIFO put in
        // its place would block for ever), and none past 1 MiB, which no settings file of ours comes near.
        const auto text = files::readFile(*file_);
        entries_ = text ? SettingsCodec::parse(*text) : SettingsCodec::Entries{};
    }
    return *entries_;
}

template <typename Change>
void SettingsUserDefaults::write(Change change) {
    SettingsCodec::Entries now;
    if (kindOf(qPath(*file_)) != FileKind::none) {
        // A file that is there but cannot be read (too large, no longer a regular file) is left as it
        // is: writing over it would lose what it holds.
        const auto text = files::readFile(*file_);
        if (!text) return;
        now = SettingsCodec::parse(*text);
    }
    change(now);
    QDir().mkpath(qPath(file_->parent_path()));
    // Written beside and renamed over: the file is either the old one or the new one, never half.
    QSaveFile out(qPath(*file_));
    if (!out.open(QIODevice::WriteOnly)) return failed(out.errorString().toStdString());
    const std::string text = SettingsCodec::format(now);
    if (out.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !out.commit())
        failed(out.errorString().toStdString());
}

void SettingsUserDefaults::failed(const std::string& why) {
    if (failed_) return;
    failed_ = true;
    if (tellFailure_) tellFailure_("cannot save settings to " + file_->string() + ": " + why);
}

std::optional<std::vector<std::string>> SettingsUserDefaults::stringArray(const std::string& key) {
    // What this process wrote holds, whether or not the file could take it.
    if (auto it = memoryArrays_.find(key); it != memoryArrays_.end()) return it->second;
    if (!file_ || memoryStrings_.count(key)) return std::nullopt;
    return SettingsCodec::stringArray(entries(), key);
}

void SettingsUserDefaults::setStringArray(const std::string& key, const std::vector<std::string>& value) {
    memoryStrings_.erase(key);
    memoryArrays_[key] = value;
    if (file_) write([&](SettingsCodec::Entries& now) { SettingsCodec::setStringArray(now, key, value); });
}

std::optional<std::string> SettingsUserDefaults::string(const std::string& key) {
    if (auto it = memoryStrings_.find(key); it != memoryStrings_.end()) return it->second;
    if (!file_ || memoryArrays_.count(key)) return std::nullopt;
    return SettingsCodec::string(entries(), key);
}

void SettingsUserDefaults::setString(const std::string& key, const std::string& value) {
    memoryArrays_.erase(key);
    memoryStrings_[key] = value;
    if (file_) write([&](SettingsCodec::Entries& now) { SettingsCodec::setString(now, key, value); });
}

}  // namespace kestrune
