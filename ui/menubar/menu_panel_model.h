#pragma once
// What the drop-down panel shows, computed from the store's and the monitor's values: the header, the
// readings grid with one row per fan, the connection block, the error text and which controls are
// present. The widget in menu_panel.h draws it.
#include <QtGlobal>
#include <optional>
#include <string>
#include <vector>

#include "core/connection/connection_reading.h"
#include "core/model/heat_scale.h"
#include "core/model/palette.h"
#include "core/model/snapshot.h"
#include "core/model/temperature_unit.h"
#include "core/model/thermal_state.h"
#include "core/smc/fan.h"
#include "ui/menubar/menu_bar_mode.h"

namespace kestrune {

struct PanelRow {
    std::string label;
    std::string value;
    std::optional<Color> color;  // none: the default text colour

    friend bool operator==(const PanelRow&, const PanelRow&) = default;
};

struct PanelConnection {
    std::string summary;
    Color summaryColor;
    std::string detail;

    friend bool operator==(const PanelConnection&, const PanelConnection&) = default;
};

// The panel's items, top to bottom.
enum class PanelItem {
    header,
    readings,
    connection,
    error,
    divider,
    openDashboard,
    settings,
    update,
    menuBarMode,
    openAtLogin,
    quit
};
inline constexpr std::size_t panelItemCount = static_cast<std::size_t>(PanelItem::quit) + 1;

struct MenuPanelModel {
    static constexpr int width = 290;
    static constexpr int margin = 14;
    static constexpr int spacing = 12;
    static constexpr int columnSpacing = 18;
    static constexpr int rowSpacing = 6;
    static constexpr const char* measuringText =
        QT_TRANSLATE_NOOP("kestrune::MenuPanelModel", "Measuring connection...");

    std::string chip;
    ThermalState thermalState = ThermalState::nominal;
    bool nothingRead = false;                   // no sensor read: a neutral dot and no readings
    std::vector<PanelRow> rows;                 // five readings, then one per fan
    std::optional<PanelConnection> connection;  // none: "Measuring connection..."
    std::optional<std::string> error;
    bool showsUpdate = false;

    struct Inputs {
        const Snapshot& current;
        const std::vector<Fan>& fans;
        const std::optional<ConnectionReading>& reading;
        const std::optional<std::string>& errorMessage;
        const std::string& chip;
        ThermalState thermalState;
        bool updateAvailable;
        TemperatureUnit unit = TemperatureUnit::celsius;
        bool gpuAsleep = false;  // every GPU sensor sleeps (groupAsleep)
        HeatScale heat = {};
        bool nothingRead = false;  // SensorStore::nothingRead
    };
    static MenuPanelModel make(const Inputs& in);

    std::vector<PanelItem> items() const;

    // One readings row: "--" and the idle colour without a value, else "61.3 °C" (or "142.3 °F") in the
    // heat colour by `heat`, the summary's thresholds as the user set them.
    static PanelRow reading(const std::string& label, std::optional<double> celsius, Thresholds heat,
                            TemperatureUnit unit = TemperatureUnit::celsius);
    // A row whose device sleeps: "asleep" in the idle colour, neither "--" nor a stale number.
    static PanelRow asleep(const std::string& label);
    // "Fan 1" and "240 rpm, 40%", or "240 rpm" without a maximum; a speed with no whole number shows "--".
    static PanelRow fan(const Fan& fan);
    static const char* modeTitle(MenuBarMode mode);
};

}  // namespace kestrune
