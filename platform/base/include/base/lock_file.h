// An exclusive advisory lock (flock(2)) on a file, held for as long as the
// object lives. The lock belongs to the open file, so two LockFile objects
// exclude each other within one process as well as across processes.
// The file is created with the mode given (less the umask), never through a
// symbolic link, and is left in place: removing it would let a later locker
// lock a different file than a waiting one.
#pragma once

#include <sys/types.h>

#include <string>

namespace hbase {

class LockFile {
public:
    enum class Wait {
        Block,   // until the lock is free (EINTR is retried)
        DontWait // EWOULDBLOCK at once when another holds it
    };

    LockFile() = default;
    ~LockFile();
    LockFile(LockFile&& other) noexcept;
    LockFile& operator=(LockFile&& other) noexcept;
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Opens (creating) the file and takes the lock; a lock held before is
    // released first. 0 or an errno value. When the file opened but the lock
    // was not taken (EWOULDBLOCK, say) it stays open, unlocked: fd() tells the
    // two failures apart and lets the caller read what the holder wrote in it.
    int acquire(const std::string& path, Wait wait = Wait::Block, mode_t mode = 0600);
    // Releases the lock and closes the file.
    void release();

    bool locked() const { return locked_; }
    // The open file, -1 when none.
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    bool locked_ = false;
};

} // namespace hbase
