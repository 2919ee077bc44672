#include "foundation/NxoFile.h"

#include "foundation/NxoCLocale.h"
#include "foundation/NxoFormatText.h"
#include "foundation/NxoUtf.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>

namespace {

// Close-on-exec, so that files never leak into programs the library starts.
const char* modeText(int mode)
{
    switch (mode) {
    case nxoModeRead:
        return "rbe";
    case nxoModeWrite:
    case nxoModeWriteToo:
        return "wbe";
    case nxoModeAppendRead:
        return "a+be";
    default:
        return nullptr;
    }
}

unsigned hexColumn = 0;

} // namespace

NxoErr nxoFileOpen(const char* path, int mode, NxoFile* file)
{
    if (file == nullptr)
        return nxoErrBadArgument;
    *file = nullptr;
    if (path == nullptr || *path == '\0')
        return nxoErrOpenFailed;
    if (!nxoIsValidUtf8(path))
        return nxoErrPathConversion;
    *file = nxoFileOpenNarrow(path, mode);
    return *file == nullptr ? nxoErrOpenFailed : nxoNoErr;
}

NxoErr nxoFileOpenW(const char16_t* path, int mode, NxoFile* file)
{
    if (file == nullptr)
        return nxoErrBadArgument;
    *file = nullptr;
    if (path == nullptr || *path == 0)
        return nxoErrOpenFailed;
    std::string utf8;
    const NxoErr err = nxoUtf16ToUtf8(path, &utf8);
    if (err != nxoNoErr)
        return err;
    *file = nxoFileOpenNarrow(utf8.c_str(), mode);
    return *file == nullptr ? nxoErrOpenFailed : nxoNoErr;
}

NxoFile nxoFileOpenNarrow(const char* path, int mode)
{
    const char* text = modeText(mode);
    if (path == nullptr || text == nullptr)
        return nullptr;
    NxoFile file = std::fopen(path, text);
    // A folder opens for reading on Linux; it is not a file.
    struct stat info;
    if (file != nullptr && (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode))) {
        std::fclose(file);
        errno = EISDIR;
        return nullptr;
    }
    return file;
}

void nxoFileClose(NxoFile file)
{
    if (file != nullptr)
        std::fclose(file);
}

NxoErr nxoFileRead(NxoFile file, std::size_t count, std::size_t* done, void* buffer)
{
    if (done != nullptr)
        *done = 0;
    if (buffer == nullptr || file == nullptr)
        return nxoErrBadArgument;
    const std::size_t n = std::fread(buffer, 1, count, file);
    if (done != nullptr)
        *done = n;
    return n < count ? nxoErrShortRead : nxoNoErr;
}

NxoErr nxoFileWrite(NxoFile file, std::size_t count, std::size_t* done, const void* data)
{
    if (done != nullptr)
        *done = 0;
    if (data == nullptr || file == nullptr)
        return nxoErrBadArgument;
    const std::size_t n = std::fwrite(data, 1, count, file);
    if (done != nullptr)
        *done = n;
    return n < count ? nxoErrShortWrite : nxoNoErr;
}

NxoErr nxoFileSeek(NxoFile file, std::int64_t offset, int fromStart)
{
    if (file == nullptr)
        return nxoErrBadArgument;
    return fseeko(file, static_cast<off_t>(offset), fromStart ? SEEK_SET : SEEK_CUR) == 0 ? nxoNoErr : nxoErrSeek;
}

NxoErr nxoFileGetSize(NxoFile file, std::uint32_t* size)
{
    if (file == nullptr || size == nullptr)
        return nxoErrBadArgument;
    const off_t here = ftello(file);
    if (here < 0 || fseeko(file, 0, SEEK_END) != 0)
        return nxoErrFileSize;
    const off_t end = ftello(file);
    if (fseeko(file, here, SEEK_SET) != 0 || end < 0 || end > static_cast<off_t>(UINT32_MAX))
        return nxoErrFileSize;
    *size = static_cast<std::uint32_t>(end);
    return nxoNoErr;
}

NxoErr nxoFileTell(NxoFile file, std::int64_t* position)
{
    if (file == nullptr || position == nullptr)
        return nxoErrBadArgument;
    const off_t here = ftello(file);
    if (here < 0)
        return nxoErrFilePosition;
    *position = here;
    return nxoNoErr;
}

NxoErr nxoFileWriteText(NxoFile file, const char* text)
{
    if (text == nullptr)
        return nxoErrBadArgument;
    return nxoFileWrite(file, std::strlen(text), nullptr, text);
}

NxoErr nxoFilePrintf(NxoFile file, const char* format, ...)
{
    if (file == nullptr || format == nullptr)
        return nxoErrBadArgument;
    NxoCLocaleScope cLocale;
    std::string text;
    va_list args;
    va_start(args, format);
    const bool rendered = nxoAppendFormatV(text, format, args);
    va_end(args);
    if (!rendered)
        return nxoErrBadArgument;
    return nxoFileWrite(file, text.size(), nullptr, text.data());
}

NxoErr nxoFileWriteHex(NxoFile file, std::size_t count, const unsigned char* bytes, bool newLineFirst,
                       bool percentPrefix)
{
    if (file == nullptr || (bytes == nullptr && count > 0))
        return nxoErrBadArgument;
    if (newLineFirst && hexColumn != 0) {
        if (const NxoErr err = nxoFileWriteText(file, "\n"))
            return err;
        hexColumn = 0;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (hexColumn == 0 && percentPrefix)
            if (const NxoErr err = nxoFileWriteText(file, "%"))
                return err;
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        if (const NxoErr err = nxoFileWrite(file, 2, nullptr, pair))
            return err;
        if (++hexColumn == 32) {
            hexColumn = 0;
            if (const NxoErr err = nxoFileWriteText(file, "\n"))
                return err;
        }
    }
    return nxoNoErr;
}
