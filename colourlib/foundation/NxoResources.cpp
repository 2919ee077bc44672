#include "foundation/NxoResources.h"

#include "foundation/NxoFileOps.h"
#include "foundation/NxoFolderList.h"
#include "foundation/NxoPath.h"
#include "foundation/NxoResourceTable.h"
#include "foundation/NxoSystem.h"
#include "foundation/NxoText.h"
#include "foundation/NxoWholeFile.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

namespace {

std::string resourceFolder;
NxoModule mainModule = nullptr;
NxoModule libraries[nxoMaxResourceLibraries] = {};

bool isLibraryName(const char* path)
{
    const std::size_t length = std::strlen(path);
    return length > 3 && nxoEqualNoCase(path + length - 3, ".so");
}

const NxoResourceEntry* findEntry(void* scope, int systemType, const char* name)
{
    auto table = reinterpret_cast<NxoResourceTableFunction>(dlsym(scope, nxoResourceTableSymbol));
    if (table == nullptr)
        return nullptr;
    std::size_t count = 0;
    const NxoResourceEntry* entries = table(&count);
    for (std::size_t i = 0; entries != nullptr && i < count; ++i)
        if (entries[i].systemType == systemType && entries[i].name != nullptr
            && std::strcmp(entries[i].name, name) == 0)
            return &entries[i];
    return nullptr;
}

// The entry in module, or in the program's global scope for a null module.
const NxoResourceEntry* findIn(NxoModule module, int systemType, const char* name)
{
    return findEntry(module != nullptr ? module : RTLD_DEFAULT, systemType, name);
}

bool isFileType(int type)
{
    return type >= nxoResourceRaw && type <= nxoResourceText;
}

} // namespace

void nxoSetResourceMainModule(NxoModule module)
{
    mainModule = module;
}

NxoModule nxoGetResourceMainModule()
{
    return mainModule;
}

NxoErr nxoSetResourceFolder(const char* folder)
{
    if (folder == nullptr)
        return nxoErrBadArgument;
    std::string chosen = folder;
    const bool relative = !chosen.empty() && chosen[0] != '.' && chosen[0] != '/' && chosen[0] != '\\'
                          && !(chosen.size() > 1 && chosen[1] == ':');
    if (relative) {
        char programFolder[4096];
        if (const NxoErr err = nxoGetProgramFolder(programFolder, sizeof programFolder))
            return err;
        chosen = std::string(programFolder) + "/" + chosen;
    }
    if (chosen.size() >= 1024)
        return nxoErrBadArgument;
    resourceFolder = chosen;
    return nxoLoadResourceLibraries();
}

NxoErr nxoGetResourceFolder(char* buffer, std::size_t size)
{
    return nxoStrCopy(buffer, size, resourceFolder.c_str());
}

NxoErr nxoResourceFolderPath(char* buffer, std::size_t size, const char* name)
{
    if (name == nullptr)
        return nxoErrBadArgument;
    const std::string path = resourceFolder.empty() ? std::string(name) : resourceFolder + "/" + name;
    return nxoStrCopy(buffer, size, path.c_str());
}

NxoErr nxoLoadResourceLibraries()
{
    if (resourceFolder.empty())
        return nxoNoErr;
    NxoFolderList* list = nullptr;
    if (const NxoErr err = nxoOpenFolderList(resourceFolder.c_str(), &list))
        return err;
    char path[4096];
    NxoErr err;
    while ((err = nxoNextFolderEntry(list, path, sizeof path)) == nxoNoErr) {
        if (!isLibraryName(path))
            continue;
        NxoModule module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr)
            continue; // a library that fails to load is skipped
        for (NxoModule& slot : libraries) {
            if (slot == module)
                break; // already kept (dlopen counts the reference)
            if (slot == nullptr) {
                slot = module;
                break;
            }
        }
    }
    nxoCloseFolderList(list);
    return err == nxoEndOfListing ? nxoNoErr : err;
}

int nxoResourceTypeName(int type)
{
    if (type == nxoResourceRaw || type == nxoResourceRawToo)
        return nxoSystemTypeRawData;
    if (type == nxoResourceText)
        return nxoSystemTypeText;
    return type;
}

NxoModule nxoFindResourceModule(int systemType, const char* name)
{
    if (name == nullptr)
        return nullptr;
    if (mainModule != nullptr && findIn(mainModule, systemType, name) != nullptr)
        return mainModule;
    for (NxoModule library : libraries)
        if (library != nullptr && findIn(library, systemType, name) != nullptr)
            return library;
    return nullptr;
}

NxoModule nxoFindResourceModuleByType(int type, const char* name)
{
    return nxoFindResourceModule(nxoResourceTypeName(type), name);
}

NxoErr nxoFindResourceFile(NxoModule module, int type, const char* name, char* path, std::size_t size)
{
    if (module != nullptr || !isFileType(type) || name == nullptr || *name == '\0' || path == nullptr)
        return nxoErrResourceMissing;
    if (const NxoErr err = nxoResourceFolderPath(path, size, name))
        return err;
    if (nxoFileExists(path))
        return nxoNoErr;
    NxoFolderList* list = nullptr;
    if (const NxoErr err = nxoOpenFolderList(resourceFolder.empty() ? "." : resourceFolder.c_str(), &list))
        return err;
    NxoErr err;
    while ((err = nxoNextFolderEntry(list, path, size)) == nxoNoErr) {
        std::string stem = nxoPathFileName(path);
        const std::size_t dot = stem.find_last_of('.');
        if (dot != std::string::npos)
            stem.erase(dot);
        if (stem == name)
            break;
    }
    nxoCloseFolderList(list);
    if (err != nxoNoErr)
        path[0] = '\0';
    return err;
}

NxoErr nxoLoadModuleResource(NxoModule module, int type, const char* name, NxoHandle* handle)
{
    if (handle == nullptr || name == nullptr)
        return nxoErrBadArgument;
    *handle = nullptr;
    const int systemType = nxoResourceTypeName(type);
    const NxoResourceEntry* entry = module != nullptr ? findIn(module, systemType, name) : nullptr;
    if (entry == nullptr)
        entry = findIn(nxoFindResourceModule(systemType, name), systemType, name);
    if (entry == nullptr || entry->data == nullptr || entry->size == 0)
        return nxoErrResourceMissing;
    NxoHandle block = nxoAllocHandle(entry->size + 1);
    if (block == nullptr)
        return nxoErrNoMemory;
    char* bytes = static_cast<char*>(nxoLockHandle(block));
    std::memcpy(bytes, entry->data, entry->size);
    bytes[entry->size] = '\0';
    nxoUnlockHandle(block);
    *handle = block;
    return nxoNoErr;
}

NxoErr nxoLoadResource(NxoModule module, int type, const char* name, NxoHandle* handle)
{
    if (handle == nullptr)
        return nxoErrBadArgument;
    *handle = nullptr;
    char path[4096];
    if (nxoFindResourceFile(module, type, name, path, sizeof path) == nxoNoErr
        && nxoLoadFileToHandle(path, handle, nullptr) == nxoNoErr)
        return nxoNoErr;
    if (*handle != nullptr) {
        nxoFreeHandle(*handle);
        *handle = nullptr;
    }
    return nxoLoadModuleResource(module, type, name, handle);
}
