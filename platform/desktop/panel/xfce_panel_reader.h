#pragma once
// Xfce's panel that holds the status tray, from its own settings in xfconf: its solid background colour
// where it has one, else the dark mode it follows, else its GTK theme's panel colour.
#include <QDBusMessage>
#include <QVariantMap>

#include "platform/desktop/panel/panel_files.h"
#include "platform/desktop/panel/panel_reader.h"

namespace kestrune {

class XfcePanelReader : public PanelReader {
    Q_OBJECT
public:
    static constexpr const char* service = "org.xfce.Xfconf";
    static constexpr const char* path = "/org/xfce/Xfconf";
    static constexpr const char* interface = "org.xfce.Xfconf";

    // Asks xfconf without waiting, and only where it already runs: it is never started for this.
    explicit XfcePanelReader(const PanelFolders& folders, QObject* parent = nullptr);
    std::optional<QColor> behind() const override { return color_; }

    // `panel`: the "xfce4-panel" channel's properties ("/panels/panel-1/background-rgba" and so on, arrays
    // as lists); `theme`: the "xsettings" channel's /Net/ThemeName, empty where unset. None where the
    // panel's background is a picture.
    static std::optional<QColor> fromProperties(const QVariantMap& panel, const QString& theme,
                                                const PanelFolders& folders);

private slots:
    void onPropertyChanged(const QDBusMessage& message);

private:
    void ask();

    PanelFolders folders_;
    std::optional<QColor> color_;
    bool asking_ = false;
    bool askAgain_ = false;
};

}  // namespace kestrune
