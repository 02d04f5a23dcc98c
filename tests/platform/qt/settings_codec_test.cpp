// The settings file's format both ways: what the codec writes reads back the same, here and in Qt's own
// reader of the format; what Qt writes reads the same here; and a hostile file reads as absent values,
// never decoded.
#include "platform/qt/settings_codec.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using Strings = std::vector<std::string>;

// Strings that take every rule of the format: quoting, escapes, a leading '@', a NUL, non-ASCII text.
const std::string awkward[] = {"",
                               "plain",
                               "@at",
                               "@@twice",
                               "@Variant(\\0\\0\\0\\v)",
                               "@String(x)",
                               "a,b",
                               "semi;colon",
                               "key=value",
                               " leading",
                               "trailing ",
                               "quote\"d",
                               "back\\slash",
                               "tab\tnew\nline\r",
                               std::string("\x01"
                                           "a\x1f",
                                           3),
                               std::string("nul\0"
                                           "1",
                                           5),
                               "\xC2\xB0"
                               "C \xE2\x80\x94 \xF0\x9F\x94\xA5"};

// Each test gets a temporary folder of its own, removed with the fixture, so no settings carry
// over from one test to the next. The codec works on text alone; these helpers move that text to
// and from the file that QSettings opens at the same path.
class SettingsCodecTest : public ::testing::Test {
protected:
    QString path() const { return dir_.path() + "/Kestrune.conf"; }
    // A file that cannot be opened reads as empty text, which then fails the comparison in the
    // test rather than here.
    std::string fileText() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
    // ASSERT_TRUE returns from the function it stands in, so this one must return void, and a
    // failure ends the helper but not the test that called it. Passing the size keeps a NUL from
    // cutting the text short, and without the Text flag the line ends are written unchanged.
    void writeFile(const std::string& text) const {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.data(), static_cast<qint64>(text.size()));
    }

private:
    QTemporaryDir dir_;
};

// The 17 awkward strings are stored twice, as keys text0 to text16 and as the entries of one
// array, since single values and arrays go through different calls. Both readers must return each
// one exactly: index 3, "@@twice", has to come back with both of its '@'.
TEST_F(SettingsCodecTest, WhatItWritesReadsBackHereAndInQt) {
    SettingsCodec::Entries entries;
    for (std::size_t i = 0; i < std::size(awkward); ++i)
        SettingsCodec::setString(entries, "text" + std::to_string(i), awkward[i]);
    const Strings list(std::begin(awkward), std::end(awkward));
    SettingsCodec::setStringArray(entries, "pinnedSensors", list);
    // An empty list must come back as an empty list, not as absent: Strings{} and std::nullopt are
    // different results.
    SettingsCodec::setStringArray(entries, "hiddenSensors", {});
    const std::string text = SettingsCodec::format(entries);

    const auto back = SettingsCodec::parse(text);
    writeFile(text);
    // Opened only after writeFile, so that Qt loads the finished text.
    QSettings qt(path(), QSettings::IniFormat);
    for (std::size_t i = 0; i < std::size(awkward); ++i) {
        SCOPED_TRACE(i);
        const std::string key = "text" + std::to_string(i);
        EXPECT_EQ(SettingsCodec::string(back, key), awkward[i]);
        EXPECT_EQ(qt.value(QString::fromStdString(key)).toString().toStdString(), awkward[i]);
    }
    EXPECT_EQ(SettingsCodec::stringArray(back, "pinnedSensors"), list);
    EXPECT_EQ(SettingsCodec::stringArray(back, "hiddenSensors"), Strings{});
    const int size = qt.beginReadArray("pinnedSensors");
    ASSERT_EQ(size, static_cast<int>(list.size()));
    // Qt counts array entries from 0 here but from 1 in the file, so setArrayIndex(0) reads
    // 1\value.
    for (int i = 0; i < size; ++i) {
        qt.setArrayIndex(i);
        EXPECT_EQ(qt.value("value").toString().toStdString(), list[static_cast<std::size_t>(i)]) << i;
    }
    qt.endArray();
}

TEST_F(SettingsCodecTest, AFreshFileIsWrittenByteForByteAsQtWritesIt) {
    const Strings pinned = {"TC0P", "a,b", "\xC2\xB0", "x", "y", "z",
                            "u",    "v",   "w",        "t", "s"};  // 11: "10" sorts before "2"
    {
        QSettings qt(path(), QSettings::IniFormat);
        qt.setValue("menuBarMode", "temperature");
        // One value takes several rules at once: a leading space, a comma, quotes and a tab. Its
        // '@' is not the first character, so unlike "@at" it needs no second '@' in front.
        qt.setValue("trayReading", " @odd, \"one\"\t");
        qt.beginWriteArray("pinnedSensors", static_cast<int>(pinned.size()));
        for (std::size_t i = 0; i < pinned.size(); ++i) {
            qt.setArrayIndex(static_cast<int>(i));
            qt.setValue("value", QString::fromStdString(pinned[i]));
        }
        qt.endArray();
        // Given a size, beginWriteArray stores it itself, so even a list without entries leaves a
        // size in the file, and the codec has to write the same for {}.
        qt.beginWriteArray("hiddenSensors", 0);
        qt.endArray();
        // Writes the pending values out, so that status reports on that write and fileText finds
        // the result.
        qt.sync();
        ASSERT_EQ(qt.status(), QSettings::NoError);
    }
    SettingsCodec::Entries entries;
    SettingsCodec::setString(entries, "menuBarMode", "temperature");
    SettingsCodec::setString(entries, "trayReading", " @odd, \"one\"\t");
    SettingsCodec::setStringArray(entries, "pinnedSensors", pinned);
    SettingsCodec::setStringArray(entries, "hiddenSensors", {});
    EXPECT_EQ(SettingsCodec::format(entries), fileText());
    // And what Qt wrote reads the same here.
    const auto read = SettingsCodec::parse(fileText());
    EXPECT_EQ(SettingsCodec::string(read, "trayReading"), " @odd, \"one\"\t");
    EXPECT_EQ(SettingsCodec::stringArray(read, "pinnedSensors"), pinned);
}

