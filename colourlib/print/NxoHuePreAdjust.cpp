/*
 * Adjusts a colorimetric colour before separation through a hue-dependent chroma boost,
 * desaturation of darks, a lightness tone curve, hue-segment lightness shifts and a hue rotation.
 * tune reads the record's primaries and flags, sets two conditions p1 and p2, and fills a Tuning
 * whose tables depend on the ink count (3 or 4) and on whether kind is 4. nxoHuePreAdjust converts
 * the colour to Lab and LCh and applies the steps in a fixed order. It then clamps Lab, converts
 * back to the input signature and writes marker channels 8 and 9 along with the result record.
 * Every table lookup uses the hue and chroma of the unmodified input colour.
 */
#include "print/NxoHuePreAdjust.h"

#include "colour/NxoColorimetricHub.h"
#include "foundation/numerics/NxoInterpolate.h"
#include "foundation/numerics/NxoMonotoneCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int rotationSize = 11;
constexpr int segmentSize = 10; // the boost, shift and tent tables
constexpr int curveSamples = 101;

// A hue table: breakpoints in degrees and the values at them.
template <int N>
struct HueTable {
    double x[N];
    double y[N];
    // Piecewise lookup through nxoTableLookup over all N breakpoints; tune moves some breakpoints
    // depending on the red primary's hue.
    double at(double hue) const { return nxoTableLookup(N, x, y, hue); }
};

// Everything the conditions and the ink count set before the colour is read.
struct Tuning {
    // These defaults hold until tune overwrites entries for the record's conditions.
    HueTable<rotationSize> rotation{{0, 34, 40, 60, 74, 87, 133, 196, 280, 310, 360},
                                    {0, 0, -3, 0, 0, 0, 0, 0, -2, 0, 0}};
    HueTable<segmentSize> boost{{0, 30, 53, 76, 87, 133, 196, 280, 310, 360}, {0, 0, 0, 0.24, 0.4, 0, 0, 0, 0, 0}};
    HueTable<segmentSize> shift{{0, 30, 53, 75, 100, 133, 196, 280, 310, 360}, {0, -6, -3, 0, 0, 0, 0, -4, -3, 0}};
    double tentCentre[segmentSize] = {58, 50, 47, 60, 87, 90, 60, 30, 30, 58};
    bool p1 = false;
    bool p2 = false;
    bool emphasis = false;
    bool lightnessShift = false;
    bool threeChannelVariant = false;
    double boostLower = 0, boostUpper = 0, boostExponent = 1;
    double rotationLower = 0, rotationUpper = 0; // kind 4's chroma ramp of the rotation
    double darkLimit = 7.5;
    double tentFoot = 7, tentFall = 7;
    double shiftStart = 5, shiftFull = 25;
    double fadeLimit = 0, fadeExponent = 1;
    double blackLift = 0;
    double referenceL = 0; // Lr
};

// The linear ramp of x from lo (0) to hi (1), raised to exponent.
double ramp(double x, double lo, double hi, double exponent)
{
    // Worked example: x = 70 with lo 60, hi 80 and exponent 1 gives 0.5. When hi ≤ lo the ramp is
    // a step at lo.
    if (x < lo)
        return 0.0;
    if (x > hi || hi <= lo)
        return 1.0;
    return std::pow((x - lo) / (hi - lo), exponent);
}

