/*
 * Checks how starting at login is switched on and off through a kestrune.desktop file in an
 * autostart folder. The object is given the folder and the program path. Switching on writes the
 * entry, switching off deletes it, and the enabled state is read back from the file. The static
 * helpers that quote the path, build the entry and locate the folder from environment variables
 * are checked on their own.
 */
#include "platform/desktop/xdg_autostart.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "support/scratch_dir.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

class XdgAutostartTest : public ::testing::Test {
protected:
    // A file that cannot be opened gives an empty string, so the searches on the text then fail.
    std::string read(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    test::ScratchDir scratch;
    const fs::path& root = scratch.path();
};

TEST_F(XdgAutostartTest, EnablingWritesAnEntryThatStartsTheProgramAndDisablingRemovesIt) {
    // The folder does not exist yet, so switching on has to create it.
    XdgAutostart item(root / "autostart", "/opt/kestrune/bin/kestrune");
    EXPECT_FALSE(item.isEnabled());
    ASSERT_TRUE(item.setEnabled(true));
    EXPECT_TRUE(item.isEnabled());
    const std::string text = read(root / "autostart" / "kestrune.desktop");
    EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
    // The leading line break in the search pins the key to the start of a line.
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(text.find("\nExec=\"/opt/kestrune/bin/kestrune\"\n"), std::string::npos);
    // Exactly one file may remain, so a temporary file left by the write would fail here.
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "autostart"), fs::directory_iterator()), 1);

    ASSERT_TRUE(item.setEnabled(false));
    EXPECT_FALSE(item.isEnabled());
    EXPECT_FALSE(fs::exists(root / "autostart" / "kestrune.desktop"));
    EXPECT_TRUE(item.setEnabled(false));  // already off
}

TEST_F(XdgAutostartTest, AnEntrySwitchedOffOrHiddenIsNotEnabled) {
    fs::create_directories(root / "autostart");
    XdgAutostart item(root / "autostart", "/usr/bin/kestrune");
    // Either key can switch the entry off, spaces around "=" are allowed, and only keys in the
    // [Desktop Entry] group count.
    const std::pair<const char*, bool> cases[] = {
        {"[Desktop Entry]\nExec=kestrune\n", true},
        {"[Desktop Entry]\nExec=kestrune\nHidden=true\n", false},
        {"[Desktop Entry]\nExec=kestrune\nHidden = true\n", false},
        {"[Desktop Entry]\nExec=kestrune\nHidden=false\n", true},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", true},
        {"[Desktop Entry]\nExec=kestrune\n[Desktop Action x]\nHidden=true\n", true},  // another group
    };
    for (const auto& [text, enabled] : cases) {
        // Each pass overwrites the file behind the same object, so the state must be read afresh
        // and not remembered.
        std::ofstream(root / "autostart" / "kestrune.desktop") << text;
        EXPECT_EQ(item.isEnabled(), enabled) << text;
    }
}

// In the longest case a quote becomes \" and then \\", while the single backslash in a\b becomes
// two and then four.
TEST_F(XdgAutostartTest, ExecQuotesThePathAsTheDesktopEntryRulesSay) {
    EXPECT_EQ(XdgAutostart::execValue("/usr/bin/kestrune"), "\"/usr/bin/kestrune\"");
    EXPECT_EQ(XdgAutostart::execValue("/home/a b/kestrune"), "\"/home/a b/kestrune\"");
    // Inside the quotes " ` $ \ take a backslash, % is doubled, and the file's string rules then
    // double every backslash.
    EXPECT_EQ(XdgAutostart::execValue("/x/\"q\"/$HOME/`id`/50%/a\\b"),
              "\"/x/\\\\\"q\\\\\"/\\\\$HOME/\\\\`id\\\\`/50%%/a\\\\\\\\b\"");
    EXPECT_FALSE(XdgAutostart::desktopEntry("relative/kestrune").has_value());
    // A line break in the path would end the Exec line and begin a second key, so no entry is
    // produced.
    EXPECT_FALSE(XdgAutostart::desktopEntry("/a\nExec=evil").has_value());
}

TEST_F(XdgAutostartTest, AFolderThatCannotBeMadeFailsAndLeavesItOff) {
    // A regular file in the folder's place makes creation fail whatever the user's permissions,
    // even for root.
    std::ofstream(root / "config") << "a file where the folder should be";
    XdgAutostart item(root / "config" / "autostart", "/usr/bin/kestrune");
    EXPECT_FALSE(item.setEnabled(true));
    EXPECT_FALSE(item.isEnabled());
}

TEST_F(XdgAutostartTest, AutostartFolderFollowsTheBaseDirectoryRules) {
    // The map is captured by value because the returned function outlives this call's argument.
    auto envFrom = [](std::map<std::string, std::string> vars) {
        return [vars](const char* name) -> std::optional<std::string> {
            auto it = vars.find(name);
            if (it == vars.end()) return std::nullopt;
            return it->second;
        };
    };
    EXPECT_EQ(XdgAutostart::autostartDirectory(envFrom({{"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}})),
              fs::path("/c/autostart"));
    // A relative XDG_CONFIG_HOME is ignored and HOME is used as if it were unset. With neither
    // variable there is no folder.
    EXPECT_EQ(XdgAutostart::autostartDirectory(envFrom({{"XDG_CONFIG_HOME", "rel"}, {"HOME", "/h"}})),
              fs::path("/h/.config/autostart"));
    EXPECT_EQ(XdgAutostart::autostartDirectory(envFrom({{"HOME", "/h"}})), fs::path("/h/.config/autostart"));
    EXPECT_EQ(XdgAutostart::autostartDirectory(envFrom({})), std::nullopt);
}

}  // namespace
}  // namespace kestrune
