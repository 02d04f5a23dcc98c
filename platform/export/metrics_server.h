#pragma once
// Serves the current readings in the Prometheus text format over HTTP, for a Prometheus server to
// scrape: GET /metrics and nothing else. Whoever can reach the port is a stranger, so each connection
// costs a bounded amount: at most `maxConnections` at a time (any more are closed as they arrive), a
// request head of at most `maxRequest` bytes, and one deadline from the accept by which the whole
// exchange must be over, so a client that sends a byte a second, or never reads its answer, is cut
// off however busy it looks. No request changes anything: every answer is the text last published.
// It serves on a thread of its own, so nothing a client does reaches the sampling.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace kestrune {

struct MetricsServerLimits {
    std::size_t maxConnections = 32;
    std::size_t maxRequest = 8192;
    // A scraper on the same network sends its request and reads the answer in milliseconds.
    std::chrono::milliseconds deadline{3000};
};

class MetricsServer {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Now = std::function<TimePoint()>;

    using Limits = MetricsServerLimits;

    struct Endpoint {
        std::string address;
        std::uint16_t port = 0;
        bool operator==(const Endpoint&) const = default;
    };

    // "ADDRESS:PORT", "[IPv6]:PORT", or ":PORT" and "PORT" for the loopback address: only a named
    // address opens the port to other machines. A numeric address only, so no name is looked up. Port
    // 0 is any free one.
    static std::optional<Endpoint> parseEndpoint(std::string_view text);

    // Listens on `endpoint` (port 0: any free one). The error text when it cannot.
    static std::variant<std::unique_ptr<MetricsServer>, std::string> listen(
        const Endpoint& endpoint, Limits limits = {}, Now now = std::chrono::steady_clock::now);

    ~MetricsServer();  // stops serving and closes every connection
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;

    std::uint16_t port() const { return port_; }

    // What /metrics answers from now on. Any thread.
    void publish(std::string text);

    // Serves on a thread of its own ("kestrune.http") until the server goes.
    void start();
    // One round on the calling thread, for a caller with a clock of its own: waits at most `wait` for
    // a socket to be ready, then accepts, reads, answers and closes what is due. Not with start().
    void serveOnce(std::chrono::milliseconds wait);
    // Client connections open now; on the serving thread.
    std::size_t connections() const { return clients_.size(); }

    // The whole answer to a request head (its request line and headers, up to the blank line).
    static std::string respond(std::string_view head, const std::string& text);

private:
    struct Client {
        int fd;
        TimePoint deadline;
        std::string in;
        std::string out;  // once the request is answered
        std::size_t sent = 0;
        bool answering = false;
    };

    MetricsServer(int listenFd, int wakeFd, std::uint16_t port, Limits limits, Now now);
    void acceptAll();
    // Whether the client is still open afterwards.
    bool readFrom(Client& client);
    bool writeTo(Client& client);

    const int listenFd_;
    const int wakeFd_;  // an eventfd that ends the serving thread's wait
    const std::uint16_t port_;
    const Limits limits_;
    const Now now_;
    std::vector<Client> clients_;  // serving thread
    std::mutex textLock_;
    std::shared_ptr<const std::string> text_;  // under textLock_
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace kestrune
