#include "platform/system/linux_system_info.h"

#include "platform/dispatch/thread_serial_queue.h"
#include "platform/system/sysctl_string.h"
#include "platform/system/system_files.h"

namespace kestrune {

LinuxSystemInfo::LinuxSystemInfo(std::filesystem::path root, std::chrono::milliseconds thermalRefresh)
    : root_(std::move(root)),
      brand_(readBrandString(root_)),
      machineName_(readMachineName(root_)),
      queue_(std::make_unique<ThreadSerialQueue>("kestrune.thermal", QualityOfService::utility)),
      timer_(queue_->makeTimer()) {
    // The state changes over seconds; a generous leeway lets the wake-up ride along with others.
    timer_->schedule(std::chrono::nanoseconds{0}, thermalRefresh, thermalRefresh / 5);
    timer_->setEventHandler(
        [this] { thermalState_.store(readThermalState(root_), std::memory_order_relaxed); });
    timer_->resume();
}

LinuxSystemInfo::~LinuxSystemInfo() {
    timer_->cancel();
    queue_.reset();
}

int LinuxSystemInfo::sysctlByName(const std::string& name, void* value, std::size_t* length) {
    return sysctlString(name == brandStringSysctlName ? brand_ : std::nullopt, value, length);
}

}  // namespace kestrune
