// Channel tone curves: up to ten curves on the 0..100 % axis, each a table of
// 100 base values that the owner fills plus a residual (a natural spline or a
// polyline) through the differences between the user points and that base.
// A curve evaluated at a point's x therefore gives the point's y exactly,
// whatever the base.
//
// The block is one plain piece of memory, allocated by its owner (one
// nxoAllocPtr of sizeof(NxoToneCurves)), filled by initSpline or initLinear
// before any other use and copied whole. After changing points or base values
// the owner calls update (or resetToBase).
//
// Parameter tree form: "DataType" (integer, the signature), then one group per
// channel of the signature, named "0", "1", ..., holding "nPoints" (integer)
// and the groups "CurveX" and "CurveY" with the points as entries "0", "1", ...
// Kind and base tables are not stored; they come from the block that reads.
#pragma once

#include "colour/NxoSignatures.h"
#include "foundation/NxoParamTree.h"
#include "foundation/NxoResult.h"

#include <cstdint>
#include <type_traits>

constexpr int nxoToneCurveChannels = 10;
constexpr int nxoToneCurveMaxPoints = 150;
constexpr int nxoToneCurveBaseSize = 100;
constexpr std::int32_t nxoToneCurveFormat = 4;

// Residual kinds; any other value gives a zero residual.
constexpr std::int32_t nxoToneCurveSpline = 1;
constexpr std::int32_t nxoToneCurveLinear = 2;

// A stored curve block of another colour space.
constexpr NxoErr nxoErrWrongDataType = 21525;

struct NxoToneCurves {
    std::int32_t format;
    std::int32_t signature;
    std::int32_t pointCount[nxoToneCurveChannels];
    double x[nxoToneCurveChannels][nxoToneCurveMaxPoints]; // strictly increasing, percent
    double y[nxoToneCurveChannels][nxoToneCurveMaxPoints];
    // Kind 1: the spline coefficients a, b, c, d of the residual; kind 2: the
    // residual at each point in residual[0].
    double residual[4][nxoToneCurveChannels][nxoToneCurveMaxPoints];
    std::int32_t kind;
    // Entry i of a channel is the base value at x = i * 100 / 99.
    double base[nxoToneCurveChannels][nxoToneCurveBaseSize];

    // Identity curves of count points (below 2: two) on the channel, or on all
    // ten with -1; clears the chosen base tables. 0, or 20003 for a count
    // above 150 (format, signature and kind are stored first) or a channel
    // outside -1..9.
    NxoErr initSpline(NxoSignature signature, int count, int channel);
    NxoErr initLinear(NxoSignature signature, int count, int channel);

    // 1 when format, signature, kind and the chosen channel (all with -1)
    // agree exactly in points, residuals and base table, else 0.
    int equals(const NxoToneCurves& other, int channel) const;

    // The base table at x (clamped to 0..100), linear between its entries.
    double baseValue(int channel, double x) const;

    // Refits the residuals of the chosen channels below the signature's
    // channel count. 0; 20003 for a channel outside -1..9, a point count
    // outside 2..150 or a point outside 0..100 (NaN included); 20103 for x not
    // strictly increasing. The first failing channel and those after it keep
    // their old residuals.
    NxoErr update(int channel);

    // Base plus residual at x, clamped to 0..100; x itself for a channel
    // outside 0..9.
    double evaluate(double x, int channel) const;
    // The x in 0..100 where the curve (taken as increasing) reaches value:
    // bisection with at most 24 halvings.
    double inverse(double value, int channel) const;

    // 8-bit codes (x = code / 2.55): the forward map rounds half up, the
    // inverse truncates. Truncation takes a value within 0.01 below a whole
    // code as that code.
    std::uint8_t map8(std::uint8_t code, int channel) const;
    std::uint8_t inverseMap8(std::uint8_t code, int channel) const;
    // 16-bit codes (x = code / 655.35); both truncate.
    std::uint16_t map16(std::uint16_t code, int channel) const;
    std::uint16_t inverseMap16(std::uint16_t code, int channel) const;

    // Maps pixelCount pixels of the signature's channel count (at most ten)
    // interleaved values, value j through channel j; source and destination
    // then both skip gap further elements. Source and destination may be the
    // same buffer. 0, or 20003 for null buffers or a negative count or gap.
    NxoErr apply8(const std::uint8_t* source, std::uint8_t* destination, int pixelCount, int gap) const;
    NxoErr apply16(const std::uint16_t* source, std::uint16_t* destination, int pixelCount, int gap) const;
    NxoErr applyInverse16(const std::uint16_t* source, std::uint16_t* destination, int pixelCount, int gap) const;

    // Every point's y of the chosen channels becomes the base at its x; then
    // update's result.
    NxoErr resetToBase(int channel);

    // The tree form above; the first failing tree call's code.
    NxoErr write(NxoParamTree* tree) const;
    // Reads the tree form into the block and refits (update(-1)). Missing
    // entries keep the block's values. 21525 when checkSignature is set and
    // "DataType" names another signature; 20003 for a null tree, an "nPoints"
    // outside 2..150 or a point outside 0..100; 20103 for x not strictly
    // increasing; 21002 out of memory. On any failure the block is unchanged.
    NxoErr read(const NxoParamTree* tree, int checkSignature);

    // Channels that update, buffers and persistence walk.
    int activeChannels() const;
};

static_assert(std::is_trivially_copyable<NxoToneCurves>::value, "a curve block is copied whole");

// 0 when count points (2..150) can make a curve: x and y in 0..100, x
// strictly increasing; else 20003, or 20103 for the order of x.
NxoErr nxoToneCurvePointsCheck(int count, const double* x, const double* y);

// What inverse hands the bisection: the block and the channel.
struct NxoToneCurvesProbe {
    const NxoToneCurves* curves;
    int channel;
};
// The curve of the probe at x; the bisection's callback.
double nxoToneCurvesInverseProbe(double x, void* probeData);
