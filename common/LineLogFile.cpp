#include "LineLogFile.h"

#include <QMutexLocker>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kOpenFlags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
// What a new file gets before the umask, as QFile would give it.
constexpr mode_t kNewFileMode = 0666;

bool isOwnRegularFile(int fd)
{
    struct stat status;
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1;
}

// An empty log file of its own at path, or -1 with errno set. Emptied only
// after it is known to be nobody else's file.
int openEmptyLog(const char* path)
{
    const int fd = ::open(path, kOpenFlags, kNewFileMode);
    if (fd >= 0 && isOwnRegularFile(fd)) {
        if (::ftruncate(fd, 0) == 0)
            return fd;
        const int failure = errno;
        ::close(fd);
        errno = failure;
        return -1;
    }
    if (fd >= 0)
        ::close(fd);
    else if (errno != ELOOP)
        return -1;
    if (::unlink(path) != 0)
        return -1;
    // Exclusive: a link planted again meanwhile is not followed either.
    return ::open(path, kOpenFlags | O_EXCL, kNewFileMode);
}

} // namespace

LineLogFile::LineLogFile(const QString& path)
    : filePath(path)
{
    if (path.isEmpty())
        return;
    const int fd = openEmptyLog(QFile::encodeName(path).constData());
    if (fd < 0)
        openError = QString::fromLocal8Bit(std::strerror(errno));
    else
        file.open(fd, QIODevice::WriteOnly | QIODevice::Text, QFileDevice::AutoCloseHandle);
}

void LineLogFile::write(const QString& text)
{
    QMutexLocker locker(&lock);
    if (!file.isOpen())
        return;
    file.write(text.toUtf8());
    file.flush();
}
