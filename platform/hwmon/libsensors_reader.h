#pragma once
// The machine's hwmon chips through libsensors: what they offer, as plain HwmonChip values, and one
// reading at a time.
//
// libsensors keeps one process-wide state and is not thread-safe. Hence: at most one reader lives in a
// process at a time (open() refuses a second), and its calls, open() included, never overlap. open()
// may run on one thread (the wiring at start-up) and every later call on another (the sampling queue),
// as long as the hand-over orders them, as starting a queue after creating the reader does.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/hwmon/hwmon_chip.h"

struct sensors_chip_name;

namespace kestrune {

class LibsensorsReader {
public:
    // Starts libsensors over /sys/class/hwmon (libsensors reads nothing else) with the system's
    // configuration, or with `configFile` when one is given. A system configuration that does not
    // parse is set aside rather than costing every sensor. None when libsensors cannot start or
    // another reader is alive.
    static std::unique_ptr<LibsensorsReader> open(const std::string& configFile = {});
    ~LibsensorsReader();
    LibsensorsReader(const LibsensorsReader&) = delete;
    LibsensorsReader& operator=(const LibsensorsReader&) = delete;

    // Every chip with a temperature, fan or power channel; a feature's handles are libsensors
    // subfeature numbers.
    const std::vector<HwmonChip>& chips() const { return chips_; }
    // One value in degrees Celsius, rpm or watts: one sysfs read. None when the read fails or the
    // sensor has gone.
    //
    // A chip is the chip with its name and the device behind it, never its hwmon number, which the
    // kernel hands to another chip after a module reload, a GPU reset or a hot-plug. So before each
    // read the folder is checked to still hold that chip (its device link; its name for a chip without
    // a device); when it does not, libsensors lists the chips again and each is found where it is now
    // (none while it is gone), so that one chip's reading is never served as another's. Relisting
    // happens at most every 5 seconds, and waits while a read is stuck (DeadlineSource), since the
    // stuck read still uses libsensors' state.
    std::optional<double> read(std::size_t chip, int handle);
    // Lists the chips again now: each known chip is found where it is (none while it is gone), and a
    // chip never seen before joins the end of chips(). True when one joined, so the keys must be made
    // again. Not while a read is stuck (see read).
    bool rediscover();
    // Whether the chip's device sleeps now, looked at without waking it (see device_power.h); never
    // for a chip whose device cannot sleep or that is gone.
    bool asleep(std::size_t chip) const;
    // How often the chips were listed again.
    int relistings() const { return relistings_; }

    // The controller keys a device tree gives the channels of the hwmon device at `hwmonPath`
    // (device/of_node/<node>/apple,key-id), in node-name order; empty when there are none.
    static std::vector<HwmonChip::DeviceTreeChannel> deviceTreeChannels(const std::string& hwmonPath);

private:
    LibsensorsReader() = default;
    void discover(std::vector<HwmonChip>& chips, std::vector<const sensors_chip_name*>& names) const;
    bool stillThere(std::size_t chip);
    void relist(bool adoptNewcomers);

    std::string configFile_;
    // What the offer was made from: as listed at start, and the chips that joined since, in the
    // order they are offered in.
    std::vector<HwmonChip> chips_;
    // Where each chip is now (null while it is gone). Owned by libsensors and valid until its cleanup,
    // which only a relisting and the destructor do.
    std::vector<const sensors_chip_name*> names_;
    int relistings_ = 0;
    std::int64_t lastRelisting_ = -1;
};

}  // namespace kestrune