// The primaries' conditions and the tables they and the ink count set.
NxoErr tune(const TestChartDataParameters& record, int inkCount, double kind, Tuning* t)
{
    const bool four = inkCount == 4;
    const bool kind4 = kind == 4.0;

    // Largest chroma of the seven primaries; the red primary (M+Y) sets h2.
    double maxChroma = 0.0;
    // The primaries are read as Lab triplets, three doubles each. The red primary is triplet 2
    // (offset 6). Offsets 21, 24 and 27 read the L of the eighth, ninth and tenth triplets.
    double lch[7][3] = {};
    for (int i = 0; i < 7; ++i) {
        const NxoErr err = nxoConvertColorimetric(nxoSigLab, record.primaryColorValues + 3 * i, nxoSigLCh, lch[i]);
        if (err != nxoNoErr)
            return err;
        maxChroma = std::max(maxChroma, lch[i][1]);
    }
    const double* red = record.primaryColorValues + 6;
    const double l2 = red[0], a2 = red[1], b2 = red[2];
    const double h2 = lch[2][2];
    const double richBlackL = record.primaryColorValues[21];
    const double blackInkL = record.primaryColorValues[24];
    const double cyanBlackL = record.primaryColorValues[27];
    // p1 tests the red primary against a Lab window. Four inks use a lower a range (50..70 instead
    // of 60..80) and also require cyanBlackL > 27.
    t->p1 = (!four && l2 > 46 && l2 < 60 && a2 > 60 && a2 < 80 && b2 > 10 && b2 < 40)
            || (four && l2 > 46 && l2 < 60 && a2 > 50 && a2 < 70 && b2 > 10 && b2 < 40 && cyanBlackL > 27);
    // p2 applies only to four inks and never together with p1.
    t->p2 = four && !t->p1 && richBlackL + 2 > blackInkL && richBlackL > 10;

    t->emphasis = record.firstBlockOn != 0;
    t->boostLower = record.first[0];
    t->boostUpper = record.first[1];
    t->boostExponent = record.first[2];
    t->lightnessShift = record.secondBlockOn != 0;
    t->fadeLimit = record.second[5];
    t->fadeExponent = record.second[6];
    t->threeChannelVariant = record.secondInt != 0;

    HueTable<rotationSize>& r = t->rotation;
    // The rotation's breakpoints follow the red hue, so h2 = 35 puts them at 21 and 35.
    r.x[1] = 0.6 * h2;
    r.x[2] = h2;
    if (four) {
        r.x[3] = 56;
        r.x[9] = 303;
    }
    if (!kind4) {
        r.y[2] = -2.5;
        if (t->p1) {
            r.y[2] = four ? -4.2 : -1;
            if (!four)
                r.y[1] = 1;
        }
        if (!four) {
            r.x[5] = 98;
            r.y[5] = -2.5;
        } else {
            r.y[8] = 0;
        }

        HueTable<segmentSize>& d = t->shift;
        d.x[1] = 0.6 * (h2 + 8);
        d.x[2] = h2 + 8;
        if (four) {
            d.x[3] = 56;
            d.x[7] = 196;
            d.x[8] = 280;
        }
        // The shift table's offsets are -1 for four inks and 3 for three. p2 clears them, and p1,
        // checked last, overrides with 5 or -3.
        d.y[1] = d.y[2] = four ? -1 : 3;
        if (four)
            d.y[3] = -1;
        d.y[7] = 5;
        if (t->p2) {
            d.y[1] = d.y[2] = d.y[3] = 0;
            d.y[7] = d.y[8] = 0;
        }
        if (t->p1) {
            d.y[1] = d.y[2] = four ? 5 : -3;
            d.y[3] = four ? 5 : -2;
        }

        double* lc = t->tentCentre;
        // For three inks the tent centre of segment 2 follows the red primary's lightness minus 1.
        lc[2] = four ? 40 : l2 - 1;
        lc[7] = four ? 3 : 5;
        if (t->p1) {
            lc[2] = four ? 28 : 45;
            if (four)
                lc[3] = 28;
        }

        HueTable<segmentSize>& b = t->boost;
        b.x[1] = 0.7 * (h2 + 8);
        b.x[2] = h2 + 8;
        if (!four)
            b.y[3] = b.y[4] = 0.1;
        if (t->p1 && !four)
            b.y[1] = b.y[2] = b.y[3] = 0.2;
        if (t->p1 && four) {
            b.y[1] = b.y[2] = 0.05;
            b.y[3] = 0.15;
        }
        if (t->p2) {
            b.y[1] = b.y[2] = 0.05;
            b.y[3] = 0.08;
        }

        if (t->p1) {
            t->boostLower = 60;
            t->boostUpper = 80;
        }
        // The dark limit is 60 or 0 under p1 (four or three inks), 7 under p2, and 7.5 otherwise.
        t->darkLimit = t->p1 ? (four ? 60 : 0) : t->p2 ? 7 : 7.5;
        t->tentFoot = t->tentFall = four ? 10 : 7;
        t->shiftStart = 5;
        t->shiftFull = four ? 30 : 25;
    } else {
        // Kind 4 clears p1 and p2 for four inks. The boost and the rotation both ramp in from
        // maxChroma+5 to +25; with a maximum chroma of 90 that is 95..115, so only colours beyond
        // the primaries' chroma are changed.
        if (four)
            t->p1 = t->p2 = false;
        r.y[2] = -3;
        r.y[8] = 0;
        t->darkLimit = four ? 25 : 30;
        t->boostLower = t->rotationLower = maxChroma + 5;
        t->boostUpper = t->rotationUpper = maxChroma + 25;
        if (four) {
            HueTable<segmentSize>& b = t->boost;
            b.x[1] = 0.6 * h2;
            b.x[2] = h2;
            std::fill(b.y, b.y + segmentSize, 0.0);
        }
        t->lightnessShift = false;
    }
    // The lift is 0 for four inks or for p1 outside kind 4, and 0.008 otherwise.
    t->blackLift = four || (t->p1 && !kind4) ? 0.0 : 0.008;

    NxoColorValues reference{};
    std::memcpy(reference.v, record.referenceColor1.constValues(), sizeof reference.v);
    NxoColorValues black{};
    // The reference colour's L is stored, and this conversion's code is tune's result, so a failed
    // conversion fails the whole call.
    const NxoErr err = nxoConvertColor(record.referenceColor1.signature(), reference, nxoSigLab, &black);
    t->referenceL = black.v[0];
    return err;
}

