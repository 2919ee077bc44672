/*
 * Finds the temporary folder and makes uniquely named temporary files in it with mkstemp, which
 * creates each file as it picks the name. nxoMakeTempFileName is the core: the UTF-16 variant and
 * nxoGetTempFolder build on it. NxoTempFileSpec keeps one such path and deletes its file when it
 * is replaced or destroyed.
 */
#include "foundation/NxoTempFile.h"

#include "foundation/NxoFileOps.h"
#include "foundation/NxoFolders.h"
#include "foundation/NxoPath.h"
#include "foundation/NxoUtf.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

NxoErr nxoGetTempPath(char* buffer, std::size_t size)
{
    if (buffer == nullptr)
        return nxoErrBadArgument;
    const char* env = std::getenv("TMPDIR");
    // TMPDIR is used only when it is an absolute path.
    std::string folder = (env != nullptr && *env == '/') ? env : "/tmp";
    if (folder.back() != '/')
        folder += '/';
    // The 255-byte limit keeps the folder and its NUL within the 256-byte buffer of
    // nxoMakeTempFileName.
    if (folder.size() > 255)
        return nxoErrOSService;
    return nxoStrCopy(buffer, size, folder.c_str());
}

NxoErr nxoMakeTempFileName(char* destination, std::size_t size)
{
    if (destination == nullptr)
        return nxoErrBadArgument;
    char folder[256];
    if (nxoGetTempPath(folder, sizeof folder) != nxoNoErr)
        return nxoErrFileSize;
    std::string name = std::string(folder) + "nxoXXXXXX";
    // The length is checked before mkstemp, so no file is left behind when the name would not fit.
    if (name.size() >= 1024 || name.size() >= size)
        return nxoErrFileSize;
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return nxoErrFileSize;
    close(fd);
    std::memcpy(destination, name.c_str(), name.size() + 1);
    return nxoNoErr;
}

NxoErr nxoMakeTempFileNameW(char16_t* destination, std::size_t size)
{
    if (destination == nullptr)
        return nxoErrBadArgument;
    char name[1024];
    if (const NxoErr err = nxoMakeTempFileName(name, sizeof name))
        return err;
    std::u16string wide;
    if (nxoUtf8ToUtf16(name, &wide) != nxoNoErr || wide.size() >= size) {
        // The file already exists, so it is removed when its name cannot be returned.
        unlink(name);
        return nxoErrFileSize;
    }
    std::memcpy(destination, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    return nxoNoErr;
}

NxoErr nxoGetTempFolder(char* destination, std::size_t size)
{
    char name[1024];
    if (const NxoErr err = nxoMakeTempFileName(name, sizeof name))
        return err;
    // The file only served to reveal its folder.
    nxoDeleteFile(name);
    return nxoFolderOfPath(name, destination, size);
}

NxoTempFileSpec::NxoTempFileSpec()
    : path_{}
{
}

NxoTempFileSpec::~NxoTempFileSpec()
{
    if (path_[0] != '\0' && nxoFileExists(path_))
        nxoDeleteFile(path_);
}

NxoErr NxoTempFileSpec::create()
{
    if (path_[0] != '\0' && nxoFileExists(path_))
        nxoDeleteFile(path_);
    // On failure nxoMakeTempFileName leaves path_ untouched, so it stays empty and the destructor
    // deletes nothing.
    std::memset(path_, 0, sizeof path_);
    return nxoMakeTempFileName(path_, sizeof path_);
}
