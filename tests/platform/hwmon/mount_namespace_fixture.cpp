/*
 * Forks a child that mounts a fixture over /sys/class/hwmon, runs the caller's function there and
 * sends its text back through a pipe. The message is one status byte, O for a result or E for a
 * failed step, followed by the text. The parent reads until the pipe closes or the deadline
 * passes, then reaps the child and turns byte and exit status into a NamespaceRun.
 */
#include "platform/hwmon/mount_namespace_fixture.h"

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace kestrune::test {

namespace {

// A pipe may take only part of the text, so this goes on from where the last write stopped. It
// gives up silently on an error.
void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

[[noreturn]] void childMain(int fd, const std::filesystem::path& tree,
                            const std::function<std::string()>& body) {
    // Uses _exit so that the forked copy does not run the test program's exit handlers or flush
    // its buffered output a second time.
    auto fail = [fd](const char* step) {
        writeAll(fd, std::string("E") + step + ": " + std::strerror(errno));
        ::_exit(1);
    };
    if (::unshare(CLONE_NEWNS) != 0) fail("unshare");
    // Private first, so that nothing mounted below propagates back to the host.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) fail("make / private");
    // sysfs allows no new folders, so the tmpfs must be there before the mkdir. It also hides
    // every other class from the body.
    if (::mount("none", "/sys/class", "tmpfs", 0, "mode=0755,size=64k") != 0) fail("tmpfs on /sys/class");
    if (::mkdir("/sys/class/hwmon", 0755) != 0) fail("mkdir /sys/class/hwmon");
    if (::mount(tree.c_str(), "/sys/class/hwmon", nullptr, MS_BIND, nullptr) != 0) fail("bind the fixture");
    writeAll(fd, "O" + body());
    ::_exit(0);
}

}  // namespace

NamespaceRun runWithHwmonTree(const std::filesystem::path& hwmonTree,
                              const std::function<std::string()>& body, int timeoutSeconds) {
    NamespaceRun run;
    if (::geteuid() != 0) return run;
    run.root = true;

    int fds[2];
    if (::pipe(fds) != 0) {
        run.output = "pipe failed";
        return run;
    }
    // The parent must close its own copy of the write end, or the read below would never see the
    // end of the pipe.
    pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        childMain(fds[1], hwmonTree, body);
    }
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        run.output = "fork failed";
        return run;
    }

    std::string received;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    bool timedOut = false;
    for (;;) {
        // Worked out anew each round, so interrupted or partial reads do not extend the limit.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        char buffer[4096];
        ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        received.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    // Must come before waitpid, which would otherwise wait on a child that may never end.
    if (timedOut) ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }

    if (timedOut) {
        run.output = "the child did not finish in time";
    } else if (received.empty()) {
        run.output = "the child ended without a word";
    } else {
        // "Eunshare: Operation not permitted" gives ok = false and the output without its E. An O
        // also needs a clean exit with status 0.
        run.ok = received[0] == 'O' && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        run.output = received.substr(1);
    }
    return run;
}

}  // namespace kestrune::test
