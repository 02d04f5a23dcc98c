// The program goes by its installed entry's id only where that entry is installed, so a copy run from
// its build tree is not called "org.kestrune.Kestrune" in GNOME's top bar.
#include "platform/desktop/app_identity.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace kestrune {
namespace {

TEST(AppIdentity, TheInstalledIdOnlyWhereItsEntryIsInstalled) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString empty = root.filePath("empty"), installed = root.filePath("installed"),
                  other = root.filePath("other");
    for (const QString& dir : {empty, installed, other}) ASSERT_TRUE(QDir().mkpath(dir));
    QFile entry(installed + "/org.kestrune.Kestrune.desktop");
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    QFile stranger(other + "/kestrune.desktop");  // the autostart entry's name is not the id
    ASSERT_TRUE(stranger.open(QIODevice::WriteOnly));
    // A folder named like the entry is not one.
    ASSERT_TRUE(QDir().mkpath(empty + "/org.kestrune.Kestrune.desktop/"));

    struct Case {
        QStringList dirs;
        const char* name;
    };
    const Case cases[] = {
        {{}, "Kestrune"},
        {{empty, other, root.filePath("missing")}, "Kestrune"},
        {{empty, installed}, "org.kestrune.Kestrune"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(desktopFileName(c.dirs).toStdString(), c.name) << c.dirs.join(":").toStdString();
}

}  // namespace
}  // namespace kestrune
