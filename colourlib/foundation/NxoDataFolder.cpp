#include "foundation/NxoDataFolder.h"

#include "base/folders.h"
#include "base/xdg.h"

#include <cstring>
#include <string>

NxoErr nxoLibraryDataFolder(char* buffer, std::size_t size)
{
    if (buffer == nullptr)
        return nxoErrBadArgument;
    const std::string base = hbase::dataHome();
    if (base.empty() || base[0] != '/')
        return nxoErrNotFound;
    const std::string folder = base + "/Calvora/ColourLibrary";
    if (folder.size() + 2 > size)
        return nxoErrBadArgument;
    const int err = hbase::makeFolders(folder, 0777);
    if (err != 0)
        return nxoOSErrorToCode(err);
    std::memcpy(buffer, folder.c_str(), folder.size());
    buffer[folder.size()] = '/';
    buffer[folder.size() + 1] = '\0';
    return nxoNoErr;
}
