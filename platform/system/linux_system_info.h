#pragma once
// The machine's own answers to the system-info port on Linux: the brand string and the machine's name
// read once at creation, the thermal state refreshed on a queue of its own because reading thermal zones
// can block (some go through the embedded controller).
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/ports/dispatch.h"
#include "core/ports/system_info.h"

namespace kestrune {

class LinuxSystemInfo : public SystemInfo {
public:
    // `root` is the file system to read ("/" on the machine itself). The first thermal reading starts at
    // once; until it lands the state reads as nominal.
    explicit LinuxSystemInfo(std::filesystem::path root = "/",
                             std::chrono::milliseconds thermalRefresh = std::chrono::seconds(5));
    ~LinuxSystemInfo() override;

    int sysctlByName(const std::string& name, void* value, std::size_t* length) override;
    int thermalState() override { return thermalState_.load(std::memory_order_relaxed); }
    std::string machineName() override { return machineName_; }

private:
    const std::filesystem::path root_;
    const std::optional<std::string> brand_;
    const std::string machineName_;
    std::atomic<int> thermalState_{0};
    // Last, so they stop (and the refresh stops touching the fields above) before anything else goes.
    std::unique_ptr<SerialQueue> queue_;
    std::unique_ptr<TimerSource> timer_;
};

}  // namespace kestrune
