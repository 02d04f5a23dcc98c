#include "platform/ui/stored_setting.h"

#include <string>

namespace kestrune {

namespace {

// One hub for the process: a write through any binding is announced here and every binding filters
// for its own defaults and key.
class SettingHub : public QObject {
    Q_OBJECT
public:
    static SettingHub& instance() {
        static SettingHub hub;
        return hub;
    }
signals:
    void written(const kestrune::UserDefaults* defaults, const std::string& key);
};

}  // namespace

StoredSetting::StoredSetting(UserDefaults& defaults, std::string key, std::string defaultValue,
                             QObject* parent)
    : QObject(parent), defaults_(defaults), key_(std::move(key)), default_(std::move(defaultValue)) {
    connect(&SettingHub::instance(), &SettingHub::written, this,
            [this](const UserDefaults* defaults, const std::string& key) {
                if (defaults == &defaults_ && key == key_) emit changed();
            });
}

std::string StoredSetting::value() const {
    return defaults_.string(key_).value_or(default_);
}

void StoredSetting::setValue(const std::string& value) {
    if (defaults_.string(key_) == value) return;
    defaults_.setString(key_, value);
    emit SettingHub::instance().written(&defaults_, key_);
}

}  // namespace kestrune

#include "stored_setting.moc"
