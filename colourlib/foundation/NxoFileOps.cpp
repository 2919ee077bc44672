#include "foundation/NxoFileOps.h"

#include "foundation/NxoFile.h"

#include "base/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Copies the rest of `in` into `out`; false (errno set) on failure.
bool copyStream(int in, int out)
{
    std::vector<char> buffer(65536);
    for (;;) {
        const ssize_t n = read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!hbase::writeAll(out, buffer.data(), static_cast<std::size_t>(n)))
            return false;
    }
}

// Copies source to destination with the source's permission bits; with
// replace the destination is replaced in one step (never left half-written),
// without it an existing destination is an error and a new one is made whole
// or not at all. Both are synced. Returns 0 or errno.
int copyFile(const char* source, const char* destination, bool replace)
{
    const int in = open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    struct stat info;
    if (fstat(in, &info) != 0) {
        const int err = errno;
        close(in);
        return err;
    }
    const mode_t mode = info.st_mode & 07777;
    const auto copy = [in](int out) { return copyStream(in, out); };
    const int err =
        replace ? hbase::replaceFileWith(destination, copy, {mode}) : hbase::createFileWith(destination, copy, mode);
    close(in);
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
