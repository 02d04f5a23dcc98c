/*
 * Covers the steps from a running program to an update script open in a terminal: finding the
 * source checkout it was built from, finding a runnable update.sh there, choosing a terminal
 * command, and starting it. The path checks work on real files and links in a scratch folder. The
 * terminal checks pass in their own "is it installed" and "launch" functions, so no terminal opens
 * and the result does not depend on the machine. At each step an empty optional or false means
 * that no update can be offered or started.
 */
#include "platform/desktop/update_launcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/desktop/launcher.h"
#include "support/scratch_dir.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

TEST(UpdateLauncher, ScriptOnlyWhenExecutable) {
    test::ScratchDir scratch;
    const fs::path& root = scratch.path();
    fs::create_directories(root / "plain");
    fs::create_directories(root / "runnable");
    fs::create_directories(root / "missing");
    // Here update.sh is itself a folder. Folders normally carry execute permission, so a check of
    // the permission bits alone would accept it.
    fs::create_directories(root / "folder" / "update.sh");
    for (const char* dir : {"plain", "runnable"}) std::ofstream(root / dir / "update.sh") << "#!/bin/sh\n";
    fs::permissions(root / "plain" / "update.sh", fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(root / "runnable" / "update.sh", fs::perms::owner_all);

    // No checkout at all is a valid input and gives no script.
    EXPECT_EQ(UpdateLauncher::updateScript(std::nullopt), std::nullopt);
    EXPECT_EQ(UpdateLauncher::updateScript((root / "missing").string()), std::nullopt);
    EXPECT_EQ(UpdateLauncher::updateScript((root / "plain").string()), std::nullopt);
    EXPECT_EQ(UpdateLauncher::updateScript((root / "folder").string()), std::nullopt);
    EXPECT_EQ(UpdateLauncher::updateScript("runnable"), std::nullopt);  // relative: not the checkout
    EXPECT_EQ(UpdateLauncher::updateScript((root / "runnable").string()),
              (root / "runnable" / "update.sh").string());
    // Removing the permission hides it again, without a restart.
    fs::permissions(root / "runnable" / "update.sh", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(UpdateLauncher::updateScript((root / "runnable").string()), std::nullopt);
}

TEST(UpdateLauncher, TerminalCommandPassesTheScriptAsOneArgument) {
    const std::string script = "/home/me/my src/kestrune/update.sh";
    using Args = std::vector<std::string>;
    // An empty `expected` means that no command can be built.
    struct Row {
        std::vector<std::string> installed;
        std::optional<std::string> userTerminal;
        std::optional<Args> expected;
    };
    // Each terminal has its own way to take a command: "--", "-x", "-e", "start --" or nothing in
    // between. The script path contains a space and must stay one element of the list. The user's
    // terminal comes first only if it is installed, and one with no special form, such as myterm,
    // gets "-e". "kitty --single" is passed over although the lookup accepts it, so the value is
    // not split into a program and its options.
    const Row rows[] = {
        {{"x-terminal-emulator", "xterm"}, std::nullopt, Args{"x-terminal-emulator", "-e", script}},
        {{"gnome-terminal"}, std::nullopt, Args{"gnome-terminal", "--", script}},
        {{"konsole"}, std::nullopt, Args{"konsole", "-e", script}},
        {{"xfce4-terminal"}, std::nullopt, Args{"xfce4-terminal", "-x", script}},
        {{"kitty"}, std::nullopt, Args{"kitty", script}},
        {{"wezterm"}, std::nullopt, Args{"wezterm", "start", "--", script}},
        {{"x-terminal-emulator", "foot"}, "foot", Args{"foot", script}},  // the user's own terminal first
        {{"x-terminal-emulator"}, "/opt/term/bin/myterm", Args{"x-terminal-emulator", "-e", script}},
        {{"x-terminal-emulator", "/opt/term/bin/myterm"},
         "/opt/term/bin/myterm",
         Args{"/opt/term/bin/myterm", "-e", script}},
        {{"x-terminal-emulator", "kitty --single"},
         "kitty --single",
         Args{"x-terminal-emulator", "-e", script}},
        {{}, std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        // Matches whole strings, so a row has to list a terminal exactly as it will be asked for,
        // full path included.
        auto installed = [&](const std::string& p) {
            return std::find(row.installed.begin(), row.installed.end(), p) != row.installed.end();
        };
        EXPECT_EQ(UpdateLauncher::terminalCommand(script, row.userTerminal, installed), row.expected)
            << row.userTerminal.value_or("(no $TERMINAL)");
    }
    // A folder that does not exist must not end the search before /bin is reached.
    EXPECT_TRUE(UpdateLauncher::onPath("sh", "/nonexistent:/bin:/usr/bin"));
    EXPECT_FALSE(UpdateLauncher::onPath("sh", "bin:relative"));
    EXPECT_FALSE(UpdateLauncher::onPath("no-such-program-here", "/bin:/usr/bin"));
}

TEST(TerminalLauncher, StartsTheChosenTerminalAndFailsWithoutOne) {
    // The first two launchers share this record through `launch`, so its final size also shows
    // whether the second one started anything.
    std::vector<std::vector<std::string>> started;
    auto launch = [&](const std::vector<std::string>& command) {
        started.push_back(command);
        return true;
    };
    TerminalLauncher withKonsole(
        std::nullopt, [](const std::string& p) { return p == "konsole"; }, launch);
    EXPECT_TRUE(withKonsole.openInTerminal("/src/update.sh"));
    EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"konsole", "-e", "/src/update.sh"}}));

    // `launch` would return true, so a false result can only come from finding no terminal.
    TerminalLauncher none(
        std::nullopt, [](const std::string&) { return false; }, launch);
    EXPECT_FALSE(none.openInTerminal("/src/update.sh"));
    // Here every terminal counts as installed, so the failure has to come from the launch itself.
    TerminalLauncher refused(
        std::nullopt, [](const std::string&) { return true; },
        [](const std::vector<std::string>&) { return false; });
    EXPECT_FALSE(refused.openInTerminal("/src/update.sh"));
    EXPECT_EQ(started.size(), 1u);
}

