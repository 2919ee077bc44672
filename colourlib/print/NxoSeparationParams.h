// What the separation engine and its solver receive from a colorant list:
// whether the list separates CMYK, its separation settings, the total ink
// limit and the channel maxima, and the solver's ink-control settings; with
// the ink-limit helpers that separate a device colour of up to ten channels
// (C, M, Y, K, then up to six extra inks) within those limits.
#pragma once

#include "colour/NxoSpectralData.h"
#include "print/NxoSeparationSettings.h"

#include <cstdint>

constexpr int nxoSeparationChannels = 10;
constexpr int nxoSeparationMaxExtraInks = nxoSeparationChannels - 4;

struct NxoSolverSettings {
    std::int32_t fixedInkSet;
    std::int32_t weightedInkSum; // ink control 1
    double inkWeights[nxoSeparationChannels];
    std::int32_t preferredOffset; // ink control 2
    double preferredOffsets[nxoSeparationChannels];
    std::int32_t sensitivity;
    std::int32_t illuminants; // ink control 3: minimum metamerism under the two lights
    double firstIlluminant[nxoSpectrumBands];
    double secondIlluminant[nxoSpectrumBands];
};

struct NxoSeparationParams {
    std::int32_t useSeparation;
    NxoSeparationSettings* settings; // borrowed from the colorant list
    double totalInkLimit;            // percent of summed coverage; negative: none
    double channelMaxima[nxoSeparationChannels];
    NxoSolverSettings solver;
};

// Clears the record: total ink limit 1000, channel maxima 100, the solver
// settings initialised.
void nxoSeparationParamsInit(NxoSeparationParams* params);
// Clears the record: ink weights 1, the lights D50 and TL84 (F11).
void nxoSolverSettingsInit(NxoSolverSettings* solver);

// values: C, M, Y, K and extraInks further inks (0..6; other counts do
// nothing). Separates C, M, Y in place when the params separate, then lowers
// each value to its channel maximum and scales all down to the total ink
// limit where they exceed it (a negative limit is none).
void nxoApplySeparationParams(const NxoSeparationParams* params, double* values, std::int16_t extraInks);
// With extraInksFlag: separates C, M, Y in place with the CMY maxima lowered
// by a third of the extra inks, then scales the extra inks down so that the
// sum stays within the settings' total. Without it only scales all values.
// Nothing for null settings.
void nxoSeparateWithExtraInks(const NxoSeparationSettings* settings, double* values, std::int16_t extraInks,
                              int extraInksFlag);
// Puts newValue (when not negative) into process channel 0..3, moves the old
// value to the extra slot 0..5 (values[4 + slot]) and separates C, M, Y in
// place with the CMY maxima lowered by a third of the moved value. Nothing
// for null settings or a slot or channel out of range.
void nxoSeparateReplacingChannel(const NxoSeparationSettings* settings, double* values, int extraSlot,
                                 int processChannel, std::int16_t newValue);
