/*
 * Turns C, M, Y percentages into C, M, Y, K by one of many black-generation rules chosen by the
 * settings' type. For types that use it, the black is then replaced with the user's black curve
 * and the colour is converted again. nxoSeparate and nxoSeparateNeutralAware both go through
 * separate, and differ only in whether GCR types take the neutral-aware rule. Most rule functions
 * compute a black and hand it, with the maxima and grey reduction, to nxoCMYToCMYKLimited. The two
 * hooks are process-wide state set by nxoSetBlackGenerationHooks and read only by
 * nxoSeparateWithHooks.
 */
#include "print/NxoSeparation.h"

#include "foundation/numerics/NxoInterpolate.h"

#include <algorithm>
#include <cmath>

namespace {

NxoBlackHook blackGenerationHook = nullptr;
NxoBlackHook underColourRemovalHook = nullptr;

// 24 halvings narrow the range 0..100 to about 6e-6 of grey.
constexpr int blackCurveHalvings = 24;
constexpr double blackTolerance = 1.2e-7;

double percent(double v)
{
    return std::clamp(v, 0.0, 100.0);
}

void generateBlack(const NxoSeparationSettings& s, double C, double M, double Y, bool neutralAware, double* out)
{
    const NxoGreyReduction* reduction = &s.greyReduction;
    // Test1 and Test3 share the MaxK rule, and GCR1..GCR4 reach the UCR branch by fallthrough
    // unless neutralAware is set. Unknown types get Simple.
    switch (s.type) {
    case nxoSepHooks:
        nxoSeparateWithHooks(C, M, Y, out);
        return;
    case nxoSepTC40:
        nxoSeparateTC40(C, M, Y, out);
        return;
    case nxoSepGCR1:
    case nxoSepGCR2:
    case nxoSepGCR3:
    case nxoSepGCR4:
        if (neutralAware) {
            nxoSeparateNeutralGCR(C, M, Y, out);
            return;
        }
        [[fallthrough]];
    case nxoSepUCR:
        // UCR shapes with the exponent 5, GCR1..GCR4 with 4..1.
        nxoSeparateGCR(C, M, Y, nxoSepMaxK - s.type, s.startK, s.widthK, s.maxima, reduction, out);
        return;
    case nxoSepMaxK:
    case nxoSepTest1:
    case nxoSepTest3:
        nxoSeparateMaxK(C, M, Y, s.startK, s.maxima, reduction, out);
        return;
    case nxoSepDuplexCK:
    case nxoSepDuplexMK:
    case nxoSepDuplexYK:
    case nxoSepTriplexCMK:
    case nxoSepTriplexCYK:
    case nxoSepTriplexMYK:
        // Black here is maxima[3] percent of a source channel, and the settings' total from
        // nxoSeparationTotalMaxima caps the sum of the four inks.
        nxoSeparateDuplexTriplex(C, M, Y, s.type, s.maxima[3], nxoSeparationTotalMaxima(&s), out);
        return;
    case nxoSepNoK:
        nxoSeparateNoK(C, M, Y, s.maxima, reduction, out);
        return;
    case nxoSepTest2:
        nxoSeparateMinMaxK(C, M, Y, s.maxima, reduction, out);
        return;
    default:
        nxoSeparateSimple(C, M, Y, out);
    }
}

// The greys whose base black is the black the type gave, bisected from both
// sides: one grey where the base rises, an interval where it is flat (no
// black below the start grey). In a flat stretch the colour's own grey
// component is taken, clamped into it, so that white keeps the curve's black
// at 0 and a grey keeps the curve's black at that grey.
double greyOfBlack(const NxoToneCurves& curve, double black, double colourGrey)
{
    const auto base = [&curve](double grey) { return percent(curve.baseValue(0, grey)); };
    // Bisection keeps hi at a grey whose base reaches black within the tolerance, so hi ends at
    // the lowest such grey. The test at 0 below catches a base already there, which bisection
    // alone would leave at about 6e-6.
    double lo = 0.0, hi = 100.0;
    for (int i = 0; i < blackCurveHalvings; ++i) {
        const double mid = (lo + hi) / 2.0;
        (base(mid) >= black - blackTolerance ? hi : lo) = mid;
    }
    const double first = base(0.0) >= black - blackTolerance ? 0.0 : hi;
    lo = 0.0;
    hi = 100.0;
    for (int i = 0; i < blackCurveHalvings; ++i) {
        const double mid = (lo + hi) / 2.0;
        (base(mid) <= black + blackTolerance ? lo : hi) = mid;
    }
    // Mirror of the first search: the highest grey whose base does not exceed black, or 100 when
    // even base(100) does not.
    const double last = base(100.0) <= black + blackTolerance ? 100.0 : lo;
    // For a base that is 0 up to grey 20 and rises after, black 0 gives the interval 0..about 20.
    // A colour grey of 10 stays 10, and a colour grey of 50 becomes about 20.
    return std::clamp(colourGrey, std::min(first, last), std::max(first, last));
}

void separate(const NxoSeparationSettings* settings, double C, double M, double Y, bool neutralAware, double* out)
{
    if (!settings) {
        nxoSeparateSimple(C, M, Y, out);
        return;
    }
    generateBlack(*settings, C, M, Y, neutralAware, out);
    const NxoToneCurves* curve = settings->blackCurve;
    if (!nxoSeparationUsesBlackCurve(settings->type) || !curve || curve->pointCount[0] < 2)
        return;
    // The base table holds the black the settings give each grey: the grey
    // whose black the type produced here is looked up there, and the curve
    // gives the black the user asks for at that grey.
    const double black = curve->evaluate(greyOfBlack(*curve, out[3], std::min({C, M, Y})), 0);
    // The second conversion starts again from the original C, M, Y, which arrived by value, not
    // from the first result in out. So out may alias the input, and the type's own removal is
    // replaced rather than applied twice.
    nxoCMYToCMYKLimited(C, M, Y, black, settings->maxima, out, &settings->greyReduction);
}

} // namespace

