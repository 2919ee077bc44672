/*
 * Wraps the vireon display backend for the library. Each call opens a fresh backend, does one
 * enumeration, ramp read or ramp write, and then releases it. Backend exceptions never leave these
 * functions; they become an empty list or nxoErrOSNoErrno.
 */
#include "colour/NxoDisplaySource.h"

#include <vireon/display_backend.h>

#include <algorithm>
#include <exception>
#include <memory>

namespace {

std::unique_ptr<vireon::DisplayBackend> openBackend()
{
    // Any exception while opening counts as no backend, and callers treat null as failure.
    std::string message;
    try {
        return vireon::openDisplayBackend(message);
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace

std::vector<NxoDisplayEntry> nxoEnumerateDisplays()
{
    std::vector<NxoDisplayEntry> entries;
    try {
        const std::unique_ptr<vireon::DisplayBackend> backend = openBackend();
        if (!backend)
            return entries;
        // Each rectangle is built from origin and size, with right and bottom exclusive: x 1920
        // and width 1280 give right 3200.
        for (const vireon::DisplayDescription& d : backend->displays())
            entries.push_back({d.name, NxoLongRect{d.x, d.y, d.x + d.width, d.y + d.height}, d.primary});
    } catch (const std::exception&) {
        // A throw midway drops the partial list, so callers get either every display or none.
        entries.clear();
    }
    return entries;
}

NxoErr nxoReadDisplayRamp(int display, std::uint16_t* words)
{
    if (!words)
        return nxoErrBadArgument;
    try {
        const std::unique_ptr<vireon::DisplayBackend> backend = openBackend();
        vireon::GammaRamp ramp;
        std::string message;
        if (!backend || backend->readRamp(display, ramp, message) != vireon::BackendStatus::Ok)
            return nxoErrOSNoErrno;
        // Each channel's block lands at channel × block size in words, so the caller's buffer must
        // hold all three blocks (nxoRampWordCount words).
        for (std::size_t channel = 0; channel < ramp.size(); ++channel)
            std::copy(ramp[channel].begin(), ramp[channel].end(), words + channel * ramp[channel].size());
        return nxoNoErr;
    } catch (const std::exception&) {
        return nxoErrOSNoErrno;
    }
}

NxoErr nxoWriteDisplayRamp(int display, const std::uint16_t* words)
{
    if (!words)
        return nxoErrBadArgument;
    try {
        const std::unique_ptr<vireon::DisplayBackend> backend = openBackend();
        if (!backend)
            return nxoErrOSNoErrno;
        vireon::GammaRamp ramp;
        // The ramp is filled from the same block layout that nxoReadDisplayRamp writes.
        for (std::size_t channel = 0; channel < ramp.size(); ++channel)
            std::copy_n(words + channel * ramp[channel].size(), ramp[channel].size(), ramp[channel].begin());
        std::string message;
        return backend->writeRamp(display, ramp, message) == vireon::BackendStatus::Ok ? nxoNoErr : nxoErrOSNoErrno;
    } catch (const std::exception&) {
        return nxoErrOSNoErrno;
    }
}