// Samples a curve through the points (ascending x, repeated x dropped) at
// 101 positions scaled to maximum.
NxoErr sampleCurve(int count, const double* xs, const double* ys, double maximum, double* out)
{
    double x[8], y[8];
    int n = 0;
    // Descending or repeated x values are dropped. For example, when a tent's fall is clamped to
    // 1, the trailing 1 that follows it is skipped.
    for (int i = 0; i < count; ++i) {
        if (n > 0 && xs[i] <= x[n - 1])
            continue;
        x[n] = xs[i];
        y[n] = ys[i];
        ++n;
    }
    return nxoSampleMonotoneCurve(n, x, y, out, curveSamples, maximum, 0.0, true);
}

// The sampled curve at lightness l (0..100), between its samples: read at
// the nearest sample alone, an identity curve would move L by up to 0.5.
double sampleAt(const double* samples, double l)
{
    // Worked example: l = 37.4 gives samples[37] + 0.4·(samples[38] − samples[37]). l = 100 uses i
    // = 99 with a weight of 1, which reads samples[100].
    const double x = std::clamp(l, 0.0, 100.0);
    const int i = std::min(static_cast<int>(x), curveSamples - 2);
    return samples[i] + (samples[i + 1] - samples[i]) * (x - i);
}

// The ten tent curves (0..1 over L 0..100) of the shift segments.
NxoErr tentCurves(const Tuning& t, bool four, double (*curves)[curveSamples])
{
    // Footless tents rise from L 0 straight to the centre instead of starting at the foot.
    const bool footless = t.p2 || (t.p1 && four);
    for (int i = 0; i < segmentSize; ++i) {
        const double centre = t.tentCentre[i];
        const double v = centre / 100;
        double xs[5], ys[5];
        int n = 0;
        xs[n] = 0, ys[n++] = 0;
        // The foot is added only below the centre, which keeps the x values ascending.
        if (!footless && t.tentFoot < centre)
            xs[n] = t.tentFoot / 100, ys[n++] = 0;
        xs[n] = v, ys[n++] = 1;
        // Worked example for centre 58 with foot and fall of 7: the points are (0,0), (0.07,0),
        // (0.58,1), (0.65,0) and (1,0).
        xs[n] = std::min(v + t.tentFall / 100, 1.0), ys[n++] = 0;
        xs[n] = 1, ys[n++] = 0;
        const NxoErr err = sampleCurve(n, xs, ys, 1.0, curves[i]);
        if (err != nxoNoErr)
            return err;
    }
    return nxoNoErr;
}