void nxoSetBlackGenerationHooks(NxoBlackHook blackGeneration, NxoBlackHook underColourRemoval)
{
    blackGenerationHook = blackGeneration;
    underColourRemovalHook = underColourRemoval;
}

void nxoSeparate(const NxoSeparationSettings* settings, double C, double M, double Y, double* out)
{
    separate(settings, C, M, Y, false, out);
}

void nxoSeparateNeutralAware(const NxoSeparationSettings* settings, double C, double M, double Y, double* out)
{
    separate(settings, C, M, Y, true, out);
}

void nxoSeparateSimple(double C, double M, double Y, double* out)
{
    nxoCMYToCMYK(C, M, Y, std::min({C, M, Y}), out);
}

void nxoSeparateWithHooks(double C, double M, double Y, double* out)
{
    const double g = std::min({C, M, Y});
    // A null hook falls back to the grey component itself; nothing here is clamped or limited.
    const double black = blackGenerationHook ? blackGenerationHook(g) : g;
    const double removal = underColourRemovalHook ? underColourRemovalHook(g) : g;
    out[0] = C - removal;
    out[1] = M - removal;
    out[2] = Y - removal;
    out[3] = black;
}

void nxoSeparateTC40(double C, double M, double Y, double* out)
{
    const double d = std::min({C, M, Y}) / 100.0;
    // For grey 20 (d 0.2), e = 0.2 (0.7 + 0.18 − 0.024) = 0.1712, giving black 17.12 with 2.88
    // removed from each channel. At d 0.5 and d 1, e equals d and nothing is removed. Between
    // those two points the removal is negative, so the channels gain ink before the clamp.
    const double e = d * (0.7 + 0.9 * d - 0.6 * d * d);
    const double removal = 100.0 * (d - e);
    out[0] = percent(C - removal);
    out[1] = percent(M - removal);
    out[2] = percent(Y - removal);
    out[3] = percent(100.0 * e);
}

void nxoSeparateGCR(double C, double M, double Y, int exponent, double startK, double widthK, const double* maxima,
                    const NxoGreyReduction* reduction, double* out)
{
    const double mn = std::min({C, M, Y}) / 100.0;
    const double mx = std::max({C, M, Y}) / 100.0;
    const double startGrey = nxoFindStartGrey(startK, maxima, reduction);
    // a is the grey's place between the start grey and 100, and is 0 at or below the start grey.
    // nxoFindStartGrey returns at most 90, so the divisor is at least 10.
    const double a = std::clamp((100.0 * mn - startGrey) / (100.0 - startGrey), 0.0, 1.0);
    double shaped = a;
    // widthK splits the exponent between the smallest and the largest channel. A factor whose
    // exponent is not positive, or whose channel is 0, is left out.
    const double minExponent = (1.0 - widthK) * exponent;
    const double maxExponent = widthK * exponent;
    if (mn > 0.0 && minExponent > 0.0)
        shaped *= std::pow(mn, minExponent);
    if (mx > 0.0 && maxExponent > 0.0)
        shaped *= std::pow(mx, maxExponent);
    // With C = M = Y = 50, start grey 0, exponent 1 and widthK 0.5: a = 0.5 and shaped = 0.5 ·
    // 0.5^0.5 · 0.5^0.5 = 0.25. The bump 0.1 (a − a²) adds 0.025, so black is 27.5 for a black
    // maximum of 100. The bump is 0 at a = 0 and at a = 1.
    const double black = percent((shaped + 0.1 * (a - a * a)) * maxima[3]);
    nxoCMYToCMYKLimited(C, M, Y, black, maxima, out, reduction);
}

