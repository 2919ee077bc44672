#include "foundation/NxoPath.h"

#include "foundation/NxoPlatform.h"

#include <cstring>

namespace {

template <typename Char>
const Char* fileNamePart(const Char* path)
{
    if (path == nullptr)
        return nullptr;
    const Char* lastBackslash = nullptr;
    const Char* lastSlash = nullptr;
    for (const Char* p = path; *p != 0; ++p) {
        if (*p == Char('\\'))
            lastBackslash = p;
        else if (*p == Char('/'))
            lastSlash = p;
    }
    if (lastBackslash != nullptr)
        return lastBackslash + 1;
    if (lastSlash != nullptr)
        return lastSlash + 1;
    return path;
}

} // namespace

const char* nxoPathFileName(const char* path)
{
    return fileNamePart(path);
}

const char16_t* nxoPathFileNameW(const char16_t* path)
{
    return fileNamePart(path);
}

NxoErr nxoStrCopy(char* destination, std::size_t size, const char* text)
{
    if (destination == nullptr || text == nullptr)
        return nxoErrBadArgument;
    const std::size_t length = std::strlen(text);
    if (length >= size)
        return nxoErrBadArgument;
    std::memmove(destination, text, length + 1);
    return nxoNoErr;
}

NxoErr nxoCopyFileName(const char* path, char* destination, std::size_t size)
{
    if (path == nullptr)
        return nxoErrBadArgument;
    return nxoStrCopy(destination, size, nxoPathFileName(path));
}

NxoErr nxoReplaceFileName(char* path, std::size_t size, const char* name)
{
    if (path == nullptr || name == nullptr)
        return nxoErrBadArgument;
    const std::size_t keep = static_cast<std::size_t>(nxoPathFileName(path) - path);
    if (keep >= size)
        return nxoErrBadArgument;
    return nxoStrCopy(path + keep, size - keep, name);
}

const char* nxoLineEnd()
{
    return nxoLineEndFor(nxoPlatformCode());
}

const char* nxoPathSeparator()
{
    return nxoPathSeparatorFor(nxoPlatformCode());
}