// The tone curve's lightness at l, faded out with chroma.
NxoErr toneCurve(const Tuning& t, bool four, double l, double chroma, double* out)
{
    // For four inks under p1 or p2, the curve's dark points are pulled toward the reference L. The
    // weight is then inverted, so the effect grows with chroma instead of fading.
    const bool q = four && (t.p1 || t.p2);
    const double xs[5] = {0, 0.25, 0.5, 0.75, 1};
    double ys[5] = {t.blackLift, 0.25, 0.5, 0.75, 1};
    double c0 = 0, limit = t.fadeLimit, exponent = t.fadeExponent;
    if (q) {
        const double r = t.referenceL / 100;
        const double w0 = t.p1 ? 0.9 : 0.7, w1 = t.p1 ? 0.9 : 0.5, w2 = t.p1 ? 0.4 : 0.1;
        ys[0] = w0 * r + t.blackLift * (1 - w0);
        ys[1] = w1 * (r + (1 - r) / 4) + (1 - w1) * 0.25;
        ys[2] = w2 * (r + (1 - r) / 2) + (1 - w2) * 0.5;
        c0 = t.p1 ? 2 : 20;
        limit = t.p1 ? 40 : 100;
        exponent = 1;
    }
    double samples[curveSamples];
    const NxoErr err = sampleCurve(5, xs, ys, 100.0, samples);
    if (err != nxoNoErr)
        return err;
    const double target = sampleAt(samples, l);
    // The weight is 1 up to c0, 0 above the limit, and falls between them. For example, c0 0,
    // limit 40, exponent 1 and chroma 10 give 0.75.
    double weight = chroma <= c0 ? 1.0 : chroma > limit ? 0.0 : 1.0 - std::pow((chroma - c0) / (limit - c0), exponent);
    if (q)
        weight = 1.0 - weight;
    *out = std::clamp(l + (target - l) * weight, 0.0, 100.0);
    return nxoNoErr;
}

} // namespace

