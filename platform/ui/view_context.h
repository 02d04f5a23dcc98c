#pragma once
// What every view shares besides the store and the monitor: the settings they bind to and the unit they
// show temperatures in. The program makes one and hands it to each view it opens; a test makes its own,
// so no state outlives it. Must outlive the views. Main thread only.
#include "platform/ui/display_unit.h"
#include "platform/ui/stored_setting.h"

namespace kestrune {

struct ViewContext {
    explicit ViewContext(UserDefaults& defaults) : settings(defaults) {}
    ViewContext(const ViewContext&) = delete;
    ViewContext& operator=(const ViewContext&) = delete;

    SettingHub settings;
    DisplayUnit unit;
};

}  // namespace kestrune
