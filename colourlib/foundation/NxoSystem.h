// Program and system information, time, and small system services.
#pragma once

#include "foundation/NxoResult.h"

#include <cstddef>
#include <cstdint>

// "%d.%d.%d.%d" of a packed version (major bits 31..24, minor 23..20,
// release 19..16, build 15..0); an empty text when it does not fit.
char* nxoVersionText(std::uint32_t packed, char* destination, std::size_t size);
// Linux modules carry no version resource: always 0.
std::uint32_t nxoGetModuleVersion(const char* moduleName);

// The program file's path (/proc/self/exe); -errno, or 20003 when it does not fit.
NxoErr nxoGetModulePath(char* buffer, std::size_t size);
// That path cut at its last "/".
NxoErr nxoGetProgramFolder(char* buffer, std::size_t size);
// The program file's name; when it equals one of the product family's
// application names (ignoring case) that name in its own spelling.
NxoErr nxoGetProgramName(char* buffer, std::size_t size);

NxoErr nxoGetCurrentDir(char* buffer, std::size_t size);
// Changes the process's current directory (the only function that does).
NxoErr nxoSetCurrentDir(const char* path);
// Makes one folder (no parents); -errno on failure.
NxoErr nxoCreateFolder(const char* path);
// The process's command line, arguments quoted where needed; 20003 for a
// null buffer or when it does not fit.
NxoErr nxoGetCommandLine(char* buffer, std::size_t size);

void nxoSleep(std::uint32_t milliseconds);
// Milliseconds since system start (wraps after 49.7 days).
std::uint32_t nxoTickCount();
// Rings the terminal bell (when there is a terminal) and lasts tenths x 100 ms.
void nxoBeep(std::uint32_t tenths);
// Milliseconds since the process started and its kernel and user times;
// each output optional.
NxoErr nxoProcessTimes(std::uint32_t* elapsed, std::uint32_t* kernel, std::uint32_t* user);
// 1 when the process runs as the system administrator (root).
int nxoIsAdministrator();
// 1 when the process belongs to the administrators' group (gid 0).
int nxoIsAdminGroupMember();
