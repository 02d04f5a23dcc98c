#pragma once
// The name the desktop knows the program by. A shell names a window's program after the installed desktop
// entry its id matches or, lacking one, after the id itself: a copy run from its build tree has no entry,
// and would be called "org.kestrune.Kestrune" in the top bar.
#include <QString>
#include <QStringList>

namespace kestrune {

// The id of the installed desktop entry, menu entry and metadata alike.
inline constexpr const char* installedAppId = "org.kestrune.Kestrune";

// The desktop file name to give the toolkit: the installed id where one of `applicationDirs` holds its
// entry, else the plain name, "Kestrune".
QString desktopFileName(const QStringList& applicationDirs);

// The folders the desktop looks for entries in: $XDG_DATA_HOME and $XDG_DATA_DIRS, each with
// "applications" appended, as the toolkit's standard paths give them.
QStringList applicationDirs();

}  // namespace kestrune