// A name holds either a string or an array, so setting one kind has to clear the entries of the
// other. Otherwise a list's old entries would stay in the file beside the string that replaced it.
TEST_F(SettingsCodecTest, AValueOfAnotherKindIsReplacedWholeAndOthersKeptAsWritten) {
    auto entries = SettingsCodec::parse(
        "[General]\nmenuBarMode=@Variant(\\0\\0\\0\\v\\0\\xff\\xff\\xff\\xfd)\nother = plain\n"
        "[pinnedSensors]\n1\\value=TC0P\n2\\value=TB0T\nsize=2\n[odd%20group]\nk%U00E9y=1\n");
    SettingsCodec::setString(entries, "pinnedSensors", "now a string");
    EXPECT_EQ(SettingsCodec::stringArray(entries, "pinnedSensors"), std::nullopt);
    // Entries are keyed by their full path with '/', so 1\value under [pinnedSensors] in the file
    // is pinnedSensors/1/value here.
    EXPECT_EQ(entries.count("pinnedSensors/1/value"), 0u);
    SettingsCodec::setStringArray(entries, "pinnedSensors", {"TW0P"});
    EXPECT_EQ(SettingsCodec::string(entries, "pinnedSensors"), std::nullopt);
    EXPECT_EQ(SettingsCodec::stringArray(entries, "pinnedSensors"), Strings{"TW0P"});
    // The untouched @Variant text comes out character for character, though the codec does not
    // decode it. Layout is normalised instead: "other = plain" loses its spaces, %U00E9 becomes
    // the shorter %E9, and a blank line parts the groups. The array that replaced two entries has
    // one, with size=1 and no 2\value left behind.
    EXPECT_EQ(SettingsCodec::format(entries),
              "[General]\nmenuBarMode=@Variant(\\0\\0\\0\\v\\0\\xff\\xff\\xff\\xfd)\nother=plain\n\n"
              "[odd%20group]\nk%E9y=1\n\n[pinnedSensors]\n1\\value=TW0P\nsize=1\n");
}

// A damaged array is given up whole rather than cut to its good entries: with size=2 and only
// 1\value present, the result is std::nullopt, not {"TC0P"}. A size of -1 is absent too, while a
// size of 0 is a valid empty list.
TEST_F(SettingsCodecTest, MissingOrCorruptArraysReadAsAbsent) {
    const std::pair<const char*, std::string> cases[] = {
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
        EXPECT_EQ(SettingsCodec::stringArray(SettingsCodec::parse(text), "pinnedSensors"), std::nullopt);
    }
}

TEST_F(SettingsCodecTest, ValuesAreReadAsWrittenNeverDecoded) {
    // A list whose stored count asks for about 100 GB when Qt decodes the value.
    const std::string crafted = "@Variant(\\0\\0\\0\\v\\0\\xff\\xff\\xff\\xfd)";
    // A long entry is still a plain string, so it must be read back in full.
    const std::string longKey(200000, 'T');
    // Each text spoils either an entry or the size. 99999999999 is past 2147483647, the largest
    // 32-bit int, and the unquoted comma in "TC0P, TB0T" makes that entry a list, which does not
    // count as a string.
    const std::pair<const char*, std::string> cases[] = {
        {"crafted entry", "[pinnedSensors]\n1\\value=" + crafted + "\nsize=1\n"},
        {"crafted size", "[pinnedSensors]\n1\\value=TC0P\nsize=" + crafted + "\n"},
        {"size past the limit", "[pinnedSensors]\n1\\value=TC0P\nsize=4097\n"},
        {"size past an int", "[pinnedSensors]\n1\\value=TC0P\nsize=99999999999\n"},
        {"a list in an entry", "[pinnedSensors]\n1\\value=TC0P, TB0T\nsize=1\n"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        // The crafted value also goes in as a single setting, so string() is checked along with
        // stringArray().
        const auto entries = SettingsCodec::parse(text + "[General]\nmenuBarMode=" + crafted + "\n");
        EXPECT_EQ(SettingsCodec::stringArray(entries, "pinnedSensors"), std::nullopt);
        EXPECT_EQ(SettingsCodec::string(entries, "menuBarMode"), std::nullopt);
    }
    // The counterpart: unusual spellings that are still plain strings. Quotes keep the comma from
    // making a list and keep the spaces around "  T C ", the doubled '@' loses one, and the \x
    // escapes give one character each, so \x54\x43\x30\x50 reads as TC0P.
    const auto entries = SettingsCodec::parse(
        "[General]\nmenuBarMode=\"@@at, comma\"\nother=plain\n[pinnedSensors]\n1\\value=" + longKey +
        "\n2\\value=\"  T C \"\n3\\value=\\x54\\x43\\x30\\x50\nsize=3\n");
    EXPECT_EQ(SettingsCodec::string(entries, "menuBarMode"), "@at, comma");
    EXPECT_EQ(SettingsCodec::string(entries, "other"), "plain");
    EXPECT_EQ(SettingsCodec::stringArray(entries, "pinnedSensors"), (Strings{longKey, "  T C ", "TC0P"}));
}

}  // namespace
}  // namespace kestrune
