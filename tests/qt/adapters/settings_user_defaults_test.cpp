#include "platform/qt/settings_user_defaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using Strings = std::vector<std::string>;

// The user's settings folder moved into a fresh temporary one, as the application would find it.
class SettingsFolder {
public:
    SettingsFolder() { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path()); }
    QString file() const { return dir_.path() + "/Kestrune/Kestrune.conf"; }
    // Writes the file by hand, as another program or a damaged disk might have left it.
    void write(const QByteArray& text) const {
        QDir().mkpath(dir_.path() + "/Kestrune");
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

private:
    QTemporaryDir dir_;
};

TEST(SettingsUserDefaultsTest, StringArraysRoundTripThroughTheFile) {
    const Strings lists[] = {
        {"TC0P", "Tp01", "TB0T"}, {"TW0P"}, {}, {"a,b", "quote\"d", "spa ce", "\xC2\xB0"}};
    for (const auto& list : lists) {
        SCOPED_TRACE(list.size());
        SettingsFolder folder;
        SettingsUserDefaults{}.setStringArray("pinnedSensors", list);
        // A later run of the program: same file, new settings object.
        EXPECT_EQ(SettingsUserDefaults{}.stringArray("pinnedSensors"), std::optional<Strings>(list));
        EXPECT_TRUE(QFile::exists(folder.file()));
    }
}

TEST(SettingsUserDefaultsTest, MissingOrCorruptArraysReadAsAbsent) {
    const std::pair<const char*, QByteArray> cases[] = {
        {"missing", "[General]\nmenuBarMode=icon\n"},
        {"plain string", "[General]\npinnedSensors=TC0P\n"},
        {"size not a number", "[pinnedSensors]\n1\\value=TC0P\nsize=lots\n"},
        {"negative size", "[pinnedSensors]\nsize=-1\n"},
        {"entry missing", "[pinnedSensors]\n1\\value=TC0P\nsize=2\n"},
        {"entry of another kind", "[pinnedSensors]\n1\\value=@ByteArray(TC0P)\nsize=1\n"},
        {"garbage", "\x01\x02 not an ini file [[[\n"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        SettingsFolder folder;
        folder.write(text);
        EXPECT_EQ(SettingsUserDefaults{}.stringArray("pinnedSensors"), std::nullopt);
    }
}

TEST(SettingsUserDefaultsTest, StringsAndArraysReplaceEachOther) {
    SettingsFolder folder;
    SettingsUserDefaults defaults;
    EXPECT_EQ(defaults.string("menuBarMode"), std::nullopt);
    defaults.setString("menuBarMode", "temperature");
    EXPECT_EQ(SettingsUserDefaults{}.string("menuBarMode"), "temperature");

    defaults.setStringArray("menuBarMode", {"both"});
    EXPECT_EQ(defaults.string("menuBarMode"), std::nullopt);  // an array is not a string
    defaults.setString("menuBarMode", "icon");
    EXPECT_EQ(defaults.stringArray("menuBarMode"), std::nullopt);
    EXPECT_EQ(SettingsUserDefaults{}.string("menuBarMode"), "icon");
}

}  // namespace
}  // namespace kestrune
