// The video LUT: a display's calibration curves as the graphics card's gamma
// ramp takes them, three curves of 256 unsigned 16-bit entries (0 no output,
// 65535 full output), and their loading into and reading from the card of
// monitor N (N a position in the monitor list, TMultiScreenHandler).
#pragma once

#include "foundation/NxoResult.h"

#include <cstdint>

constexpr int nxoVideoLutChannelSize = 256;
constexpr int nxoVideoLutWordCount = 3 * nxoVideoLutChannelSize;

// One flat record of 1540 bytes: the entries per channel, then red 0..255,
// green 0..255, blue 0..255.
struct NxoVideoLut {
    std::int32_t count;
    std::uint16_t words[nxoVideoLutWordCount];
};
static_assert(sizeof(NxoVideoLut) == 1540, "the video LUT record is 1540 bytes");

// A new LUT with count 256 and the identity ramp (entry i is i x 256); null
// when memory is short. Free it with nxoDeleteVideoLut (null is ignored).
NxoVideoLut* nxoCreateVideoLut();
void nxoDeleteVideoLut(NxoVideoLut* lut);
int nxoVideoLutByteSize();

// Entries per channel; 0 for null.
int nxoVideoLutSize(const NxoVideoLut* lut);
// Entry (channel, index) at word channel x count + index; 0 when the LUT is
// null, the channel is outside 0..2 or the index outside 0..count-1.
std::uint16_t nxoVideoLutValue(const NxoVideoLut* lut, int channel, int index);
// Stores the entry; nothing where nxoVideoLutValue answers 0 for the place.
void nxoSetVideoLutValue(NxoVideoLut* lut, int channel, int index, std::uint16_t value);
// count = n / 3, then the n words in order. 20003 for a null LUT, null words
// with n > 0, or n outside 0..768 (the LUT is then unchanged).
NxoErr nxoSetVideoLutValues(NxoVideoLut* lut, const std::uint16_t* words, int n);
// Copies the first 3 x count words; 20003 for a null LUT or output, or a
// count outside 0..256.
NxoErr nxoGetVideoLutValues(const NxoVideoLut* lut, std::uint16_t* words);

// Fills all 768 words from per-channel black and white levels (0..255) and
// gammas: entry i = quantised(black + (i / 255)^gamma x (white - black)).
// The count is unchanged. 20003 for a null LUT.
NxoErr nxoBuildVideoLut(NxoVideoLut* lut, double blackRed, double blackGreen, double blackBlue, double whiteRed,
                        double whiteGreen, double whiteBlue, double gammaRed, double gammaGreen, double gammaBlue);

// Loads the LUT into the monitor's card. When the card refuses, the load
// still counts (0) when the card already holds exactly this record (count
// and all 768 words). Else the code of the refusal: 21001 for a monitor
// outside the list or a refused ramp, 20003 for a null LUT.
NxoErr nxoSetMonitorVideoLut(const NxoVideoLut* lut, int monitor);
// Reads the monitor's current ramp into the words (count unchanged); 0,
// 21001, or 20003 for a null LUT.
NxoErr nxoGetMonitorVideoLut(NxoVideoLut* lut, int monitor);
// 1 when the monitor's ramp can be read and written back, else 0.
int nxoCanSetMonitorVideoLut(int monitor);
// Flashes the monitor towards white and back, then restores its ramp.
void nxoFlashMonitor(int monitor);
// 20005: a video-LUT operation this platform does not offer.
NxoErr nxoVideoLutUnsupported();
