/*
 * Writes known bytes into a scratch folder and reads them back through the files functions. The
 * same file goes to the raw, the trimmed-text and the integer reader, which differ in what they
 * accept. A file that cannot be read gives nullopt and a missing folder an empty list.
 */
#include "platform/files/file_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace kestrune {
namespace {

using namespace std::string_literals;

// The temporary stream closes at the end of the statement, so the bytes are written out before a
// reader opens the file.
void put(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

TEST(FileReaderTest, TextAndNumbersAsTheKernelWritesThem) {
    test::ScratchDir dir;
    const struct {
        std::string bytes;
        std::optional<std::string> text;
        std::optional<long long> number;
    } cases[] = {
        {"Battery\n", "Battery", std::nullopt},
        {"TC0P\0"s, "TC0P", std::nullopt},  // a device-tree string ends in a NUL byte
        {"  spaced out \n\n", "spaced out", std::nullopt},
        {"", "", std::nullopt},
        {"45000\n", "45000", 45000},
        {"-274000\n", "-274000", -274000},
        {"12 34\n", "12 34", std::nullopt},
        {"99999999999999999999\n", "99999999999999999999", std::nullopt},  // too large
        {"0x10\n", "0x10", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        put(dir / "attr", c.bytes);
        EXPECT_EQ(files::readFile(dir / "attr"), c.bytes);
        EXPECT_EQ(files::readText(dir / "attr"), c.text);
        // The whole text has to be one number that fits: 12 34 is not read as 12, and twenty nines
        // exceed 9223372036854775807 and give nullopt, not a clamped value.
        EXPECT_EQ(files::readInteger(dir / "attr"), c.number);
    }
    EXPECT_EQ(files::readText(dir / "missing"), std::nullopt);
    EXPECT_EQ(files::readInteger(dir / "missing"), std::nullopt);
    EXPECT_EQ(files::readText(dir.path()), std::nullopt);  // a folder reads as nothing
}

TEST(FileReaderTest, WholeFilesPastOnePageAndNothingPastTheLimit) {
    test::ScratchDir dir;
    const std::string cpuinfo(20000, 'x');  // many cores make a long cpuinfo
    put(dir / "cpuinfo", cpuinfo);
    EXPECT_EQ(files::readFile(dir / "cpuinfo"), cpuinfo);
    // 1,048,577 bytes, one more than 1 MiB: the file is refused whole, not cut short.
    put(dir / "huge", std::string((1 << 20) + 1, 'x'));
    EXPECT_EQ(files::readFile(dir / "huge"), std::nullopt);
}

TEST(FileReaderTest, FoldersListSortedAndAMissingOneIsEmpty) {
    test::ScratchDir dir;
    for (const char* name : {"hwmon2", "hwmon10", "BAT0"}) put(dir / name, "");
    // Names sort by character, not by number: 1 comes before 2, so hwmon10 precedes hwmon2.
    EXPECT_EQ(files::listFolder(dir.path()), (std::vector<std::string>{"BAT0", "hwmon10", "hwmon2"}));
    EXPECT_TRUE(files::listFolder(dir / "missing").empty());
}

}  // namespace
}  // namespace kestrune
