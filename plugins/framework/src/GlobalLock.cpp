#include "CalvoraDevice/GlobalLock.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cvdevice/CVLog.h>

#include "CalvoraDevice/GlobalLockName.h"

namespace CalvoraDevice {

namespace {

// Our own folder of mode 0700, never a symbolic link or another user's folder.
bool isPrivateFolder(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid()
           && (info.st_mode & 077) == 0;
}

int openLockFile(const std::string& lockName)
{
    const std::string folder = globalLockFolder();
    if (folder.empty())
        return -1;
    const std::string path = folder + "/" + lockFileNameFor(lockName);
    int file;
    do {
        file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (file < 0 && errno == EINTR);
    return file;
}

bool waitForLock(int file)
{
    int result;
    do {
        result = flock(file, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

} // namespace

std::string globalLockFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/')
        return std::string();
    const std::string folder = std::string(runtime) + "/calvora-locks";
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    return isPrivateFolder(folder) ? folder : std::string();
}

GlobalLock::GlobalLock(const std::string& name, Logging logging)
    : mName(globalLockName(name))
{
    const bool path = logging == Logging::Path;
    mFile = openLockFile(mName);
    if (mFile < 0) {
        if (path)
            CVLogInfo("[GlobalLock] - Unable to create a mutex {%s}\n", mName.c_str());
        else
            CVLogError("[GlobalLock] - Unable to create a mutex\n");
        return;
    }
    CVLogWithLevel(path ? kCVLogLevelDebug : kCVLogLevelRuntime, "Created the mutex named %s\n", mName.c_str());
    mObtained = waitForLock(mFile);
    if (mObtained) {
        CVLogWithLevel(path ? kCVLogLevelDebug : kCVLogLevelRuntime, "Obtained the mutex named %s\n", mName.c_str());
    } else {
        CVLogWithLevel(path ? kCVLogLevelDebug : kCVLogLevelError,
                       "Could not obtain the mutex, but failed miserably!\n");
    }
}

GlobalLock::~GlobalLock()
{
    if (mFile >= 0) {
        if (mObtained)
            flock(mFile, LOCK_UN);
        close(mFile);
    }
    mObtained = false;
}

} // namespace CalvoraDevice
