// Named resources (default charts, separation tables, texts), looked up
// first as a file in the resource folder, then in the resource libraries
// (shared objects "*.so" of that folder, at most 10 kept) and finally in the
// program (see NxoResourceTable.h).
#pragma once

#include "foundation/NxoMemory.h"
#include "foundation/NxoResult.h"

#include <cstddef>

using NxoModule = void*; // a dlopen handle; null means the program itself

// Library resource types: 100 and 101 raw data, 102 text.
constexpr int nxoResourceRaw = 100;
constexpr int nxoResourceRawToo = 101;
constexpr int nxoResourceText = 102;
constexpr int nxoMaxResourceLibraries = 10;

void nxoSetResourceMainModule(NxoModule module);
NxoModule nxoGetResourceMainModule();
// A relative name (not empty, not beginning with ".", "/" or "\") is taken
// below the program's folder; any other text as it is. Then the folder's
// libraries are loaded; 0, or the error that stopped the listing.
NxoErr nxoSetResourceFolder(const char* folder);
NxoErr nxoGetResourceFolder(char* buffer, std::size_t size);
// The resource folder, "/" and the name; just the name without a folder.
NxoErr nxoResourceFolderPath(char* buffer, std::size_t size, const char* name);
// Loads every "*.so" (any letter case) of the resource folder, keeping the
// first 10 in free slots; libraries are never unloaded.
NxoErr nxoLoadResourceLibraries();
// The system type for a library type.
int nxoResourceTypeName(int type);
// The module that holds the resource: the main resource module, then the
// kept libraries in order; null (the program) otherwise.
NxoModule nxoFindResourceModule(int systemType, const char* name);
NxoModule nxoFindResourceModuleByType(int type, const char* name);
// For types 100..102, a name and no module: the file of that name in the
// resource folder, else the first file whose name without extension equals
// it. 20206 for other types or a given module, nxoEndOfListing when nothing
// matches.
NxoErr nxoFindResourceFile(NxoModule module, int type, const char* name, char* path, std::size_t size);
// The resource from the given module, the main module, the kept libraries or
// the program, in a new movable block with a NUL after it (unlocked).
// 20206 when it is nowhere, 21002 out of memory.
NxoErr nxoLoadModuleResource(NxoModule module, int type, const char* name, NxoHandle* handle);
// The resource file when there is one, else the module resource.
NxoErr nxoLoadResource(NxoModule module, int type, const char* name, NxoHandle* handle);
