/*
 * Checks that string and string-array settings survive a trip through an INI file on disk, and
 * that anything unreadable comes back as absent instead of as a guess. Tests that touch the disk
 * first make a SettingsFolder, which redirects QSettings to a temporary folder, and then construct
 * SettingsUserDefaults; that order matters because the path is looked up at construction. Some
 * tests plant hand-written text before the settings object exists, others write through one object
 * and read through a fresh one. The last part covers settings held in memory.
 */
#include "platform/qt/settings_user_defaults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    // QSettings keeps this path for the whole process and applies it to objects made afterwards,
    // so a settings object built before the folder would still use the earlier location.
    SettingsFolder() { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path()); }
    QString file() const { return dir_.path() + "/Kestrune/Kestrune.conf"; }
    // Writes the file by hand, as another program or a damaged disk might have left it.
    void write(const QByteArray& text) const {
        QDir().mkpath(dir_.path() + "/Kestrune");
        QFile f(file());
        // A failed assertion leaves just this function, so the calling test carries on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

private:
    // Built before the constructor body runs, so its path is ready there; its destructor deletes
    // the folder with its contents.
    QTemporaryDir dir_;
};

TEST(SettingsUserDefaultsTest, StringArraysRoundTripThroughTheFile) {
    // The empty list must come back as an empty list, not as absent. The last list holds
    // characters the INI format treats specially, such as the comma that separates list items,
    // plus a two-byte UTF-8 character.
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
    // One bad part voids the whole array: with size=2 and a single stored entry, the result is
    // absent, not a list of one.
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

    // An array is stored as a group of numbered entries plus a size, apart from the plain key, so
    // each setter has to clear the other form or a stale value would still be readable.
    defaults.setStringArray("menuBarMode", {"both"});
    EXPECT_EQ(defaults.string("menuBarMode"), std::nullopt);  // an array is not a string
    defaults.setString("menuBarMode", "icon");
    EXPECT_EQ(defaults.stringArray("menuBarMode"), std::nullopt);
    EXPECT_EQ(SettingsUserDefaults{}.string("menuBarMode"), "icon");
}

TEST(SettingsUserDefaultsTest, ValuesAreReadAsWrittenNeverDecoded) {
    // A list whose stored count asks for about 100 GB when Qt decodes the value.
    const QByteArray crafted = "@Variant(\\0\\0\\0\\v\\0\\xff\\xff\\xff\\xfd)";
    // Long enough to show that a lengthy entry is returned whole.
    const QByteArray longKey(200000, 'T');
    const std::pair<const char*, QByteArray> cases[] = {
        {"crafted entry", "[pinnedSensors]\n1\\value=" + crafted + "\nsize=1\n"},
        {"crafted size", "[pinnedSensors]\n1\\value=TC0P\nsize=" + crafted + "\n"},
        {"size past the limit", "[pinnedSensors]\n1\\value=TC0P\nsize=4097\n"},
        {"size past an int", "[pinnedSensors]\n1\\value=TC0P\nsize=99999999999\n"},
        {"a list in an entry", "[pinnedSensors]\n1\\value=TC0P, TB0T\nsize=1\n"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        SettingsFolder folder;
        // Each file also carries the crafted text as a plain string, so both readers face it.
        folder.write(text + "[General]\nmenuBarMode=" + crafted + "\n");
        SettingsUserDefaults defaults;
        EXPECT_EQ(defaults.stringArray("pinnedSensors"), std::nullopt);
        EXPECT_EQ(defaults.string("menuBarMode"), std::nullopt);
    }
    SettingsFolder folder;
    // Quotes keep the comma and outer spaces inside one string, a doubled @ stands for a single
    // one, and the four hex escapes spell TC0P.
    folder.write("[General]\nmenuBarMode=\"@@at, comma\"\nother=plain\n[pinnedSensors]\n1\\value=" + longKey +
                 "\n2\\value=\"  T C \"\n3\\value=\\x54\\x43\\x30\\x50\nsize=3\n");
    SettingsUserDefaults defaults;
    EXPECT_EQ(defaults.string("menuBarMode"), "@at, comma");
    EXPECT_EQ(defaults.string("other"), "plain");
    EXPECT_EQ(defaults.stringArray("pinnedSensors"), (Strings{longKey.toStdString(), "  T C ", "TC0P"}));
}

TEST(SettingsUserDefaultsTest, WithoutAUsableFileSettingsLiveInMemory) {
    {
        SettingsFolder folder;  // a FIFO where the file goes: opening it would wait for ever
        // SettingsFolder creates just the temporary root, and mkfifo needs the parent folder to
        // exist.
        QDir().mkpath(QFileInfo(folder.file()).path());
        ASSERT_EQ(::mkfifo(QFile::encodeName(folder.file()).constData(), 0600), 0);
        SettingsUserDefaults defaults;
        EXPECT_TRUE(defaults.inMemory());
        EXPECT_EQ(defaults.string("menuBarMode"), std::nullopt);
        defaults.setString("menuBarMode", "icon");
        EXPECT_EQ(defaults.string("menuBarMode"), "icon");
        // The write must not have replaced the FIFO with a regular file.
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

TEST(SettingsUserDefaultsTest, WritingBesideACraftedValueKeepsItAndWritesOurs) {
    SettingsFolder folder;
    folder.write("[General]\nmenuBarMode=@Variant(\\0\\0\\0\\v\\0\\xff\\xff\\xff\\xfd)\n");
    SettingsUserDefaults defaults;
    defaults.setStringArray("pinnedSensors", {"TC0P"});
    // Reading through a new object shows that the array reached the file despite the crafted value
    // already in it.
    EXPECT_EQ(SettingsUserDefaults{}.stringArray("pinnedSensors"), Strings{"TC0P"});
}

}  // namespace
}  // namespace kestrune
