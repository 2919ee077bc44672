/*
 * Keeps one open descriptor whose flock lock lasts until release closes it; acquire, move
 * assignment and the destructor all call release, so an object never holds two files, and a move
 * hands the descriptor over, leaving the source empty.
 */
#include "base/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace hbase {

LockFile::~LockFile()
{
    release();
}

LockFile::LockFile(LockFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1))
    , locked_(std::exchange(other.locked_, false))
{
}

LockFile& LockFile::operator=(LockFile&& other) noexcept
{
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        locked_ = std::exchange(other.locked_, false);
    }
    return *this;
}

int LockFile::acquire(const std::string& path, Wait wait, mode_t mode)
{
    release();
    do {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, mode);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0)
        return errno;
    const int operation = LOCK_EX | (wait == Wait::DontWait ? LOCK_NB : 0);
    int result;
    do {
        result = ::flock(fd_, operation);
    } while (result != 0 && errno == EINTR);
    // On a lock failure fd_ stays open with locked_ false, so the caller can still read the file;
    // the next release closes it.
    if (result != 0)
        return errno;
    locked_ = true;
    return 0;
}

void LockFile::release()
{
    if (fd_ >= 0)
        ::close(fd_); // closing the last descriptor releases the lock
    fd_ = -1;
    locked_ = false;
}

} // namespace hbase
