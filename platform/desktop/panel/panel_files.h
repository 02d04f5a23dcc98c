#pragma once
// Where the desktops keep their panels' settings (the XDG folders) and how they are read: each file
// whole, the key files (LXQt's, KDE's) through the one settings codec the program reads its own with.
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/qt/settings_codec.h"

namespace kestrune {

struct PanelFolders {
    QString configHome;
    QStringList configDirs;
    QString dataHome;
    QStringList dataDirs;
    static PanelFolders fromEnvironment();

    // `name` under the user's configuration folder, then each system one: where a desktop looks.
    QStringList configFiles(const QString& name) const;
    // `name` under the user's data folder, then each system one.
    QStringList dataFiles(const QString& name) const;
};

namespace panel_files {

// The file's text; empty where it cannot be read. A settings file is small: more than 1 MiB is not read.
QString text(const QString& path);
// The first of `paths` that has any text.
QString firstText(const QStringList& paths);

// A key file's text as the settings codec reads it, keys as "Section/key" ([General]'s without a
// section), KDE's flags ("key[$i]") dropped.
SettingsCodec::Entries keyFile(const QString& text);
// The key files at `paths` merged, the earlier ones over the later (user over system, as KDE and LXQt
// cascade them).
SettingsCodec::Entries keyFiles(const QStringList& paths);
// A value as written, quotes and all; none where missing.
std::optional<QString> value(const SettingsCodec::Entries& entries, const QString& key);

// A CSS sheet with the sheets it imports from its own folder read in their place (each once, 16 at
// most); empty where there is none.
QString sheetWithImports(const QString& folder, const QString& file);
// A GTK theme's own sheet: `gtk-3.0/gtk.css` of the theme by that name in the user's or the system's
// themes folders, with its imports; empty where none.
QString gtkThemeSheet(const PanelFolders& folders, const QString& theme);

}  // namespace panel_files
}  // namespace kestrune
