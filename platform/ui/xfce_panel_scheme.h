#pragma once
// Whether Xfce's panel that holds the status tray is dark or light, from the panel's own settings in
// xfconf: its solid background colour where it has one, else the dark mode it follows or its GTK theme
// (by its name: a dark one, else GTK's light default). Xfce's tray tells its items nothing of its
// colours, and on the default light panel a light picture is left to its outline.
#include <QDBusMessage>
#include <QObject>
#include <QVariantMap>
#include <optional>

#include "platform/ui/desktop_color_scheme.h"

namespace kestrune {

class XfcePanelScheme : public QObject {
    Q_OBJECT
public:
    static constexpr const char* service = "org.xfce.Xfconf";
    static constexpr const char* path = "/org/xfce/Xfconf";
    static constexpr const char* interface = "org.xfce.Xfconf";

    // Asks xfconf without waiting, and only where it already runs: a desktop that is not Xfce never
    // has its settings daemon started for this.
    explicit XfcePanelScheme(QObject* parent = nullptr);

    std::optional<ColorScheme> scheme() const { return scheme_; }

    // `panel`: the "xfce4-panel" channel's properties ("/panels/panel-1/background-rgba" and so on, arrays
    // as lists); `theme`: the "xsettings" channel's /Net/ThemeName, empty where unset. No answer where no
    // panel holds a status tray, or its background is a picture.
    static std::optional<ColorScheme> fromProperties(const QVariantMap& panel, const QString& theme);

signals:
    void changed();

private slots:
    void onPropertyChanged(const QDBusMessage& message);

private:
    void ask();

    std::optional<ColorScheme> scheme_;
    bool asking_ = false;
    bool askAgain_ = false;
};

}  // namespace kestrune
