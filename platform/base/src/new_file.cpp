/*
 * Creates a file exclusively, lets the caller's callback fill it, then sets the mode and fsyncs
 * the file and its parent folder, unlinking the path on any failure.
 */
#include "base/new_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace hbase {

namespace {

int syncFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // A bare name syncs ".", and "/x" syncs "/": without the slash == 0 case the substring would
    // be empty.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

} // namespace

int createFileWith(const std::string& path, const std::function<bool(int fd)>& write, std::optional<mode_t> mode)
{
    // O_EXCL with O_CREAT also refuses a link at the name, dangling or not.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    // Cleared so that a callback failing without setting errno reports EIO rather than a stale
    // value.
    errno = 0;
    int error = 0;
    if (!write(fd))
        error = errno != 0 ? errno : EIO;
    if (error == 0 && mode && ::fchmod(fd, *mode) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0)
        error = syncFolderOf(path);
    if (error != 0)
        ::unlink(path.c_str());
    return error;
}

} // namespace hbase
