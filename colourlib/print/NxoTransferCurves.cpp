/*
 * Evaluates and fills the transfer-curve sets declared in NxoTransferCurves.h. Every public apply
 * or inverse call goes through evaluate. evaluate takes the channel's range lo..hi from the
 * caller's signature, swaps the paired log and exp types when going backwards, and then dispatches
 * on the set's type. The colour variants run evaluate over each channel of the signature. The
 * setters write the type, channel count, tables or parameters into a record the caller owns.
 * Tables and parameters are in 0..1 while values are in the channel's own units, so each curve
 * scales in and out of lo..hi.
 */
#include "print/NxoTransferCurves.h"

#include "colour/NxoColorimetricHub.h"
#include "colour/NxoWhitePoints.h"
#include "foundation/numerics/NxoCurveSmoothing.h"
#include "foundation/numerics/NxoInterpolate.h"
#include "print/NxoCurveShapes.h"

#include <algorithm>
#include <cmath>

namespace {

int tablePoints(const NxoTransferCurves& curves, int channel)
{
    return std::clamp<int>(curves.table.pointCount[channel], 0, nxoTransferMaxPoints);
}

// Scales x from lo..hi to t in 0..1, reads t through the channel's table and scales the answer
// back. With xToY false it reads from the y column to the x column. With lo 0, hi 100 and x 25, t
// is 0.25, and a table answer of 0.4 gives 40.
double tableLookup(const NxoTransferCurves& curves, int channel, bool xToY, double lo, double hi, double x)
{
    const double t = (x - lo) / (hi - lo);
    const int n = tablePoints(curves, channel);
    const double* xs = curves.table.x[channel];
    const double* ys = curves.table.y[channel];
    return lo + (hi - lo) * (xToY ? nxoTableLookup(n, xs, ys, t) : nxoTableLookup(n, ys, xs, t));
}

// The power law through the offset domain [inLow, inHigh] -> [outLow, outHigh].
double power(const NxoTransferParameters& p, int channel, bool forward, double lo, double hi, double x)
{
    // Forward maps x from lo..hi onto inLow..inHigh, raises it to shape, and maps the result from
    // outLow..outHigh back onto lo..hi. Backward runs the same chain with the ranges exchanged and
    // 1/shape. Sets from nxoTransferCurvesSetGammas keep inLow^shape equal to outLow and both
    // highs at 1, so the ends stay fixed. With gamma 2 and offset 0.1, x = lo gives u ≈ 0.316,
    // then w = 0.1, then out = lo.
    if (forward) {
        const double u = nxoLerp(lo, p.inLow[channel], hi, p.inHigh[channel], x);
        const double w = std::pow(u, p.shape[channel]);
        return nxoLerp(p.outLow[channel], lo, p.outHigh[channel], hi, w);
    }
    const double u = nxoLerp(lo, p.outLow[channel], hi, p.outHigh[channel], x);
    const double w = std::pow(u, 1.0 / p.shape[channel]);
    return nxoLerp(p.inLow[channel], lo, p.inHigh[channel], hi, w);
}

// Types 3..6 come in pairs whose members are each other's inverse.
int inverseType(int type)
{
    // Backward evaluation of types 3 to 6 runs the partner type forwards. Types 1 and 9 return
    // themselves and are inverted inside evaluate by reading their tables the other way.
    switch (type) {
    case nxoTransferSymmetricLog:
        return nxoTransferSymmetricExp;
    case nxoTransferSymmetricExp:
        return nxoTransferSymmetricLog;
    case nxoTransferLogCompress:
        return nxoTransferLogExpand;
    case nxoTransferLogExpand:
        return nxoTransferLogCompress;
    default:
        return type;
    }
}

NxoErr evaluate(const NxoTransferCurves* curves, NxoSignature signature, int channel, double x, double* out,
                bool forward)
{
    // The checks run in this order: null out, then null set, then type, then channel. A null set
    // therefore passes any channel through unchanged.
    if (out == nullptr)
        return nxoErrBadArgument;
    if (curves == nullptr) {
        *out = x;
        return nxoNoErr;
    }
    if (curves->type < nxoTransferIdentity || curves->type > nxoTransferLinearisation)
        return nxoErrTransferType;
    if (channel < 0 || channel >= nxoTransferMaxChannels)
        return nxoErrTransferChannel;
    const double lo = nxoChannelMinimum(signature, channel);
    const double hi = nxoChannelMaximum(signature, channel);
    const int type = forward ? curves->type : inverseType(curves->type);
    switch (type) {
    case nxoTransferIdentity:
        *out = x;
        return nxoNoErr;
    // The flag is true, reading x to y, for forward type 1 and backward type 9. It is false for
    // backward type 1 and forward type 9.
    case nxoTransferTable:
    case nxoTransferLinearisation:
        // Type 9 reads the tables the other way round from type 1.
        *out = tableLookup(*curves, channel, forward == (type == nxoTransferTable), lo, hi, x);
        return nxoNoErr;
    case nxoTransferPower:
        *out = power(curves->params, channel, forward, lo, hi, x);
        return nxoNoErr;
    case nxoTransferSymmetricLog:
        *out = channel == 0 ? x : nxoSymmetricLogCurve(lo, hi, x);
        return nxoNoErr;
    case nxoTransferSymmetricExp:
        *out = channel == 0 ? x : nxoSymmetricExpCurve(lo, hi, x);
        return nxoNoErr;
    case nxoTransferLogCompress:
    case nxoTransferLogExpand: {
        // The PCS white's components are known for three channels only.
        if (channel > 2)
            return nxoErrTransferChannel;
        // The curve runs on x as a fraction of the D50 white component, and the result is scaled
        // back by that component.
        const double w = nxoWhiteD50[channel];
        *out = w * (type == nxoTransferLogCompress ? nxoLogCompress(x / w) : nxoLogExpand(x / w));
        return nxoNoErr;
    }
    // t below shape gives lo, and t at or above shape gives hi. With shape 0.5 on 0..255, 127
    // gives 0 and 128 gives 255. Type 7 has no partner type, so the backward call returns the same
    // step.
    case nxoTransferThreshold:
        *out = (x - lo) / (hi - lo) < curves->params.shape[channel] ? lo : hi;
        return nxoNoErr;
    // Only type 8 reaches this branch, since 0..9 were range-checked and every other type has its
    // own case.
    default: { // nxoTransferBend
        const double t = (x - lo) / (hi - lo);
        const double b = curves->params.shape[channel];
        *out = lo + (hi - lo) * (forward ? nxoBendCurve(t, b) : nxoBendCurveInverse(t, b));
        return nxoNoErr;
    }
    }
}

NxoErr evaluateColor(const NxoTransferCurves* curves, NxoSignature signature, const NxoColorValues& colour, double* out,
                     bool forward)
{
    if (out == nullptr)
        return nxoErrBadArgument;
    const int count = nxoChannelCount(signature);
    if (count > nxoTransferMaxChannels)
        return nxoErrTransferChannel;
    for (int i = 0; i < count; ++i) {
        const NxoErr err = evaluate(curves, signature, i, colour.v[i], &out[i], forward);
        if (err != nxoNoErr)
            return err;
    }
    return nxoNoErr;
}

} // namespace

