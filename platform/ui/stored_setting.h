#pragma once
// A string setting bound to a user-defaults key with a default. Every binding to the same key through
// the same hub hears a write at once, whichever binding made it, so a choice made in one view shows in
// every other view in the same event-loop turn. Main thread only.
#include <QObject>
#include <string>

#include "core/ports/user_defaults.h"

namespace kestrune {

// The user defaults the views bind to, and where a write through any of their bindings is announced.
// The program makes one for its defaults; a second hub over the same defaults would not hear the first.
class SettingHub : public QObject {
    Q_OBJECT
public:
    // `defaults` must outlive the hub.
    explicit SettingHub(UserDefaults& defaults) : defaults_(defaults) {}

    UserDefaults& defaults() const { return defaults_; }

    // Why the settings could not be saved, once a write has failed: what the windows say (once) while
    // the changes live on in memory.
    const QString& saveFailure() const { return saveFailure_; }
    void setSaveFailure(const QString& why) {
        if (!saveFailure_.isEmpty()) return;
        saveFailure_ = why;
        emit saveFailed(why);
    }

signals:
    // After a binding wrote a new value for `key`.
    void written(const std::string& key);
    void saveFailed(const QString& why);

private:
    UserDefaults& defaults_;
    QString saveFailure_;
};

class StoredSetting : public QObject {
    Q_OBJECT
public:
    // `hub` must outlive the binding.
    StoredSetting(SettingHub& hub, std::string key, std::string defaultValue, QObject* parent = nullptr);

    // The stored string, or the default when the key is missing.
    std::string value() const;
    void setValue(const std::string& value);

    const std::string& key() const { return key_; }

signals:
    // After any binding to this key wrote a new value.
    void changed();

private:
    SettingHub& hub_;
    std::string key_;
    std::string default_;
};

}  // namespace kestrune
