#include "ui/menubar/menu_panel_model.h"

#include <cmath>

#include "core/model/fmt.h"

namespace kestrune {

PanelRow MenuPanelModel::reading(const std::string& label, std::optional<double> celsius, HeatBand band) {
    std::string value = "--";
    if (celsius) value = fmt(celsius, 1) + " \u00B0C";
    return {label, value, Palette::heat(celsius, band)};
}

PanelRow MenuPanelModel::fan(const Fan& fan) {
    const std::string label = fan.label();
    const std::string rpm = wholeText(truncatedWhole(fan.rpm));
    if (!(fan.maxRPM > 0)) return {label, rpm + " rpm", std::nullopt};
    const double ratio = fan.rpm / fan.maxRPM;
    // A ratio that is not a number (a speed that is not one) has no percentage; above 1 is full speed.
    std::optional<std::int64_t> percent;
    if (ratio < 0) {
        percent = 0;
    } else if (ratio >= 0) {
        percent = truncatedWhole(100.0 * std::min(ratio, 1.0));
    }
    return {label, rpm + " rpm, " + wholeText(percent) + "%", std::nullopt};
}

Color MenuPanelModel::qualityColor(ConnectionQuality quality) {
    switch (quality) {
        case ConnectionQuality::good: return Palette::mild;
        case ConnectionQuality::slow: return Palette::warm;
        case ConnectionQuality::offline: break;
    }
    return Palette::hot;
}

const char* MenuPanelModel::modeTitle(MenuBarMode mode) {
    switch (mode) {
        case MenuBarMode::temperature: return "Temperature only";
        case MenuBarMode::icon: return "Icon only";
        case MenuBarMode::both: break;
    }
    return "Temperature and latency";
}

MenuPanelModel MenuPanelModel::make(const Inputs& in) {
    MenuPanelModel model;
    model.chip = in.chip;
    model.thermalState = in.thermalState;
    model.rows = {
        reading("CPU average", in.current.cpu, HeatBand::standard),
        reading("CPU hotspot", in.current.cpuHotspot, HeatBand::standard),
        reading("GPU average", in.current.gpu, HeatBand::standard),
        reading("SSD", in.current.ssd, HeatBand::storage),
        reading("Battery", in.current.battery, HeatBand::battery),
    };
    for (const Fan& f : in.fans) model.rows.push_back(fan(f));
    if (in.reading) {
        model.connection =
            PanelConnection{in.reading->summary(), qualityColor(in.reading->quality()), in.reading->detail()};
    }
    model.error = in.errorMessage;
    model.showsUpdate = in.updateAvailable;
    return model;
}

std::vector<PanelItem> MenuPanelModel::items() const {
    std::vector<PanelItem> list = {PanelItem::header, PanelItem::readings, PanelItem::connection};
    if (error) list.push_back(PanelItem::error);
    list.insert(list.end(), {PanelItem::divider, PanelItem::openDashboard});
    if (showsUpdate) list.push_back(PanelItem::update);
    list.insert(list.end(), {PanelItem::menuBarMode, PanelItem::openAtLogin, PanelItem::quit});
    return list;
}

}  // namespace kestrune
