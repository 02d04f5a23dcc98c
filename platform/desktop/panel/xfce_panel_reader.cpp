/*
 * Keeps the colour of one Xfce panel up to date from xfconf over the session bus, without
 * blocking. The constructor subscribes to changes and asks once; a change signal or the daemon's
 * registration asks again. Each question is two calls, one for the panel's properties and one for
 * the theme name, and their replies are made plain and handed to fromProperties(). The result is
 * kept in color_, and changed() is emitted only when it differs from the last one.
 */
#include "platform/desktop/panel/xfce_panel_reader.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "platform/desktop/panel/panel_sheets.h"

namespace kestrune {

namespace {

// A value as xfconf sends it, with its arrays (variants in a D-Bus array) made lists.
QVariant plain(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return plain(value.value<QDBusVariant>().variant());
    if (value.metaType() != QMetaType::fromType<QDBusArgument>()) return value;
    const QDBusArgument argument = value.value<QDBusArgument>();
    // A structure or a map becomes an invalid variant, which later conversions read as empty, zero
    // or false.
    if (argument.currentType() != QDBusArgument::ArrayType) return {};
    QVariantList list;
    argument.beginArray();
    // A hostile peer's array is bounded: a panel holds a handful of plugins.
    while (!argument.atEnd() && list.size() < 256) {
        QDBusVariant item;
        argument >> item;
        list.append(plain(item.variant()));
    }
    argument.endArray();
    return list;
}

// The rules a GTK theme writes for Xfce's panel.
const QStringList panelSelectors{QStringLiteral(".xfce4-panel.background"), QStringLiteral(".xfce4-panel"),
                                 QStringLiteral("XfcePanelWindow")};

}  // namespace

XfcePanelReader::XfcePanelReader(const PanelFolders& folders, QObject* parent)
    : PanelReader(parent), folders_(folders) {
    // Subscribes before the first question, so a change made while that question is out is
    // noticed. Without a session bus the colour stays none for good.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    bus.connect(QString(), path, interface, "PropertyChanged", this, SLOT(onPropertyChanged(QDBusMessage)));
    // Xfce may start its settings daemon after the program at login.
    auto* watcher = new QDBusServiceWatcher(service, bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &XfcePanelReader::ask);
    ask();
}

std::optional<QColor> XfcePanelReader::fromProperties(const QVariantMap& panel, const QString& theme,
                                                      const PanelFolders& folders) {
    // The panel that holds the status tray ("systray" plugin), else the first panel.
    static const QRegularExpression pluginKey(QStringLiteral("^/plugins/plugin-(\\d+)$"));
    QString tray;
    for (auto it = panel.begin(); it != panel.end(); ++it) {
        const auto match = pluginKey.match(it.key());
        // The number is kept as text to compare with the panels' plugin ids: "/plugins/plugin-7"
        // gives "7". With several trays the last key in the map's string order wins, so plugin-9
        // beats plugin-10.
        if (match.hasMatch() && it.value().toString() == QLatin1String("systray")) tray = match.captured(1);
    }
    QString chosen;
    for (const QVariant& id : panel.value(QStringLiteral("/panels")).toList()) {
        const QString prefix = QStringLiteral("/panels/panel-%1").arg(id.toInt());
        // The first panel is the fallback until a better one is found. With panels 1 and 2 and
        // tray plugin 7 among panel 2's ids, this starts as "/panels/panel-1" and ends as
        // "/panels/panel-2".
        if (chosen.isEmpty()) chosen = prefix;
        const QVariantList plugins = panel.value(prefix + QStringLiteral("/plugin-ids")).toList();
        bool holds = false;
        for (const QVariant& plugin : plugins) holds = holds || plugin.toString() == tray;
        if (!tray.isEmpty() && holds) {
            chosen = prefix;
            break;
        }
    }
    if (chosen.isEmpty()) return std::nullopt;
    const uint style = panel.value(chosen + QStringLiteral("/background-style"), 0u).toUInt();
    if (style == 1) {
        const QVariantList rgba = panel.value(chosen + QStringLiteral("/background-rgba")).toList();
        if (rgba.size() < 3) return std::nullopt;
        double rgb[3];
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            rgb[i] = rgba[i].toDouble(&ok);
            // Turned down before the clamp, since std::clamp hands a NaN back unchanged.
            if (!ok || !std::isfinite(rgb[i])) return std::nullopt;
            rgb[i] = std::clamp(rgb[i], 0.0, 1.0);
        }
        return QColor::fromRgbF(float(rgb[0]), float(rgb[1]), float(rgb[2]));
    }
    if (style != 0) return std::nullopt;  // a picture: no one colour to measure
    // Dark mode draws the panel in the theme's dark variant.
    const bool dark = panel.value(QStringLiteral("/panels/dark-mode")).toBool();
    // An empty name also stands for a theme question that failed. In dark mode it becomes
    // "Adwaita:dark".
    const QString name = theme.isEmpty() ? QStringLiteral("Adwaita") : theme;
    return panel_sheets::gtkTheme(folders, dark ? name + QStringLiteral(":dark") : name, panelSelectors);
}