void nxoSeparateMaxK(double C, double M, double Y, double startK, const double* maxima,
                     const NxoGreyReduction* reduction, double* out)
{
    const double startGrey = nxoFindStartGrey(startK, maxima, reduction);
    const double black = percent(nxoLerp(startGrey, 0.0, 100.0, 100.0, std::min({C, M, Y})));
    nxoCMYToCMYKLimited(C, M, Y, black, maxima, out, reduction);
}

void nxoSeparateDuplexTriplex(double C, double M, double Y, int type, double maxK, double total, double* out)
{
    const bool keepC = type == nxoSepDuplexCK || type == nxoSepTriplexCMK || type == nxoSepTriplexCYK;
    const bool keepM = type == nxoSepDuplexMK || type == nxoSepTriplexCMK || type == nxoSepTriplexMYK;
    const bool keepY = type == nxoSepDuplexYK || type == nxoSepTriplexCYK || type == nxoSepTriplexMYK;
    // The source is the first channel not kept in the order Y, M, C: Y for CK, MK and CMK; M for
    // YK and CYK; C for MYK.
    const double source = !keepY ? Y : !keepM ? M : C;
    out[0] = keepC ? C : 0.0;
    out[1] = keepM ? M : 0.0;
    out[2] = keepY ? Y : 0.0;
    out[3] = maxK / 100.0 * source;
    const double cmy = out[0] + out[1] + out[2];
    // Take CK with C 80, M 40, Y 60, black maximum 100 and total 120: out is 80, 0, 0 with K 60.
    // The sum 140 exceeds 120, so C is scaled by 60 / 80 to 60, while black is not reduced. The
    // cmy > 0 test keeps the division away from zero.
    if (cmy + out[3] > total && cmy > 0.0)
        for (int i = 0; i < 3; ++i)
            out[i] *= (total - out[3]) / cmy;
}

void nxoSeparateNoK(double C, double M, double Y, const double* maxima, const NxoGreyReduction* reduction, double* out)
{
    nxoCMYToCMYKLimited(C, M, Y, 0.0, maxima, out, reduction);
}

void nxoSeparateMinMaxK(double C, double M, double Y, const double* maxima, const NxoGreyReduction* reduction,
                        double* out)
{
    // C 50, M 20, Y 80 give black 20 · 80 / 100 = 16. A full grey of 100 gives 100, and any
    // channel at 0 gives none.
    nxoCMYToCMYKLimited(C, M, Y, std::min({C, M, Y}) * std::max({C, M, Y}) / 100.0, maxima, out, reduction);
}

void nxoSeparateNeutralGCR(double C, double M, double Y, double* out)
{
    const double channels[3] = {C, M, Y};
    const double average = (C + M + Y) / 3.0;
    double squares = 0.0;
    for (double c : channels)
        squares += (c - average) * (c - average);
    const double deviation = std::sqrt(squares);
    // deviation is the root of the summed squared distances from the mean, not divided by 3.
    // Neutrality falls linearly from 1 at deviation 0 to 0 at deviation 20 and beyond.
    const double neutrality = deviation <= 20.0 ? 1.0 - deviation / 20.0 : 0.0;
    const double g = std::min({C, M, Y});
    // Each channel loses g²/c, so the smallest channel loses all of itself and larger ones lose
    // less. The g > 0 test keeps c = 0 out of the division.
    for (int i = 0; i < 3; ++i) {
        const double c = channels[i];
        // A strong channel of a clearly coloured tone keeps all its ink.
        out[i] = c > 86.0 && deviation > 20.0 ? c : std::max(0.0, g > 0.0 ? c - g * g / c : c);
    }
    // For C 60, M 40, Y 40: deviation is about 16.3 and neutrality about 0.18. Out C is 60 − 1600
    // / 60 ≈ 33.3, M and Y are 0, and black is 40 (1 − 0.3 · 0.82) ≈ 30.2.
    out[3] = std::min(100.0, g * (1.0 - 0.3 * (1.0 - neutrality)));
}

double nxoFindStartGrey(double target, const double* maxima, const NxoGreyReduction* reduction)
{
    // The scan stops at the first level whose distance grows, so it finds the first local minimum.
    // The huge start value lets level 0 always be taken, and on equal distances the later level
    // wins. The result is a whole level in 0..90.
    double best = 3.4e38;
    int found = 0;
    for (int level = 0; level <= 90; ++level) {
        double out[4];
        nxoCMYToCMYKLimited(level, level, level, 0.0, maxima, out, reduction);
        const double d = std::fabs(target - std::min({out[0], out[1], out[2]}));
        if (d > best)
            break;
        best = d;
        found = level;
    }
    return found;
}
