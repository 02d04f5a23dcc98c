/*
 * Answers HTTP requests from a single poll loop. listen() opens the socket and builds the server;
 * start(), or a caller of serveOnce(), then drives the rounds. A client is read until its head is
 * complete, then respond() makes the answer and writeTo() sends it, over several rounds if the
 * socket fills up; a false result from reading or writing has serveOnce() close the client.
 * clients_ belongs to the serving thread until the destructor has joined it, while publish() hands
 * over new text under textLock_.
 */
#include "platform/export/metrics_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/dispatch/thread_name.h"

namespace kestrune {

namespace {

std::string answer(std::string_view status, std::string_view type, const std::string& body, bool withBody) {
    std::string out = "HTTP/1.1 ";
    out += status;
    out += "\r\nContent-Type: ";
    out += type;
    // The length is that of the body even when `withBody` is false, so HEAD tells the same length
    // as GET.
    out += "\r\nContent-Length: " + std::to_string(body.size());
    // One request per connection: a scraper opens a new one every interval anyway, and no idle
    // connection is kept for it.
    out += "\r\nConnection: close\r\n\r\n";
    if (withBody) out += body;
    return out;
}

std::string plain(std::string_view status, bool withBody = true) {
    return answer(status, "text/plain; charset=utf-8", std::string(status) + "\n", withBody);
}

// Where the head ends (past its blank line), if it has.
std::optional<std::size_t> headEnd(std::string_view in) {
    const auto crlf = in.find("\r\n\r\n");
    const auto lf = in.find("\n\n");
    if (crlf == std::string_view::npos && lf == std::string_view::npos) return std::nullopt;
    // The earlier blank line wins, and a missing one counts as in.size(), which is never less than
    // the other's end. "GET /metrics HTTP/1.1\r\n\r\n" has its CRLF pair at 21, so the head ends
    // at 25.
    return std::min(crlf == std::string_view::npos ? in.size() : crlf + 4,
                    lf == std::string_view::npos ? in.size() : lf + 2);
}

void closeFd(int fd) {
    // Whatever else the client sent is dropped with the connection.
    ::close(fd);
}

}  // namespace

std::optional<MetricsServer::Endpoint> MetricsServer::parseEndpoint(std::string_view text) {
    std::string_view address = "127.0.0.1", port = text;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find("]:");
        if (close == std::string_view::npos) return std::nullopt;
        // For "[::1]:9100" the "]:" is at 4, so the address is the 3 characters from 1, "::1", and
        // the port starts at 6.
        address = text.substr(1, close - 1);
        port = text.substr(close + 2);
        in6_addr parsed{};
        if (::inet_pton(AF_INET6, std::string(address).c_str(), &parsed) != 1) return std::nullopt;
    } else if (const auto colon = text.rfind(':'); colon != std::string_view::npos) {
        // ":9100" has its colon at 0 and keeps the loopback address. An IPv6 address without
        // brackets ends up here too and is refused by the IPv4 parse.
        if (colon > 0) address = text.substr(0, colon);
        port = text.substr(colon + 1);
        in_addr parsed{};
        if (::inet_pton(AF_INET, std::string(address).c_str(), &parsed) != 1) return std::nullopt;
    }
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars stops at the first character that is no digit, so `end` must be the end of the
    // text: "91x" is refused. "70000" parses but is over 65535, and would wrap in the cast below.
    if (port.empty() || error != std::errc() || end != port.data() + port.size() || value > 65535)
        return std::nullopt;
    return Endpoint{std::string(address), static_cast<std::uint16_t>(value)};
}

