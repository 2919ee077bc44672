// A device's gamut as its measured colours: a private, pruned copy of the
// device's colour data set in the gamut's signature ('Lab ' by default) and
// its triangulation. Colours the set cannot reproduce are pulled towards
// its grey axis (NxoGamutRegion.h's compression) until it can.
//
// Colour records are NxoColorValues (the first three values count).
#pragma once

#include "charts/NxoChartData.h"
#include "print/NxoTriangulation.h"

#include <cstdint>

struct NxoGamut {
    std::int32_t kind;               // given at set-up, stored only
    double strength;                 // lightness-compression strength s: 1 or 0
    double hueWeight;                // weight of the hue shift
    double limit;                    // largest acceptable squared reproduction residual
    NxoColorValues black;            // darkest colour, in the signature
    NxoColorValues white;            // lightest colour, in the signature
    TestChartDataInterface* data;    // owned, pruned, in the signature; null without data
    NxoTriangulation* triangulation; // owned, of data; null when none could be built
    NxoSignature signature;
};

// 20003 for a null out, 21002 when memory is short; a gamut without data.
NxoErr nxoGamutNew(NxoGamut** out);
void nxoGamutFree(NxoGamut* gamut);
// Releases data and triangulation; the signature becomes 'Lab '.
void nxoGamutClear(NxoGamut* gamut);
// nxoGamutSetup with strength 0 when flag is set, else 1.
NxoErr nxoGamutInit(NxoGamut* gamut, std::int32_t kind, int flag, const TestChartDataInterface* set,
                    NxoSignature signature);
// Clears the gamut and sets it up: hueWeight and limit 1; without a set,
// black and white are Lab 0 and 100 in the signature. With a set: its copy
// converted into the signature and pruned (nxoPruneInteriorPatches), black
// and white its darkest and lightest patch, and the copy triangulated
// (Delaunay, else hull insertion; without either the reproduction searches
// neighbours). 20003 for a null gamut or an empty set, 20704 for a
// signature or a set that is not colorimetric, 21002 when memory is short;
// the conversion's or pruning's code (a patch that is not finite: 20003).
// On failure the gamut is left cleared, without data.
NxoErr nxoGamutSetup(NxoGamut* gamut, std::int32_t kind, double strength, const TestChartDataInterface* set,
                     NxoSignature signature);
void nxoGamutSetLimits(NxoGamut* gamut, double hueWeight, double limit);

// The colour nearest to `colour` that data can reproduce, into out, and the
// squared distance between them (either out may be null for residual). With
// a triangulation the located simplex's mix; else, up to 50 patches, the
// convex mix of all; above, the neighbours' mix. Codes of the steps.
NxoErr nxoGamutReproduce(const NxoColorValues& colour, const TestChartDataInterface* data,
                         NxoTriangulation* triangulation, NxoColorValues* out, double* residual);

// out = in, brought into the region by compression, then reproduced by the
// gamut; a colour whose residual exceeds the limit is compressed by a factor
// bisected ten times and out is the reproduction of the tenth candidate.
// out is in the signature. Without gamut or data, or for a signature that is
// not colorimetric, out = in and 0. 20003 for a null record or a colour that
// is not finite; the steps' codes.
NxoErr nxoGamutMap(NxoGamut* gamut, NxoSignature signature, const NxoColorValues* in, NxoColorValues* out);
// The same without the halvings: out is the region-clipped colour and the
// reproduction only gives the code.
NxoErr nxoGamutMapPlain(NxoGamut* gamut, NxoSignature signature, const NxoColorValues* in, NxoColorValues* out);
// flag = 1 when the gamut reproduces the colour (given in signature, or in
// the gamut's signature for 0) only with a residual above the limit, else 0;
// reproduction (may be null) receives the reproduced colour in the gamut's
// signature. 20003 for a null argument or a gamut without data.
NxoErr nxoGamutIsOutside(NxoSignature signature, const NxoColorValues& colour, NxoGamut* gamut, std::int16_t* flag,
                         NxoColorValues* reproduction);

// Compression towards the gamut's grey axis: nxoCompressColourEx between
// the gamut's black and white lightness with its strength, the hue factor
// 1 - (1 - f) x hueWeight. 20003 for a null gamut; the compression's codes.
NxoErr nxoGamutCompress(const NxoGamut* gamut, const double* colour, double f, double* out);

// Removes patches that the remaining ones reproduce: from the last patch to
// the first, each is taken out and interpolated from the others, and put
// back (at the end) when its squared residual exceeds the tolerance. The
// tolerance starts at 0.01 and doubles after each pass; passes repeat while
// a pass removed something and the tolerance is below 1. Sets of fewer
// than two patches are left as they are. The first failure ends the walk
// (the patch in hand is put back) and is returned.
NxoErr nxoPruneInteriorPatches(TestChartDataInterface* set);