NxoErr nxoHuePreAdjust(NxoColorValues* colour, NxoSignature signature, const TestChartDataParameters* record,
                       int inkCount, double kind, NxoHuePreAdjustResult* result)
{
    if (!colour || !record || !result || (inkCount != 3 && inkCount != 4))
        return nxoErrBadArgument;
    if (!nxoIsColorimetricSignature(signature))
        return 20704;
    // Only the three colour channels are checked; channels 8 and 9 are read as markers further
    // down.
    for (int c = 0; c < 3; ++c)
        if (!std::isfinite(colour->v[c]))
            return nxoErrBadArgument;
    const bool four = inkCount == 4;
    const bool kind4 = kind == 4.0;
    Tuning t;
    NxoErr err = tune(*record, inkCount, kind, &t);
    if (err != nxoNoErr)
        return err;

    double lab[3];
    err = nxoConvertColorimetric(signature, colour->v, nxoSigLab, lab);
    double lch[3];
    if (err == nxoNoErr)
        err = nxoConvertColorimetric(nxoSigLab, lab, nxoSigLCh, lch);
    if (err != nxoNoErr)
        return err;
    const double hue = lch[2];
    // The markers are carried through unchanged unless the dark step or the conditions set them.
    double marker8 = colour->v[8];
    double marker9 = colour->v[9];

    double tents[segmentSize][curveSamples];
    // The tents are needed only for the lightness shift.
    if (t.lightnessShift && (err = tentCurves(t, four, tents)) != nxoNoErr)
        return err;

    const double chroma = std::hypot(lab[1], lab[2]);
    if (t.emphasis) {
        // Worked example: a boost of 0.4 at hue 87 and a ramp of 0.5 give a factor of 1.2 on a and
        // b.
        const double factor = 1 + t.boost.at(hue) * ramp(chroma, t.boostLower, t.boostUpper, t.boostExponent);
        lab[1] *= factor;
        lab[2] *= factor;
    }

    // Under p1 only four inks outside kind 4 darken. Otherwise the step applies outside kind 4, or
    // in kind 4 when the dark limit exceeds the reference L.
    const bool dark = lab[0] < t.darkLimit && (t.p1 ? four && !kind4 : t.darkLimit > t.referenceL || !kind4);
    if (dark) {
        const double d = four ? 0.3 : 0.25;
        // The scale runs from d at L 0 to 1 at the limit. For example, three inks with limit 7.5
        // and L 3 give 0.25 + 0.75·0.4 = 0.55.
        const double x = d + (1 - d) * lab[0] / t.darkLimit;
        lab[1] *= x;
        lab[2] *= x;
        marker9 = -2;
    }

    // Clipping b keeps the hue: a follows b's scale.
    if (lab[2] > 128) {
        lab[1] *= 128 / lab[2];
        lab[2] = 128;
    }

    // Kind 4 skips the tone curve. The fade uses the input chroma, not the boosted one.
    if (!kind4 && (err = toneCurve(t, four, lab[0], chroma, &lab[0])) != nxoNoErr)
        return err;

    // LCh is recomputed because the steps above changed Lab.
    if ((err = nxoConvertColorimetric(nxoSigLab, lab, nxoSigLCh, lch)) != nxoNoErr)
        return err;

    if (t.lightnessShift) {
        double weights[segmentSize];
        for (int i = 0; i < segmentSize; ++i)
            weights[i] = sampleAt(tents[i], lch[0]);
        // The tent values of each segment at the current L are interpolated over hue on the shift
        // table's breakpoints. That gives g, which scales the hue's shift d.
        const double g = nxoTableLookup(segmentSize, t.shift.x, weights, hue);
        const double d = t.shift.at(hue);
        // The three-ink variant ramps the shift over chroma 8..17. Four inks under p1 or p2 get no
        // shift at all.
        if (!four && t.threeChannelVariant)
            lch[0] += d * g * ramp(chroma, 8, 17, 1.0);
        else if (!(four && (t.p1 || t.p2)))
            lch[0] += d * g * ramp(chroma, t.shiftStart, t.shiftFull, 0.8);
    }

    const double rotationWeight = kind4 ? ramp(chroma, t.rotationLower, t.rotationUpper, 1.0) : 1.0;
    // fmod keeps the sign of a negative result, so the next step wraps it into 0..360.
    lch[2] = std::fmod(lch[2] + t.rotation.at(hue) * rotationWeight, 360.0);
    if (lch[2] < 0)
        lch[2] += 360.0;

    if ((err = nxoConvertColorimetric(nxoSigLCh, lch, nxoSigLab, lab)) != nxoNoErr)
        return err;
    // Lab is clamped before converting back so the output conversion sees in-range values.
    lab[0] = std::clamp(lab[0], 0.0, 100.0);
    lab[1] = std::clamp(lab[1], -128.0, 128.0);
    lab[2] = std::clamp(lab[2], -128.0, 128.0);
    double out[3];
    if ((err = nxoConvertColorimetric(nxoSigLab, lab, signature, out)) != nxoNoErr)
        return err;

    // Marker 8 becomes -7 under p1 outside kind 4 and -6 under p2; otherwise it keeps its input
    // value.
    if (t.p1 && !kind4)
        marker8 = -7;
    else if (t.p2)
        marker8 = -6;
    std::copy(out, out + 3, colour->v);
    colour->v[8] = marker8;
    colour->v[9] = marker9;
    // The result holds the input hue and chroma, but the final LCh after rotation and before
    // clamping.
    result->hue = hue;
    result->chroma = chroma;
    std::copy(lch, lch + 3, result->lch);
    result->emphasis = t.emphasis;
    return nxoNoErr;
}