std::variant<std::unique_ptr<MetricsServer>, std::string> MetricsServer::listen(const Endpoint& endpoint,
                                                                                Limits limits, Now now) {
    const std::string where = endpoint.address + " port " + std::to_string(endpoint.port);
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family = AF_INET;
    if (in_addr v4{}; ::inet_pton(AF_INET, endpoint.address.c_str(), &v4) == 1) {
        auto* a = reinterpret_cast<sockaddr_in*>(&storage);
        a->sin_family = AF_INET;
        a->sin_addr = v4;
        a->sin_port = htons(endpoint.port);
        length = sizeof(sockaddr_in);
    } else if (in6_addr v6{}; ::inet_pton(AF_INET6, endpoint.address.c_str(), &v6) == 1) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
        a->sin6_family = family = AF_INET6;
        a->sin6_addr = v6;
        a->sin6_port = htons(endpoint.port);
        length = sizeof(sockaddr_in6);
    } else {
        return "cannot listen on " + where + ": not a numeric address";
    }
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return "cannot listen on " + where + ": " + std::strerror(errno);
    // Lets a restarted server bind while connections of the previous one are still in TIME_WAIT.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, 64) != 0) {
        const std::string why = std::strerror(errno);
        ::close(fd);
        return "cannot listen on " + where + ": " + why;
    }
    // With port 0 the kernel picks the port at bind, so the real one has to be asked for.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
        const std::string why = std::strerror(errno);
        ::close(fd);
        return "cannot listen on " + where + ": " + why;
    }
    const std::uint16_t port =
        ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&storage)->sin_port
                                : reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
    const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake < 0) {
        const std::string why = std::strerror(errno);
        ::close(fd);
        return "cannot listen on " + where + ": " + why;
    }
    // From here the server owns both descriptors, and its destructor closes them; the failure
    // paths above close what they opened themselves.
    return std::unique_ptr<MetricsServer>(new MetricsServer(fd, wake, port, limits, std::move(now)));
}

MetricsServer::MetricsServer(int listenFd, int wakeFd, std::uint16_t port, Limits limits, Now now)
    : listenFd_(listenFd),
      wakeFd_(wakeFd),
      port_(port),
      limits_(limits),
      now_(std::move(now)),
      text_(std::make_shared<const std::string>()) {}

MetricsServer::~MetricsServer() {
    // Set before the wake-up is written, so the thread that wakes sees it. The eventfd keeps its
    // count, so a write made just before the thread enters poll still ends that wait. The join
    // must come before the clients and descriptors are closed, as the thread uses them.
    stopping_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(wakeFd_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    for (const Client& client : clients_) closeFd(client.fd);
    ::close(listenFd_);
    ::close(wakeFd_);
}

void MetricsServer::publish(std::string text) {
    // The copy is made before the lock is taken. An answer being built holds its own reference to
    // the old text, so replacing text_ doesn't pull it away.
    auto shared = std::make_shared<const std::string>(std::move(text));
    std::lock_guard lock(textLock_);
    text_ = std::move(shared);
}

void MetricsServer::start() {
    thread_ = std::thread([this] {
        nameThisThread("kestrune.http");
        // With no client it sleeps until one comes: no timer of its own.
        while (!stopping_) serveOnce(std::chrono::hours(1));
    });
}

std::string MetricsServer::respond(std::string_view head, const std::string& text) {
    const auto lineEnd = head.find('\n');
    std::string_view line = head.substr(0, lineEnd);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // METHOD SP TARGET SP HTTP/x.y
    const auto first = line.find(' ');
    // In "GET /metrics HTTP/1.1" the spaces are at 3 and 12, so the target is the 8 characters
    // from 4. With a single space `last` equals `first`, and the request is refused.
    const auto last = line.rfind(' ');
    if (first == std::string_view::npos || last == first || line.substr(last + 1).rfind("HTTP/1.", 0) != 0)
        return plain("400 Bad Request");
    const std::string_view method = line.substr(0, first);
    std::string_view target = line.substr(first + 1, last - first - 1);
    // A scraper may add parameters of its own; they change nothing here.
    target = target.substr(0, target.find('?'));
    // The target is checked before the method, so a POST to another path gets 404, not 405.
    if (target != "/metrics") return plain("404 Not Found", method != "HEAD");
    if (method != "GET" && method != "HEAD") {
        std::string out = plain("405 Method Not Allowed");
        // Just past the status line, where the first header begins.
        out.insert(out.find("\r\n") + 2, "Allow: GET, HEAD\r\n");
        return out;
    }
    return answer("200 OK", "text/plain; version=0.0.4; charset=utf-8", text, method == "GET");
}

void MetricsServer::acceptAll() {
    // A burst is taken in rounds, so clients already in are served between them.
    for (int round = 0; round < 64; ++round) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        // Accepted and closed rather than left waiting: a connection left in the backlog would
        // make the next poll return at once.
        if (clients_.size() >= limits_.maxConnections) {
            closeFd(fd);
            continue;
        }
        // The deadline is set here and never extended, whatever the client sends.
        clients_.push_back(Client{.fd = fd, .deadline = now_() + limits_.deadline, .in = {}, .out = {}});
    }
}

