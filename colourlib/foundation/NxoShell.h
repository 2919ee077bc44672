// Services that exist only on Windows: shell links, the registry's shell
// folders, the folder-selection dialog, the message pump and security
// descriptors. Here they answer 20005 ("not supported") so that callers take
// their other road.
#pragma once

#include "foundation/NxoResult.h"

#include <cstddef>

NxoErr nxoCreateShellLink(const char* target, const char* relativePath, const char* workingFolder, const char* linkPath,
                          const char* description);
NxoErr nxoMakeShellLink(const char* linkPath, const char* target, const char* relativePath);
NxoErr nxoResolveShellLink(const char* linkPath, char* destination, std::size_t size, void* window);
NxoErr nxoResolveLink(const char* linkPath, char* destination, std::size_t size);
// 1 when the extension is ".lnk" in any letter case (a pure text test).
int nxoIsLinkFile(const char* path);
NxoErr nxoGetProgramsFolder(char* buffer, std::size_t size);
NxoErr nxoBrowseForFolder(const char* title, char* destination, std::size_t size, void* ownerWindow);
NxoErr nxoPumpMessages();
NxoErr nxoPumpMessagesQuit(bool keepQuit);
// Sets *attributes to null.
NxoErr nxoOpenSecurityAttributes(void** attributes);
// A desktop's idle timer is the programs' X11 layer's business.
NxoErr nxoKeepScreenSaverAway();
