/*
 * Answers questions about the running Linux process and system through /proc files and POSIX
 * calls, and provides sleeping, a tick clock and a terminal bell. The path, folder and name
 * functions all start from programPath, which reads the /proc/self/exe link, and copy their text
 * into the caller's buffer with nxoStrCopy. Times become 32-bit millisecond counts through the two
 * milliseconds helpers, so they wrap after 2^32 ms. System-call failures are reported through
 * nxoLastOSError, given false after a failed call or the call's success as a flag.
 */
#include "foundation/NxoSystem.h"

#include "foundation/NxoCommandLine.h"
#include "foundation/NxoPath.h"
#include "foundation/NxoText.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Application names of the product family whose spelling nxoGetProgramName
// restores; this build knows none.
const char* const applicationNames[] = {nullptr};

// Returns an empty string when readlink fails. readlink writes no terminating NUL, so the string
// is built from the byte count n.
std::string programPath()
{
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return n <= 0 ? std::string() : std::string(buffer.data(), static_cast<std::size_t>(n));
}

// The sum is formed in 64 bits and then cut to 32 bits: tv_sec 5 with tv_nsec 250000000 gives
// 5250.
std::uint32_t milliseconds(const timespec& t)
{
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(t.tv_sec) * 1000u
                                      + static_cast<std::uint64_t>(t.tv_nsec) / 1000000u);
}

// Same for the microsecond struct that getrusage fills: tv_sec 2 with tv_usec 7500 gives 2007.
std::uint32_t milliseconds(const timeval& t)
{
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(t.tv_sec) * 1000u
                                      + static_cast<std::uint64_t>(t.tv_usec) / 1000u);
}

} // namespace

char* nxoVersionText(std::uint32_t packed, char* destination, std::size_t size)
{
    if (destination == nullptr || size == 0)
        return destination;
    const int n = std::snprintf(destination, size, "%u.%u.%u.%u", packed >> 24, (packed >> 20) & 0xF,
                                (packed >> 16) & 0xF, packed & 0xFFFF);
    if (n < 0 || static_cast<std::size_t>(n) >= size)
        destination[0] = '\0';
    return destination;
}

std::uint32_t nxoGetModuleVersion(const char*)
{
    return 0;
}

NxoErr nxoGetModulePath(char* buffer, std::size_t size)
{
    const std::string path = programPath();
    if (path.empty())
        return nxoLastOSError(false);
    return nxoStrCopy(buffer, size, path.c_str());
}

NxoErr nxoGetProgramFolder(char* buffer, std::size_t size)
{
    const std::string path = programPath();
    if (path.empty())
        return nxoLastOSError(false);
    // Cuts at the last slash and drops it: "/opt/app/bin/prog" gives "/opt/app/bin".
    return nxoStrCopy(buffer, size, path.substr(0, path.find_last_of('/')).c_str());
}

NxoErr nxoGetProgramName(char* buffer, std::size_t size)
{
    const std::string path = programPath();
    if (path.empty())
        return nxoLastOSError(false);
    const char* name = nxoPathFileName(path.c_str());
    // The list ends at a null entry. It holds only that terminator, so the loop never runs and the
    // file name is copied as found.
    for (const char* const* known = applicationNames; *known != nullptr; ++known)
        if (nxoEqualNoCase(name, *known))
            return nxoStrCopy(buffer, size, *known);
    return nxoStrCopy(buffer, size, name);
}

NxoErr nxoGetCurrentDir(char* buffer, std::size_t size)
{
    if (buffer == nullptr)
        return nxoErrBadArgument;
    return nxoLastOSError(getcwd(buffer, size) != nullptr);
}

NxoErr nxoSetCurrentDir(const char* path)
{
    if (path == nullptr)
        return nxoErrBadArgument;
    return nxoLastOSError(chdir(path) == 0);
}

NxoErr nxoCreateFolder(const char* path)
{
    if (path == nullptr)
        return nxoErrBadArgument;
    return nxoLastOSError(mkdir(path, 0777) == 0);
}

// The kernel separates and ends the arguments with NUL bytes. Each argument is cut out, passed
// through nxoQuoteArgument and joined to the others with single spaces. A file that cannot be read
// yields an empty line.
NxoErr nxoGetCommandLine(char* buffer, std::size_t size)
{
    if (buffer == nullptr)
        return nxoErrBadArgument;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string line;
    std::size_t start = 0;
    while (start < raw.size()) {
        std::size_t end = raw.find('\0', start);
        if (end == std::string::npos)
            end = raw.size();
        if (!line.empty())
            line += ' ';
        line += nxoQuoteArgument(raw.substr(start, end - start));
        // Steps over the NUL. After the last argument, start passes the end of raw, so no empty
        // trailing argument is added.
        start = end + 1;
    }
    return nxoStrCopy(buffer, size, line.c_str());
}

void nxoSleep(std::uint32_t milliseconds)
{
    timespec wait{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // nanosleep stores the unslept rest in wait, so a signal only resumes the sleep for the time
    // left. Any other error ends it early.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

std::uint32_t nxoTickCount()
{
    timespec now;
    clock_gettime(CLOCK_BOOTTIME, &now);
    return milliseconds(now);
}

void nxoBeep(std::uint32_t tenths)
{
    if (isatty(STDERR_FILENO)) {
        const char bell = '\a';
        if (write(STDERR_FILENO, &bell, 1) < 0) {
            // nothing to report: the bell is a courtesy
        }
    }
    // The wait happens whether or not the bell rang: 5 tenths sleep 500 ms.
    nxoSleep(tenths * 100);
}

NxoErr nxoProcessTimes(std::uint32_t* elapsed, std::uint32_t* kernel, std::uint32_t* user)
{
    rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return nxoLastOSError(false);
    if (kernel != nullptr)
        *kernel = milliseconds(usage.ru_stime);
    if (user != nullptr)
        *user = milliseconds(usage.ru_utime);
    if (elapsed != nullptr) {
        // Field 22 of /proc/self/stat: the start time in clock ticks after boot.
        std::ifstream in("/proc/self/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Field 2, the name in parentheses, may contain blanks or ')', so the last ')' marks its
        // end. Skipping that ')' and one blank puts the stream at field 3.
        const std::size_t afterName = stat.rfind(')');
        if (afterName == std::string::npos)
            return nxoErrOSService;
        std::istringstream fields(stat.substr(afterName + 2));
        std::string field;
        // Leaves field holding field 22, the start time. If the stream ends early, field keeps the
        // last value read.
        for (int i = 3; i <= 22 && fields >> field; ++i) {
        }
        const long ticks = sysconf(_SC_CLK_TCK);
        timespec now;
        clock_gettime(CLOCK_BOOTTIME, &now);
        const unsigned long long startTicks = std::strtoull(field.c_str(), nullptr, 10);
        const unsigned long long startMs =
            ticks > 0 ? startTicks * 1000ull / static_cast<unsigned long long>(ticks) : 0;
        const std::uint64_t nowMs =
            static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
        *elapsed = static_cast<std::uint32_t>(nowMs > startMs ? nowMs - startMs : 0);
    }
    return nxoNoErr;
}

int nxoIsAdministrator()
{
    return geteuid() == 0 ? 1 : 0;
}

int nxoIsAdminGroupMember()
{
    if (getegid() == 0)
        return 1;
    // With size 0, getgroups only reports how many supplementary groups there are.
    const int count = getgroups(0, nullptr);
    if (count <= 0)
        return 0;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    // The loop bound is got, not count, so a failed call (-1) runs no iterations.
    const int got = getgroups(count, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[static_cast<std::size_t>(i)] == 0)
            return 1;
    return 0;
}
