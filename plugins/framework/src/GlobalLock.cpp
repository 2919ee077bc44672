#include "CalvoraDevice/GlobalLock.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include <cvdevice/CVLog.h>

#include "CalvoraDevice/GlobalLockName.h"
#include "base/lock_file.h"
#include "base/xdg.h"

namespace CalvoraDevice {

namespace {

// Our own folder of mode 0700, never a symbolic link or another user's folder.
bool isPrivateFolder(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid()
           && (info.st_mode & 077) == 0;
}

} // namespace

std::string globalLockFolder()
{
    const std::string runtime = hbase::runtimeDir();
    if (runtime.empty())
        return std::string();
    const std::string folder = runtime + "/calvora-locks";
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    return isPrivateFolder(folder) ? folder : std::string();
}

GlobalLock::GlobalLock(const std::string& name, Logging logging)
    : mName(globalLockName(name))
{
    const bool path = logging == Logging::Path;
    const std::string folder = globalLockFolder();
    const int error = folder.empty() ? ENOENT : mLock.acquire(folder + "/" + lockFileNameFor(mName));
    if (mLock.fd() < 0) {
        if (path)
            CVLogInfo("[GlobalLock] - Unable to create a mutex {%s}\n", mName.c_str());
        else
            CVLogError("[GlobalLock] - Unable to create a mutex\n");
        return;
    }
    CVLogWithLevel(path ? kCVLogLevelDebug : kCVLogLevelRuntime, "Created the mutex named %s\n", mName.c_str());
    if (error == 0) {
        CVLogWithLevel(path ? kCVLogLevelDebug : kCVLogLevelRuntime, "Obtained the mutex named %s\n", mName.c_str());
    } else {
        CVLogWithLevel(path ? kCVLogLevelDebug : kCVLogLevelError,
                       "Could not obtain the mutex, but failed miserably!\n");
    }
}

} // namespace CalvoraDevice