NxoErr nxoTransferCurvesApply(const NxoTransferCurves* curves, NxoSignature signature, int channel, double x,
                              double* out)
{
    return evaluate(curves, signature, channel, x, out, true);
}

NxoErr nxoTransferCurvesInverse(const NxoTransferCurves* curves, NxoSignature signature, int channel, double x,
                                double* out)
{
    return evaluate(curves, signature, channel, x, out, false);
}

NxoErr nxoTransferCurvesApplyColor(const NxoTransferCurves* curves, NxoSignature signature, NxoColorValues colour,
                                   double* out)
{
    return evaluateColor(curves, signature, colour, out, true);
}

NxoErr nxoTransferCurvesInverseColor(const NxoTransferCurves* curves, NxoSignature signature, NxoColorValues colour,
                                     double* out)
{
    return evaluateColor(curves, signature, colour, out, false);
}

// Only the type, the channel count and the optional shapes change. Tables, the other parameters
// and the linearisation pointer keep their earlier contents.
NxoErr nxoTransferCurvesSet(NxoTransferCurves* curves, int type, int channelCount, const double* shapes)
{
    if (curves == nullptr)
        return nxoNoErr;
    if (type < nxoTransferIdentity || type > nxoTransferLinearisation)
        return nxoErrTransferType;
    if (channelCount < 0 || channelCount > nxoTransferMaxChannels)
        return nxoErrBadArgument;
    curves->type = static_cast<std::int16_t>(type);
    curves->channelCount = static_cast<std::int16_t>(channelCount);
    if (shapes != nullptr)
        std::copy(shapes, shapes + channelCount, curves->params.shape);
    return nxoNoErr;
}

void nxoTransferCurvesReset(NxoTransferCurves* curves)
{
    if (curves != nullptr)
        curves->type = nxoTransferIdentity;
}

