#include "platform/qt/settings_user_defaults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/alerts/sensor_limit.h"
#include "core/model/sensor_names.h"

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

// A settings folder that cannot take the file (a read-only home, here a file where the folder should be;
// permissions alone do not stop root): the failure is told once, with the file, and every change holds
// for the session.
TEST(SettingsUserDefaultsTest, AWriteThatFailsIsToldOnceAndKeptInMemory) {
    SettingsFolder folder;
    QFile blocker(QFileInfo(folder.file()).path());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SettingsUserDefaults defaults;
    std::vector<std::string> told;
    defaults.onWriteFailure([&](const std::string& why) { told.push_back(why); });
    defaults.setString("menuBarMode", "icon");
    defaults.setStringArray("pinnedSensors", {"TC0P"});
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(folder.file().toStdString()), std::string::npos) << told[0];
    EXPECT_EQ(defaults.string("menuBarMode"), "icon");
    EXPECT_EQ(defaults.stringArray("pinnedSensors"), std::optional<Strings>({"TC0P"}));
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

TEST(SettingsUserDefaultsTest, WithoutAUsableFileSettingsLiveInMemory) {
    {
        SettingsFolder folder;  // a FIFO where the file goes: opening it would wait for ever
        QDir().mkpath(QFileInfo(folder.file()).path());
        ASSERT_EQ(::mkfifo(QFile::encodeName(folder.file()).constData(), 0600), 0);
        SettingsUserDefaults defaults;
        EXPECT_TRUE(defaults.inMemory());
        EXPECT_EQ(defaults.string("menuBarMode"), std::nullopt);
        defaults.setString("menuBarMode", "icon");
        EXPECT_EQ(defaults.string("menuBarMode"), "icon");
        EXPECT_FALSE(QFileInfo(folder.file()).isFile());
    }
    SettingsUserDefaults memory(SettingsUserDefaults::Storage::memory);
    EXPECT_TRUE(memory.inMemory());
    memory.setStringArray("pinnedSensors", {"TC0P"});
    EXPECT_EQ(memory.stringArray("pinnedSensors"), Strings{"TC0P"});
    EXPECT_EQ(memory.string("pinnedSensors"), std::nullopt);
    memory.setString("pinnedSensors", "x");
    EXPECT_EQ(memory.stringArray("pinnedSensors"), std::nullopt);
}

TEST(SettingsUserDefaultsTest, WritingKeepsWhatElseTheFileHoldsAsWritten) {
    const QByteArray crafted = "menuBarMode=@Variant(\\0\\0\\0\\v\\0\\xff\\xff\\xff\\xfd)\n";
    SettingsFolder folder;
    folder.write("[General]\n" + crafted);
    SettingsUserDefaults defaults;
    EXPECT_EQ(defaults.string("menuBarMode"), std::nullopt);
    // Written by another program after this one read the file: kept too.
    folder.write("[General]\n" + crafted + "other=kept\n");
    defaults.setStringArray("pinnedSensors", {"TC0P"});
    EXPECT_EQ(SettingsUserDefaults{}.stringArray("pinnedSensors"), Strings{"TC0P"});
    EXPECT_EQ(SettingsUserDefaults{}.string("other"), "kept");
    QFile f(folder.file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains(crafted));
}

TEST(SettingsUserDefaultsTest, AFileTooLargeToReadIsNeverWrittenOver) {
    SettingsFolder folder;
    const QByteArray huge = "[General]\nmenuBarMode=icon\nfiller=" + QByteArray(2 << 20, 'x') + "\n";
    folder.write(huge);
    SettingsUserDefaults defaults;
    EXPECT_EQ(defaults.string("menuBarMode"), std::nullopt);
    defaults.setString("menuBarMode", "temperature");
    EXPECT_EQ(defaults.string("menuBarMode"), "temperature");  // for this session
    QFile f(folder.file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), huge);
}

// The user's limits and names go through the one codec like every other setting, and what a person
// edits into the file by hand reads as none rather than as a limit nobody set.
TEST(SettingsUserDefaultsTest, SensorLimitsAndNamesRoundTripAndHandEditsReadAsNone) {
    SettingsFolder folder;
    {
        SettingsUserDefaults defaults;
        ASSERT_TRUE(StoredSensorLimits::write(defaults, "nvme@0000:03:00.0/temp1", SensorLimit{70}));
        ASSERT_TRUE(
            StoredSensorNames::write(defaults, "nvme@0000:03:00.0/temp1", "Boot drive \u00B7 \u6E29"));
    }
    // Each read as a later run of the program makes it.
    auto limits = [] {
        SettingsUserDefaults defaults;
        return StoredSensorLimits::read(defaults);
    };
    auto names = [] {
        SettingsUserDefaults defaults;
        return StoredSensorNames::read(defaults);
    };
    EXPECT_EQ(limits(), (SensorLimits{{"nvme@0000:03:00.0/temp1", {70}}}));
    EXPECT_EQ(names(), (SensorNames{{"nvme@0000:03:00.0/temp1", "Boot drive \u00B7 \u6E29"}}));

    QFile f(folder.file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    ASSERT_TRUE(text.contains("above\\t70"));
    folder.write(text.replace("above\\t70", "above\\t7e9"));
    EXPECT_TRUE(limits().empty());
    folder.write("[General]\nsensorNames=not a list\nsensorLimits\\size=99999999\n");
    EXPECT_TRUE(names().empty());
    EXPECT_TRUE(limits().empty());
}

}  // namespace
}  // namespace kestrune
