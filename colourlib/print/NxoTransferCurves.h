// Transfer curves: one curve per channel of a colour space (at most ten),
// each mapping a channel value onto a new value of the same channel. One
// type code selects the kind of curve for the whole set:
//
//   0 identity            5 W log-compress(x / W), W the PCS white component
//   1 table (x -> y)      6 W log-expand(x / W) (types 5, 6: channels 0..2)
//   2 power law (shape)   7 threshold: lo below shape, hi from it on
//   3 symmetric log       8 bend by shape (NxoCurveShapes.h)
//   4 symmetric exp       9 table (y -> x): type 1 with the tables exchanged
//
// Types 3 and 4 leave channel 0 alone. Every curve works on the channel's
// own range lo..hi, taken from the colour-space signature the caller passes
// (the set stores none); tables and parameters are normalised to 0..1.
#pragma once

#include "colour/NxoColorConversion.h"
#include "colour/NxoSignatures.h"
#include "foundation/NxoResult.h"

#include <cstdint>

constexpr int nxoTransferMaxChannels = 10;
constexpr int nxoTransferMaxPoints = 256;
// Tables given to nxoTransferCurvesSetTable are kept at most this long.
constexpr int nxoTransferTablePoints = 51;

constexpr std::int16_t nxoTransferIdentity = 0;
constexpr std::int16_t nxoTransferTable = 1;
constexpr std::int16_t nxoTransferPower = 2;
constexpr std::int16_t nxoTransferSymmetricLog = 3;
constexpr std::int16_t nxoTransferSymmetricExp = 4;
constexpr std::int16_t nxoTransferLogCompress = 5;
constexpr std::int16_t nxoTransferLogExpand = 6;
constexpr std::int16_t nxoTransferThreshold = 7;
constexpr std::int16_t nxoTransferBend = 8;
constexpr std::int16_t nxoTransferLinearisation = 9;

constexpr NxoErr nxoErrTransferChannel = 20107;  // a channel outside the set
constexpr NxoErr nxoErrTransferNotTable = 20111; // a table given to a set that is not of type 1
constexpr NxoErr nxoErrTransferType = 20707;     // a curve type outside 0..9

// Tables of types 1 and 9: per channel pointCount points (x ascending).
struct NxoTransferTables {
    std::int16_t pointCount[nxoTransferMaxChannels];
    double x[nxoTransferMaxChannels][nxoTransferMaxPoints];
    double y[nxoTransferMaxChannels][nxoTransferMaxPoints];
};

// Parameters of types 2, 7 and 8; shape is the gamma, the threshold or the
// bend.
struct NxoTransferParameters {
    double inLow[nxoTransferMaxChannels];
    double inHigh[nxoTransferMaxChannels];
    double outLow[nxoTransferMaxChannels];
    double outHigh[nxoTransferMaxChannels];
    double shape[nxoTransferMaxChannels];
};

// The working fields and tables of a printer linearisation
// (NxoPrinterLinearisation.h).
struct NxoLinearisation;

// A plain record that its owner allocates (zero-filled it is an identity set
// of no channels) and frees, with nxoTransferCurvesDispose when a printer
// linearisation may have been written into it. The table and parameter parts
// are kept apart.
struct NxoTransferCurves {
    std::int16_t type;
    std::int16_t channelCount;
    std::int16_t origin;       // 0 perceptual ramp, 1 printer linearisation; not read here
    std::int16_t linearResult; // 1 when a linearisation fell back to identity; not read here
    NxoTransferTables table;
    NxoTransferParameters params;
    NxoLinearisation* linearisation; // owned; null unless the printer linearisation wrote the set
};

// One channel forwards or backwards. A null set copies x to out (0). 20707
// for a type outside 0..9 and 20107 for a channel outside 0..9 (or beyond
// channel 2 for types 5 and 6), out untouched; 20003 for a null out.
NxoErr nxoTransferCurvesApply(const NxoTransferCurves* curves, NxoSignature signature, int channel, double x,
                              double* out);
NxoErr nxoTransferCurvesInverse(const NxoTransferCurves* curves, NxoSignature signature, int channel, double x,
                                double* out);
// Channels 0 .. nxoChannelCount(signature) - 1 of a colour into out; the
// first failure stops and is returned; 20107 for a space of more than ten
// channels, nothing written.
NxoErr nxoTransferCurvesApplyColor(const NxoTransferCurves* curves, NxoSignature signature, NxoColorValues colour,
                                   double* out);
NxoErr nxoTransferCurvesInverseColor(const NxoTransferCurves* curves, NxoSignature signature, NxoColorValues colour,
                                     double* out);

// Type and channel count; shapes (or null) gives channelCount values for
// shape[]. Nothing for a null set (0); 20707 for a type outside 0..9 and
// 20003 for a channel count outside 0..10, the set unchanged.
NxoErr nxoTransferCurvesSet(NxoTransferCurves* curves, int type, int channelCount, const double* shapes);
// Type 0; nothing for null.
void nxoTransferCurvesReset(NxoTransferCurves* curves);
// Releases the linearisation block the set owns (nothing for null or none).
void nxoTransferCurvesDispose(NxoTransferCurves* curves);
// Copies source into target, the linearisation block duplicated; target's
// own block is released first. 20003 for null; 21002 without memory (target
// then keeps no block).
NxoErr nxoTransferCurvesCopy(const NxoTransferCurves* source, NxoTransferCurves* target);
// Writes type 9 into the type field; nothing for null.
void nxoTransferCurvesMarkLinearisation(std::int16_t* type);
// The table of one channel of a type-1 set: up to 51 points are copied,
// longer tables resampled to 51 even positions. 20003 for a null set or
// table, or fewer than 2 points; 20111 when the type is not 1; 20107 for a
// channel outside 0..channelCount-1.
NxoErr nxoTransferCurvesSetTable(NxoTransferCurves* curves, int channel, int n, const double* xs, const double* ys);
// Type 2 on count channels: per channel the power law gammas[i] through the
// offset b (inLow = b^(1/g), outLow = b for g >= 1; inLow = b, outLow = b^g
// below; a power of a zero offset is 0). 20003 for a null set or gammas, or
// a count outside 0..10.
NxoErr nxoTransferCurvesSetGammas(NxoTransferCurves* curves, int count, const double* gammas, double b);
// Type 1 on three channels of n points (2..256): x the even ramp, y of
// channel c values[c * n + j]. 20003 for null or n outside 2..256.
NxoErr nxoTransferCurvesSetTables3(NxoTransferCurves* curves, int n, const double* values);
// Type 1 on three channels of 51 points: channel 0 y = x^1.5, channels 1 and
// 2 steep at both ends and flat in the middle. 20003 for a null set.
NxoErr nxoTransferCurvesDefault3(NxoTransferCurves* curves);
