/*
 * Loads the X11 and XRandR client libraries at run time and uses them to answer monitor queries
 * over the displays of the engine's display enumeration; every colour-system entry point just
 * returns its failure value. bindMonitorHalf fills the shared function table x and sets
 * monitorHalfComplete, and each public monitor call binds first and does nothing unless that flag
 * is set. Listing monitors or locating a window refreshes one shared snapshot. Monitor handles are
 * positions in that snapshot, so a handle given to nxoGetMonitorInfoA refers to whatever the
 * latest refresh put at that position.
 */
#include "colour/NxoColorSystemBinding.h"

#include "colour/NxoColorSystemBindingInternal.h"
#include "colour/NxoDisplaySource.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

// Only the pointers are stored, not copies of the strings, so a name passed to
// setMonitorLibraryNames must stay valid until the library has loaded.
const char* x11LibraryName = "libX11.so.6";
const char* xrandrLibraryName = "libXrandr.so.2";

// The X functions the monitor half looks up, in the order of lookup. The
// XRandR entry confirms that the library of the protocol the display
// enumeration speaks is there.
struct XFunctions {
    decltype(&XOpenDisplay) openDisplay = nullptr;
    decltype(&XCloseDisplay) closeDisplay = nullptr;
    decltype(&XGetWindowAttributes) getWindowAttributes = nullptr;
    decltype(&XTranslateCoordinates) translateCoordinates = nullptr;
    decltype(&XSetErrorHandler) setErrorHandler = nullptr;
    decltype(&XSync) sync = nullptr;
    decltype(&XRRQueryExtension) queryRandr = nullptr;
};

// Non-null once dlopen has succeeded. It is never closed, so the functions bound from it stay
// valid for the rest of the process.
void* x11Library = nullptr;
void* xrandrLibrary = nullptr;
XFunctions x;
// Recomputed on every bind, so it becomes true as soon as a retried library finally loads.
bool monitorHalfComplete = false;

template <typename Function>
void lookUp(void* library, const char* name, Function& function)
{
    // dlsym gives null for a missing symbol, which leaves that entry unbound and keeps
    // monitorHalfComplete false.
    function = reinterpret_cast<Function>(dlsym(library, name));
}

// Loads the libraries not loaded yet and looks up their functions. A library
// that loaded is not looked at again, so a function it lacks stays unbound;
// one that failed to load is tried again on the next call.
void bindMonitorHalf()
{
    if (!x11Library) {
        x11Library = dlopen(x11LibraryName, RTLD_NOW | RTLD_LOCAL);
        if (x11Library) {
            lookUp(x11Library, "XOpenDisplay", x.openDisplay);
            lookUp(x11Library, "XCloseDisplay", x.closeDisplay);
            lookUp(x11Library, "XGetWindowAttributes", x.getWindowAttributes);
            lookUp(x11Library, "XTranslateCoordinates", x.translateCoordinates);
            lookUp(x11Library, "XSetErrorHandler", x.setErrorHandler);
            lookUp(x11Library, "XSync", x.sync);
        }
    }
    if (!xrandrLibrary) {
        xrandrLibrary = dlopen(xrandrLibraryName, RTLD_NOW | RTLD_LOCAL);
        if (xrandrLibrary)
            lookUp(xrandrLibrary, "XRRQueryExtension", x.queryRandr);
    }
    // Every entry, XRRQueryExtension included, must be bound; the monitor wrappers test only this
    // flag before they call through x.
    monitorHalfComplete = x.openDisplay && x.closeDisplay && x.getWindowAttributes && x.translateCoordinates
                          && x.setErrorHandler && x.sync && x.queryRandr;
}

// Monitors as the last enumeration listed them; a handle is its position + 1.
std::vector<NxoDisplayEntry>& monitorSnapshot()
{
    // A function-local static, built on first use and shared by every wrapper. Each enumeration or
    // window lookup replaces its contents.
    static std::vector<NxoDisplayEntry> snapshot;
    return snapshot;
}

NxoMonitorHandle handleOf(std::size_t index)
{
    // The offset of one keeps index 0 from becoming the null handle that means "no monitor"; index
    // 2, for example, becomes handle 3.
    return reinterpret_cast<NxoMonitorHandle>(index + 1);
}

