#include "platform/desktop/app_identity.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace kestrune {

QString desktopFileName(const QStringList& applicationDirs) {
    const QString entry = QString(installedAppId) + ".desktop";
    for (const QString& dir : applicationDirs)
        if (QFileInfo(QDir(dir), entry).isFile()) return installedAppId;
    return QStringLiteral("Kestrune");
}

QStringList applicationDirs() {
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

}  // namespace kestrune
