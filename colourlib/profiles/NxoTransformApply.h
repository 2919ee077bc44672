// Applying a built transform (NxoTransform.h): one pixel, parts of the
// first and last stage, runs of pixels, and colours given as doubles.
//
// Pixel format: 1 for 8-bit channels, any other value for 16-bit words in
// the engine encoding (callers use 2); in runs of pixels it is also the
// number of bytes per channel. An 8-bit byte b is read as the word b * 257;
// a word is written as word / 257 for 'Lab ' and as its high byte for
// every other space.
//
// Every operation writes at most as many channels as the transform's output
// space has, even when a stage fails half-way through a chain whose inner
// spaces have more channels. Input and output may be the same buffer.
#pragma once

#include "profiles/NxoTransform.h"

#include <cstddef>
#include <cstdint>

// The whole transform on one pixel; the first stage error (the output still
// holds the pixel as far as it got). 20003 for a null pointer.
NxoErr nxoTranslatePixel(const void* in, void* out, const NxoTransform* transform, int format);
NxoErr nxoTranslatePixelW(const void* in, void* out, const NxoTransformW* transform, int format);
// partial 1 leaves out the input side of the first stage and the output
// side of the last one.
NxoErr nxoTranslatePixelEx(const void* in, void* out, const NxoTransform* transform, int format, int partial);
NxoErr nxoTranslatePixelExW(const void* in, void* out, const NxoTransformW* transform, int format, int partial);
NxoErr nxoTranslatePixelPartial(const void* in, void* out, const NxoTransform* transform, int format);
NxoErr nxoTranslatePixelPartialW(const void* in, void* out, const NxoTransformW* transform, int format);
// Leaves out the first stage's input side, every body, and/or the last
// stage's output side.
NxoErr nxoTranslatePixelParts(const void* in, void* out, const NxoTransform* transform, int format, int noFirstInput,
                              int noBody, int noLastOutput);
// Only the input side of stage 0, or only the output side of the last
// stage.
NxoErr nxoApplyFirstStageInput(const void* in, void* out, const NxoTransform* transform, int inFormat, int outFormat);
NxoErr nxoApplyFirstStageInputW(const void* in, void* out, const NxoTransformW* transform, int inFormat, int outFormat);
NxoErr nxoApplyLastStageOutput(const void* in, void* out, const NxoTransform* transform, int inFormat, int outFormat);
NxoErr nxoApplyLastStageOutputW(const void* in, void* out, const NxoTransformW* transform, int inFormat, int outFormat);
// count pixels of inChannels + inExtra channels into outChannels + outExtra
// channels (extra channels are neither read nor written). The channel
// counts must be the transform's (20003 otherwise, and for null buffers or
// negative counts); a count of 0 does nothing. The first error ends the
// run. Runs shorter than nxoRunGridMinimumRun pixels (before a longer one)
// take the stages. A pair of matrix/TRC RGB profiles then takes tables and
// one matrix (NxoMatrixShaperRun.h); other chains take their stages
// compiled into block operations (NxoChainRun.h), and from the first run of
// at least nxoRunGridSampleRun pixels on, of one, three or four input
// channels, a grid of the whole transform sampled once, at each width
// (8 or 16 bits) whose bound the grid meets (NxoRunGrid.h): on its points
// it gives what single pixels give, between them it differs by
// interpolation within the bound measured when it was sampled. Where no
// grid is taken at a width, chains that end in a display's inverse TRCs
// take them sampled (NxoChainRun.h) where that meets the same bound (its
// bytes are the stages' own). Chains that do not compile take the stages
// pixel by pixel where no grid is taken.
// With a stage callback or neutral grey runs take the stages pixel by pixel.
NxoErr nxoTranslatePixels(const NxoTransform* transform, const void* unused, const void* in, void* out,
                          std::size_t count, int inChannels, int outChannels, int inExtra, int outExtra, int format);
NxoErr nxoTranslatePixelsW(const NxoTransformW* transform, const void* unused, const void* in, void* out,
                           std::size_t count, int inChannels, int outChannels, int inExtra, int outExtra, int format);
// Doubles in the transform's input space to doubles in its output space;
// 20003 for a space of more than 10 channels.
NxoErr nxoTranslateValues(const NxoTransform* transform, const double* values, double* out);
NxoErr nxoTranslateValuesW(const NxoTransformW* transform, const double* values, double* out);
NxoErr nxoTranslateValueArray(const NxoTransform* transform, const double* values, double* out);
NxoErr nxoTranslateValueArrayW(const NxoTransformW* transform, const double* values, double* out);
// count colours as doubles, each as nxoTranslateValues takes and gives
// them, through the run grid of nxoTranslatePixels (16-bit words).
NxoErr nxoTranslateValueRun(const NxoTransform* transform, const double* in, double* out, std::size_t count);
NxoErr nxoTranslateValueRunW(const NxoTransformW* transform, const double* in, double* out, std::size_t count);
// Doubles in the given spaces, which must have the transform's channel
// counts; nothing (0) for a null transform or output.
NxoErr nxoTranslateColor(const NxoTransform* transform, std::uint32_t inSpace, const double* values,
                         std::uint32_t outSpace, double* out);
// Words of a colorimetric space made neutral: a and b of its Lab set to 0.
NxoErr nxoNeutralizeColor(std::uint32_t signature, std::uint16_t* words);
