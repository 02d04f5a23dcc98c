/*
 * Keeps a connection to the system bus and turns what the disk service publishes there into
 * UDisksDrive values. connect opens the bus, registers the signal matches and asks whether the
 * service runs; drives then fetches the whole object tree in one call. After that the caller runs
 * drain regularly: it dispatches queued signals to the UDisksSignals handlers, which update the
 * caller's list through known_ or set changed_ to ask for a new listing. The message readers at
 * the top are shared by both paths, and each must leave the read position just after what it was
 * given.
 */
#include "platform/udisks/udisks_bus.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>

namespace kestrune {

namespace {

constexpr const char* root = "/org/freedesktop/UDisks2";
constexpr std::string_view driveInterface = "org.freedesktop.UDisks2.Drive";
constexpr std::string_view ataInterface = "org.freedesktop.UDisks2.Drive.Ata";
constexpr std::string_view blockInterface = "org.freedesktop.UDisks2.Block";
constexpr std::string_view partitionInterface = "org.freedesktop.UDisks2.Partition";

// Interfaces whose coming or going changes which drives there are or which devices they are.
bool concernsDrives(std::string_view interface) {
    return interface == driveInterface || interface == ataInterface || interface == blockInterface;
}

// Reads the variant at the read position into `out` when it holds `signature`; skips it otherwise, so a
// property of an unexpected type reads as absent.
template <typename T>
void variant(sd_bus_message* m, const char* signature, T* out) {
    // The variant is consumed whole whether or not its type fits, or the caller could not leave
    // the enclosing entry. When nothing is read, `out` keeps the value it had. Only signature[0]
    // is passed on, so this serves basic types of one character.
    const char* contents = nullptr;
    if (sd_bus_message_peek_type(m, nullptr, &contents) > 0 && contents &&
        std::strcmp(contents, signature) == 0 && sd_bus_message_enter_container(m, 'v', signature) > 0) {
        if constexpr (std::is_same_v<T, std::string>) {
            const char* text = nullptr;
            // The text points into the message, so it is copied while the message is still alive.
            if (sd_bus_message_read_basic(m, signature[0], &text) > 0 && text) *out = text;
        } else if constexpr (std::is_same_v<T, bool>) {
            // sd-bus stores a 'b' as an int; reading straight into a bool would write past it.
            int value = 0;
            if (sd_bus_message_read_basic(m, 'b', &value) > 0) *out = value != 0;
        } else {
            T value{};
            if (sd_bus_message_read_basic(m, signature[0], &value) > 0) *out = value;
        }
        sd_bus_message_exit_container(m);
        return;
    }
    sd_bus_message_skip(m, "v");
}

// A byte-string property ("ay", NUL-terminated by the service), as text.
void byteString(sd_bus_message* m, std::string* out) {
    const char* contents = nullptr;
    if (sd_bus_message_peek_type(m, nullptr, &contents) > 0 && contents && std::strcmp(contents, "ay") == 0 &&
        sd_bus_message_enter_container(m, 'v', "ay") > 0) {
        const void* bytes = nullptr;
        std::size_t size = 0;
        if (sd_bus_message_read_array(m, 'y', &bytes, &size) >= 0 && bytes) {
            std::string text(static_cast<const char*>(bytes), size);
            // Cuts at the first NUL: the nine bytes of "/dev/sda" with its terminator become eight
            // characters, which compare equal to ordinary strings.
            text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
            *out = text;
        }
        sd_bus_message_exit_container(m);
        return;
    }
    sd_bus_message_skip(m, "v");
}

// Walks an a{sv} of properties, handing each name to `property`, which reads or skips its variant.
template <typename F>
bool properties(sd_bus_message* m, F&& property) {
    // The callback must return true exactly when it has consumed the variant. True without reading
    // would leave the variant in the way, and false after reading would make the skip below act on
    // something else.
    if (sd_bus_message_enter_container(m, 'a', "{sv}") <= 0) return false;
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
        const char* name = nullptr;
        if (sd_bus_message_read_basic(m, 's', &name) <= 0 || !name) return false;
        if (!property(std::string_view(name))) sd_bus_message_skip(m, "v");
        sd_bus_message_exit_container(m);
    }
    sd_bus_message_exit_container(m);
    return true;
}

// Reads one of the ATA interface's SMART properties into `drive`; false for any other property.
bool ataProperty(sd_bus_message* m, std::string_view name, UDisksDrive& drive) {
    // Used for the full listing and for change signals alike. A signal carries only some of the
    // properties, and the fields of the others stay as they were.
    if (name == "SmartSupported") {
        variant(m, "b", &drive.smartSupported);
    } else if (name == "SmartEnabled") {
        variant(m, "b", &drive.smartEnabled);
    } else if (name == "SmartTemperature") {
        variant(m, "d", &drive.temperatureKelvin);
    } else if (name == "SmartUpdated") {
        variant(m, "t", &drive.smartUpdated);
    } else {
        return false;
    }
    return true;
}

// Releases the message on every way out, early returns included; unref accepts null. Strings read
// from the message are valid only as long as this object lives.
struct BusMessage {
    sd_bus_message* m = nullptr;
    ~BusMessage() { sd_bus_message_unref(m); }
};

}  // namespace

