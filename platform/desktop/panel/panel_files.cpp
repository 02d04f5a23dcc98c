/*
 * Finds and reads the settings files and style sheets the panel readers need. PanelFolders turns
 * the environment into ordered lists of candidate paths, the user's folder first, and the
 * functions in panel_files take such lists and return the first text, merged entries or a sheet
 * with its imports. That order carries the precedence throughout, so a change to it changes which
 * setting wins. A file that cannot be read comes back as empty text, not as an error.
 */
#include "platform/desktop/panel/panel_files.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

#include "platform/files/file_reader.h"

namespace kestrune {

PanelFolders PanelFolders::fromEnvironment() {
    auto variable = [](const char* name) { return QString::fromLocal8Bit(qgetenv(name)); };
    auto list = [&](const char* name, const char* fallback) {
        // Empty parts are dropped before the test, so a variable that is unset, empty or only ":"
        // gets the fallback list.
        QStringList folders = variable(name).split(QLatin1Char(':'), Qt::SkipEmptyParts);
        if (folders.isEmpty()) folders = QString::fromLatin1(fallback).split(QLatin1Char(':'));
        return folders;
    };
    const QString home = variable("HOME");
    PanelFolders folders;
    folders.configHome = variable("XDG_CONFIG_HOME");
    // With HOME empty as well, the folder stays empty and configFiles leaves the user's entry out
    // instead of building a path from the root.
    if (folders.configHome.isEmpty() && !home.isEmpty())
        folders.configHome = home + QStringLiteral("/.config");
    folders.dataHome = variable("XDG_DATA_HOME");
    if (folders.dataHome.isEmpty() && !home.isEmpty())
        folders.dataHome = home + QStringLiteral("/.local/share");
    folders.configDirs = list("XDG_CONFIG_DIRS", "/etc/xdg");
    folders.dataDirs = list("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    return folders;
}

QStringList PanelFolders::configFiles(const QString& name) const {
    QStringList files;
    if (!configHome.isEmpty()) files << configHome + QLatin1Char('/') + name;
    for (const QString& dir : configDirs) files << dir + QLatin1Char('/') + name;
    return files;
}

QStringList PanelFolders::dataFiles(const QString& name) const {
    QStringList files;
    if (!dataHome.isEmpty()) files << dataHome + QLatin1Char('/') + name;
    for (const QString& dir : dataDirs) files << dir + QLatin1Char('/') + name;
    return files;
}

namespace panel_files {

QString text(const QString& path) {
    if (path.isEmpty()) return {};
    const auto bytes = files::readFile(path.toStdString());
    return bytes ? QString::fromUtf8(bytes->data(), qsizetype(bytes->size())) : QString();
}

QString firstText(const QStringList& paths) {
    for (const QString& path : paths)
        if (QString found = text(path); !found.isEmpty()) return found;
    return {};
}

SettingsCodec::Entries keyFile(const QString& text) {
    // Matches only at the end of the key and only after a dollar sign, so "name[$i]" becomes
    // "name" while a language suffix as in "name[de]" stays.
    static const QRegularExpression flags(QStringLiteral("\\[\\$[a-z]+\\]$"));
    SettingsCodec::Entries entries;
    for (auto& [key, value] : SettingsCodec::parse(text.toStdString())) {
        QString name = QString::fromStdString(key);
        name.remove(flags);
        entries[name.toStdString()] = value;
    }
    return entries;
}

SettingsCodec::Entries keyFiles(const QStringList& paths) {
    SettingsCodec::Entries merged;
    // Runs from the last path to the first, because each assignment overwrites: with a user file
    // and then a system file, the system's values go in first and the user's replace them.
    for (auto path = paths.crbegin(); path != paths.crend(); ++path)
        for (auto& [key, value] : keyFile(text(*path))) merged[key] = value;
    return merged;
}

std::optional<QString> value(const SettingsCodec::Entries& entries, const QString& key) {
    const auto entry = entries.find(key.toStdString());
    if (entry == entries.end()) return std::nullopt;
    return QString::fromStdString(entry->second);
}

// Copies the sheet piece by piece: the text before each import rule, then the imported sheet in
// the rule's place, then the rest. The order matters because a later rule or colour definition
// overrides an earlier one.
QString sheetWithImports(const QString& folder, const QString& file) {
    // `@import url("x.css");` and `@import "x.css";`, from the sheet's own folder only.
    static const QRegularExpression import(
        QStringLiteral("@import\\s+(?:url\\(\\s*)?[\"']?([^\"');\\s]+)[\"']?\\s*\\)?\\s*;"));
    QString sheet;
    QSet<QString> read;
    // Imports are read in place of the rule that names them; a handful of files at most.
    auto include = [&](auto&& self, const QString& name) -> void {
        // A name that could lead out of the folder, one already read and one beyond the limit of
        // 16, the first sheet included, add nothing. Their import rule is still cut from the text.
        if (name.contains(QLatin1String("..")) || name.contains(QLatin1Char(':')) || name.startsWith('/') ||
            read.size() >= 16 || read.contains(name))
            return;
        // Entered before its own imports are followed, so two sheets that import each other are
        // read once each and the recursion ends.
        read.insert(name);
        const QString body = text(folder + QLatin1Char('/') + name);
        qsizetype at = 0;
        for (auto it = import.globalMatch(body); it.hasNext();) {
            const auto match = it.next();
            sheet += body.sliced(at, match.capturedStart() - at);
            self(self, match.captured(1));
            at = match.capturedEnd();
        }
        // The newline keeps the end of this sheet apart from whatever the importing sheet goes on
        // with.
        sheet += body.sliced(at) + QLatin1Char('\n');
    };
    include(include, file);
    // A missing file still leaves the newline added above, so whitespace alone has to count as no
    // sheet.
    return sheet.trimmed().isEmpty() ? QString() : sheet;
}

QString gtkThemeSheet(const PanelFolders& folders, const QString& theme) {
    // A theme is a folder's name; anything that would lead out of the themes folders is no theme.
    if (theme.isEmpty() || theme.contains(QLatin1Char('/')) || theme.startsWith(QLatin1Char('.'))) return {};
    // The folder counts before the version: a theme in the user's folder with only gtk-3.0 wins
    // over a system copy that has gtk-3.24.
    QStringList roots;
    const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    if (!home.isEmpty()) roots << home + QStringLiteral("/.themes/") + theme;
    roots << folders.dataFiles(QStringLiteral("themes/") + theme);
    // GTK 3 takes the folder for its own minor version or the nearest older one.
    for (const QString& root : roots)
        for (const char* version : {"gtk-3.24", "gtk-3.22", "gtk-3.20", "gtk-3.0"})
            if (QString sheet = sheetWithImports(root + QLatin1Char('/') + QLatin1String(version),
                                                 QStringLiteral("gtk.css"));
                !sheet.isEmpty())
                return sheet;
    return {};
}

}  // namespace panel_files
}  // namespace kestrune
