// Reshapes a colour in LCh, hue segment by hue segment, before a separation
// model turns it into three (CMY) or four (CMYK) inks: chroma boosted in
// some hues, very dark colours robbed of chroma, lightness through a tone
// curve and hue-dependent, lightness-selective shifts, hue rotated a little
// in some segments. The tuning follows the ink count, the separation
// model's kind (kind 4 has its own) and two conditions read from the source
// set's reference colours (its primaries):
//  - "strong red" (P1): the red primary (M+Y) lies near L 46..60, a 50..80,
//    b 10..40 (and, for four inks, the C+K60 patch is lighter than L 27);
//  - "weak black" (P2, four inks only): the rich black is no darker than
//    black ink alone (within 2) and lighter than L 10.
// Markers left in the colour for the steps after it: channel 9 = -2 when
// the dark-chroma compression ran, channel 8 = -7 under P1 (kinds other
// than 4) and -6 under P2.
//
// The source set's parameter record supplies: the emphasis block (its
// enable flag firstBlockOn, lower and upper chroma first[0], first[1] and
// the exponent first[2]), the lightness-shift flag (secondBlockOn), the
// tone curve's fade limit and exponent (second[5], second[6]), the
// three-channel variant flag (secondInt), the black reference
// (referenceColor1, its lightness Lr) and the primaries' colours
// (primaryColorValues: seven Lab triples, then the rich black's, black
// ink's and C+K60's).
#pragma once

#include "charts/NxoChartData.h"

struct NxoHuePreAdjustResult {
    double hue = 0.0;      // of the colour as it came in
    double chroma = 0.0;   // of the colour as it came in
    double lch[3] = {};    // the adjusted colour in LCh
    bool emphasis = false; // the record's emphasis flag
};

// colour holds the source signature's values (a colorimetric signature,
// reshaped in Lab and written back in it); inkCount is 3 or 4. 20003 for a
// null argument, a colour that is not finite or another ink count, 20704
// for a signature that is not colorimetric; a failed conversion ends the
// step with its code and leaves the colour as it was (a primary or the
// black reference that cannot be converted as well).
NxoErr nxoHuePreAdjust(NxoColorValues* colour, NxoSignature signature, const TestChartDataParameters* record,
                       int inkCount, double kind, NxoHuePreAdjustResult* result);
