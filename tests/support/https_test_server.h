#pragma once
// The loopback HTTPS server the connection tests talk to (https_test_server.py beside this file), with a
// certificate made for 127.0.0.1 when it starts. Traffic never leaves the loopback interface.
#include <curl/curl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.h"

namespace kestrune::test {

class HttpsTestServer {
public:
    HttpsTestServer() {
        std::string dir = (std::filesystem::temp_directory_path() / "kestrune-https-XXXXXX").string();
        if (!mkdtemp(dir.data())) return;
        dir_ = dir;
        int out = -1;
        pid_ =
            spawnChild({"python3", std::string(KESTRUNE_SOURCE_DIR) + "/tests/support/https_test_server.py",
                        "--dir", dir_},
                       &out);
        if (pid_ == -1) return;
        // The port comes on the first line, once the certificate exists and the socket listens.
        std::string line;
        pollfd p{out, POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, 30000) == 1 && read(out, &c, 1) == 1 && c != '\n') line += c;
        close(out);
        port_ = line.empty() ? 0 : std::stoi(line);
    }
    ~HttpsTestServer() {
        stopChild(pid_);
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    bool running() const { return port_ > 0; }
    std::string url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::string caFile() const { return dir_ + "/cert.pem"; }

    // The server's own counts, fetched over a connection of their own (which the count includes).
    long connections() const { return stat("connections "); }
    long requests() const { return stat("requests "); }  // all but these fetches of the counts
    // Every request the counts include, in order, with the number of the connection it came on
    // (connections are numbered from 1 as their handshakes begin).
    std::vector<std::pair<long, std::string>> log() const {
        std::vector<std::pair<long, std::string>> entries;
        std::istringstream lines(fetch("/log").value_or(""));
        long connection = 0;
        std::string path;
        while (lines >> connection >> path) entries.emplace_back(connection, path);
        return entries;
    }
    // Lets every request to "/gate", waiting or still to come, have its answer.
    bool openGate() const { return fetch("/open").has_value(); }

private:
    static std::size_t collect(char* data, std::size_t size, std::size_t count, void* to) {
        static_cast<std::string*>(to)->append(data, size * count);
        return size * count;
    }
    std::optional<std::string> fetch(const std::string& path) const {
        std::string body;
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url(path).c_str());
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile().c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 10000L);
        const bool ok = curl_easy_perform(curl) == CURLE_OK;
        curl_easy_cleanup(curl);
        return ok ? std::optional(body) : std::nullopt;
    }
    long stat(const std::string& name) const {
        const auto body = fetch("/stats").value_or("");
        const auto at = body.find(name);
        return at != std::string::npos ? std::stol(body.substr(at + name.size())) : -1;
    }

    std::string dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace kestrune::test