void nxoTransferCurvesMarkLinearisation(std::int16_t* type)
{
    if (type != nullptr)
        *type = nxoTransferLinearisation;
}

NxoErr nxoTransferCurvesSetTable(NxoTransferCurves* curves, int channel, int n, const double* xs, const double* ys)
{
    if (curves == nullptr || xs == nullptr || ys == nullptr || n < 2)
        return nxoErrBadArgument;
    if (curves->type != nxoTransferTable)
        return nxoErrTransferNotTable;
    if (channel < 0 || channel >= curves->channelCount || channel >= nxoTransferMaxChannels)
        return nxoErrTransferChannel;
    double* x = curves->table.x[channel];
    double* y = curves->table.y[channel];
    // Up to 51 points are copied as given. Longer input is resampled to 51 points, even though the
    // rows could hold 256.
    if (n <= nxoTransferTablePoints) {
        std::copy(xs, xs + n, x);
        std::copy(ys, ys + n, y);
        curves->table.pointCount[channel] = static_cast<std::int16_t>(n);
        return nxoNoErr;
    }
    curves->table.pointCount[channel] = nxoTransferTablePoints;
    return nxoResampleCurvePair(n, xs, ys, nxoTransferTablePoints, x, y);
}

NxoErr nxoTransferCurvesSetGammas(NxoTransferCurves* curves, int count, const double* gammas, double b)
{
    if (curves == nullptr || gammas == nullptr || count < 0 || count > nxoTransferMaxChannels)
        return nxoErrBadArgument;
    curves->type = nxoTransferPower;
    curves->channelCount = static_cast<std::int16_t>(count);
    auto offsetPower = [b](double e) { return b == 0.0 ? 0.0 : std::pow(b, e); };
    NxoTransferParameters& p = curves->params;
    for (int i = 0; i < count; ++i) {
        const double g = gammas[i];
        p.shape[i] = g;
        p.inHigh[i] = 1.0;
        p.outHigh[i] = 1.0;
        // Either branch keeps inLow^g equal to outLow. With g 2.2 and b 0.1, inLow = 0.1^(1/2.2) ≈
        // 0.351, and 0.351^2.2 ≈ 0.1. With g 0.5, inLow = 0.1 and outLow = 0.1^0.5 ≈ 0.316.
        if (g >= 1.0) {
            p.inLow[i] = offsetPower(1.0 / g);
            p.outLow[i] = b;
        } else {
            p.inLow[i] = b;
            p.outLow[i] = offsetPower(g);
        }
    }
    return nxoNoErr;
}

NxoErr nxoTransferCurvesSetTables3(NxoTransferCurves* curves, int n, const double* values)
{
    if (curves == nullptr || values == nullptr || n < 2 || n > nxoTransferMaxPoints)
        return nxoErrBadArgument;
    curves->type = nxoTransferTable;
    curves->channelCount = 3;
    // values is channel-major. With n 3, values[0..2] belong to channel 0, values[3..5] to channel
    // 1 and values[6..8] to channel 2, and all three channels share one x ramp.
    for (int c = 0; c < 3; ++c) {
        curves->table.pointCount[c] = static_cast<std::int16_t>(n);
        nxoRampLinear(n, curves->table.x[c]);
        std::copy(values + c * n, values + (c + 1) * n, curves->table.y[c]);
    }
    return nxoNoErr;
}

NxoErr nxoTransferCurvesDefault3(NxoTransferCurves* curves)
{
    if (curves == nullptr)
        return nxoErrBadArgument;
    constexpr int n = nxoTransferTablePoints;
    curves->type = nxoTransferTable;
    curves->channelCount = 3;
    for (int c = 0; c < 3; ++c) {
        curves->table.pointCount[c] = n;
        // x runs 0, 0.02, ..., 1. At x 0.2, channel 0 gives 0.2^1.5 ≈ 0.089, and channels 1 and 2
        // give 0.5 - 0.5 * 0.6^1.5 ≈ 0.268. All three channels pass through 0 and 1, and channels
        // 1 and 2 also pass through 0.5 at x 0.5.
        for (int j = 0; j < n; ++j) {
            const double x = j / double(n - 1);
            double y;
            if (c == 0)
                y = std::pow(x, 1.5);
            else if (x <= 0.5)
                y = 0.5 - 0.5 * std::pow(1.0 - 2.0 * x, 1.5);
            else
                y = 0.5 + 0.5 * std::pow(2.0 * x - 1.0, 1.5);
            curves->table.x[c][j] = x;
            curves->table.y[c][j] = y;
        }
    }
    return nxoNoErr;
}
