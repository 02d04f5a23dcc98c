// The metrics endpoint over real loopback sockets, served round by round on the test's thread with a
// clock of the test's own, so deadlines pass without waiting for them.
#include "platform/export/metrics_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using namespace std::chrono_literals;

// The tests compare answers with this byte for byte, and the refusal rows search for its kestrune_
// prefix to show that an error body carries no metrics.
const std::string text = "# TYPE kestrune_thermal_state gauge\nkestrune_thermal_state 0\n";

TEST(MetricsServerTest, AnswersMetricsAndNothingElse) {
    struct Row {
        const char* head;
        const char* status;  // the answer's first line
        bool body;
    };
    // The rows go straight to respond(), with no socket. Bare newlines and HTTP/1.0 are accepted
    // and a query is ignored, but the path must otherwise match exactly, so /metrics/ and
    // /../metrics get 404. HEAD gets the same 200 head without the body.
    const Row rows[] = {
        {"GET /metrics HTTP/1.1\r\nHost: a\r\nAccept: */*\r\n\r\n", "HTTP/1.1 200 OK", true},
        {"GET /metrics HTTP/1.0\n\n", "HTTP/1.1 200 OK", true},
        {"GET /metrics?name[]=up HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK", true},
        {"HEAD /metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK", false},
        {"GET / HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", true},
        {"GET /metrics/ HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", true},
        {"GET /../metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", true},
        {"POST /metrics HTTP/1.1\r\nContent-Length: 3\r\n\r\n", "HTTP/1.1 405 Method Not Allowed", true},
        {"DELETE /metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed", true},
        {"GET /metrics\r\n\r\n", "HTTP/1.1 400 Bad Request", true},
        {"GET /metrics SPDY/3\r\n\r\n", "HTTP/1.1 400 Bad Request", true},
        {"\r\n\r\n", "HTTP/1.1 400 Bad Request", true},
        {"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\n\n", "HTTP/1.1 400 Bad Request", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.head);
        const std::string out = MetricsServer::respond(row.head, text);
        EXPECT_EQ(out.substr(0, out.find("\r\n")), row.status);
        EXPECT_NE(out.find("\r\nConnection: close\r\n"), std::string::npos);
        // The 4 skips the blank line's own \r\n\r\n. Without a blank line, npos + 4 would wrap
        // round to 3 and nearly the whole answer would count as the body, which fails the 200
        // rows.
        const std::string body = out.substr(out.find("\r\n\r\n") + 4);
        if (std::string(row.status).ends_with("200 OK")) {
            EXPECT_NE(out.find("Content-Type: text/plain; version=0.0.4"), std::string::npos);
            // HEAD has to announce the length a GET would have, so this holds for it too although
            // its body is empty.
            EXPECT_NE(out.find("Content-Length: " + std::to_string(text.size()) + "\r\n"), std::string::npos);
            EXPECT_EQ(body, row.body ? text : "");
        } else {
            EXPECT_EQ(body.find("kestrune_"), std::string::npos);
        }
    }
}

