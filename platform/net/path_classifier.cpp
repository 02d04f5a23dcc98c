#include "platform/net/path_classifier.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/files/file_reader.h"

namespace kestrune {

namespace {

namespace fs = std::filesystem;

bool present(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));  // a sysfs link counts even where its target is missing
}

// The DEVTYPE line of an interface's uevent, which only some drivers write.
std::string devtype(const fs::path& uevent) {
    constexpr std::string_view prefix = "DEVTYPE=";
    const std::string text = files::readFile(uevent).value_or("");
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(prefix)) return line.substr(prefix.size());
    return {};
}

constexpr const char* arphrdEther = "1";

}  // namespace

PathClassifier::Kind PathClassifier::kindOf(const std::string& interface) const {
    // Names come from the kernel, but a name that could leave the folder is no interface of ours.
    if (interface.empty() || interface == "." || interface == ".." ||
        interface.find('/') != std::string::npos)
        return Kind::other;
    const fs::path dir = fs::path(root_) / interface;
    const auto type = devtype(dir / "uevent");
    if (present(dir / "phy80211") || type == "wlan") return Kind::wifi;
    // A mobile-broadband modem or an InfiniBand port has a device too; neither is wired Ethernet.
    if (present(dir / "device") && type != "wwan") {
        const auto linkType = files::readText(dir / "type").value_or("");
        if (linkType.empty() || linkType == arphrdEther) return Kind::wiredEthernet;
    }
    return Kind::other;
}

NetworkPath PathClassifier::classify(const std::vector<std::string>& routed) const {
    NetworkPath path;
    path.satisfied = !routed.empty();
    for (const auto& interface : routed) {
        switch (kindOf(interface)) {
            case Kind::wifi:
                path.usesWifi = true;
                break;
            case Kind::wiredEthernet:
                path.usesWiredEthernet = true;
                break;
            case Kind::other:
                break;
        }
    }
    return path;
}

}  // namespace kestrune
