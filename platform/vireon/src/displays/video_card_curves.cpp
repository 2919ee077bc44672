// Loading and reading the video-card curves of a display.
#include "core/engine_support.h"
#include "displays/engine_displays.h"
#include "vireon/displays.h"

#include <algorithm>
#include <string>

using vireon::GammaRamp;
using vireon::setError;

extern "C" {

void CVSetLUTs(int displayIndex, const uint16_t* entries, int count, int* error)
{
    static const char* call = "CVSetLUTs";
    if (!entries) {
        setError(error, vireon::logFailure(call, "no curve entries", CV_ERR_BAD_ARGUMENT));
        return;
    }
    // The count needs at least two entries per channel and must divide by three. For example, a
    // count of 3072 gives 1024 entries per channel, which are resampled to 256.
    if (count < 6 || count % 3 != 0) {
        setError(error, vireon::logFailure(call, std::to_string(count) + " curve entries are not three curves",
                                           CV_ERR_LUT_SIZE));
        return;
    }
    const size_t perChannel = static_cast<size_t>(count / 3);
    GammaRamp ramp;
    for (size_t c = 0; c < 3; ++c) {
        // Channel c starts at entries + c * perChannel, so the three curves lie back to back and
        // are not interleaved.
        const std::vector<uint16_t> channel = vireon::resampleChannel(entries + c * perChannel, perChannel, 256);
        std::copy(channel.begin(), channel.end(), ramp[c].begin());
    }
    // The backend is opened only after the input is checked, so bad input never reaches a display.
    auto backend = vireon::openBackendFor(call, error);
    if (backend)
        setError(error, vireon::writeDisplayRamp(call, *backend, displayIndex, ramp));
}

void CVSetLinearLUTs(int displayIndex, int* error)
{
    // The identity ramp restores curves that pass each level through unchanged.
    auto backend = vireon::openBackendFor("CVSetLinearLUTs", error);
    if (backend)
        setError(error,
                 vireon::writeDisplayRamp("CVSetLinearLUTs", *backend, displayIndex, vireon::identityGammaRamp()));
}

void CVGetLUTs(int displayIndex, uint16_t* buffer, int capacity, int* count, int* error)
{
    static const char* call = "CVGetLUTs";
    if (count)
        *count = 0;
    if (!buffer || !count) {
        setError(error, vireon::logFailure(call, "no buffer", CV_ERR_BAD_ARGUMENT));
        return;
    }
    // Three curves of 256 entries are copied out, so the buffer needs 768 entries.
    if (capacity < 768) {
        setError(error, vireon::logFailure(call, "the buffer holds fewer than 768 entries", CV_ERR_BUFFER_TOO_SMALL));
        return;
    }
    auto backend = vireon::openBackendFor(call, error);
    if (!backend)
        return;
    GammaRamp ramp;
    const int code = vireon::readDisplayRamp(call, *backend, displayIndex, ramp);
    // On any failure count stays at 0 and the buffer is left untouched.
    setError(error, code);
    if (code != CV_NO_ERROR)
        return;
    // The curves go back to back at offsets 0, 256 and 512, the same layout CVSetLUTs reads.
    for (size_t c = 0; c < 3; ++c)
        std::copy(ramp[c].begin(), ramp[c].end(), buffer + c * 256);
    *count = 768;
}

} // extern "C"
