// Run-time binding of the system's colour and monitor functions.
//
// On this platform the colour-system half (the profile and transform
// services of a desktop colour system) has no implementation: binding it
// answers 20005 and its wrappers answer 0. The monitor half loads the X11
// and XRandR client libraries by name on first use; without them the monitor
// wrappers answer 0 and the monitor list stays empty. The monitors themselves
// come from the display enumeration the engine uses: without a simulation
// and without an X display it lists none.
#pragma once

#include "colour/NxoLongRect.h"
#include "foundation/NxoResult.h"

#include <cstdint>

// Binds what is not bound yet. Answers 20005 here: the colour-system half
// cannot be bound. The monitor half is bound on the way (see
// nxoEnumDisplayMonitors for how its absence shows).
NxoErr nxoBindColorSystem();

// --- Colour-system half: no colour system on this platform; each wrapper
// answers 0 (false or a null handle) without doing anything.
using NxoColorProfileHandle = void*;
using NxoColorTransformHandle = void*;

NxoColorProfileHandle nxoOpenColorProfileA(const void* profile, std::uint32_t desiredAccess, std::uint32_t shareMode,
                                           std::uint32_t creationMode);
int nxoGetColorProfileHeader(NxoColorProfileHandle profile, void* header);
NxoColorTransformHandle nxoCreateMultiProfileTransform(NxoColorProfileHandle* profiles, std::uint32_t profileCount,
                                                       const std::uint32_t* intents, std::uint32_t intentCount,
                                                       std::uint32_t flags, std::uint32_t preferredCmmIndex);
int nxoCloseColorProfile(NxoColorProfileHandle profile);
int nxoDeleteColorTransform(NxoColorTransformHandle transform);
int nxoTranslateColors(NxoColorTransformHandle transform, const void* input, std::uint32_t count, int inputType,
                       void* output, int outputType);
int nxoGetColorDirectoryA(const char* machine, char* buffer, std::uint32_t* size);
int nxoInstallColorProfileA(const char* machine, const char* profile);
int nxoUninstallColorProfileA(const char* machine, const char* profile, int deleteFile);
int nxoSelectCMM(std::uint32_t cmmId);
int nxoEnumColorProfilesA(const char* machine, const void* enumRecord, std::uint8_t* buffer, std::uint32_t* size,
                          std::uint32_t* profileCount);

// --- Monitor half. Monitors are the displays of the one display enumeration
// that the profile-building engine uses too (same order, same names).

// A monitor as the enumeration hands it out; null is "no monitor".
struct NxoMonitorTag;
using NxoMonitorHandle = NxoMonitorTag*;

constexpr std::uint32_t nxoMonitorInfoPrimary = 1;
// Room for a display name as the engine reports it, NUL included.
constexpr int nxoMonitorDeviceNameSize = 128;

// Information on one monitor; the caller sets size to sizeof(NxoMonitorInfo).
struct NxoMonitorInfo {
    std::uint32_t size;
    NxoLongRect monitor;
    NxoLongRect work;
    std::uint32_t flags;                       // nxoMonitorInfoPrimary
    char deviceName[nxoMonitorDeviceNameSize]; // NUL-terminated, cut to fit
};

// Returns non-zero to go on with the next monitor. rect is the monitor's
// rectangle (cut to the clip rectangle when one was given).
using NxoMonitorEnumProc = int (*)(NxoMonitorHandle monitor, void* deviceContext, NxoLongRect* rect,
                                   std::intptr_t data);

// Calls proc for each monitor in enumeration order, for those intersecting
// clip when it is not null. deviceContext must be null: no device context is
// offered here. 0 when the monitor half is not bound or a device context was
// given, else 1 (also when proc stopped early).
int nxoEnumDisplayMonitors(void* deviceContext, const NxoLongRect* clip, NxoMonitorEnumProc proc, std::intptr_t data);

// What to answer when a window lies on no monitor.
constexpr std::uint32_t nxoMonitorDefaultToNull = 0;
constexpr std::uint32_t nxoMonitorDefaultToPrimary = 1;
constexpr std::uint32_t nxoMonitorDefaultToNearest = 2;

// The monitor that shows most of the X window; null when the monitor half is
// not bound or the window cannot be examined.
NxoMonitorHandle nxoMonitorFromWindow(std::uintptr_t window, std::uint32_t flags);

// Fills info for the monitor; 0 when not bound, info is null, its size is not
// sizeof(NxoMonitorInfo) or the handle names no monitor.
int nxoGetMonitorInfoA(NxoMonitorHandle monitor, NxoMonitorInfo* info);
