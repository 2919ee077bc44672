// Tone curves of the colour-management engine: one curve set holds the
// one-dimensional curves of a stage (the TRCs of a matrix/TRC or grey stage,
// the input, output and M curves of a lookup-table stage), loaded from ICC
// 'curv' and 'para' elements or from the tables of 'mft1' and 'mft2' tags.
//
// Every count is checked against the data it comes from before anything is
// allocated or read: a curve element that does not fit its tag, a parametric
// function type outside 0..4, more than 10 channels, more than 65535 entries
// or a set that mixes element types gives 20005.
#pragma once

#include "profiles/NxoProfile.h"

#include <cstdint>
#include <vector>

constexpr int nxoMaxCurveChannels = 10;

// The pieces of a parametric curve on which it rises, falls or keeps level
// (NxoToneCurves.cpp).
struct NxoParametricPieces;

struct NxoCurveSet {
    // 0: a lookup-table stage skips the set (no curves, or only identities).
    std::int32_t present;
    // 0 for sampled curves, else the ICC parametric function type plus 1.
    std::int32_t parametricType;
    // Entries of a sampled curve or parameters of a parametric one, per channel.
    std::uint16_t counts[nxoMaxCurveChannels];
    // All channels' values one after another, from nxoAllocPtr; owned by the set.
    double* values;
    // A parametric channel 0's monotone pieces, found when loaded so that
    // its inverse need not find them on each call; null otherwise (the
    // inverse then finds them itself). Owned by the set.
    NxoParametricPieces* inversePieces;
    // Where a sampled channel 0 turns, rising in one place and falling in
    // another (by any amount), what its inverse searches: its monotone
    // pieces and its records, from the end the inverse prefers, each value
    // that lies strictly below (above) every value between it and that end
    // (laid out in NxoToneCurves.cpp). Null where it never turns. Owned by
    // the set.
    std::int32_t* turns;
};

// Loads channels consecutive curve elements from data (size bytes). Does
// nothing when the set's present flag is 0 on entry. 20003 for an unknown
// element type, 20005 for one that does not fit, 21002 without memory.
NxoErr nxoLoadCurveSet(const std::uint8_t* data, std::uint32_t size, int channels, NxoCurveSet* set);
// Loads one curve from a tag of the profile; 20003 for a null set or a
// missing tag.
NxoErr nxoLoadCurveTag(NxoProfile* profile, std::uint32_t signature, NxoCurveSet* set);
NxoErr nxoLoadCurveTagW(NxoProfileW* profile, std::uint32_t signature, NxoCurveSet* set);
// Tables of 'mft1' (bytes) and 'mft2' (host-order words); the set's counts
// are filled by the caller and the tables hold their sum.
NxoErr nxoLoadLut8Curves(const std::uint8_t* tables, int channels, NxoCurveSet* set);
NxoErr nxoLoadLut16Curves(const std::uint8_t* tables, int channels, NxoCurveSet* set);
// Frees the values and clears the set.
void nxoFreeCurveSet(NxoCurveSet* set);

// Channel 0 of a TRC set, forward and inverse; a curve that ends below its
// start is inverted as falling. The inverse of a table or a parametric
// curve lies in 0..1: a value the curve reaches inverts to an input that
// gives it (of a table that turns, where several do, the last where it ends
// at or above its start, else the first; LittleCMS's reverse curve picks
// the same but for a table whose ends are equal, where it picks the first),
// a value beyond its range to the input of its nearest extreme. A table
// that turns is searched by halving among its records, whatever its noise.
// A parametric curve is inverted in closed form on each of its monotone
// pieces, of several that reach the value the first (as LittleCMS's inverse
// of a function of type 4 takes its line) whose input keeps to its side of
// a step in the high byte of its word too, else the first; a value it does
// not reach (beyond its range, or in a step's gap) inverts to the input of
// the nearest value it reaches (of equally near ones, the first). Its input
// keeps to its side of a step in its word, rounded or cut, and lies nearer
// to the word whose value comes nearest than to the word beside it.
NxoErr nxoEvalCurve(const NxoCurveSet* set, double x, double* y);
NxoErr nxoEvalCurveInverse(const NxoCurveSet* set, double y, double* x);
// The inverse as an 8-bit pixel takes it (the high byte of its word): where
// a parametric curve steps or clips between the inverse's word and the word
// (byte * 257) of its high byte or a byte beside it, an input whose word's
// high byte is the one of those three whose word gives the value nearest y;
// elsewhere the inverse's own input.
NxoErr nxoEvalCurveInverseByte(const NxoCurveSet* set, double y, double* x);
// Whether nxoEvalCurveInverseByte may give another byte than the high byte
// of the inverse's word: a parametric curve that steps or clips somewhere.
bool nxoInverseBytesBesideEdges(const NxoCurveSet* set);
// Whether channel 0 turns, rising in one place and falling in another (a
// parametric curve's step no larger than its own rounding, as
// nxoParametricCurveSteps judges, does neither).
bool nxoCurveTurns(const NxoCurveSet* set);
// The values, in order, where the inverse of a sampled channel 0 that
// turns leaps from one part of the table to another (and where its search
// turns from values below the preferred end's to those above): between
// two of them it is continuous. Empty where the channel never turns.
std::vector<double> nxoTableInverseJumps(const NxoCurveSet* set);
// The values, in order, where the inverse of a sampled channel 0 that
// turns changes the monotone piece it lands on (its pieces' bounds'
// values): between two of them its bytes are monotone. Empty where the
// channel never turns.
std::vector<double> nxoTablePieceChanges(const NxoCurveSet* set);
// Whether a sampled channel 0 falls back against its way by no more than a
// word or 1 % of its range from its running extreme (a measurement's
// noise; a display that saturates droops further): a path for runs may
// count it as monotone, its inverse never does. True for parametric curves.
bool nxoTableWithinNoise(const NxoCurveSet* set);
// One channel of a lookup-table set: its first value and its count.
NxoErr nxoEvalCurveSetChannel(const NxoCurveSet* set, const double* first, int count, double x, double* y);
// One ICC parametric function (type 0..4) on x, both clipped to [0, 1].
NxoErr nxoEvalParametricCurve(int functionType, const double* params, double x, double* y);
// Whether a function of type 3 or 4 steps where its two pieces meet (at d,
// its fifth parameter): by more than a word, and by more than moving each
// parameter by a thousandth of itself can open or close (the rounding of
// constants written to a few digits, as Rec. 709's leave 3.6 words). A line
// between samples on either side of a step is not the curve. False for
// other types.
bool nxoParametricCurveSteps(int functionType, const double* params);
// Linear interpolation in a table of n >= 2 entries over [0, 1].
NxoErr nxoInterpolateTable(const double* entries, int n, double x, double* y);
// Inverse of a sampled curve of n >= 2 entries that rises, or falls (its
// last entry below its first): 0 at or before its start, 1 at or past its
// end.
NxoErr nxoInvertSampledCurve(const double* entries, int n, double y, double* x);
