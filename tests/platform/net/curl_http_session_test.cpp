/*
 * Runs CurlHttpSession against a loopback HTTPS server and checks what get() reports: an HTTP
 * status when a response was completed, or an error when the peer is refused, time runs out or the
 * session is aborted. The tests share one server but build their own sessions, so kept connections
 * and aborts do not carry over between tests. Connection reuse and refusal after an abort are
 * judged by the server's connection count, compared before and after.
 */
#include "platform/net/curl_http_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "support/https_test_server.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;
using Kind = HttpOutcome::Kind;
using test::HttpsTestServer;

class CurlHttpSessionTest : public ::testing::Test {
protected:
    // One server serves the whole suite, so its counters keep growing from test to test; tests
    // must compare differences, not absolute counts.
    static void SetUpTestSuite() { server = std::make_unique<HttpsTestServer>(); }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override { ASSERT_TRUE(server->running()) << "the loopback HTTPS server did not start"; }

    // Reads the server's CA file, so it may be called only while the suite's server exists.
    static CurlHttpSession::Options trusting(std::chrono::milliseconds timeout = 5000ms) {
        CurlHttpSession::Options options;
        options.caFile = server->caFile();
        options.timeout = timeout;
        return options;
    }
    // The duration is the return value, so the outcome comes back through the pointer, which must
    // not be null.
    static std::chrono::duration<double> timed(CurlHttpSession& session, const std::string& url,
                                               HttpOutcome* outcome) {
        const auto start = std::chrono::steady_clock::now();
        *outcome = session.get(url);
        return std::chrono::steady_clock::now() - start;
    }

    static inline std::unique_ptr<HttpsTestServer> server;
};

TEST_F(CurlHttpSessionTest, ReportsTheFinalStatusOrAnError) {
    struct Case {
        std::string path;
        Kind kind;
        int status;
    };
    // A 4xx answer is still Kind::http with its own code; Kind::error goes with status 0. A
    // redirect reports the status of its target, hence 200.
    const Case cases[] = {
        {"/cdn-cgi/trace", Kind::http, 200}, {"/status/200", Kind::http, 200},
        {"/status/399", Kind::http, 399},    {"/status/400", Kind::http, 400},
        {"/status/404", Kind::http, 404},    {"/redirect", Kind::http, 200},
        {"/loop", Kind::error, 0},  // stopped by the redirect limit
    };
    CurlHttpSession session(trusting());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto outcome = session.get(server->url(c.path));
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.statusCode, c.status);
    }
}

TEST_F(CurlHttpSessionTest, ReusesOneConnectionForARowOfRequests) {
    // The session must outlive the loop, since a new one per request would have no connection to
    // reuse.
    CurlHttpSession session(trusting());
    const long before = server->connections();
    for (int i = 0; i < 5; ++i) ASSERT_EQ(session.get(server->url("/cdn-cgi/trace")).statusCode, 200);
    // One for the session, one for this second look at the count.
    EXPECT_EQ(server->connections() - before, 2);
}

TEST_F(CurlHttpSessionTest, NeverTrustsAnUnverifiedPeer) {
    CurlHttpSession systemTrust;  // the test certificate is in no system store
    EXPECT_EQ(systemTrust.get(server->url("/status/200")).kind, Kind::error);

    CurlHttpSession session(trusting());
    // The certificate names 127.0.0.1, not localhost.
    const auto wrongName = "https://localhost:" + server->url("").substr(server->url("").rfind(':') + 1);
    EXPECT_EQ(session.get(wrongName + "/status/200").kind, Kind::error);
    // Plain HTTP is refused before anything is sent.
    auto plain = server->url("/status/200");
    // Replaces the five characters of "https" and leaves the rest, so only the scheme differs from
    // the URL that succeeds below.
    plain.replace(0, 5, "http");
    EXPECT_EQ(session.get(plain).kind, Kind::error);
    // The same session succeeds with the right name and scheme, so the two refusals above came
    // from their URLs and not from a broken setup.
    EXPECT_EQ(session.get(server->url("/status/200")).statusCode, 200);
}

TEST_F(CurlHttpSessionTest, ASilentServerOrAnEndlessBodyFailsAtTheTimeLimit) {
    for (const char* path : {"/silent", "/endless"}) {
        SCOPED_TRACE(path);
        CurlHttpSession session(trusting(1000ms));
        HttpOutcome outcome;
        const auto took = timed(session, server->url(path), &outcome);
        EXPECT_EQ(outcome.kind, Kind::error);
        // The lower bound shows that the request ran until its 1 s limit instead of failing early
        // for another reason; it sits slightly below to allow for timer differences.
        EXPECT_GE(took, 0.9s);
        EXPECT_LT(took, 15s);
        // The session is still good for the next request.
        EXPECT_EQ(session.get(server->url("/status/200")).statusCode, 200);
    }
}

TEST_F(CurlHttpSessionTest, AbortEndsTheRequestInFlightAndEveryLaterOne) {
    CurlHttpSession session(trusting(20000ms));
    // The pause gives the request time to get under way, so that abort() has to interrupt a get()
    // blocked on another thread.
    std::thread quitter([&] {
        std::this_thread::sleep_for(300ms);
        session.abort();
    });
    HttpOutcome outcome;
    const auto took = timed(session, server->url("/silent"), &outcome);
    quitter.join();
    EXPECT_EQ(outcome.kind, Kind::error);
    EXPECT_LT(took, 10s);  // far short of the 20 s limit

    const long before = server->connections();
    EXPECT_EQ(session.get(server->url("/status/200")).kind, Kind::error);
    EXPECT_EQ(server->connections() - before, 1);  // only the count's own connection
}

}  // namespace
}  // namespace kestrune
