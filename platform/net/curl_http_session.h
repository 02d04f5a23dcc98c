#pragma once
// The probe's HTTP session over libcurl. One easy handle lives as long as the session, so connections
// are reused between requests and only the first request of a probe pays for the connection set-up.
// Nothing is stored: no cookies, no cache, nothing on disk.
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

#include "core/ports/http_session.h"

namespace kestrune {

class CurlHttpSession : public HttpSession {
public:
    struct Options {
        // A limit on the whole request, not only on silence: a server that drips an endless body
        // cannot hold a probe for longer than this.
        std::chrono::milliseconds timeout{5000};
        std::chrono::milliseconds connectTimeout{3000};
        long maxRedirects = 10;
        // PEM bundle to trust instead of the system's; tests pass their own CA. Verification of the
        // peer and its host name is never switched off.
        std::string caFile;
    };

    CurlHttpSession() : CurlHttpSession(Options{}) {}
    explicit CurlHttpSession(Options options);
    ~CurlHttpSession() override;

    CurlHttpSession(const CurlHttpSession&) = delete;
    CurlHttpSession& operator=(const CurlHttpSession&) = delete;

    // HTTPS only, redirects included. One thread at a time.
    HttpOutcome get(const std::string& url) override;

    // From any thread, for quitting: the request in flight fails at once, and so does every later one.
    void abort();

    // From any thread, when the network changed under the session: a kept connection may be dead
    // without knowing it, and names may resolve differently. The next request starts with no kept
    // connection and no remembered address; the request in flight, if any, runs on.
    void startFresh();

private:
    bool renewConnectionCache();

    std::mutex multiMutex_;  // abort() wakes the multi handle that get() may be replacing
    void* multi_ = nullptr;  // CURLM, holds the connections and addresses kept between requests
    void* easy_ = nullptr;   // CURL
    bool usable_ = false;
    std::atomic<bool> aborted_{false};
    std::atomic<bool> fresh_{false};
};

}  // namespace kestrune