UDisksBus::UDisksBus(sd_bus* bus, std::uint64_t timeoutMs) : bus_(bus), timeoutMs_(timeoutMs) {}

UDisksBus::~UDisksBus() {
    // The slots go before the bus: each holds a reference to it, and their handlers carry a
    // pointer to this object.
    for (sd_bus_slot* slot : slots_) sd_bus_slot_unref(slot);
    sd_bus_flush_close_unref(bus_);
}

std::unique_ptr<UDisksBus> UDisksBus::connect(std::uint64_t timeoutMs) {
    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) < 0) return nullptr;
    // From here the object owns the connection, so the early returns below close it too.
    std::unique_ptr<UDisksBus> out(new UDisksBus(bus, timeoutMs));
    // sd-bus counts in microseconds: 1000 ms becomes 1000000.
    sd_bus_set_method_call_timeout(bus, timeoutMs * 1000);
    // Listening first, so that a service that starts in between is heard of.
    if (!out->listen()) return nullptr;
    // Asking whether it runs starts nothing, where a call to it would have the bus start it.
    BusMessage reply;
    int has = 0;
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", nullptr, &reply.m, "s", service) < 0 ||
        sd_bus_message_read_basic(reply.m, 'b', &has) < 0)
        return nullptr;
    // An owner change that arrives during the call above stays queued until drain, which then
    // brings this flag up to date.
    out->running_ = has != 0;
    return out;
}

