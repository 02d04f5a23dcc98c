// The checkout's update.sh against a scratch remote: it asks first, fast-forwards only, and changes
// nothing when declined or when local work would be lost.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/scratch_dir.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

// Builds three repositories in a scratch folder: a bare remote, an `upstream` clone that pushes to
// it, and the `checkout` in which the script runs. Each test starts with the checkout exactly one
// commit behind the remote.
class UpdateScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string r = root.string();
        ASSERT_EQ(sh("git init -q --bare -b main '" + r + "/remote.git'"), 0);
        ASSERT_EQ(sh("git clone -q '" + r + "/remote.git' '" + r + "/upstream' 2>/dev/null"), 0);
        ASSERT_EQ(sh(git("upstream") + "checkout -q -b main"), 0);
        commit("upstream", "first");
        ASSERT_EQ(sh(git("upstream") + "push -q origin main"), 0);
        // The clone has to come between the two pushes. It then holds "first" and lacks "second",
        // which is the incoming commit the tests look for.
        ASSERT_EQ(sh("git clone -q '" + r + "/remote.git' '" + r + "/checkout'"), 0);
        // The script is copied in but not committed, so it stays an untracked file that no pulled
        // commit touches.
        fs::copy_file(fs::path(KESTRUNE_SOURCE_DIR) / "update.sh", root / "checkout" / "update.sh");
        commit("upstream", "second");
        ASSERT_EQ(sh(git("upstream") + "push -q origin main"), 0);
    }

    // Gives the command's exit status, or -1 if it did not exit normally, for example when a
    // signal ended it.
    static int sh(const std::string& command) {
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The identity is passed on the command line so that commits work on a machine with no git
    // user configured. The trailing space lets callers append the subcommand directly.
    std::string git(const std::string& dir) {
        return "git -C '" + (root / dir).string() + "' -c user.name=t -c user.email=t@example.org ";
    }
    void commit(const std::string& dir, const std::string& name) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // git adds the file.
        std::ofstream(root / dir / (name + ".txt")) << name;
        ASSERT_EQ(sh(git(dir) + "add " + name + ".txt && " + git(dir) + "commit -q -m " + name), 0);
    }
    std::string head(const std::string& dir) {
        std::string out;
        FILE* p = ::popen((git(dir) + "rev-parse HEAD").c_str(), "r");
        std::array<char, 128> buf{};
        while (p && std::fgets(buf.data(), buf.size(), p)) out += buf.data();
        if (p) ::pclose(p);
        return out;
    }
    // Runs the script with `answers` on its input; returns its exit status, output in `output`.
    int run(const std::string& answers) {
        const fs::path log = root / "log.txt";
        // `answers` serves as printf's format, which is why tests write "n\\n\\n": printf turns
        // each \n into a line end. A pipeline's status is that of its last command, here the
        // script.
        const std::string cmd = "printf '" + answers + "' | '" + (root / "checkout" / "update.sh").string() +
                                "' > '" + log.string() + "' 2>&1";
        const int status = sh(cmd);
        std::ifstream in(log);
        output.assign(std::istreambuf_iterator<char>(in), {});
        return status;
    }

    // Must be declared before `root`, which is initialised from it.
    test::ScratchDir scratch;
    const fs::path& root = scratch.path();
    std::string output;
};

TEST_F(UpdateScriptTest, ShowsIncomingCommitsAndChangesNothingWhenDeclined) {
    const std::string before = head("checkout");
    EXPECT_EQ(run("n\\n\\n"), 0);
    EXPECT_NE(output.find("second"), std::string::npos) << output;
    EXPECT_NE(output.find("Nothing was changed."), std::string::npos) << output;
    EXPECT_EQ(head("checkout"), before);
}

TEST_F(UpdateScriptTest, FastForwardsWhenConfirmed) {
    // The scratch checkout has no build files, so the rebuild fails after the update.
    run("y\\n\\n");
    EXPECT_EQ(head("checkout"), head("upstream")) << output;
    EXPECT_NE(output.find("Rebuilding"), std::string::npos) << output;
}

TEST_F(UpdateScriptTest, RefusesWhenLocalCommitsWouldNeedAMerge) {
    // The histories now diverge: the checkout has "first" and "local", the remote "first" and
    // "second". Even a "y" must not move the head.
    commit("checkout", "local");
    const std::string before = head("checkout");
    EXPECT_EQ(run("y\\n\\n"), 1);
    EXPECT_NE(output.find("cannot be fast-forwarded"), std::string::npos) << output;
    EXPECT_EQ(head("checkout"), before);
}

}  // namespace
}  // namespace kestrune