void XfcePanelReader::ask() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // One question is out at a time, and however many changes come during it, they lead to one
    // more.
    if (asking_) {
        askAgain_ = true;  // a change during the question: its answer may be older than the change
        return;
    }
    // Nothing is lost by leaving here: the service watcher calls ask() when the daemon registers.
    if (!bus.interface()->isServiceRegistered(service).value()) return;
    asking_ = true;
    auto call = [&](const char* method, const QString& channel, const QString& property) {
        auto message = QDBusMessage::createMethodCall(service, path, interface, method);
        message << channel << property;
        // The daemon may quit between the check above and this call; the bus would then start it
        // again. The limit of 5000 ms turns a missing reply into an error, so asking_ cannot stay
        // set.
        message.setAutoStartService(false);
        return bus.asyncCall(message, 5000);
    };
    auto* panel = new QDBusPendingCallWatcher(call("GetAllProperties", "xfce4-panel", "/"), this);
    auto* theme = new QDBusPendingCallWatcher(call("GetProperty", "xsettings", "/Net/ThemeName"), this);
    // Runs for either reply and goes on only once both are in, in whichever order they come.
    auto finish = [this, panel, theme] {
        if (!panel->isFinished() || !theme->isFinished()) return;
        asking_ = false;
        const QDBusMessage panelReply = panel->reply(), themeReply = theme->reply();
        panel->deleteLater();
        theme->deleteLater();
        // Stays none when the panel's question failed, which also clears a colour known before. A
        // failed theme question only leaves the name empty.
        std::optional<QColor> next;
        if (panelReply.type() == QDBusMessage::ReplyMessage && !panelReply.arguments().isEmpty()) {
            QVariantMap properties;
            const QDBusArgument map = panelReply.arguments().first().value<QDBusArgument>();
            map >> properties;
            for (auto it = properties.begin(); it != properties.end(); ++it) *it = plain(*it);
            const QString themeName =
                themeReply.type() == QDBusMessage::ReplyMessage && !themeReply.arguments().isEmpty()
                    ? plain(themeReply.arguments().first()).toString()
                    : QString();
            next = fromProperties(properties, themeName, folders_);
        }
        // Works only because asking_ was cleared above; otherwise ask() would just set askAgain_
        // again. The answer at hand is still used until the next one arrives.
        if (askAgain_) {
            askAgain_ = false;
            ask();
        }
        if (next == color_) return;
        // Stored before the signal, so a listener that calls behind() gets the new colour.
        color_ = next;
        emit changed();
    };
    connect(panel, &QDBusPendingCallWatcher::finished, this, finish);
    connect(theme, &QDBusPendingCallWatcher::finished, this, finish);
}

// The signal only prompts a new question; a value it carries is not used. Any property of the
// panel channel counts, because the choice of panel rests on several of them.
void XfcePanelReader::onPropertyChanged(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2) return;
    const QString channel = arguments[0].toString(), property = arguments[1].toString();
    if (channel == QLatin1String("xfce4-panel") ||
        (channel == QLatin1String("xsettings") && property == QLatin1String("/Net/ThemeName")))
        ask();
}

}  // namespace kestrune
