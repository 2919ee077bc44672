#include "foundation/NxoShell.h"

#include "foundation/NxoText.h"

#include <cstring>

NxoErr nxoCreateShellLink(const char*, const char*, const char*, const char*, const char*)
{
    return nxoErrNotSupported;
}

NxoErr nxoMakeShellLink(const char*, const char*, const char*)
{
    return nxoErrNotSupported;
}

NxoErr nxoResolveShellLink(const char*, char* destination, std::size_t size, void*)
{
    if (destination != nullptr && size > 0)
        destination[0] = '\0';
    return nxoErrNotSupported;
}

NxoErr nxoResolveLink(const char* linkPath, char* destination, std::size_t size)
{
    return nxoResolveShellLink(linkPath, destination, size, nullptr);
}

int nxoIsLinkFile(const char* path)
{
    if (path == nullptr)
        return 0;
    const std::size_t length = std::strlen(path);
    return length >= 4 && nxoEqualNoCase(path + length - 4, ".lnk");
}

NxoErr nxoGetProgramsFolder(char* buffer, std::size_t size)
{
    if (buffer != nullptr && size > 0)
        buffer[0] = '\0';
    return nxoErrNotSupported;
}

NxoErr nxoBrowseForFolder(const char*, char* destination, std::size_t size, void*)
{
    if (destination != nullptr && size > 0)
        destination[0] = '\0';
    return nxoErrNotSupported;
}

NxoErr nxoPumpMessages()
{
    return nxoErrNotSupported;
}

NxoErr nxoPumpMessagesQuit(bool)
{
    return nxoErrNotSupported;
}

NxoErr nxoOpenSecurityAttributes(void** attributes)
{
    if (attributes != nullptr)
        *attributes = nullptr;
    return nxoErrNotSupported;
}

NxoErr nxoKeepScreenSaverAway()
{
    return nxoErrNotSupported;
}
