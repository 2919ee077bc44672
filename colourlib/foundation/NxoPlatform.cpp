#include "foundation/NxoPlatform.h"

int nxoPlatformCode()
{
    return nxoPlatformLinux;
}

const char* nxoLineEndFor(int platformCode)
{
    if (platformCode >= 0x20000 && platformCode <= 0x2FFFF)
        return "\r\n";
    if (platformCode >= 0x30000 && platformCode <= 0x3FFFF)
        return "\r";
    return "\n";
}

const char* nxoPathSeparatorFor(int platformCode)
{
    return (platformCode >= 0x20000 && platformCode <= 0x2FFFF) ? "\\" : "/";
}
