#include "base/atomic_file.h"

#include "base/held_file.h"
#include "path_parts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace hbase {

namespace {

// The process's umask, read without setting it: umask() can only be read by
// changing it, and that change would hold for every thread creating files
// meanwhile. Unknown (no /proc), it is taken as 077: the new file is private.
mode_t currentUmask()
{
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (!status)
        return 077;
    unsigned mask = 077;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "Umask: %o", &mask) == 1)
            break;
    }
    std::fclose(status);
    return mode_t(mask & 0777);
}

mode_t newFileMode(const std::string& path, const ReplaceOptions& options)
{
    if (options.mode)
        return *options.mode;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        return info.st_mode & 07777;
    return 0666 & ~currentUmask();
}

int syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

int lastError()
{
    return errno != 0 ? errno : EIO;
}

// A temporary's name as mkstemp takes it: hidden, the target's name, then the suffix.
std::string temporaryTemplate(const std::string& path)
{
    const std::string_view name = nameOf(path);
    return path.substr(0, path.size() - name.size()) + "." + std::string(name) + std::string(kTemporarySuffix);
}

} // namespace

bool writeAll(int fd, const void* bytes, size_t size)
{
    const char* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t n = ::write(fd, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

int replaceFile(const std::string& path, std::string_view bytes, const ReplaceOptions& options)
{
    return replaceFileWith(
        path, [&](int fd) { return writeAll(fd, bytes.data(), bytes.size()); }, options);
}

int replaceFileWith(const std::string& path, const std::function<bool(int fd)>& write, const ReplaceOptions& options)
{
    if (path.empty() || path.back() == '/')
        return EINVAL;
    const mode_t mode = newFileMode(path, options);
    std::string temporary;
    // Held until its name is gone, so that no cleaner takes it meanwhile.
    const int fd = createHeldFile(temporaryTemplate(path), temporary);
    if (fd < 0)
        return errno;
    errno = 0;
    int error = 0;
    if (::fchmod(fd, mode) != 0)
        error = errno;
    if (error == 0 && !write(fd))
        error = lastError();
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        ::close(fd);
        return error;
    }
    // Closed, and so unlocked, only once the temporary's name is gone.
    if (::close(fd) != 0)
        error = errno;
    const int synced = syncFolder(folderOf(path));
    return error != 0 ? error : synced;
}

int createFileWith(const std::string& path, const std::function<bool(int fd)>& write, std::optional<mode_t> mode)
{
    // O_EXCL with O_CREAT also refuses a link at the name, dangling or not.
    // The mode given holds from the start: the bytes are never open to more
    // readers than it lets in.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode ? *mode : 0666);
    if (fd < 0)
        return errno;
    struct stat made {};
    const bool known = ::fstat(fd, &made) == 0;
    int error = known ? 0 : errno;
    errno = 0;
    // Exactly the mode given, whatever the umask took from it.
    if (error == 0 && mode && ::fchmod(fd, *mode) != 0)
        error = errno;
    if (error == 0 && !write(fd))
        error = lastError();
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0)
        error = syncFolder(folderOf(path));
    // Only the file made here: another may have taken the name meanwhile.
    struct stat named {};
    if (error != 0 && known && ::lstat(path.c_str(), &named) == 0 && isSameFile(named, made))
        ::unlink(path.c_str());
    return error;
}

void removeLeftoverTemporaries(const std::string& path)
{
    if (!nameOf(path).empty())
        removeUnheldFiles(temporaryTemplate(path));
}

} // namespace hbase
