#pragma once

#include "base/lock_file.h"

#include <string>

namespace CalvoraDevice {

// A system-wide named lock, held from construction to destruction. Two processes
// (or two threads) constructing a GlobalLock of the same name hold it one after
// the other. It stands on flock(2) of a file in the user's runtime folder, so the
// system releases it when its holder dies.
class GlobalLock {
public:
    // The hardware-path lock logs its progress at debug level, the family lock at
    // runtime level with its failures as errors.
    enum class Logging {
        Path,
        Family
    };

    GlobalLock(const std::string& name, Logging logging);
    GlobalLock(const GlobalLock&) = delete;
    GlobalLock& operator=(const GlobalLock&) = delete;

    bool obtained() const { return mLock.locked(); }
    // "Global\" and the sanitised name (see globalLockName).
    const std::string& name() const { return mName; }

private:
    std::string mName;
    hbase::LockFile mLock;
};

// The folder that holds the lock files: "calvora-locks" in $XDG_RUNTIME_DIR,
// created with mode 0700. Empty when there is no usable runtime folder.
std::string globalLockFolder();

} // namespace CalvoraDevice
