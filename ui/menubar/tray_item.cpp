/*
 * Keeps the tray's label and tool tip in step with the sensors, the connection and the stored
 * settings, and hands them to whichever tray host is in use. Changes arrive at `refresh()`, which
 * reads the label anew and publishes only if it differs; hosts then call back for pictures at the
 * heights and shapes they need. `start()` tries the status notifier first and falls back to
 * XEmbed, switching again as the notifier comes and goes.
 */
#include "ui/menubar/tray_item.h"

#include <iterator>

#include "core/connection/connection_monitor.h"
#include "core/model/sample_errors.h"
#include "core/sampling/sensor_store.h"
#include "platform/ui/change_bridge.h"
#include "platform/ui/desktop_color_scheme.h"
#include "platform/ui/text_role.h"
#include "platform/ui/translations.h"
#include "platform/ui/view_context.h"
#include "platform/ui/xembed_tray_colors.h"
#include "ui/menubar/tray_icon_image.h"
#include "ui/menubar/tray_reading.h"

namespace kestrune {

TrayItem::TrayItem(SensorStore& store, ConnectionMonitor& connection, ViewContext& views, TrayHosts& hosts,
                   DesktopColorScheme* colorScheme, QObject* parent)
    : QObject(parent),
      store_(store),
      connection_(connection),
      hosts_(hosts),
      unit_(views.unit),
      mode_(new StoredSetting(views.settings, MenuBarModes::key,
                              MenuBarModes::rawValue(MenuBarModes::defaultMode), this)),
      reading_(new StoredSetting(views.settings, TrayReadings::key,
                                 TrayReadings::rawValue(TrayReadings::defaultReading), this)),
      sensor_(new StoredSetting(views.settings, TrayReadings::sensorKey, {}, this)),
      colorScheme_(colorScheme) {
    auto* bridge = new ChangeBridge(this);
    bridge->watch(store_);
    bridge->watch(connection_);
    connect(bridge, &ChangeBridge::changed, this, &TrayItem::refresh);
    for (StoredSetting* setting : {mode_, reading_, sensor_})
        connect(setting, &StoredSetting::changed, this, &TrayItem::settingsChanged);
    connect(&unit_, &DisplayUnit::changed, this, &TrayItem::settingsChanged);
    // Goes straight to `publish()`: a new scheme alters the ink but not the label, so `refresh()`
    // would stop at its comparison.
    if (colorScheme_) connect(colorScheme_, &DesktopColorScheme::changed, this, &TrayItem::publish);
    // Sets the store's filter and the first label; nothing is published yet, as the hosts are
    // created in `start()`.
    settingsChanged();
}

std::string TrayItem::detailFor(const std::optional<std::string>& nothingRead, std::string description) {
    // A "--" in the panel says nothing on its own: the tool tip says why, as the window does.
    return nothingRead ? SampleErrors::worded(*nothingRead, windowWording()) : std::move(description);
}

// The filter holds copies of the settings, so each change must install a new one before the label
// is read again.
void TrayItem::settingsChanged() {
    heedLabel();
    refresh();
}

// A sample that leaves the label and its tool tip as they are need not wake the program at once. The
// latency is the connection's and comes with its own notice.
void TrayItem::heedLabel() {
    const MenuBarMode mode = MenuBarModes::fromStored(mode_->value());
    if (mode == MenuBarMode::icon) {
        // The icon alone shows no temperature, so only the tool tip counts: whether anything was
        // read and, if not, the error behind it.
        store_.heed(heedName, [](const SensorState& told, const SensorState& next) {
            return told.nothingRead() != next.nothingRead() ||
                   (next.nothingRead() && told.error != next.error);
        });
        return;
    }
    store_.heed(heedName, [reading = TrayReadings::fromStored(reading_->value()), chosen = sensor_->value(),
                           unit = unit_.current()](const SensorState& told, const SensorState& next) {
        // Both states are compared as the texts the user would see, so a change in temperature
        // that gives the same text and tool tip does not count.
        auto shown = [&](const SensorState& state) {
            TrayTemperature temperature =
                TrayTemperature::pick(reading, chosen, state.current, state.sensors, unit);
            return std::pair(MenuBarLabel::temperatureText(temperature.celsius, unit),
                             detailFor(state.nothingRead() ? state.error : std::nullopt,
                                       std::move(temperature.description)));
        };
        return shown(told) != shown(next);
    });
}

TrayItem::~TrayItem() {
    store_.heed(heedName, {});
}

std::pair<MenuBarLabel, std::string> TrayItem::readLabel() const {
    const MenuBarMode mode = MenuBarModes::fromStored(mode_->value());
    const TemperatureUnit unit = unit_.current();
    // Only what the mode shows is read.
    TrayTemperature temperature;
    std::optional<double> median;
    if (mode != MenuBarMode::icon)
        temperature = TrayTemperature::pick(TrayReadings::fromStored(reading_->value()), sensor_->value(),
                                            store_.current(), store_.sensors(), unit);
    // The median stays empty until the connection has a reading.
    if (mode == MenuBarMode::both && connection_.reading()) median = connection_.reading()->stats.medianMs;
    return {MenuBarLabel::make(mode, temperature.celsius, median, unit),
            detailFor(store_.nothingRead() ? store_.errorMessage() : std::nullopt,
                      std::move(temperature.description))};
}

void TrayItem::refresh() {
    // `drawn_` lets the first label through even if it equals the default one.
    auto [next, detail] = readLabel();
    // A sample that leaves the label as it was costs the tray nothing.
    if (drawn_ && next == label_ && detail == detail_) return;
    label_ = std::move(next);
    detail_ = std::move(detail);
    drawn_ = true;
    ++redraws_;
    publish();
}

// Built from fixed values, temperature 188 and median 888, so the guide depends on the mode and
// not on the current readings.
QString TrayItem::labelGuide(MenuBarMode mode) {
    return QString::fromStdString(MenuBarLabel::make(mode, 188.0, 888.0).text());
}

TrayForeground TrayItem::foreground(bool xembed) const {
    // The application's palette says nothing about the panel, so it is not asked.
    return TrayForeground::choose(xembed ? XEmbedTrayColors::foreground() : std::nullopt,
                                  colorScheme_ ? colorScheme_->scheme() : std::nullopt,
                                  colorScheme_ && !xembed ? colorScheme_->panelColor() : std::nullopt);
}

QImage TrayItem::image(int height, TrayShape shape) const {
    const TrayForeground colors = foreground(shape == TrayShape::xembed);
    const bool square = shape == TrayShape::square || shape == TrayShape::xembed;
    // Beside a label the digits are left out, and an empty text makes `render()` draw the
    // thermometer alone: height 22 gives a 22 by 22 picture.
    const QString digits =
        shape == TrayShape::besideLabel ? QString() : QString::fromStdString(label_.temperature);
    const QFont font = monospacedDigits(roleFont(TextRole::body));
    const QImage picture = square ? TrayIconImage::renderSquare(height, digits, colors.fill, font)
                                  : TrayIconImage::render(height, digits, colors.fill, font);
    if (!colors.outline) return picture;
    return TrayIconImage::outlined(picture, *colors.outline, TrayForeground::outlineWidth(height));
}

void TrayItem::publish() {
    if (!statusNotifier_ && !xembed_) return;
    // Each host draws only the pictures it shows.
    const TrayPicture picture{
        QString::fromStdString(label_.text()), labelGuide(label_.mode),
        std::vector<int>(std::begin(TrayIconImage::heights), std::end(TrayIconImage::heights)),
        [this](int height, TrayShape shape) { return image(height, shape); },
        QString::fromStdString(detail_)};
    if (statusNotifier_) statusNotifier_->show(picture);
    if (xembed_) xembed_->show(picture);
}

void TrayItem::start() {
    if ((statusNotifier_ = hosts_.statusNotifier())) {
        connect(statusNotifier_.get(), &TrayHost::activated, this, &TrayItem::activated);
        connect(statusNotifier_.get(), &TrayHost::availabilityChanged, this, [this](bool shown) {
            if (shown) {
                // Dropped before the new kind is announced, so the item does not keep both hosts.
                xembed_.reset();
                setKind(Kind::statusNotifier);
            } else {
                useXEmbedOrNothing();
            }
        });
        // The host gets its picture before it starts, so it has something to show from the outset.
        publish();
        if (statusNotifier_->start()) return;
    }
    useXEmbedOrNothing();
}

void TrayItem::useXEmbedOrNothing() {
    // An XEmbed host already made is kept with its connections and only started again.
    if (!xembed_) {
        xembed_ = hosts_.xembed();
        connect(xembed_.get(), &TrayHost::activated, this, &TrayItem::activated);
        connect(xembed_.get(), &TrayHost::availabilityChanged, this,
                [this](bool shown) { setKind(shown ? Kind::xembed : Kind::none); });
        publish();
    }
    xembed_->start();
}

void TrayItem::setKind(Kind kind) {
    if (kind == kind_) return;
    // Stored before the signal, so that slots see the new kind.
    kind_ = kind;
    emit kindChanged(kind);
}

}  // namespace kestrune
