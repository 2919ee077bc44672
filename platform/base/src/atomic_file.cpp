#include "base/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace hbase {

namespace {

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The last part of the path: the file's name in its folder.
std::string_view nameOf(std::string_view path)
{
    return path.substr(path.rfind('/') + 1);
}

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

// The characters mkstemp puts in place of the X's.
bool isTemporaryCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A temporary's name as mkstemp takes it: hidden, the target's name, then the suffix.
std::string temporaryTemplate(std::string_view target)
{
    return "." + std::string(target) + std::string(kTemporarySuffix);
}

bool isTemporaryName(std::string_view name, std::string_view target)
{
    const std::string pattern = temporaryTemplate(target);
    const size_t fixed = pattern.size() - kTemporarySuffix.size();
    if (target.empty() || name.size() != pattern.size()
        || name.substr(0, fixed) != std::string_view(pattern).substr(0, fixed))
        return false;
    for (size_t i = fixed; i < pattern.size(); ++i) {
        if (pattern[i] == 'X' ? !isTemporaryCharacter(name[i]) : name[i] != pattern[i])
            return false;
    }
    return true;
}

// Removes `name` in the folder when it is a temporary no writer holds: a
// regular file of this user with one link, still the file opened, whose lock
// a live writer would hold. Opening never follows a link nor waits on a FIFO.
void removeUnheldTemporary(int folder, const char* name)
{
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() && opened.st_nlink == 1
        && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0
        && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
        ::unlinkat(folder, name, 0);
    ::close(fd);
}

// A new temporary for `path`, open and locked (flock), its name in
// `temporary`; -1 with errno set on failure. A cleaner may lock and remove the
// file between its creation and the lock; the name, checked once the lock is
// held, still leads to the file held, or a fresh temporary is made. (The file
// held keeps its inode number while open, so no other file can show it.)
// Where the folder's file system has no locks, no cleaner removes the file
// either, and the write goes on all the same.
int createLockedTemporary(const std::string& path, std::string& temporary)
{
    const std::string_view name = nameOf(path);
    const std::string pattern = path.substr(0, path.size() - name.size()) + temporaryTemplate(name);
    // A retry needs a cleaner to take the new file in the moment before its
    // lock; the bound stops a file system on which a name and its open file
    // never show the same numbers.
    constexpr int kAttempts = 16;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        temporary = pattern;
        const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        int locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR)
            locked = ::flock(fd, LOCK_EX);
        struct stat held {};
        struct stat named {};
        if (locked != 0
            || (::fstat(fd, &held) == 0 && ::lstat(temporary.c_str(), &named) == 0 && held.st_nlink > 0
                && named.st_dev == held.st_dev && named.st_ino == held.st_ino))
            return fd;
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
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
    const int fd = createLockedTemporary(path, temporary);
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
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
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
        error = syncFolder(folderOf(path));
    if (error != 0)
        ::unlink(path.c_str());
    return error;
}

void removeLeftoverTemporaries(const std::string& path)
{
    const std::string folder = folderOf(path);
    const std::string_view target = nameOf(path);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        if (isTemporaryName(entry->d_name, target))
            removeUnheldTemporary(::dirfd(dir), entry->d_name);
    }
    ::closedir(dir);
}

} // namespace hbase
