/*
 * Manages an NxoVideoLut, a heap record with a count of entries per channel and red, green and
 * blue 16-bit words addressed as channel × count + index. Ramps can be set and read entry by entry
 * or as word arrays, or built from per-channel black, white and gamma. Each monitor call makes a
 * context through nxoMonitorDC, gets or sets the ramp through it, then deletes it. Setting a ramp
 * succeeds either when the card accepts it or when the card already holds an identical ramp.
 * nxoFlashMonitor saves the current ramp, plays the flash steps, and then restores the saved ramp.
 */
#include "colour/NxoVideoLut.h"

#include "colour/NxoMonitorContext.h"
#include "colour/TMultiScreenHandler.h"
#include "foundation/NxoMemory.h"
#include "foundation/NxoSystem.h"
#include "foundation/numerics/NxoInterpolate.h"
#include "foundation/numerics/NxoQuantize.h"

#include <cmath>
#include <cstring>

namespace {

// The entry's word is channel × count + index, so a count lowered through nxoSetVideoLutValues
// packs the channels closer together.
bool validEntry(const NxoVideoLut* lut, int channel, int index)
{
    // A count beyond the record (never set by these functions) must not lead
    // past the words.
    return lut && lut->count <= nxoVideoLutChannelSize && channel >= 0 && channel <= 2 && index >= 0
           && index < lut->count;
}

// A context for the monitor, made through the monitor list (whose first
// construction in the process enumerates the monitors).
NxoMonitorContext* nxoMonitorDC(int monitor)
{
    // The handler is destroyed on return, while the context goes to the caller, which deletes it
    // with nxoDeleteMonitorContext.
    const TMultiScreenHandler handler;
    return handler.createDC(monitor);
}

// With a black level equal to the white 255, the built ramp is flat at 255 for every input. The
// middle step therefore shows full white, between two steps at half and two at a quarter.
struct FlashStep {
    double black;
    std::uint32_t sleepMs;
};

// Black levels (of 255) with white 255 and gamma 1, and how long each shows.
constexpr FlashStep flashSteps[] = {{63.75, 50}, {127.5, 50}, {255.0, 30}, {127.5, 50}, {63.75, 50}};

} // namespace

NxoVideoLut* nxoCreateVideoLut()
{
    // The allocated record is not assumed to be zeroed: count and every word are set below.
    auto* lut = static_cast<NxoVideoLut*>(nxoAllocPtr(sizeof(NxoVideoLut)));
    if (!lut)
        return nullptr;
    lut->count = nxoVideoLutChannelSize;
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 0; i < nxoVideoLutChannelSize; ++i)
            lut->words[channel * nxoVideoLutChannelSize + i] = static_cast<std::uint16_t>(i * 256);
    return lut;
}

void nxoDeleteVideoLut(NxoVideoLut* lut)
{
    nxoFreePtr(lut);
}

int nxoVideoLutByteSize()
{
    return sizeof(NxoVideoLut);
}

int nxoVideoLutSize(const NxoVideoLut* lut)
{
    return lut ? lut->count : 0;
}

std::uint16_t nxoVideoLutValue(const NxoVideoLut* lut, int channel, int index)
{
    return validEntry(lut, channel, index) ? lut->words[channel * lut->count + index] : 0;
}

void nxoSetVideoLutValue(NxoVideoLut* lut, int channel, int index, std::uint16_t value)
{
    if (validEntry(lut, channel, index))
        lut->words[channel * lut->count + index] = value;
}

NxoErr nxoSetVideoLutValues(NxoVideoLut* lut, const std::uint16_t* words, int n)
{
    if (!lut || n < 0 || n > nxoVideoLutWordCount || (n > 0 && !words))
        return nxoErrBadArgument;
    // The count is n/3 rounded down. For n = 9, the channels are words 0..2, 3..5 and 6..8. For n
    // = 10 the count is still 3, and the tenth word is copied but belongs to no channel.
    lut->count = n / 3;
    if (n > 0) // memcpy must not see a null array, even for zero words
        std::memcpy(lut->words, words, static_cast<std::size_t>(n) * sizeof(std::uint16_t));
    return nxoNoErr;
}

NxoErr nxoGetVideoLutValues(const NxoVideoLut* lut, std::uint16_t* words)
{
    if (!lut || !words || lut->count < 0 || lut->count > nxoVideoLutChannelSize)
        return nxoErrBadArgument;
    // Exactly 3 × count words are copied, so the destination needs only that many.
    std::memcpy(words, lut->words, static_cast<std::size_t>(3 * lut->count) * sizeof(std::uint16_t));
    return nxoNoErr;
}

