#include "platform/qt/settings_user_defaults.h"

namespace kestrune {

namespace {
// Lists longer than this are not ours; reading stops rather than walk a corrupt size.
constexpr int maxArraySize = 4096;

QString qKey(const std::string& key) {
    return QString::fromStdString(key);
}

std::optional<std::string> asString(const QVariant& v) {
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    return v.toString().toStdString();
}
}  // namespace

SettingsUserDefaults::SettingsUserDefaults() : settings_(QSettings::UserScope, "Kestrune", "Kestrune") {}

// Arrays are stored as QSettings arrays (a "size" entry and one numbered entry per string), not as a
// QStringList value: the INI format reads a one-element list back as a plain string and an empty one as
// nothing, so a list value could not be told from a value of another kind, nor an empty list from none.
std::optional<std::vector<std::string>> SettingsUserDefaults::stringArray(const std::string& key) {
    const QString k = qKey(key);
    // Read back from the file the size is text; written in this process it is still the number.
    const QVariant sizeValue = settings_.value(k + "/size");
    if (sizeValue.typeId() != QMetaType::QString && sizeValue.typeId() != QMetaType::Int) return std::nullopt;
    bool ok = false;
    const int size = sizeValue.toInt(&ok);
    if (!ok || size < 0 || size > maxArraySize) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(size));
    for (int i = 1; i <= size; ++i) {
        auto item = asString(settings_.value(k + "/" + QString::number(i) + "/value"));
        if (!item) return std::nullopt;
        out.push_back(std::move(*item));
    }
    return out;
}

void SettingsUserDefaults::setStringArray(const std::string& key, const std::vector<std::string>& value) {
    const QString k = qKey(key);
    settings_.remove(k);  // whatever was there, of any kind
    settings_.beginWriteArray(k, static_cast<int>(value.size()));
    for (int i = 0; i < static_cast<int>(value.size()); ++i) {
        settings_.setArrayIndex(i);
        settings_.setValue("value", QString::fromStdString(value[static_cast<std::size_t>(i)]));
    }
    settings_.endArray();
    settings_.sync();  // written at once, so a crash loses nothing
}

std::optional<std::string> SettingsUserDefaults::string(const std::string& key) {
    return asString(settings_.value(qKey(key)));
}

void SettingsUserDefaults::setString(const std::string& key, const std::string& value) {
    const QString k = qKey(key);
    settings_.remove(k);
    settings_.setValue(k, QString::fromStdString(value));
    settings_.sync();
}

}  // namespace kestrune
