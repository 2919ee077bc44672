#include "base/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace hbase {

namespace {

bool isOwnRegularFile(int fd)
{
    struct stat status;
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1;
}

int closeFailed(int fd)
{
    const int failure = errno;
    ::close(fd);
    errno = failure;
    return -1;
}

} // namespace

int openLogFile(const std::string& path, LogStart start, mode_t mode)
{
    const int flags =
        O_WRONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | (start == LogStart::Append ? O_APPEND : 0);
    // Non-blocking, so that a FIFO without a reader answers ENXIO at once
    // instead of holding the open; cleared once the file is known to be the log's.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK, mode);
    if (fd >= 0 && isOwnRegularFile(fd)) {
        // Emptied only once it is known to be nobody else's file.
        if (::fcntl(fd, F_SETFL, flags) != 0 || (start == LogStart::Empty && ::ftruncate(fd, 0) != 0))
            return closeFailed(fd);
        return fd;
    }
    if (fd >= 0)
        ::close(fd);
    else if (errno != ELOOP && errno != ENXIO) // ELOOP: a symbolic link; ENXIO: a FIFO without a reader, a socket
        return -1;
    if (::unlink(path.c_str()) != 0)
        return -1;
    // Exclusive: whatever is planted again meanwhile is neither followed nor opened.
    return ::open(path.c_str(), flags | O_EXCL, mode);
}

} // namespace hbase
