// CMYK separation: black generation by the separation types of
// NxoSeparationSettings.h, the removal of the matching CMY, the ink maxima and
// the optional user black curve. Colours are percentages; every function
// writes C, M, Y, K to out[0..3], and out may be the input's own array.
#pragma once

#include "print/NxoBlackModel.h"
#include "print/NxoSeparationSettings.h"

// The process-wide black-generation and under-colour-removal hooks of type 1
// (both null at start; null restores the grey component itself).
using NxoBlackHook = double (*)(double grey);
void nxoSetBlackGenerationHooks(NxoBlackHook blackGeneration, NxoBlackHook underColourRemoval);

// The settings' separation of C, M, Y; Simple for null settings.
void nxoSeparate(const NxoSeparationSettings* settings, double C, double M, double Y, double* out);
// The same, except that GCR types 4..7 follow nxoSeparateNeutralGCR.
void nxoSeparateNeutralAware(const NxoSeparationSettings* settings, double C, double M, double Y, double* out);

// The black generations one by one.
// K = min(C, M, Y) through nxoCMYToCMYK.
void nxoSeparateSimple(double C, double M, double Y, double* out);
// Black and removal from the hooks, no limits.
void nxoSeparateWithHooks(double C, double M, double Y, double* out);
// Black a cubic polynomial of the grey component, no maxima.
void nxoSeparateTC40(double C, double M, double Y, double* out);
// Grey component replacement with the shaping exponent 1..5.
void nxoSeparateGCR(double C, double M, double Y, int exponent, double startK, double widthK, const double* maxima,
                    const NxoGreyReduction* reduction, double* out);
// Black rising linearly from the start grey to full at 100.
void nxoSeparateMaxK(double C, double M, double Y, double startK, const double* maxima,
                     const NxoGreyReduction* reduction, double* out);
// Types 10..15: the kept channels pass, the others become 0, black from the
// first channel not kept of Y, M, C; CMY scaled down into the total.
void nxoSeparateDuplexTriplex(double C, double M, double Y, int type, double maxK, double total, double* out);
// No black.
void nxoSeparateNoK(double C, double M, double Y, const double* maxima, const NxoGreyReduction* reduction, double* out);
// K = min(C, M, Y) max(C, M, Y) / 100.
void nxoSeparateMinMaxK(double C, double M, double Y, const double* maxima, const NxoGreyReduction* reduction,
                        double* out);
// All grey to black for neutrals, less the farther from neutral.
void nxoSeparateNeutralGCR(double C, double M, double Y, double* out);

// The grey level 0..90 whose limited conversion without black has the
// smallest CMY nearest to target.
double nxoFindStartGrey(double target, const double* maxima, const NxoGreyReduction* reduction);
