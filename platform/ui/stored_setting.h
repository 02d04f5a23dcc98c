#pragma once
// A string setting bound to a user-defaults key with a default. Every binding to the same key of the
// same defaults hears a write at once, whichever binding made it, so a choice made in one view shows in
// every other view in the same event-loop turn. Main thread only.
#include <QObject>
#include <string>

#include "core/ports/user_defaults.h"

namespace kestrune {

class StoredSetting : public QObject {
    Q_OBJECT
public:
    // `defaults` must outlive the binding.
    StoredSetting(UserDefaults& defaults, std::string key, std::string defaultValue,
                  QObject* parent = nullptr);

    // The stored string, or the default when the key is missing.
    std::string value() const;
    void setValue(const std::string& value);

    const std::string& key() const { return key_; }

signals:
    // After any binding to this key wrote a new value.
    void changed();

private:
    UserDefaults& defaults_;
    std::string key_;
    std::string default_;
};

}  // namespace kestrune
