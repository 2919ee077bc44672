/*
 * Keeps each simulated display's gamma ramp in a binary state file inside a private per-user
 * runtime folder, so that processes using the same key share one virtual card. The file name comes
 * from a 64-bit FNV-1a hash of the key. ramp reads the whole file on each call without locking.
 * setRamp takes a lock file, reads every ramp, replaces one and writes all of them back through
 * hbase::replaceFile, so concurrent writers do not drop each other's changes. A missing file reads
 * as identity ramps for every display.
 */
#include "sim/virtual_card.h"

#include "base/atomic_file.h"
#include "base/folders.h"
#include "base/lock_file.h"
#include "base/xdg.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace huemaro::sim {

namespace {

// State file: the magic, the number of displays (32-bit), then per display
// 3 × 256 16-bit entries (host order: the file never leaves this machine).
constexpr char kMagic[8] = {'H', 'M', 'V', 'C', 'A', 'R', 'D', '1'};
// Ramps are copied raw with memcpy, so the byte size of Ramp is the size of each record in the
// file.
constexpr size_t kRampBytes = sizeof(Ramp);

std::string systemError(const std::string& what, const std::string& path)
{
    // Reports errno, so callers that get an error number back copy it into errno first.
    return what + " " + path + ": " + std::strerror(errno);
}

// A folder of this user with mode 0700, created when missing.
void ensurePrivateFolder(const std::string& path)
{
    if (const int error = hbase::makeFolders(path, 0700)) {
        errno = error;
        throw CardError(systemError("cannot create", path));
    }
    struct stat st {};
    // lstat does not follow symbolic links, so a link at this path fails the S_ISDIR check below.
    if (::lstat(path.c_str(), &st) != 0)
        throw CardError(systemError("cannot inspect", path));
    // A folder owned by another user is refused, for example a /tmp fallback created by someone
    // else.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        throw CardError(path + " is not a folder of this user");
    // Group or other permission bits are cleared when present, bringing an existing folder back to
    // 0700.
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
        throw CardError(systemError("cannot make private", path));
}

std::string hashKey(const std::string& key)
{
    uint64_t hash = 1469598103934665603ULL; // FNV-1a
    for (unsigned char c : key) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    char text[17];
    // 64 bits print as 16 hex digits, which with the terminating NUL fill text[17] exactly.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// Owns one descriptor and closes it when leaving scope, also when a read error throws; it cannot
// be copied, so the descriptor is closed once, and a negative (failed) descriptor is never closed.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : fd_(fd)
    {
    }
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// All ramps in the state file; missing entries are the identity.
std::vector<Ramp> readState(const std::string& path, int displays)
{
    // Preset to identity so that displays beyond the stored count, or a missing file, read as
    // identity.
    std::vector<Ramp> ramps(static_cast<size_t>(displays), identityRamp());
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        // errno is checked straight after open fails; an absent file only means nothing has been
        // written yet.
        if (errno == ENOENT)
            return ramps;
        throw CardError(systemError("cannot read the virtual card", path));
    }
    std::vector<char> bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        // A read interrupted by a signal is retried instead of being treated as an error.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw CardError(systemError("cannot read the virtual card", path));
        if (n == 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    uint32_t stored = 0;
    if (bytes.size() < sizeof kMagic + sizeof stored || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        throw CardError("the virtual card's state file " + path + " is damaged");
    std::memcpy(&stored, bytes.data() + sizeof kMagic, sizeof stored);
    // The size must match exactly: with 1536-byte ramps (3 × 256 × 2), two displays need 8 + 4 +
    // 3072 = 3084 bytes.
    if (bytes.size() != sizeof kMagic + sizeof stored + stored * kRampBytes)
        throw CardError("the virtual card's state file " + path + " is damaged");
    const char* data = bytes.data() + sizeof kMagic + sizeof stored;
    // Stored ramps beyond the current display count are ignored.
    for (uint32_t i = 0; i < stored && i < static_cast<uint32_t>(displays); ++i)
        std::memcpy(&ramps[i], data + i * kRampBytes, kRampBytes);
    return ramps;
}

void writeState(const std::string& path, const std::vector<Ramp>& ramps)
{
    // The count written is ramps.size(), which after readState is the card's display count.
    const uint32_t count = static_cast<uint32_t>(ramps.size());
    std::string bytes(kMagic, sizeof kMagic);
    bytes.append(reinterpret_cast<const char*>(&count), sizeof count);
    bytes.append(reinterpret_cast<const char*>(ramps.data()), ramps.size() * kRampBytes);
    // The whole new content goes through hbase::replaceFile with 0600, so the file stays readable
    // only by this user.
    if (const int error = hbase::replaceFile(path, bytes, {0600})) {
        errno = error;
        throw CardError(systemError("cannot replace the virtual card", path));
    }
}

} // namespace

std::string runtimeDirectory()
{
    std::string runtime = hbase::runtimeDir();
    if (!runtime.empty())
        return runtime;
    // Used when hbase::runtimeDir() gives nothing: for uid 1000 it is /tmp/huemaro-runtime-1000,
    // checked to be a private folder of this user.
    const std::string fallback = "/tmp/huemaro-runtime-" + std::to_string(::getuid());
    ensurePrivateFolder(fallback);
    return fallback;
}

VirtualCard::VirtualCard(const std::string& key, int displays)
    : displays_(displays)
{
    const std::string folder = runtimeDirectory() + "/huemaro-sim";
    ensurePrivateFolder(folder);
    // The same key gives the same file name, which is what lets separate processes share the card;
    // the file itself is only created by setRamp.
    stateFile_ = folder + "/card-" + hashKey(key) + ".state";
}

Ramp VirtualCard::ramp(int display) const
{
    if (display < 0 || display >= displays_)
        throw std::out_of_range("no simulated display " + std::to_string(display));
    // Writers replace the file by renaming, so a reader never sees half a state.
    return readState(stateFile_, displays_)[static_cast<size_t>(display)];
}

void VirtualCard::setRamp(int display, const Ramp& ramp) const
{
    if (display < 0 || display >= displays_)
        throw std::out_of_range("no simulated display " + std::to_string(display));
    const std::string lockPath = stateFile_ + ".lock";
    hbase::LockFile lock;
    if (const int error = lock.acquire(lockPath)) {
        errno = error;
        throw CardError(systemError("cannot lock", lockPath));
    }
    // The file is read again while the lock is held, so ramps other processes wrote for other
    // displays are kept.
    std::vector<Ramp> ramps = readState(stateFile_, displays_);
    ramps[static_cast<size_t>(display)] = ramp;
    writeState(stateFile_, ramps); // the lock goes with `lock`
}

} // namespace huemaro::sim