TEST(MetricsServerTest, ListensOnLoopbackUnlessAnAddressIsNamed) {
    using Endpoint = MetricsServer::Endpoint;
    struct Row {
        const char* text;
        std::optional<Endpoint> endpoint;
    };
    // Only numeric addresses parse. IPv6 needs brackets, since in ::1:9731 the port cannot be told
    // from the address, and a port without an address falls back to 127.0.0.1. Ports run from 0 to
    // 65535, so 65536 is refused and does not wrap to 0.
    const Row rows[] = {
        {"127.0.0.1:9731", Endpoint{"127.0.0.1", 9731}},
        {"0.0.0.0:9731", Endpoint{"0.0.0.0", 9731}},
        {"192.168.1.20:80", Endpoint{"192.168.1.20", 80}},
        {":9731", Endpoint{"127.0.0.1", 9731}},
        {"9731", Endpoint{"127.0.0.1", 9731}},
        {"[::1]:9731", Endpoint{"::1", 9731}},
        {"[::]:9731", Endpoint{"::", 9731}},
        {"localhost:9731", std::nullopt},  // no name is looked up
        {"127.0.0.1", std::nullopt},
        {"127.0.0.1:", std::nullopt},
        {"127.0.0.1:0", Endpoint{"127.0.0.1", 0}},  // any free port
        {"127.0.0.1:65536", std::nullopt},
        {"127.0.0.1:97x", std::nullopt},
        {"127.0.0.1:-1", std::nullopt},
        {"::1:9731", std::nullopt},
        {"[::1]9731", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(MetricsServer::parseEndpoint(row.text), row.endpoint);
    }
}

// A server on a free loopback port whose time moves only when the test says so.
struct Rig {
    // The clock lambda captures this, so a Rig must stay at one address; its destructor and its
    // unique_ptr leave it neither movable nor copyable. Port 0 lets the kernel pick a free port.
    explicit Rig(MetricsServer::Limits limits = {.maxConnections = 4, .maxRequest = 512, .deadline = 2s}) {
        auto made = MetricsServer::listen({"127.0.0.1", 0}, limits, [this] { return now; });
        // ADD_FAILURE records the reason but does not stop; std::get then throws on the error
        // string, so no test goes on with a null server.
        if (auto* error = std::get_if<std::string>(&made)) ADD_FAILURE() << *error;
        server = std::move(std::get<std::unique_ptr<MetricsServer>>(made));
        server->publish(text);
    }
    ~Rig() {
        for (int fd : fds) ::close(fd);
    }

    // The kernel completes the handshake from the listen queue, so a blocking connect returns
    // although the server shares this thread and has not accepted yet. With a full queue it would
    // block, hence the non-blocking form for large numbers, where EINPROGRESS is a normal result.
    int connect(bool blocking = true) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | (blocking ? 0 : SOCK_NONBLOCK), 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(server->port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int done = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        EXPECT_TRUE(done == 0 || errno == EINPROGRESS) << std::strerror(errno);
        fds.push_back(fd);
        return fd;
    }
    void send(int fd, const std::string& bytes) {
        // MSG_NOSIGNAL makes sending to a closed connection an error return; a SIGPIPE would end
        // the whole test process. A failed ASSERT leaves only this helper, not the calling test.
        ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    void serve(int rounds = 3) {
        for (int i = 0; i < rounds; ++i) server->serveOnce(0ms);
    }
    // What the server sent before closing, or none while it still holds the connection open.
    std::optional<std::string> received(int fd) {
        std::string out;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                out.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            // A server that closes with input still unread causes a reset, so that counts as a
            // close too. An empty string therefore means closed without an answer; nullopt means
            // still open, and bytes collected during that call are dropped.
            if (n == 0 || errno == ECONNRESET) return out;
            return std::nullopt;
        }
    }
    std::optional<std::string> get(const std::string& request = "GET /metrics HTTP/1.1\r\n\r\n") {
        const int fd = connect();
        send(fd, request);
        serve();
        return received(fd);
    }

    // Declared before server and so destroyed after it: the clock lambda cannot outlive the value
    // it reads.
    MetricsServer::TimePoint now{};
    std::unique_ptr<MetricsServer> server;
    std::vector<int> fds;
};

std::string bodyOf(const std::optional<std::string>& answer) {
    // A placeholder no expected body equals lets the comparison fail readably. An answer without a
    // blank line is returned whole, so an empty one stays empty.
    if (!answer) return "(still open)";
    const auto split = answer->find("\r\n\r\n");
    return split == std::string::npos ? *answer : answer->substr(split + 4);
}

TEST(MetricsServerTest, ServesWhatWasLastPublished) {
    Rig rig;
    EXPECT_EQ(bodyOf(rig.get()), text);
    rig.server->publish("kestrune_thermal_state 3\n");
    EXPECT_EQ(bodyOf(rig.get()), "kestrune_thermal_state 3\n");
    EXPECT_EQ(rig.server->connections(), 0u);
}

// Each hostile client is cut off by the deadline or the size limit, holds at most one slot and its
// request's bytes meanwhile, and a scraper coming after it is served.
TEST(MetricsServerTest, HostileClientsCostABoundedAmountAndScrapersAreStillServed) {
    struct Row {
        const char* name;
        std::function<void(Rig&)> act;
        const char* status;  // what the hostile client gets: nothing, or this first line
    };
    const Row rows[] = {
        {"an overlong request line",
         [](Rig& rig) {
             const int fd = rig.connect();
             // 5 + 2000 + 13 = 2018 bytes against a maxRequest of 512: the size alone gets it
             // refused, although the head is complete.
             rig.send(fd, "GET /" + std::string(2000, 'a') + " HTTP/1.1\r\n\r\n");
             rig.serve();
             EXPECT_EQ(rig.received(fd)->substr(0, 44), "HTTP/1.1 431 Request Header Fields Too Large");
         },
         "431"},
        {"endless headers without a blank line",
         [](Rig& rig) {
             const int fd = rig.connect();
             rig.send(fd, "GET /metrics HTTP/1.1\r\n");
             std::optional<std::string> answer;
             // The request line is 23 bytes and each header 29: 16 headers make 487, the 17th
             // makes 516 and passes the limit of 512, well within the 40 tries.
             for (int i = 0; i < 40 && !answer; ++i) {
                 rig.send(fd, "X-Pad: " + std::string(20, 'x') + "\r\n");
                 rig.serve(1);
                 answer = rig.received(fd);
             }
             ASSERT_TRUE(answer);
             EXPECT_EQ(answer->substr(0, 12), "HTTP/1.1 431");
         },
         "431"},
        {"a request with no newline",
         [](Rig& rig) {
             const int fd = rig.connect();
             rig.send(fd, "GET /metrics HTTP/1.1");
             rig.serve();
             EXPECT_EQ(rig.received(fd), std::nullopt);
             // The clock lands exactly on the 2 s deadline, so reaching it must be enough to be
             // cut off.
             rig.now += 2s;
             rig.serve();
             EXPECT_EQ(rig.received(fd), "");
         },
         nullptr},
        {"a byte a second",
         [](Rig& rig) {
             const int fd = rig.connect();
             const std::string request = "GET /metrics HTTP/1.1\r\n\r\n";
             // Bytes go out at 0 s and 1 s, then the clock reads 2 s. The last byte is only a
             // second old, so a deadline restarted by each byte would leave the connection open.
             for (std::size_t i = 0; i < request.size() && i < 2; ++i) {
                 rig.send(fd, request.substr(i, 1));
                 rig.serve(1);
                 EXPECT_EQ(rig.received(fd), std::nullopt);
                 rig.now += 1s;
             }
             rig.serve(1);
             EXPECT_EQ(rig.received(fd), "");  // cut off at the deadline, however busy it looked
         },
         nullptr},
        {"a client that never reads its answer",
         [](Rig& rig) {
             const int fd = rig.connect();
             int small = 1;
             ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
             // 16 MiB is far more than the shrunken receive buffer and the usual send buffer take,
             // so the answer stays partly sent. serve() must still return, with the slot held
             // until the deadline.
             rig.server->publish(std::string(16 << 20, '#'));
             rig.send(fd, "GET /metrics HTTP/1.1\r\n\r\n");
             rig.serve();
             EXPECT_EQ(rig.server->connections(), 1u);
             rig.now += 2s;
             rig.serve(1);
             EXPECT_EQ(rig.server->connections(), 0u);
             // The closing scrape in the loop below uses this same rig and expects text.
             rig.server->publish(text);
         },
         nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig;
        row.act(rig);
        EXPECT_EQ(rig.server->connections(), 0u);
        EXPECT_EQ(bodyOf(rig.get()), text);
    }
}

TEST(MetricsServerTest, AThousandIdleConnectionsHoldAtMostTheLimitAndPassWithTheDeadline) {
    // The test holds a thousand sockets of its own.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    // The process holds both ends: 1000 client sockets, up to 16 accepted ones and whatever was
    // open before. A process may raise its soft limit as far as the hard one without privileges.
    if (files.rlim_cur < 1200 && files.rlim_max >= 1200) {
        files.rlim_cur = 1200;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    if (files.rlim_cur < 1200) GTEST_SKIP() << "fewer than 1200 files allowed";
    Rig rig({.maxConnections = 16, .maxRequest = 512, .deadline = 2s});
    for (int i = 0; i < 1000; ++i) {
        rig.connect(false);
        // A round after each eighth connect drains the listen queue before it can fill up and drop
        // handshakes.
        if (i % 8 == 7) rig.serve(1);
        ASSERT_LE(rig.server->connections(), 16u);
    }
    rig.serve();
    // The limit is reached, not just respected. The clock has stood still since the first connect,
    // so all 16 deadlines fall together and the single round below can free every slot.
    EXPECT_EQ(rig.server->connections(), 16u);
    // A scraper while they hold every slot is turned away at once, not left waiting...
    EXPECT_EQ(rig.get(), "");
    // ...and served once their deadline has passed.
    rig.now += 2s;
    rig.serve(1);
    EXPECT_EQ(rig.server->connections(), 0u);
    EXPECT_EQ(bodyOf(rig.get()), text);
}

TEST(MetricsServerTest, ServesOnItsOwnThreadUntilItGoes) {
    auto made = MetricsServer::listen({"127.0.0.1", 0});
    auto server = std::move(std::get<std::unique_ptr<MetricsServer>>(made));
    server->publish(text);
    server->start();
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server->port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string request = "GET /metrics HTTP/1.1\r\n\r\n";
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    std::string answer;
    char buffer[4096];
    // This recv blocks and ends only when the server closes after answering; a connection kept
    // alive would hang the test here.
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, n);
    ::close(fd);
    EXPECT_EQ(bodyOf(answer), text);
    server.reset();  // joins the thread blocked in its wait
}

TEST(MetricsServerTest, SaysWhyItCannotListen) {
    Rig first;
    // The first server keeps its port to the end of the test, so this one cannot bind. The failure
    // arrives as the variant's string, not as an exception.
    auto second = MetricsServer::listen({"127.0.0.1", first.server->port()});
    ASSERT_TRUE(std::holds_alternative<std::string>(second));
    EXPECT_EQ(std::get<std::string>(second), "cannot listen on 127.0.0.1 port " +
                                                 std::to_string(first.server->port()) +
                                                 ": Address already in use");
}

}  // namespace
}  // namespace kestrune
