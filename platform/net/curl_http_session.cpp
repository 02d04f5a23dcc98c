#include "platform/net/curl_http_session.h"

#include <curl/curl.h>

#include <mutex>

namespace kestrune {

namespace {

std::size_t discard(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

// libcurl's global set-up is not safe to race; every session shares one.
bool globalInit() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

}  // namespace

CurlHttpSession::CurlHttpSession(Options options) {
    if (!globalInit()) return;
    multi_ = curl_multi_init();
    easy_ = curl_easy_init();
    if (!multi_ || !easy_) return;

    bool ok = true;
    auto set = [&](CURLoption option, auto value) {
        ok = ok && curl_easy_setopt(easy_, option, value) == CURLE_OK;
    };
    set(CURLOPT_NOSIGNAL, 1L);  // no SIGALRM for time-outs: the session runs on a worker thread
    // The name lookup runs on a thread of libcurl's own, which blocks in the system resolver for as
    // long as that takes (10 s and more with a resolver that never answers). Without this, a request
    // that timed out or was aborted would still wait for that thread when it ends; with it the thread
    // is left to finish alone, so the time limits and quitting hold whatever the resolver does.
    set(CURLOPT_QUICK_EXIT, 1L);
    set(CURLOPT_HTTPGET, 1L);
    set(CURLOPT_WRITEFUNCTION, &discard);
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, options.maxRedirects);  // this libcurl follows without limit by default
    // A redirect to plain HTTP would measure an unverified peer.
    set(CURLOPT_PROTOCOLS_STR, "https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caFile.empty()) set(CURLOPT_CAINFO, options.caFile.c_str());
    usable_ = ok;
}

CurlHttpSession::~CurlHttpSession() {
    if (easy_) curl_easy_cleanup(easy_);
    if (multi_) curl_multi_cleanup(multi_);
}

void CurlHttpSession::abort() {
    aborted_ = true;
    std::lock_guard lock(multiMutex_);
    if (multi_) curl_multi_wakeup(multi_);
}

void CurlHttpSession::startFresh() {
    fresh_ = true;
}

bool CurlHttpSession::renewConnectionCache() {
    // The multi handle owns both the kept connections and the address cache: a new one forgets both.
    // Closing the old connections only queues their goodbyes; nothing waits on a dead network.
    CURLM* renewed = curl_multi_init();
    std::lock_guard lock(multiMutex_);
    if (!renewed) return false;
    curl_multi_cleanup(multi_);
    multi_ = renewed;
    return true;
}

HttpOutcome CurlHttpSession::get(const std::string& url) {
    HttpOutcome failed{HttpOutcome::Kind::error, 0};
    if (!usable_ || aborted_) return failed;
    if (fresh_.exchange(false) && !renewConnectionCache()) {
        fresh_ = true;  // still owed to the next request
        return failed;
    }
    if (curl_easy_setopt(easy_, CURLOPT_URL, url.c_str()) != CURLE_OK) return failed;
    if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) return failed;

    // Driven through the multi handle so that abort() can wake the wait at once.
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    for (bool done = false; !done;) {
        int running = 0;
        if (curl_multi_perform(multi_, &running) != CURLM_OK) break;
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy_) {
                result = msg->data.result;
                done = true;
            }
        }
        if (done || aborted_) break;
        if (curl_multi_poll(multi_, nullptr, 0, 1000, nullptr) != CURLM_OK) break;
    }
    curl_multi_remove_handle(multi_, easy_);
    if (result != CURLE_OK || aborted_) return failed;

    long status = 0;
    if (curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status <= 0)
        return {HttpOutcome::Kind::nonHttp, 0};
    return {HttpOutcome::Kind::http, static_cast<int>(status)};
}

}  // namespace kestrune
