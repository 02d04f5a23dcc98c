/*
 * Turns a set of current values into the panel's content without touching a widget. make fills the
 * texts, colours and flags, using the row helpers for readings, sleeping devices and fans, and
 * items then derives from that content which parts of the panel appear. The result holds copies,
 * so it stays valid after the inputs are gone.
 */
#include "ui/menubar/menu_panel_model.h"

#include <QtGlobal>

#include <cmath>

#include "core/model/fmt.h"
#include "core/model/sample_errors.h"
#include "core/model/sensor.h"
#include "platform/ui/translations.h"

namespace kestrune {

// The unit affects only the text. The colour is judged on the Celsius value, so 61.3 °C and the
// same reading shown as 142.3 °F are coloured alike.
PanelRow MenuPanelModel::reading(const std::string& label, std::optional<double> celsius, Thresholds heat,
                                 TemperatureUnit unit) {
    return {label, temperatureText(celsius, unit), Palette::heat(celsius, heat)};
}

PanelRow MenuPanelModel::asleep(const std::string& label) {
    return {label, windowWording()(asleepText), Palette::idle};
}

// The order of the checks matters: a stopped fan is reported as such before its share or its
// maximum is considered.
PanelRow MenuPanelModel::fan(const Fan& fan) {
    const std::string label = fan.label(windowWording());
    const std::string rpm = wholeText(truncatedWhole(fan.rpm));
    if (fan.stopped())
        return {label, filled(translated("kestrune::MenuPanelModel", "%1 rpm, stopped"), {rpm}),
                Palette::hot};
    if (fan.shareOnly) return {label, fanPercentText(fan) + "%", std::nullopt};
    if (!fan.hasMax())
        return {label, filled(translated("kestrune::MenuPanelModel", "%1 rpm"), {rpm}), std::nullopt};
    return {label, filled(translated("kestrune::MenuPanelModel", "%1 rpm, %2%"), {rpm, fanPercentText(fan)}),
            std::nullopt};
}

// Returns the source text, which the caller must translate under the same context.
const char* MenuPanelModel::modeTitle(MenuBarMode mode) {
    switch (mode) {
        case MenuBarMode::temperature:
            return QT_TRANSLATE_NOOP("kestrune::MenuPanelModel", "Temperature only");
        case MenuBarMode::icon:
            return QT_TRANSLATE_NOOP("kestrune::MenuPanelModel", "Icon only");
        case MenuBarMode::both:
            break;
    }
    return QT_TRANSLATE_NOOP("kestrune::MenuPanelModel", "Temperature and latency");
}

MenuPanelModel MenuPanelModel::make(const Inputs& in) {
    MenuPanelModel model;
    model.chip = in.chip;
    model.thermalState = in.thermalState;
    model.nothingRead = in.nothingRead;
    // Five rows of "--" would only repeat what the error text says.
    for (const SummaryInfo& summary : SummaryInfo::all()) {
        if (in.nothingRead) break;
        // The field is identified by its member pointer, and sleep takes precedence over a value
        // in the snapshot.
        const bool sleeps = in.gpuAsleep && summary.value == &Summaries::gpu;
        const std::string label = windowWording()(summary.label);
        model.rows.push_back(
            sleeps ? asleep(label)
                   : reading(label, in.current.*summary.value, in.heat.of(summary.value), in.unit));
    }
    // Fans are added even when no sensor was read, so two fans still give two rows and keep the
    // readings item.
    for (const Fan& f : in.fans) model.rows.push_back(fan(f));
    if (in.reading) {
        model.connection =
            PanelConnection{in.reading->summary(windowWording()), Palette::quality(in.reading->quality()),
                            in.reading->detail(windowWording())};
    }
    if (in.errorMessage) model.error = SampleErrors::worded(*in.errorMessage, windowWording());
    model.showsUpdate = in.updateAvailable;
    return model;
}

// Without an error and an update, 9 of the 11 items remain.
std::vector<PanelItem> MenuPanelModel::items() const {
    std::vector<PanelItem> list = {PanelItem::header};
    if (!rows.empty()) list.push_back(PanelItem::readings);
    list.push_back(PanelItem::connection);
    if (error) list.push_back(PanelItem::error);
    list.insert(list.end(), {PanelItem::divider, PanelItem::openDashboard, PanelItem::settings});
    if (showsUpdate) list.push_back(PanelItem::update);
    list.insert(list.end(), {PanelItem::menuBarMode, PanelItem::openAtLogin, PanelItem::quit});
    return list;
}

}  // namespace kestrune