std::optional<std::vector<UDisksDrive>> UDisksBus::drives() {
    BusMessage call;
    BusMessage reply;
    if (sd_bus_message_new_method_call(bus_, &call.m, service, root, "org.freedesktop.DBus.ObjectManager",
                                       "GetManagedObjects") < 0)
        return std::nullopt;
    // Should the service have gone, the bus must not start it again for us.
    sd_bus_message_set_auto_start(call.m, 0);
    // A timeout or error reply gives no list at all, which callers can tell from an empty list,
    // meaning a service without drives. Malformed containers below are treated the same way, so a
    // partial list is not returned.
    if (sd_bus_call(bus_, call.m, timeoutMs_ * 1000, nullptr, &reply.m) < 0) return std::nullopt;

    // Objects may come in any order, and a block device may precede the drive it names. Both are
    // collected first and joined after the loop. The map also puts the result in order of object
    // path.
    std::map<std::string, UDisksDrive> drives;
    std::vector<std::pair<std::string, std::string>> blocks;  // device, its drive's object
    sd_bus_message* m = reply.m;
    if (sd_bus_message_enter_container(m, 'a', "{oa{sa{sv}}}") <= 0) return std::nullopt;
    while (sd_bus_message_enter_container(m, 'e', "oa{sa{sv}}") > 0) {
        const char* path = nullptr;
        if (sd_bus_message_read_basic(m, 'o', &path) <= 0) return std::nullopt;
        // Filled for every object and kept only if the Drive interface turns up, because the ATA
        // interface may be read before it.
        UDisksDrive drive;
        drive.object = path;
        bool isDrive = false;
        bool isPartition = false;
        std::string device;
        std::string driveOf;
        if (sd_bus_message_enter_container(m, 'a', "{sa{sv}}") <= 0) return std::nullopt;
        while (sd_bus_message_enter_container(m, 'e', "sa{sv}") > 0) {
            const char* name = nullptr;
            if (sd_bus_message_read_basic(m, 's', &name) <= 0) return std::nullopt;
            const std::string_view interface = name;
            bool ok = true;
            if (interface == driveInterface) {
                isDrive = true;
                ok = properties(m, [&](std::string_view property) {
                    // variant returns nothing; the comma supplies the true that tells properties
                    // the value has been consumed.
                    if (property == "Model") return variant(m, "s", &drive.model), true;
                    if (property == "Serial") return variant(m, "s", &drive.serial), true;
                    return false;
                });
            } else if (interface == ataInterface) {
                drive.hasSmart = true;
                ok =
                    properties(m, [&](std::string_view property) { return ataProperty(m, property, drive); });
            } else if (interface == blockInterface) {
                ok = properties(m, [&](std::string_view property) {
                    if (property == "Device") return byteString(m, &device), true;
                    if (property == "Drive") return variant(m, "o", &driveOf), true;
                    return false;
                });
            } else {
                isPartition = isPartition || interface == partitionInterface;
                ok = sd_bus_message_skip(m, "a{sv}") >= 0;
            }
            if (!ok) return std::nullopt;
            sd_bus_message_exit_container(m);
        }
        sd_bus_message_exit_container(m);
        sd_bus_message_exit_container(m);
        if (isDrive) drives.emplace(drive.object, std::move(drive));
        // A block device that belongs to no drive gives "/" here, hence the test for more than one
        // character. Partitions are left out so that a drive lists whole disks only.
        if (!device.empty() && driveOf.size() > 1 && !isPartition) blocks.emplace_back(device, driveOf);
    }
    for (const auto& [device, driveOf] : blocks) {
        auto it = drives.find(driveOf);
        // A block device whose drive is not in the same reply is dropped.
        if (it == drives.end()) continue;
        // "/dev/sda" has its last slash at 4, so substr(5) gives "sda", the form hwmonDrives uses
        // for its names.
        const auto slash = device.rfind('/');
        it->second.blockDevices.push_back(slash == std::string::npos ? device : device.substr(slash + 1));
    }
    std::vector<UDisksDrive> out;
    for (auto& [path, drive] : drives) {
        std::sort(drive.blockDevices.begin(), drive.blockDevices.end());
        out.push_back(std::move(drive));
    }
    return out;
}

void UDisksBus::sync() {
    // Signals that arrive ahead of the reply are queued, not dispatched; their handlers run in the
    // next drain.
    sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Peer",
                       "Ping", nullptr, nullptr, "");
}

bool UDisksBus::drain(std::vector<UDisksDrive>& known) {
    // The handlers run inside sd_bus_process below, so the pointer to the caller's list is set
    // only for that time and cleared before returning.
    known_ = &known;
    changed_ = false;
    int r = 0;
    // A positive result means something was handled and more may be waiting; zero means the queue
    // is empty.
    while ((r = sd_bus_process(bus_, nullptr)) > 0) {
    }
    // Testing running_ reports the loss once: later drains fail again but find it already false
    // and return false.
    if (r < 0 && running_) {
        // The bus itself went away: nothing the service said still holds.
        running_ = false;
        changed_ = true;
    }
    known_ = nullptr;
    return changed_;
}

