#include "ui/menubar/tray_item.h"

#include <QCoreApplication>
#include <iterator>

#include "core/connection/connection_monitor.h"
#include "core/model/sample_errors.h"
#include "core/sampling/sensor_store.h"
#include "platform/ui/change_bridge.h"
#include "platform/ui/text_role.h"
#include "platform/ui/translations.h"
#include "platform/ui/view_context.h"
#include "ui/menubar/tray_icon_image.h"
#include "ui/menubar/tray_reading.h"

namespace kestrune {

TrayItem::TrayItem(SensorStore& store, ConnectionMonitor& connection, ViewContext& views, TrayHosts& hosts,
                   QObject* parent)
    : QObject(parent),
      store_(store),
      connection_(connection),
      hosts_(hosts),
      unit_(views.unit),
      mode_(new StoredSetting(views.settings, MenuBarModes::key,
                              MenuBarModes::rawValue(MenuBarModes::defaultMode), this)),
      reading_(new StoredSetting(views.settings, TrayReadings::key,
                                 TrayReadings::rawValue(TrayReadings::defaultReading), this)),
      sensor_(new StoredSetting(views.settings, TrayReadings::sensorKey, {}, this)) {
    auto* bridge = new ChangeBridge(this);
    bridge->watch(store_);
    bridge->watch(connection_);
    connect(bridge, &ChangeBridge::changed, this, &TrayItem::refresh);
    for (StoredSetting* setting : {mode_, reading_, sensor_})
        connect(setting, &StoredSetting::changed, this, &TrayItem::settingsChanged);
    connect(&unit_, &DisplayUnit::changed, this, &TrayItem::settingsChanged);
    settingsChanged();
}

std::string TrayItem::detailFor(const std::optional<std::string>& nothingRead, std::string description) {
    // A "--" in the panel says nothing on its own: the tool tip says why, as the window does.
    return nothingRead ? SampleErrors::worded(*nothingRead, windowWording()) : std::move(description);
}

void TrayItem::settingsChanged() {
    heedLabel();
    refresh();
}

// A sample that leaves the label and its tool tip as they are need not wake the program at once. The
// latency is the connection's and comes with its own notice.
void TrayItem::heedLabel() {
    const MenuBarMode mode = MenuBarModes::fromStored(mode_->value());
    if (mode == MenuBarMode::icon) {
        store_.heed(heedName, [](const SensorState& told, const SensorState& next) {
            return told.nothingRead() != next.nothingRead() ||
                   (next.nothingRead() && told.error != next.error);
        });
        return;
    }
    store_.heed(heedName, [reading = TrayReadings::fromStored(reading_->value()), chosen = sensor_->value(),
                           unit = unit_.current()](const SensorState& told, const SensorState& next) {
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
    if (mode == MenuBarMode::both && connection_.reading()) median = connection_.reading()->stats.medianMs;
    return {MenuBarLabel::make(mode, temperature.celsius, median, unit),
            detailFor(store_.nothingRead() ? store_.errorMessage() : std::nullopt,
                      std::move(temperature.description))};
}

void TrayItem::refresh() {
    auto [next, detail] = readLabel();
    // A sample that leaves the label as it was costs the tray nothing.
    if (drawn_ && next == label_ && detail == detail_) return;
    label_ = std::move(next);
    detail_ = std::move(detail);
    drawn_ = true;
    ++redraws_;
    publish();
}

QString TrayItem::labelGuide(MenuBarMode mode) {
    return QString::fromStdString(MenuBarLabel::make(mode, 188.0, 888.0).text());
}

QList<MenuEntry> TrayItem::menuEntries() {
    return {{int(MenuAction::openDashboard), QCoreApplication::translate("MenuPanel", "Open dashboard")},
            {int(MenuAction::settings), QCoreApplication::translate("MenuPanel", "Settings\u2026")},
            {3, QString()},
            {int(MenuAction::quit), QCoreApplication::translate("MenuPanel", "Quit Kestrune")}};
}

QImage TrayItem::image(int height, TrayShape shape, const TrayInk& ink) const {
    const bool square = shape == TrayShape::square || shape == TrayShape::xembed;
    const QString digits =
        shape == TrayShape::besideLabel ? QString() : QString::fromStdString(label_.temperature);
    const QFont font = monospacedDigits(roleFont(TextRole::body));
    const QImage picture = square ? TrayIconImage::renderSquare(height, digits, ink.fill, font)
                                  : TrayIconImage::render(height, digits, ink.fill, font);
    if (!ink.plate) return picture;
    return TrayIconImage::onPlate(picture, *ink.plate);
}

void TrayItem::publish() {
    if (!statusNotifier_ && !xembed_) return;
    // Each host draws only the pictures it shows.
    const TrayPicture picture{
        QString::fromStdString(label_.text()), labelGuide(label_.mode),
        std::vector<int>(std::begin(TrayIconImage::heights), std::end(TrayIconImage::heights)),
        [this](int height, TrayShape shape, const TrayInk& ink) { return image(height, shape, ink); },
        QString::fromStdString(detail_)};
    if (statusNotifier_) statusNotifier_->show(picture);
    if (xembed_) xembed_->show(picture);
}

void TrayItem::start() {
    if ((statusNotifier_ = hosts_.statusNotifier())) {
        connectHost(*statusNotifier_);
        connect(statusNotifier_.get(), &TrayHost::availabilityChanged, this, [this](bool shown) {
            if (shown) {
                xembed_.reset();
                setKind(Kind::statusNotifier);
            } else if (statusNotifier_->fallsBackToXEmbed()) {
                useXEmbedOrNothing();
            } else {
                setKind(Kind::none);
            }
        });
        publish();
        if (statusNotifier_->start()) return;
    }
    useXEmbedOrNothing();
}

void TrayItem::useXEmbedOrNothing() {
    if (!xembed_) {
        xembed_ = hosts_.xembed();
        connectHost(*xembed_);
        connect(xembed_.get(), &TrayHost::availabilityChanged, this,
                [this](bool shown) { setKind(shown ? Kind::xembed : Kind::none); });
        publish();
    }
    xembed_->start();
}

void TrayItem::connectHost(TrayHost& host) {
    connect(&host, &TrayHost::activated, this, &TrayItem::activated);
    connect(&host, &TrayHost::menuChosen, this, [this](int id) {
        for (MenuAction action : {MenuAction::openDashboard, MenuAction::settings, MenuAction::quit})
            if (id == int(action)) emit menuChosen(action);
    });
    host.setMenu(menuEntries());
}

void TrayItem::setKind(Kind kind) {
    if (kind == kind_) return;
    kind_ = kind;
    emit kindChanged(kind);
}

}  // namespace kestrune
