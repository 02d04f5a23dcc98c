/*
 * Serves a backing folder through the kernel's FUSE protocol and makes chosen files fail, stall or
 * answer late. mount() opens the device, attaches it to a folder and starts one thread in run(),
 * which polls for requests, passes each to handle() and writes the answers back with reply(). A
 * read that must wait is parked in `held`, so the single thread stays free for other files, and is
 * answered later by run(), releaseHeld() or an interrupt. The test's thread changes faults and
 * reads counters in the same Server under `mutex`. Paths are relative to the backing folder
 * throughout, with the empty string as its root.
 */
#include "platform/hwmon/faulty_tree_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace kestrune::test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct FaultyTree::Server {
    fs::path backing;
    int fd = -1;
    fs::path mountedAt;
    std::atomic<bool> stop{false};

    // Guards the maps below and `held`, which the test and the server thread both touch. It is not
    // recursive, and pathOf and idOf lock it themselves, so they must be called without it.
    std::mutex mutex;
    std::map<std::string, Fault> faults;
    std::map<std::string, int> reads;
    // Node numbers and paths, kept as two maps in opposite directions. Entries are added but never
    // removed, so a number the kernel has learnt keeps its path.
    std::map<std::uint64_t, std::string> nodes{{FUSE_ROOT_ID, ""}};
    std::map<std::string, std::uint64_t> ids{{"", FUSE_ROOT_ID}};
    // A read request put aside with all that is needed to answer it later. `unique` ties the
    // answer to the request.
    struct Held {
        std::uint64_t unique;
        std::string path;
        std::uint64_t offset;
        std::uint32_t size;
        std::optional<Clock::time_point> due;  // none: until released
    };
    std::vector<Held> held;

    // `error` is a positive errno, sent negated as the protocol wants. An error goes out as the
    // bare header, and `len` must match the bytes written: 5 bytes of data after the 16-byte
    // header give 21.
    void reply(std::uint64_t unique, int error, const void* data = nullptr, std::size_t size = 0) {
        fuse_out_header out{};
        out.len = static_cast<std::uint32_t>(sizeof out + (error ? 0 : size));
        out.error = -error;
        out.unique = unique;
        iovec parts[2] = {{&out, sizeof out}, {const_cast<void*>(data), error ? 0 : size}};
        (void)::writev(fd, parts, data && !error ? 2 : 1);
    }

    std::optional<std::string> pathOf(std::uint64_t node) {
        std::lock_guard lock(mutex);
        auto it = nodes.find(node);
        if (it == nodes.end()) return std::nullopt;
        return it->second;
    }

    // Gives a path the same number each time. The new number is worked out before the insertion:
    // with only the root present (number 1) the size is 1, so the first new path gets 2. This
    // stays unique only because `ids` never shrinks.
    std::uint64_t idOf(const std::string& path) {
        std::lock_guard lock(mutex);
        auto [it, added] = ids.emplace(path, ids.size() + 1);
        if (added) nodes[it->second] = path;
        return it->second;
    }

    // The root is a special case because joining an empty path would leave a trailing separator on
    // the folder.
    fs::path real(const std::string& path) const { return path.empty() ? backing : backing / path; }

    // The inode shown is the node number, not that of the backing file. Owner and group stay zero,
    // so everything appears to belong to root.
    static fuse_attr attrOf(const struct stat& st, std::uint64_t node) {
        fuse_attr a{};
        a.ino = node;
        a.size = static_cast<std::uint64_t>(st.st_size);
        a.blocks = static_cast<std::uint64_t>(st.st_blocks);
        a.mode = st.st_mode;
        a.nlink = static_cast<std::uint32_t>(st.st_nlink);
        a.blksize = 4096;
        a.mtime = static_cast<std::uint64_t>(st.st_mtime);
        return a;
    }

    // Opens the backing file afresh for each answer, so a read that was held returns what the file
    // contains when it is answered, not when it was asked. Reading at or past the end gives an
    // empty reply, which the reader sees as end of file.
    void answerRead(std::uint64_t unique, const std::string& path, std::uint64_t offset, std::uint32_t size) {
        int file = ::open(real(path).c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0) return reply(unique, errno);
        std::vector<char> data(size);
        ssize_t n = ::pread(file, data.data(), size, static_cast<off_t>(offset));
        // Saved before close, which may overwrite errno.
        int error = n < 0 ? errno : 0;
        ::close(file);
        reply(unique, error, data.data(), n < 0 ? 0 : static_cast<std::size_t>(n));
    }

    // Counts the read, then answers it, refuses it or parks it according to the file's fault. The
    // fault is copied under the lock, so this read keeps its outcome even if the entry is erased
    // or changed meanwhile.
    void read(std::uint64_t unique, const std::string& path, const fuse_read_in& in) {
        Fault fault;
        {
            std::lock_guard lock(mutex);
            // Counted before the fault is looked at, so failed and held reads count too.
            ++reads[path];
            if (auto it = faults.find(path); it != faults.end()) {
                fault = it->second;
                // With failures = 2, the first read leaves 1, the second reaches 0 and removes the
                // fault, and the third gets data. A count left at 0 still fails one read.
                if (it->second.kind == Fault::Kind::fail && --it->second.failures <= 0) faults.erase(it);
            }
        }
        switch (fault.kind) {
            case Fault::Kind::hang:
            case Fault::Kind::slow: {
                std::lock_guard lock(mutex);
                held.push_back({unique, path, in.offset, in.size,
                                fault.kind == Fault::Kind::slow ? std::optional(Clock::now() + fault.delay)
                                                                : std::nullopt});
                return;
            }
            case Fault::Kind::fail:
                return reply(unique, EIO);
            case Fault::Kind::none:
                break;
        }
        answerRead(unique, path, in.offset, in.size);
    }

    // Lists the folder anew on each call. The offset is an index into `names`, and the kernel
    // passes back the `off` of the last entry it took: "." carries 1, so a call with offset 1
    // starts at "..". An offset past the last name yields an empty reply, which ends the listing.
    void readdir(std::uint64_t unique, const std::string& path, const fuse_read_in& in) {
        std::vector<std::string> names{".", ".."};
        std::error_code error;
        for (fs::directory_iterator it(real(path), error), end; !error && it != end; it.increment(error))
            names.push_back(it->path().filename().string());
        std::vector<char> out;
        for (std::size_t i = in.offset; i < names.size(); ++i) {
            const std::string& name = names[i];
            // Records are padded to 8 bytes: "temp1_input" takes 24 + 11 = 35, rounded up to 40.
            // An entry that does not fit whole is left for the next call.
            const std::size_t record = FUSE_DIRENT_ALIGN(FUSE_NAME_OFFSET + name.size());
            if (out.size() + record > in.size) break;
            std::vector<char> entry(record, 0);
            auto* d = reinterpret_cast<fuse_dirent*>(entry.data());
            d->ino = 0xffffffff;
            d->off = i + 1;
            d->namelen = static_cast<std::uint32_t>(name.size());
            // libsensors takes only entries that say they are regular files.
            struct stat st {};
            const std::string child = path.empty() ? name : path + "/" + name;
            d->type = ::lstat(real(child).c_str(), &st) != 0 ? DT_UNKNOWN
                      : S_ISDIR(st.st_mode)                  ? DT_DIR
                      : S_ISLNK(st.st_mode)                  ? DT_LNK
                      : S_ISREG(st.st_mode)                  ? DT_REG
                                                             : DT_UNKNOWN;
            std::memcpy(entry.data() + FUSE_NAME_OFFSET, name.data(), name.size());
            out.insert(out.end(), entry.begin(), entry.end());
        }
        reply(unique, 0, out.data(), out.size());
    }

    void handle(const char* buffer, std::size_t size) {
        if (size < sizeof(fuse_in_header)) return;
        fuse_in_header in;
        std::memcpy(&in, buffer, sizeof in);
        const char* body = buffer + sizeof in;
        switch (in.opcode) {
            case FUSE_INIT: {
                fuse_init_in init{};
                // Copies no more than was sent and no more than the struct holds. Fields the
                // kernel left out stay zero.
                std::memcpy(&init, body, std::min(sizeof init, size - sizeof in));
                fuse_init_out out{};
                out.major = FUSE_KERNEL_VERSION;
                // Both sides then speak the older of the two minor versions. The reply's flags
                // stay zero, so no optional feature is switched on.
                out.minor = std::min<std::uint32_t>(init.minor, FUSE_KERNEL_MINOR_VERSION);
                out.max_readahead = init.max_readahead;
                out.max_write = 65536;
                out.max_background = 16;
                out.congestion_threshold = 12;
                return reply(in.unique, 0, &out, sizeof out);
            }
            case FUSE_LOOKUP: {
                auto parent = pathOf(in.nodeid);
                if (!parent) return reply(in.unique, ENOENT);
                const std::string name(body);
                const std::string path = parent->empty() ? name : *parent + "/" + name;
                struct stat st {};
                if (::lstat(real(path).c_str(), &st) != 0) return reply(in.unique, ENOENT);
                // The validity times stay zero, so the kernel asks again instead of trusting an
                // old name or attribute. This is what lets renames and removals show at once.
                fuse_entry_out out{};
                out.nodeid = idOf(path);
                out.attr = attrOf(st, out.nodeid);
                return reply(in.unique, 0, &out, sizeof out);
            }
            case FUSE_FORGET:
            case FUSE_BATCH_FORGET:
                // The protocol expects no reply to these.
                return;
            case FUSE_INTERRUPT: {
                // The reader was signalled (its process is ending): a held read gives up, as a driver
                // waiting killably does. Without this answer the kernel would wait it out for ever.
                fuse_interrupt_in interrupt{};
                // interrupt.unique names the read to give up, while in.unique belongs to the
                // interrupt itself. If the read is no longer held, it has already been answered
                // and nothing is sent.
                std::memcpy(&interrupt, body, std::min(sizeof interrupt, size - sizeof in));
                bool found = false;
                {
                    std::lock_guard lock(mutex);
                    for (auto it = held.begin(); it != held.end(); ++it) {
                        if (it->unique != interrupt.unique) continue;
                        held.erase(it);
                        found = true;
                        break;
                    }
                }
                if (found) reply(interrupt.unique, EINTR);
                return;
            }
            case FUSE_GETATTR: {
                auto path = pathOf(in.nodeid);
                struct stat st {};
                if (!path || ::lstat(real(*path).c_str(), &st) != 0) return reply(in.unique, ENOENT);
                fuse_attr_out out{};
                out.attr = attrOf(st, in.nodeid);
                return reply(in.unique, 0, &out, sizeof out);
            }
            case FUSE_READLINK: {
                auto path = pathOf(in.nodeid);
                char target[4096];
                ssize_t n = path ? ::readlink(real(*path).c_str(), target, sizeof target) : -1;
                if (n < 0) return reply(in.unique, path ? errno : ENOENT);
                // readlink adds no terminator, so the length goes with the text. The target is
                // passed on unchanged: a relative one resolves inside the mount, an absolute one
                // may lead out of it.
                return reply(in.unique, 0, target, static_cast<std::size_t>(n));
            }
            case FUSE_OPEN:
            case FUSE_OPENDIR: {
                auto path = pathOf(in.nodeid);
                if (!path || !fs::exists(real(*path))) return reply(in.unique, ENOENT);
                // No file handle is set, since later requests are resolved by node number. An open
                // keeps no state here, so the release requests below have nothing to undo.
                fuse_open_out out{};
                // Every read reaches the file system, as every read of a sysfs attribute reaches its driver.
                if (in.opcode == FUSE_OPEN) out.open_flags = FOPEN_DIRECT_IO;
                return reply(in.unique, 0, &out, sizeof out);
            }
            case FUSE_READ:
            case FUSE_READDIR: {
                auto path = pathOf(in.nodeid);
                if (!path) return reply(in.unique, ENOENT);
                fuse_read_in r{};
                std::memcpy(&r, body, std::min(sizeof r, size - sizeof in));
                return in.opcode == FUSE_READ ? read(in.unique, *path, r) : readdir(in.unique, *path, r);
            }
            case FUSE_RELEASE:
            case FUSE_RELEASEDIR:
            case FUSE_FLUSH:
            case FUSE_ACCESS:
                return reply(in.unique, 0);
            case FUSE_STATFS: {
                fuse_statfs_out out{};
                out.st.bsize = 4096;
                out.st.namelen = 255;
                return reply(in.unique, 0, &out, sizeof out);
            }
            case FUSE_DESTROY:
                return;
            default:
                // Writing, creating and removing end here, so the backing folder cannot be changed
                // through the mount.
                return reply(in.unique, ENOSYS);
        }
    }

    void run() {
        // The device refuses a read into a buffer too small for the largest request, so this must
        // stay well above the max_write given at FUSE_INIT.
        std::vector<char> buffer(FUSE_MIN_READ_BUFFER + 1024 * 1024);
        while (!stop) {
            pollfd p{fd, POLLIN, 0};
            // The 20 ms limit lets the loop notice `stop` and overdue slow reads when no request
            // arrives. A slow read may therefore be answered slightly after its delay.
            int ready = ::poll(&p, 1, 20);
            std::vector<Held> due;
            {
                std::lock_guard lock(mutex);
                for (auto it = held.begin(); it != held.end();) {
                    if (it->due && *it->due <= Clock::now()) {
                        // Taken out of `held` under the lock, so releaseHeld or an interrupt
                        // cannot answer the same read again. The file itself is read after the
                        // lock is dropped.
                        due.push_back(*it);
                        it = held.erase(it);
                    } else {
                        ++it;
                    }
                }
            }
            for (const auto& h : due) answerRead(h.unique, h.path, h.offset, h.size);
            if (ready <= 0) continue;
            if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return;
            ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n < 0) {
                // ENOENT means the request was withdrawn before it could be fetched, so the loop
                // carries on.
                if (errno == EINTR || errno == EAGAIN || errno == ENOENT) continue;
                return;  // unmounted
            }
            std::lock_guard lock(handling);
            handle(buffer.data(), static_cast<std::size_t>(n));
        }
    }
    // Where both locks are needed, this one is taken before `mutex`. The reverse order could
    // deadlock.
    std::mutex handling;  // the server thread's handling against releaseHeld from the test
};