NxoErr nxoBuildVideoLut(NxoVideoLut* lut, double blackRed, double blackGreen, double blackBlue, double whiteRed,
                        double whiteGreen, double whiteBlue, double gammaRed, double gammaGreen, double gammaBlue)
{
    if (!lut)
        return nxoErrBadArgument;
    const double black[3] = {blackRed, blackGreen, blackBlue};
    const double white[3] = {whiteRed, whiteGreen, whiteBlue};
    const double gamma[3] = {gammaRed, gammaGreen, gammaBlue};
    // Every entry is written at the full channel stride, and count is left unchanged.
    for (int i = 0; i < nxoVideoLutChannelSize; ++i) {
        const double x = i / 255.0;
        for (int c = 0; c < 3; ++c) {
            // The level runs from black at input 0 to white at input 1, shaped by x raised to
            // gamma. For example, black 63.75, white 255 and gamma 1 give 63.75 at i = 0.
            const double level = nxoLerp(0.0, black[c], 1.0, white[c], std::pow(x, gamma[c]));
            lut->words[c * nxoVideoLutChannelSize + i] = nxoQuantize16(level, 0.0, 255.0);
        }
    }
    return nxoNoErr;
}

NxoErr nxoGetMonitorVideoLut(NxoVideoLut* lut, int monitor)
{
    if (!lut)
        return nxoErrBadArgument;
    NxoMonitorContext* context = nxoMonitorDC(monitor);
    const NxoErr code = nxoGetMonitorContextRamp(context, lut->words);
    nxoDeleteMonitorContext(context);
    return code;
}

NxoErr nxoSetMonitorVideoLut(const NxoVideoLut* lut, int monitor)
{
    if (!lut)
        return nxoErrBadArgument;
    NxoMonitorContext* context = nxoMonitorDC(monitor);
    NxoErr code = nxoSetMonitorContextRamp(context, lut->words);
    if (code != nxoNoErr) {
        // A refused ramp still counts as loaded when the card holds it already.
        NxoVideoLut* current = nxoCreateVideoLut();
        // memcmp compares the whole record, count included, so a ramp with a lowered count never
        // matches the full-count ramp read from the card.
        if (current && nxoGetMonitorVideoLut(current, monitor) == nxoNoErr
            && std::memcmp(current, lut, sizeof(NxoVideoLut)) == 0)
            code = nxoNoErr;
        nxoDeleteVideoLut(current);
    }
    nxoDeleteMonitorContext(context);
    return code;
}

int nxoCanSetMonitorVideoLut(int monitor)
{
    NxoVideoLut* lut = nxoCreateVideoLut();
    NxoMonitorContext* context = nxoMonitorDC(monitor);
    // Writability is probed by reading the current ramp and writing it straight back, so the
    // display is left unchanged. The context is made and deleted even when the allocation failed.
    const bool writable = lut && nxoGetMonitorVideoLut(lut, monitor) == nxoNoErr
                          && nxoSetMonitorContextRamp(context, lut->words) == nxoNoErr;
    nxoDeleteVideoLut(lut);
    nxoDeleteMonitorContext(context);
    return writable ? 1 : 0;
}

void nxoFlashMonitor(int monitor)
{
    if (!nxoCanSetMonitorVideoLut(monitor))
        return;
    NxoVideoLut* saved = nxoCreateVideoLut();
    NxoVideoLut* work = nxoCreateVideoLut();
    // Without the current ramp there is nothing to restore: no flash.
    if (saved && work && nxoGetMonitorVideoLut(saved, monitor) == nxoNoErr) {
        for (const FlashStep& step : flashSteps) {
            nxoBuildVideoLut(work, step.black, step.black, step.black, 255.0, 255.0, 255.0, 1.0, 1.0, 1.0);
            // Results of the individual steps are ignored, so one failing step still leads to the
            // restore below.
            nxoSetMonitorVideoLut(work, monitor);
            nxoSleep(step.sleepMs);
        }
        // The restore runs after the last step has shown for its full sleep.
        nxoSetMonitorVideoLut(saved, monitor);
    }
    nxoDeleteVideoLut(work);
    nxoDeleteVideoLut(saved);
}

NxoErr nxoVideoLutUnsupported()
{
    // Always returns nxoErrNotSupported, whatever the monitor state.
    return nxoErrNotSupported;
}
