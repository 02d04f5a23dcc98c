// The metrics endpoint's request handling with arbitrary bytes: the answer is always a whole HTTP
// response whose length header matches its body, and only /metrics is ever answered with the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/export/metrics_server.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string text = "kestrune_thermal_state 0\n";
    const std::string out = kestrune::MetricsServer::respond(input, text);
    const auto split = out.find("\r\n\r\n");
    if (out.rfind("HTTP/1.1 ", 0) != 0 || split == std::string::npos) std::abort();
    const auto length = out.find("Content-Length: ");
    if (length == std::string::npos || length > split) std::abort();
    const std::size_t declared = std::stoul(out.substr(length + 16));
    const std::size_t body = out.size() - split - 4;
    const bool head = input.rfind("HEAD ", 0) == 0;
    if (body != declared && !(head && body == 0)) std::abort();
    if (out.find(text) != std::string::npos && out.rfind("HTTP/1.1 200 OK", 0) != 0) std::abort();
    (void)kestrune::MetricsServer::parseEndpoint(input);
    return 0;
}