TEST(UpdateLauncher, OnlyTheCopyInItsBuildFolderHasACheckout) {
    test::ScratchDir scratch;
    const fs::path& root = scratch.path();
    fs::create_directories(root / "src" / "build" / "app");
    fs::create_directories(root / "src" / "build-asan" / "app");
    fs::create_directories(root / "usr" / "bin");
    // A second path to the same build folder. Rows that use it match only if links are resolved
    // before the paths are compared.
    fs::create_directory_symlink(root / "src" / "build", root / "link");
    const std::string source = (root / "src").string();
    const std::string build = (root / "src" / "build").string();
    struct Row {
        std::string program, buildDir;
        bool checkout;
    };
    // Only folders were created under the scratch root, so the program file itself need not exist
    // for a match. Containment goes by whole path components: "build-asan" starts with the text
    // "build" but is a different folder. The build folder itself, a relative program path and an
    // empty string on either side all give no checkout.
    const Row rows[] = {
        {build + "/app/kestrune", build, true},
        {build + "/app/kestrune", (root / "link").string(), true},  // the build folder through a link
        {(root / "link" / "app" / "kestrune").string(), build, true},
        {(root / "usr" / "bin" / "kestrune").string(), build, false},  // installed, checkout still here
        {"/usr/bin/kestrune", build, false},
        {(root / "src" / "build-asan" / "app" / "kestrune").string(), build, false},  // a name prefix only
        {(root / "src" / "kestrune").string(), build, false},
        {build, build, false},
        {"app/kestrune", build, false},
        {"", build, false},
        {build + "/app/kestrune", "", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(UpdateLauncher::checkoutOf(row.program, row.buildDir, source),
                  row.checkout ? std::optional<std::string>(source) : std::nullopt)
            << row.program << " built in " << row.buildDir;
    }
}

}  // namespace
}  // namespace kestrune
