// The session against a name server that takes every query and never answers. A child process takes
// network and mount namespaces of its own: a UDP socket on its loopback swallows the queries, and
// its /etc/resolv.conf (naming only that server) and /etc/hosts (without the probe host) are files of
// the test's own, bind-mounted over the real ones. The host sees none of it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "platform/net/curl_http_session.h"
#include "support/child_process.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

const std::string probeURL = "https://kestrune-probe.test/cdn-cgi/trace";

long millisecondsSince(Steady::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - start).count());
}

// Sets up the namespaces in the child; an empty string when all went well, else what failed.
std::string isolate(const std::string& dir) {
    auto failed = [](const char* step) { return std::string(step) + ": " + std::strerror(errno); };
    if (unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) return failed("unshare");
    // Private first, so that nothing mounted below propagates back to the host.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return failed("make / private");
    std::ofstream(dir + "/resolv.conf") << "nameserver 127.0.0.1\noptions timeout:5 attempts:2\n";
    std::ofstream(dir + "/hosts") << "127.0.0.1 localhost\n::1 localhost\n";
    if (mount((dir + "/resolv.conf").c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
        return failed("bind resolv.conf");
    if (mount((dir + "/hosts").c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0)
        return failed("bind hosts");
    if (test::runChild({"ip", "link", "set", "lo", "up"}) != 0) return "ip link set lo up failed";
    return {};
}

// Takes queries on 127.0.0.1:53 and leaves them unread.
int swallower() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd == -1 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
    return fd;
}

// True once a query is waiting; drops those already there first when `fresh`.
bool queryArrives(int fd, bool fresh, std::chrono::milliseconds limit) {
    char buffer[512];
    if (fresh)
        while (recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, static_cast<int>(limit.count())) == 1;
}

// Runs in the child: the figures, then "FAIL ..." lines for what did not hold.
std::string stalledLookups(int queries) {
    std::ostringstream out;
    {
        CurlHttpSession session;  // the program's limits: 5 s a request, 3 s to connect
        for (int i = 1; i <= 2; ++i) {
            const auto start = Steady::now();
            const auto outcome = session.get(probeURL);
            const long took = millisecondsSince(start);
            out << "request " << i << ": " << took << " ms\n";
            if (outcome.kind != HttpOutcome::Kind::error) out << "FAIL request " << i << " did not fail\n";
            // The whole-request limit, with room for a slow machine.
            if (took > 5000 + 500) out << "FAIL request " << i << " outlived the 5 s limit\n";
        }
        if (!queryArrives(queries, false, 0ms)) out << "FAIL no query reached the swallower\n";
    }

    auto session = std::make_unique<CurlHttpSession>();
    std::thread probe([&] { session->get(probeURL); });
    if (!queryArrives(queries, true, 5000ms)) out << "FAIL the lookup to quit from never started\n";
    // As the program quits: abort the session, join the probe's thread, destroy the session.
    const auto start = Steady::now();
    session->abort();
    probe.join();
    session.reset();
    const long took = millisecondsSince(start);
    out << "quit: " << took << " ms\n";
    if (took >= 1000) out << "FAIL quitting waited for the lookup\n";
    return out.str();
}

TEST(StalledResolverTest, RequestsKeepTheirLimitAndQuittingNeverWaitsForALookup) {
    if (geteuid() != 0) GTEST_SKIP() << "namespaces need root";
    char dir[] = "/tmp/kestrune-resolver-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);

    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        close(pipeFds[0]);
        std::string report = isolate(dir);
        const int queries = report.empty() ? swallower() : -1;
        if (report.empty() && queries == -1) report = "FAIL no socket on 127.0.0.1:53";
        if (report.empty()) report = stalledLookups(queries);
        [[maybe_unused]] auto n = write(pipeFds[1], report.data(), report.size());
        _exit(0);  // the lookup threads left to finish end with the process
    }
    close(pipeFds[1]);
    std::string report;
    const auto deadline = Steady::now() + 60s;
    for (char buffer[1024];;) {
        pollfd p{pipeFds[0], POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
        if (left <= 0ms || poll(&p, 1, static_cast<int>(left.count())) == 0) {
            kill(child, SIGKILL);
            report += "FAIL the child did not finish in time\n";
            break;
        }
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        report.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) == -1 && errno == EINTR) {
    }
    std::filesystem::remove_all(dir);

    std::cout << report;  // the figures, for the record
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(report.find("FAIL"), std::string::npos) << report;
    EXPECT_NE(report.find("quit: "), std::string::npos) << report;
}

}  // namespace
}  // namespace kestrune