const NxoDisplayEntry* entryOf(NxoMonitorHandle monitor)
{
    const auto position = reinterpret_cast<std::uintptr_t>(monitor);
    const std::vector<NxoDisplayEntry>& snapshot = monitorSnapshot();
    // Handles of 0 and handles beyond the current snapshot both give null, and so does a handle
    // left over from a longer earlier snapshot.
    if (position < 1 || position > snapshot.size())
        return nullptr;
    return &snapshot[position - 1];
}

bool intersect(const NxoLongRect& a, const NxoLongRect& b, NxoLongRect* out)
{
    NxoLongRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                  std::min(a.bottom, b.bottom)};
    // Rectangles that only share an edge do not intersect: a {0,0,100,100} and b {100,0,200,100}
    // give left = right = 100, so the result is false and out is left untouched.
    if (r.left >= r.right || r.top >= r.bottom)
        return false;
    if (out)
        *out = r;
    return true;
}

long long overlapArea(const NxoLongRect& a, const NxoLongRect& b)
{
    NxoLongRect r;
    if (!intersect(a, b, &r))
        return 0;
    // The product is taken in long long so that two large int sides cannot overflow.
    return static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
}

// Squared distance between the rectangles' nearest points (0 when they touch).
long long gapSquared(const NxoLongRect& a, const NxoLongRect& b)
{
    // Each axis takes the larger of zero and the two one-sided gaps. For example, a.right 100 and
    // b.left 150 give dx = 51; with the rectangles overlapping vertically dy is 0, and the result
    // is 2601.
    const long long dx = std::max<long long>(
        {0, static_cast<long long>(b.left) - a.right + 1, static_cast<long long>(a.left) - b.right + 1});
    const long long dy = std::max<long long>(
        {0, static_cast<long long>(b.top) - a.bottom + 1, static_cast<long long>(a.top) - b.bottom + 1});
    return dx * dx + dy * dy;
}

// Shared with noteXError, which has no other way to report back. It is cleared at the start of
// each windowRect call.
bool xErrorSeen = false;

// A bad window id must not end the process through the default X handler.
int noteXError(Display*, XErrorEvent*)
{
    xErrorSeen = true;
    return 0;
}

// The window's rectangle in root coordinates, through the bound X functions.
bool windowRect(std::uintptr_t window, NxoLongRect* rect)
{
    // A fresh connection to the default display is opened for each lookup and closed before
    // returning, so nothing is kept between calls.
    Display* display = x.openDisplay(nullptr);
    if (!display)
        return false;
    xErrorSeen = false;
    // The previous handler is kept so that it can be restored exactly, whatever the caller had
    // installed.
    const XErrorHandler previous = x.setErrorHandler(noteXError);
    XWindowAttributes attributes;
    bool ok = x.getWindowAttributes(display, static_cast<Window>(window), &attributes) != 0;
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    // Coordinates are translated only when the attributes were read, because attributes.root is
    // needed for the translation.
    if (ok)
        ok = x.translateCoordinates(display, static_cast<Window>(window), attributes.root, 0, 0, &rootX, &rootY, &child)
             != 0;
    // XSync waits for the server to answer, so an error from either request reaches noteXError
    // before the previous handler returns.
    x.sync(display, False);
    x.setErrorHandler(previous);
    x.closeDisplay(display);
    if (!ok || xErrorSeen)
        return false;
    *rect = NxoLongRect{rootX, rootY, rootX + attributes.width, rootY + attributes.height};
    return true;
}

} // namespace

namespace nxo::detail {

void setMonitorLibraryNames(const char* x11, const char* xrandr)
{
    x11LibraryName = x11;
    xrandrLibraryName = xrandr;
}

bool monitorHalfBound()
{
    return monitorHalfComplete;
}

} // namespace nxo::detail

NxoErr nxoBindColorSystem()
{
    // The desktop's colour system does not exist here: that half never binds.
    bindMonitorHalf();
    // Always this error code, even when the monitor half bound. Callers ignore it and test
    // monitorHalfComplete instead.
    return nxoErrNotSupported;
}

NxoColorProfileHandle nxoOpenColorProfileA(const void*, std::uint32_t, std::uint32_t, std::uint32_t)
{
    return nullptr;
}

int nxoGetColorProfileHeader(NxoColorProfileHandle, void*)
{
    return 0;
}

NxoColorTransformHandle nxoCreateMultiProfileTransform(NxoColorProfileHandle*, std::uint32_t, const std::uint32_t*,
                                                       std::uint32_t, std::uint32_t, std::uint32_t)
{
    return nullptr;
}

