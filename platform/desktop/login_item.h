#pragma once
// Whether Kestrune opens at login: the one switch the panel offers, whatever the desktop keeps it in.
namespace kestrune {

class LoginItem {
public:
    virtual ~LoginItem() = default;

    // Whether the desktop will start the program at the next login.
    virtual bool isEnabled() const = 0;
    // Registers or removes the program. False when that failed; what was registered stays as it was.
    virtual bool setEnabled(bool enabled) = 0;
};

}  // namespace kestrune
