/*
 * Initialises separation params and solver settings and applies ink limits to device colours laid
 * out as C, M, Y, K followed by up to six extra inks. The three limit helpers each separate C, M,
 * Y through nxoSeparate, either with the given settings or with a copy whose CMY maxima are
 * lowered by an amount taken from the extra inks. They then clip or scale the values so their sum
 * stays within a total. Every helper returns without effect on a null pointer or an out-of-range
 * count or index.
 */
#include "print/NxoSeparationParams.h"

#include "colour/NxoStandardIlluminants.h"
#include "print/NxoSeparation.h"

#include <algorithm>
#include <cstring>

namespace {

// With at most ten channels at 100 each the sum cannot exceed 1000, and scaling needs the limit to
// be strictly below the sum, so this default never scales.
constexpr double noTotalLimit = 1000.0;
// Index into nxoStandardIlluminantSpectra used for the solver's second light.
constexpr int f11Index = 6; // the TL84 fluorescent lamp

bool validExtraCount(int extraInks)
{
    return extraInks >= 0 && extraInks <= nxoSeparationMaxExtraInks;
}

// Separates C, M, Y in place with the CMY maxima lowered by lowering each
// (not below 0); the settings are as they were afterwards.
void separateWithLoweredMaxima(const NxoSeparationSettings& settings, double lowering, double* values)
{
    // Works on a copy so the caller's settings are unchanged; e.g. maxima of 80 lowered by 30
    // become 50, and lowered by 100 become 0.
    NxoSeparationSettings lowered = settings;
    for (int i = 0; i < 3; ++i)
        lowered.maxima[i] = std::max(0.0, settings.maxima[i] - lowering);
    nxoSeparate(&lowered, values[0], values[1], values[2], values);
}

} // namespace

void nxoSolverSettingsInit(NxoSolverSettings* solver)
{
    if (!solver)
        return;
    // Zeroes every field first, so the flags and offsets start at 0 before the weights and lights
    // are filled in.
    std::memset(solver, 0, sizeof *solver);
    std::fill_n(solver->inkWeights, nxoSeparationChannels, 1.0);
    std::copy_n(nxoD50Spectrum, nxoSpectrumBands, solver->firstIlluminant);
    std::copy_n(nxoStandardIlluminantSpectra[f11Index], nxoSpectrumBands, solver->secondIlluminant);
}

void nxoSeparationParamsInit(NxoSeparationParams* params)
{
    if (!params)
        return;
    std::memset(params, 0, sizeof *params);
    params->totalInkLimit = noTotalLimit;
    std::fill_n(params->channelMaxima, nxoSeparationChannels, 100.0);
    nxoSolverSettingsInit(&params->solver);
}

void nxoApplySeparationParams(const NxoSeparationParams* params, double* values, std::int16_t extraInks)
{
    if (!params || !values || !validExtraCount(extraInks))
        return;
    if (params->useSeparation && params->settings)
        nxoSeparate(params->settings, values[0], values[1], values[2], values);
    // C, M, Y, K plus the extra inks: at most 10 values.
    const int n = extraInks + 4;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        values[i] = std::min(values[i], params->channelMaxima[i]);
        sum += values[i];
    }
    const double total = params->totalInkLimit;
    // E.g. four values of 100 sum to 400; a limit of 300 multiplies each by 0.75.
    if (total >= 0.0 && total < sum)
        for (int i = 0; i < n; ++i)
            values[i] *= total / sum;
}

void nxoSeparateWithExtraInks(const NxoSeparationSettings* settings, double* values, std::int16_t extraInks,
                              int extraInksFlag)
{
    if (!settings || !values || !validExtraCount(extraInks))
        return;
    const int n = extraInks + 4;
    double extraSum = 0.0;
    for (int i = 4; i < n; ++i)
        extraSum += values[i];
    if (extraInksFlag)
        separateWithLoweredMaxima(*settings, extraSum / 3.0, values);
    double all = 0.0;
    for (int i = 0; i < n; ++i)
        all += values[i];
    const double total = nxoSeparationTotalMaxima(settings);
    if (!(total < all))
        return;
    // Scales only the extra inks when the flag is set, and all values otherwise; e.g. extras
    // summing to 60, a total sum of 260 and a limit of 240 give a factor of 1 - 20/60 = 2/3. The
    // extras drop to 40 and the sum becomes 240. The factor is clamped at 0, and the values are
    // left alone when the scaled sum is 0.
    const double scaled = extraInksFlag ? extraSum : all;
    const double factor = std::max(0.0, 1.0 - (all - total) / scaled);
    if (scaled > 0.0)
        for (int i = extraInksFlag ? 4 : 0; i < n; ++i)
            values[i] *= factor;
}

void nxoSeparateReplacingChannel(const NxoSeparationSettings* settings, double* values, int extraSlot,
                                 int processChannel, std::int16_t newValue)
{
    if (!settings || !values || extraSlot < 0 || extraSlot >= nxoSeparationMaxExtraInks || processChannel < 0
        || processChannel > 3)
        return;
    // The old process value moves to the extra slot even when newValue is negative and the channel
    // keeps its value; the CMY maxima are then lowered by a third of it.
    const double old = values[processChannel];
    if (newValue >= 0)
        values[processChannel] = newValue;
    values[4 + extraSlot] = old;
    separateWithLoweredMaxima(*settings, old / 3.0, values);
}