bool MetricsServer::readFrom(Client& client) {
    char buffer[4096];
    // One byte more than the limit may be read, to tell a full head from one too long: 8192 bytes
    // without a blank line still wait, the 8193rd brings the 431. `in` never exceeds the limit
    // while reading, so this can't underflow.
    const std::size_t room = limits_.maxRequest + 1 - client.in.size();
    const ssize_t n = ::recv(client.fd, buffer, std::min(room, sizeof buffer), MSG_DONTWAIT);
    // The client closed its side before its head was complete.
    if (n == 0) return false;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    client.in.append(buffer, static_cast<std::size_t>(n));
    const auto end = headEnd(client.in);
    if (!end && client.in.size() <= limits_.maxRequest) return true;
    if (end && *end <= limits_.maxRequest) {
        std::shared_ptr<const std::string> text;
        {
            std::lock_guard lock(textLock_);
            text = text_;
        }
        client.out = respond(std::string_view(client.in).substr(0, *end), *text);
    } else {
        client.out = plain("431 Request Header Fields Too Large");
    }
    // From now on serveOnce() polls for room to write, not for input. The request is no longer
    // needed, since `out` is a string of its own.
    client.answering = true;
    client.in.clear();
    client.in.shrink_to_fit();
    return writeTo(client);
}

bool MetricsServer::writeTo(Client& client) {
    while (client.sent < client.out.size()) {
        // MSG_NOSIGNAL turns a send to a closed connection into an error instead of a SIGPIPE,
        // which would end the process.
        const ssize_t n = ::send(client.fd, client.out.data() + client.sent, client.out.size() - client.sent,
                                 MSG_DONTWAIT | MSG_NOSIGNAL);
        // A full socket keeps the client open; `sent` marks where the next round goes on.
        if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        client.sent += static_cast<std::size_t>(n);
    }
    ::shutdown(client.fd, SHUT_WR);
    // Done also means not open any more, so the caller closes the descriptor.
    return false;
}

void MetricsServer::serveOnce(std::chrono::milliseconds wait) {
    std::vector<pollfd> fds;
    fds.reserve(clients_.size() + 2);
    fds.push_back({wakeFd_, POLLIN, 0});
    fds.push_back({listenFd_, POLLIN, 0});
    TimePoint now = now_();
    for (const Client& client : clients_) {
        fds.push_back({client.fd, static_cast<short>(client.answering ? POLLOUT : POLLIN), 0});
        // The wait shrinks to the nearest deadline. It is rounded up, as 0.4 ms cut down to 0
        // would make the loop spin until the deadline passed.
        if (client.deadline > now)
            wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(client.deadline - now));
        else
            wait = std::chrono::milliseconds(0);
    }
    const int ready =
        ::poll(fds.data(), fds.size(), static_cast<int>(std::max<std::int64_t>(wait.count(), 0)));
    // After an interrupted wait revents are still 0, so the round goes on and only the deadlines
    // count.
    if (ready < 0 && errno != EINTR) return;
    if (fds[0].revents & POLLIN) {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto n = ::read(wakeFd_, &count, sizeof count);
        if (stopping_) return;
    }
    // The clients polled are the first fds.size() - 2 of clients_; those accepted below come after.
    const std::size_t polled = clients_.size();
    std::vector<bool> open(polled, true);
    for (std::size_t i = 0; i < polled; ++i) {
        const short events = fds[i + 2].revents;
        if (!events) continue;
        Client& client = clients_[i];
        // When reading, an error or hang-up is left for recv to find, since a whole request may
        // still be waiting in the socket.
        if (client.answering)
            open[i] = (events & (POLLERR | POLLHUP)) ? false : writeTo(client);
        else
            open[i] = readFrom(client);
    }
    // Read again, as poll may have waited past a deadline.
    now = now_();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < clients_.size(); ++i) {
        if (!open[i] || clients_[i].deadline <= now) {
            closeFd(clients_[i].fd);
            continue;
        }
        // Closes the gaps in place, in order: if the second of three clients goes, the third moves
        // to slot 1 and the size becomes 2.
        if (kept != i) clients_[kept] = std::move(clients_[i]);
        ++kept;
    }
    clients_.resize(kept);
    // Last, so that indexes into `open` and fds still match above, and clients closed in this
    // round have made room.
    if (fds[1].revents & POLLIN) acceptAll();
}

}  // namespace kestrune