FaultyTree::FaultyTree(fs::path backing) : server_(std::make_shared<Server>()) {
    server_->backing = std::move(backing);
}

// The thread is joined before the descriptor is closed, as it polls that descriptor. The detaching
// unmount works even while files are still open, and is skipped if mount() never succeeded.
FaultyTree::~FaultyTree() {
    server_->stop = true;
    if (thread_.joinable()) thread_.join();
    if (!server_->mountedAt.empty()) ::umount2(server_->mountedAt.c_str(), MNT_DETACH);
    if (server_->fd >= 0) ::close(server_->fd);
}

// Returns an empty string on success. Call it once per object: assigning over a running thread_
// would terminate the process. After a failed mount the descriptor stays open until the destructor
// closes it.
std::string FaultyTree::mount(const fs::path& at) {
    server_->fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (server_->fd < 0) return std::string("open /dev/fuse: ") + std::strerror(errno);
    // The fd option ties the mount to the device opened above, rootmode is octal for a directory,
    // and allow_other admits readers running as other users.
    const std::string options =
        "fd=" + std::to_string(server_->fd) + ",rootmode=40000,user_id=0,group_id=0,allow_other";
    if (::mount("kestrune-faults", at.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        return std::string("mount fuse: ") + std::strerror(errno);
    server_->mountedAt = at;
    // The kernel's first request waits in the queue until this thread reads it, so starting after
    // the mount loses nothing. The lambda holds its own share of the Server.
    thread_ = std::thread([server = server_] { server->run(); });
    return {};
}

void FaultyTree::setFault(const std::string& path, Fault fault) {
    std::lock_guard lock(server_->mutex);
    // Replaces any earlier fault for the path, including what was left of its failure count.
    server_->faults[path] = fault;
}

// Affects later reads only. Reads already held stay held, and the read counters are kept.
void FaultyTree::clearFaults() {
    std::lock_guard lock(server_->mutex);
    server_->faults.clear();
}

// Answers slow reads that are not yet due as well as hanging ones. The faults stay set, so the
// next read of such a file is held again.
void FaultyTree::releaseHeld() {
    std::lock_guard handling(server_->handling);
    std::vector<Server::Held> held;
    {
        std::lock_guard lock(server_->mutex);
        held.swap(server_->held);
    }
    for (const auto& h : held) server_->answerRead(h.unique, h.path, h.offset, h.size);
}

int FaultyTree::reads(const std::string& path) {
    std::lock_guard lock(server_->mutex);
    auto it = server_->reads.find(path);
    // A path never read gives 0 without adding an entry.
    return it == server_->reads.end() ? 0 : it->second;
}

}  // namespace kestrune::test