int nxoCloseColorProfile(NxoColorProfileHandle)
{
    return 0;
}

int nxoDeleteColorTransform(NxoColorTransformHandle)
{
    return 0;
}

int nxoTranslateColors(NxoColorTransformHandle, const void*, std::uint32_t, int, void*, int)
{
    return 0;
}

int nxoGetColorDirectoryA(const char*, char*, std::uint32_t*)
{
    return 0;
}

int nxoInstallColorProfileA(const char*, const char*)
{
    return 0;
}

int nxoUninstallColorProfileA(const char*, const char*, int)
{
    return 0;
}

int nxoSelectCMM(std::uint32_t)
{
    return 0;
}

int nxoEnumColorProfilesA(const char*, const void*, std::uint8_t*, std::uint32_t*, std::uint32_t*)
{
    return 0;
}

int nxoEnumDisplayMonitors(void* deviceContext, const NxoLongRect* clip, NxoMonitorEnumProc proc, std::intptr_t data)
{
    nxoBindColorSystem();
    if (!monitorHalfComplete || deviceContext || !proc)
        return 0;
    std::vector<NxoDisplayEntry>& snapshot = monitorSnapshot();
    // The snapshot is refreshed before proc is called, so the handles passed to proc are valid for
    // nxoGetMonitorInfoA until the next refresh.
    snapshot = nxoEnumerateDisplays();
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
        NxoLongRect rect = snapshot[i].rect;
        // rect is narrowed to the clip area in place; monitors outside the clip are skipped
        // without a call to proc.
        if (clip && !intersect(rect, *clip, &rect))
            continue;
        if (!proc(handleOf(i), nullptr, &rect, data))
            break;
    }
    return 1;
}

NxoMonitorHandle nxoMonitorFromWindow(std::uintptr_t window, std::uint32_t flags)
{
    nxoBindColorSystem();
    NxoLongRect rect;
    if (!monitorHalfComplete || !windowRect(window, &rect))
        return nullptr;
    std::vector<NxoDisplayEntry>& snapshot = monitorSnapshot();
    snapshot = nxoEnumerateDisplays();

    // snapshot.size() marks "nothing chosen yet", which is also the value that ends as null.
    std::size_t best = snapshot.size();
    long long bestArea = 0;
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
        const long long area = overlapArea(snapshot[i].rect, rect);
        // The comparison is strict, so a monitor with no overlap is never chosen here, and of two
        // equal overlaps the earlier monitor wins.
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    if (best == snapshot.size() && flags == nxoMonitorDefaultToPrimary) {
        // The loop stops at the first monitor marked primary.
        for (std::size_t i = 0; i < snapshot.size() && best == snapshot.size(); ++i)
            if (snapshot[i].primary)
                best = i;
    }
    if (best == snapshot.size() && flags == nxoMonitorDefaultToNearest) {
        long long bestGap = 0;
        for (std::size_t i = 0; i < snapshot.size(); ++i) {
            const long long gap = gapSquared(snapshot[i].rect, rect);
            // The first monitor is always taken, then only a strictly smaller gap replaces it, so
            // ties keep the earlier monitor.
            if (best == snapshot.size() || gap < bestGap) {
                bestGap = gap;
                best = i;
            }
        }
    }
    return best == snapshot.size() ? nullptr : handleOf(best);
}

int nxoGetMonitorInfoA(NxoMonitorHandle monitor, NxoMonitorInfo* info)
{
    nxoBindColorSystem();
    const NxoDisplayEntry* entry = monitorHalfComplete ? entryOf(monitor) : nullptr;
    // Any failed check returns 0 with info unchanged.
    if (!entry || !info || info->size != sizeof(NxoMonitorInfo))
        return 0;
    info->monitor = entry->rect;
    // The work area is the whole monitor rectangle; nothing is subtracted from it.
    info->work = entry->rect;
    info->flags = entry->primary ? nxoMonitorInfoPrimary : 0;
    std::memset(info->deviceName, 0, sizeof info->deviceName);
    // std::string::copy writes no terminator. The memset beforehand, together with the limit of
    // one less than the buffer size, leaves at most 127 name bytes followed by a NUL.
    entry->name.copy(info->deviceName, sizeof info->deviceName - 1);
    return 1;
}
