#include "foundation/NxoFileOps.h"

#include "foundation/NxoFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace {

bool writeAll(int fd, const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

// Copies the bytes and permission bits of source into the open fd; 0 or errno.
int copyInto(int in, int out)
{
    std::vector<char> buffer(65536);
    for (;;) {
        const ssize_t n = read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        if (!writeAll(out, buffer.data(), static_cast<std::size_t>(n)))
            return errno != 0 ? errno : EIO;
    }
    struct stat info;
    if (fstat(in, &info) == 0)
        fchmod(out, info.st_mode & 07777);
    return fsync(out) == 0 ? 0 : errno;
}

// Copies source to destination; with replace the destination is written
// beside it under a temporary name and renamed over it, so an existing file
// is never left half-written. Returns 0 or errno.
int copyFile(const char* source, const char* destination, bool replace)
{
    const int in = open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    std::string target = destination;
    int out;
    if (replace) {
        target += ".XXXXXX";
        out = mkostemp(target.data(), O_CLOEXEC);
    } else {
        out = open(destination, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }
    if (out < 0) {
        const int err = errno;
        close(in);
        return err;
    }
    int err = copyInto(in, out);
    close(in);
    if (close(out) != 0 && err == 0)
        err = errno;
    if (err == 0 && replace && std::rename(target.c_str(), destination) != 0)
        err = errno;
    if (err != 0)
        unlink(target.c_str());
    return err;
}

} // namespace

int nxoFileExists(const char* path)
{
    struct stat info;
    return path != nullptr && *path != '\0' && lstat(path, &info) == 0;
}

NxoErr nxoDeleteFile(const char* path)
{
    if (path == nullptr)
        return nxoErrBadArgument;
    if (unlink(path) == 0)
        return nxoNoErr;
    return nxoLastOSError(unlink(path) == 0);
}

NxoErr nxoMoveFile(const char* source, const char* destination)
{
    if (source == nullptr || destination == nullptr)
        return nxoErrBadArgument;
    if (std::rename(source, destination) == 0)
        return nxoNoErr;
    if (errno != EXDEV)
        return nxoErrnoToCode(errno);
    // Another file system: copy, make it durable, then remove the source.
    if (const int err = copyFile(source, destination, true))
        return nxoErrnoToCode(err);
    return nxoLastOSError(unlink(source) == 0);
}

NxoErr nxoCopyFile(const char* source, const char* destination)
{
    if (source == nullptr || destination == nullptr)
        return nxoErrBadArgument;
    return nxoOSErrorToCode(copyFile(source, destination, false));
}

NxoErr nxoGetFileSize(const char* path, std::uint32_t* size)
{
    if (path == nullptr || size == nullptr)
        return nxoErrBadArgument;
    *size = 0;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nxoLastOSError(false);
    struct stat info;
    const bool measured = fstat(fd, &info) == 0;
    const int err = errno;
    close(fd);
    if (!measured)
        return nxoErrnoToCode(err);
    if (info.st_size > static_cast<off_t>(UINT32_MAX))
        return nxoErrFileSize;
    *size = static_cast<std::uint32_t>(info.st_size);
    return nxoNoErr;
}

NxoErr nxoCreateEmptyFile(const char* path)
{
    NxoFile file = nullptr;
    if (nxoFileOpen(path, nxoModeWrite, &file) != nxoNoErr)
        return nxoErrOpenFailed;
    nxoFileClose(file);
    return nxoNoErr;
}

int nxoCanWriteFile(const char* path)
{
    if (path == nullptr)
        return 0;
    const bool existed = nxoFileExists(path);
    NxoFile file = nullptr;
    if (nxoFileOpen(path, nxoModeAppendRead, &file) != nxoNoErr)
        return 0;
    nxoFileClose(file);
    if (!existed)
        nxoDeleteFile(path);
    return 1;
}
