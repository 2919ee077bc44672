/*
 * Checks an initialisation record, keeps its feed address and writes one line per call to a call
 * log. OmblarInitialize validates the record, then, under gMutex, sets gInitialised and
 * gAppcastUrl together, so a failed call also forgets an earlier successful one.
 * OmblarCheckForUpdates takes the same mutex and only logs the request, naming the kept address or
 * "not-initialised". The log path comes from OMBLAR_CALL_LOG, else the runtime directory; with
 * neither, nothing is logged.
 */
#include "omblar.h"

#include "base/atomic_file.h"
#include "base/log_file.h"
#include "base/xdg.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Bound for strnlen, so an unterminated address is never read past this many bytes.
constexpr std::size_t kMaxAppcastLength = 10240;

std::mutex gMutex;
bool gInitialised = false;
std::string gAppcastUrl;

// A non-empty OMBLAR_CALL_LOG wins, which lets each test pick its own file; an empty result turns
// logging off.
std::string callLogPath()
{
    if (const char* named = std::getenv("OMBLAR_CALL_LOG"); named && *named)
        return named;
    if (const std::string runtime = hbase::runtimeDir(); !runtime.empty())
        return runtime + "/omblar-calls.log";
    return {};
}

void logCall(const std::string& line)
{
    const std::string path = callLogPath();
    if (path.empty())
        return;
    const int fd = hbase::openLogFile(path, hbase::LogStart::Append, 0600);
    // An unopenable log drops the line silently; the caller's result is unaffected.
    if (fd < 0)
        return;
    const std::string text = line + "\n";
    hbase::writeAll(fd, text.data(), text.size());
    ::close(fd);
}

bool startsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

int validate(const OmblarInitRecord* record)
{
    if (!record)
        return OMBLAR_ERROR_NULL_RECORD;
    if (record->size != sizeof(OmblarInitRecord))
        return OMBLAR_ERROR_RECORD_SIZE;
    if (!record->appcastUrl || !*record->appcastUrl)
        return OMBLAR_ERROR_NO_APPCAST;
    // A length equal to the bound means no terminator within the first 10240 bytes, so accepted
    // addresses have at most 10239 characters.
    const std::size_t length = strnlen(record->appcastUrl, kMaxAppcastLength);
    if (length == kMaxAppcastLength
        || !(startsWith(record->appcastUrl, "http://") || startsWith(record->appcastUrl, "https://")))
        return OMBLAR_ERROR_BAD_APPCAST;
    // Both callbacks must be set; context and parentWindow may be zero.
    if (!record->shouldShutdown || !record->shutdownRequested)
        return OMBLAR_ERROR_NO_CALLBACKS;
    // The id must fit in 16 bits: 0xFFFF passes, 0x10000 fails.
    if (record->languageId > 0xFFFFu)
        return OMBLAR_ERROR_BAD_LANGUAGE;
    if (record->reserved1 != 0 || record->reserved2 != 0)
        return OMBLAR_ERROR_RESERVED_SET;
    return OMBLAR_OK;
}

} // namespace

extern "C" int OmblarInitialize(const OmblarInitRecord* record)
{
    // Validation reads only the record, so it runs before the lock is taken.
    const int result = validate(record);
    std::lock_guard<std::mutex> lock(gMutex);
    gInitialised = result == OMBLAR_OK;
    // The address is copied, so the caller's string need not outlive this call.
    gAppcastUrl = gInitialised ? std::string(record->appcastUrl) : std::string();
    std::string line = "OmblarInitialize result=" + std::to_string(result);
    if (gInitialised) {
        line += " language=" + std::to_string(record->languageId) + " window=" + std::to_string(record->parentWindow)
                + " appcast=" + gAppcastUrl;
    }
    logCall(line);
    return result;
}

extern "C" void OmblarCheckForUpdates(bool showUserInterface)
{
    std::lock_guard<std::mutex> lock(gMutex);
    // Only the request is recorded: this build has no feed reader, so nothing
    // is fetched and nothing is presented.
    logCall(std::string("OmblarCheckForUpdates ui=") + (showUserInterface ? "1" : "0")
            + (gInitialised ? " appcast=" + gAppcastUrl : std::string(" not-initialised")));
}