// Callbacks for the matches added in listen, where `self` is the UDisksBus. They return 0, even on
// a message they cannot read, so that sd-bus goes on offering it to other handlers.
struct UDisksSignals {
    static int onInterfacesChanged(sd_bus_message* m, void* self, sd_bus_error*) {
        auto* bus = static_cast<UDisksBus*>(self);
        const char* member = sd_bus_message_get_member(m);
        const char* path = nullptr;
        if (!member || sd_bus_message_read_basic(m, 'o', &path) <= 0) return 0;
        if (std::strcmp(member, "InterfacesAdded") == 0) {
            if (sd_bus_message_enter_container(m, 'a', "{sa{sv}}") <= 0) return 0;
            while (sd_bus_message_enter_container(m, 'e', "sa{sv}") > 0) {
                const char* name = nullptr;
                if (sd_bus_message_read_basic(m, 's', &name) <= 0) return 0;
                // The list itself is not touched here: the flag makes drain return true, and the
                // caller lists the drives again.
                if (concernsDrives(name)) bus->changed_ = true;
                sd_bus_message_skip(m, "a{sv}");
                sd_bus_message_exit_container(m);
            }
        } else if (std::strcmp(member, "InterfacesRemoved") == 0) {
            char** names = nullptr;
            if (sd_bus_message_read_strv(m, &names) < 0 || !names) return 0;
            // The array ends with a null pointer, and both it and its strings were allocated for
            // the caller, so each is freed here.
            for (char** name = names; *name; ++name) {
                if (concernsDrives(*name)) bus->changed_ = true;
                free(*name);
            }
            free(names);
        }
        return 0;
    }

    static int onPropertiesChanged(sd_bus_message* m, void* self, sd_bus_error*) {
        auto* bus = static_cast<UDisksBus*>(self);
        const char* path = sd_bus_message_get_path(m);
        if (!bus->known_ || !path) return 0;
        auto drive = std::find_if(bus->known_->begin(), bus->known_->end(),
                                  [&](const UDisksDrive& d) { return d.object == path; });
        const char* interface = nullptr;
        if (sd_bus_message_read_basic(m, 's', &interface) <= 0) return 0;
        UDisksDrive other;
        // A drive missing from the caller's list is parsed into a scratch value. It may have been
        // left out because SMART was off, so its signals still have to be looked at.
        UDisksDrive& changed = drive == bus->known_->end() ? other : *drive;
        // Taken before the properties overwrite the fields. For a listed drive with both flags
        // true, SmartEnabled turning false asks for a new listing, while a repeated true or a new
        // temperature alone does not.
        const bool before = changed.smartSupported && changed.smartEnabled;
        bool switched = false;
        properties(m, [&](std::string_view property) {
            switched = switched || property == "SmartSupported" || property == "SmartEnabled";
            return ataProperty(m, property, changed);
        });
        // SMART switched on or off: whether the drive is one to show is decided again.
        if (switched && (&changed == &other || before != (changed.smartSupported && changed.smartEnabled)))
            bus->changed_ = true;
        return 0;
    }

    static int onOwnerChanged(sd_bus_message* m, void* self, sd_bus_error*) {
        auto* bus = static_cast<UDisksBus*>(self);
        const char* name = nullptr;
        const char* before = nullptr;
        const char* after = nullptr;
        if (sd_bus_message_read(m, "sss", &name, &before, &after) < 0) return 0;
        // An empty new owner means the name was given up. Either direction sets changed_, since
        // drives listed earlier may no longer hold.
        bus->running_ = after && *after;
        bus->changed_ = true;
        return 0;
    }
};

bool UDisksBus::listen() {
    auto add = [this](const std::string& rule, sd_bus_message_handler_t handler) {
        sd_bus_slot* slot = nullptr;
        if (sd_bus_add_match(bus_, &slot, rule.c_str(), handler, this) < 0) return false;
        // The slot keeps the match alive, so it is held until the destructor.
        slots_.push_back(slot);
        return true;
    };
    const std::string fromService = std::string("type='signal',sender='") + service + "',";
    // The first rule names no member, so one handler gets both InterfacesAdded and
    // InterfacesRemoved. In the second, arg0 is the interface whose properties changed, which
    // keeps other interfaces' changes away. The third listens to the bus itself, so it works while
    // the service is not running. A failed add stops the chain, and connect then returns null.
    return add(fromService + "path='" + root + "',interface='org.freedesktop.DBus.ObjectManager'",
               &UDisksSignals::onInterfacesChanged) &&
           add(fromService + "interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',arg0='" +
                   std::string(ataInterface) + "'",
               &UDisksSignals::onPropertiesChanged) &&
           add(std::string("type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged',arg0='") +
                   service + "'",
               &UDisksSignals::onOwnerChanged);
}

}  // namespace kestrune
