#pragma once
// A plain GET through a session that keeps its connections between requests.
#include <string>

namespace kestrune {

struct HttpOutcome {
    enum class Kind { error, http, nonHttp };
    Kind kind = Kind::error;
    int statusCode = 0;  // meaningful for Kind::http only
};

class HttpSession {
public:
    virtual ~HttpSession() = default;
    // Blocks until the request completes, fails or times out. Called from one background task at a
    // time, never from the main thread.
    virtual HttpOutcome get(const std::string& url) = 0;
};

}  // namespace kestrune
