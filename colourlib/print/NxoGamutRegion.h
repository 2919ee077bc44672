// Keeping colours physically plausible: whether a colour can be a surface
// colour (its chromaticity inside the spectral-locus polygon and its XYZ in
// a box around the white), a clip that pulls an implausible colour towards a
// neutral anchor by bisection, and the compression towards the grey axis
// that the gamut object (NxoGamut.h) and the conversion engine use.
//
// Colours are three doubles in the signature named; W is the connection
// white (96.42, 100, 82.49). Every halving runs exactly ten times and keeps
// the candidate of the tenth step, whether or not that one passed.
#pragma once

#include "colour/NxoSignatures.h"
#include "foundation/NxoResult.h"

// 1 inside, 0 outside. m (0..1) mixes the colour's chromaticity with the
// white's; with strict the box is W itself (else 1.5 W) and the chromaticity
// of the complement W - XYZ must lie inside the polygon too. A colour that
// the box clamp moves by more than 0.1 in squared CIELAB difference is
// outside. A signature that is not colorimetric, or a failed conversion,
// counts as inside; a colour that is not finite is outside.
int nxoInValidColourRegion(NxoSignature signature, const double* colour, double mix, bool strict);
int nxoInValidColourRegionStrict(NxoSignature signature, const double* colour, double mix);

// A colour inside the region is copied to out unchanged (in and out may be
// the same array). Otherwise a factor f is bisected ten times: a and b are
// scaled by f and, with moveLightness, L moves towards the anchor
// 0.7 L + 10 + 0.03 a - 0.03 b; the tenth candidate, converted back to the
// signature, goes to out. Null in or out: 0 and nothing done. 20003 for a
// colour that is not finite (out unchanged); the hub's conversion codes.
NxoErr nxoClipToGamutEx(NxoSignature signature, const double* in, double* out, double mix, bool strict,
                        bool moveLightness);
// Strict test, lightness moved.
NxoErr nxoClipToGamut(NxoSignature signature, const double* in, double* out, double mix);
// Loose test (box 1.5 W, no complement), lightness moved.
NxoErr nxoClipToGamutLoose(NxoSignature signature, const double* in, double* out, double mix);

// h + (1 - f) x the hue-shift table at h (degrees): the table's full shift
// at f = 0, none at f = 1. The shift is strongest near 60 (-17) and
// 295 (-45) degrees.
double nxoHueShift(double hue, double f);

// Compression towards the grey axis by f (1: none, 0: onto the axis):
// lightness moves towards the middle of L1 and L2 with weight
// x = 1 - (1 - f)^(1.5 s + 1), chroma scales by f. For 'Lab ' the hue turns
// by nxoHueShift(h, f) (by hueFactor in place of f for the Ex form); any
// other signature has its first channel moved and the other two scaled.
// 20003 for a null colour or out, or a colour that is not finite (out
// unchanged); the hub's conversion codes.
NxoErr nxoCompressColour(NxoSignature signature, double L1, double L2, double s, const double* colour, double f,
                         double* out);
NxoErr nxoCompressColourEx(NxoSignature signature, double L1, double L2, double s, const double* colour, double f,
                           double hueFactor, double* out);

// out = in when it passes the strict test with mix 1 (the box around the
// white decides); otherwise in compressed towards the grey axis (L1 0, L2
// 100, s 0) by a factor bisected ten times. 20003 for a colour that is not
// finite; the compression's codes.
NxoErr nxoClipToLocusByCompression(NxoSignature signature, const double* in, double* out);
