#pragma once
// One fan as the controller reports it, and its speed as a share of the maximum.
#include <optional>
#include <string>

#include "core/model/wording.h"

namespace kestrune {

struct Fan {
    int id = 0;          // the fan's index in the controller, from 0; also its identity
    double rpm = 0;      // current speed
    double minRPM = 0;   // 0 when the controller does not report it
    double maxRPM = 0;   // 0 when the controller does not report it
    std::string name{};  // the driver's name of the fan; empty where the controller has none
    // Only the fan's share of its maximum is known (a GPU driver that reports no rpm): `rpm` holds that
    // percentage and `maxRPM` is 100, so the share is right; no rpm figure is shown for it.
    bool shareOnly = false;
    // Who the fan is, as its source says ("nct6798@isa0290/fan2", "F1Ac"): what a user's limit on it is
    // kept under. Empty where no source named it.
    std::string key{};
    // The name the user gave the fan, kept by its key like a sensor's; empty for none.
    std::string userName{};

    // The name shown: the user's, else the driver's, else "Fan 1" for the controller's first fan.
    std::string label(const Wording& wording = Wording::english()) const {
        return userName.empty() ? driverLabel(wording) : userName;
    }
    // The name the fan has without the user's.
    std::string driverLabel(const Wording& wording = Wording::english()) const {
        return name.empty()
                   ? filled(wording(KESTRUNE_TEXT("kestrune::core", "Fan %1")), {std::to_string(id + 1)})
                   : name;
    }

    // Whether the controller reports a maximum to measure the speed against.
    bool hasMax() const { return maxRPM > 0; }
    // Not turning although its minimum says it should: failed or blocked, not a fan resting by design
    // (one that may stop reports no minimum). A speed that is not a number turns nothing either.
    bool stopped() const { return !(rpm > 0) && minRPM > 0; }

    friend bool operator==(const Fan&, const Fan&) = default;
};

// The speed in whole percent of the maximum, fraction dropped, 0...100: a negative speed is 0, above the
// maximum is 100. None without a maximum, or when the speed is not a number. Every surface that shows a
// fan's percentage shows this one.
std::optional<int> fanPercent(const Fan& fan);
// That percentage as text, "--" where there is none.
std::string fanPercentText(const Fan& fan);

}  // namespace kestrune
