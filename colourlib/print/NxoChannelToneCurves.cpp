/*
 * Provides per-channel tone curves on 0..100 %, each the sum of a base table and a residual
 * through the channel's control points. update refits that residual from y minus the base at each
 * point, as spline coefficients or as plain values, so it must run after points or the base change
 * and before evaluate sees them. inverse bisects evaluate, and the map and apply functions convert
 * 8- and 16-bit codes to percent and back through these. write stores the point lists in a
 * parameter tree; read loads them into a copy, refits it, and commits the copy only on success.
 */
#include "print/NxoChannelToneCurves.h"

#include "foundation/NxoMemory.h"
#include "foundation/NxoParamValues.h"
#include "foundation/numerics/NxoInterpolate.h"
#include "foundation/numerics/NxoNumericConstants.h"
#include "foundation/numerics/NxoSpline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Base entry b lies at b * baseStep percent, so the first is at 0 and the last at 100.
constexpr double baseStep = 100.0 / (nxoToneCurveBaseSize - 1);
// After 24 halvings, the inverse's interval is 100 / 2^24 % wide.
constexpr int inverseHalvings = 24;
constexpr double codes8 = 2.55;    // 8-bit codes per percent
constexpr double codes16 = 655.35; // 16-bit codes per percent
// Codes are truncated, but a value this close below a whole code counts as
// reaching it: the spline's rounding and the inverse's search (it ends within
// 100 / 2^24 %, under 0.004 of a 16-bit step) would otherwise take a step off
// values that lie on a code, and an identity curve would change pixels.
constexpr double codeTolerance = 0.01;

// -1 chooses every channel; 0 up to nxoToneCurveChannels - 1 chooses one.
bool validChannelChoice(int channel)
{
    return channel >= -1 && channel < nxoToneCurveChannels;
}

bool chosen(int channel, int choice)
{
    return choice == -1 || channel == choice;
}

bool isPercent(double v)
{
    return v >= 0.0 && v <= 100.0; // false for NaN
}

// Calls visit(ch) for the chosen channels below the signature's channel
// count until one returns a code.
template <typename Visit>
NxoErr forChosenChannels(const NxoToneCurves& curves, int channel, Visit visit)
{
    if (!validChannelChoice(channel))
        return nxoErrBadArgument;
    // A single chosen channel at or above the signature's count is visited by nothing and still
    // answers nxoNoErr.
    const int channels = curves.activeChannels();
    for (int ch = 0; ch < channels; ++ch)
        if (chosen(ch, channel))
            if (NxoErr err = visit(ch))
                return err;
    return nxoNoErr;
}

NxoErr initCurves(NxoToneCurves& curves, std::int32_t kind, NxoSignature signature, int count, int channel)
{
    // These fields are set before the arguments are checked, so a refused call still changes them.
    curves.format = nxoToneCurveFormat;
    curves.signature = std::int32_t(signature);
    curves.kind = kind;
    if (count > nxoToneCurveMaxPoints || !validChannelChoice(channel))
        return nxoErrBadArgument;
    // A count below 2 becomes 2, the fewest points a curve needs.
    count = std::max(count, 2);
    for (int ch = 0; ch < nxoToneCurveChannels; ++ch) {
        if (!chosen(ch, channel))
            continue;
        curves.pointCount[ch] = count;
        std::fill_n(curves.x[ch], nxoToneCurveMaxPoints, 0.0);
        std::fill_n(curves.y[ch], nxoToneCurveMaxPoints, 0.0);
        for (auto& array : curves.residual)
            std::fill_n(array[ch], nxoToneCurveMaxPoints, 0.0);
        for (int j = 0; j < count; ++j)
            curves.x[ch][j] = curves.y[ch][j] = j * 100.0 / (count - 1);
        // A zero base leaves the whole identity to the residual.
        std::fill_n(curves.base[ch], nxoToneCurveBaseSize, 0.0);
    }
    return curves.update(channel);
}

// The code of a percentage: percent x codesPerPercent truncated (or rounded
// half up), at most maxCode.
template <typename Word>
Word toCode(double percent, double codesPerPercent, double below)
{
    constexpr double maxCode = std::numeric_limits<Word>::max();
    // In 16 bits, 50 % gives 32767.5 + 0.01 and truncates to 32767. In 8 bits with 0.5 added, 50 %
    // gives 128. The min keeps 100 % plus the added part from passing the largest code.
    return Word(std::min(maxCode, std::floor(std::clamp(percent, 0.0, 100.0) * codesPerPercent + below)));
}

template <typename Word, typename Map>
NxoErr applyMap(const NxoToneCurves& curves, const Word* source, Word* destination, int pixelCount, int gap, Map map)
{
    if (!source || !destination || pixelCount < 0 || gap < 0)
        return nxoErrBadArgument;
    const int channels = curves.activeChannels();
    // Each pixel is activeChannels() mapped values followed by gap words that are skipped in both
    // buffers and never written. With 4 channels and gap 1, pixel p starts at word 5p.
    for (int p = 0; p < pixelCount; ++p) {
        for (int j = 0; j < channels; ++j)
            destination[j] = map(source[j], j);
        source += channels + gap;
        destination += channels + gap;
    }
    return nxoNoErr;
}

NxoErr setChannelPoints(NxoParamTree* group, const char* name, int count, const double* values)
{
    NxoParamTree* points = nxoParamTreeNew();
    if (!points)
        return nxoErrNoMemory;
    NxoErr err = nxoParamSetIndexedDoubles(points, count, values);
    if (err) {
        // The new subtree is disposed only when it was not attached to the group.
        nxoParamTreeDispose(points, 1);
        return err;
    }
    err = nxoParamTreeSet(group, name, nxoParamGroup, NxoParamValue(points));
    if (err)
        nxoParamTreeDispose(points, 1);
    return err;
}

NxoErr writeChannel(const NxoToneCurves& curves, int channel, NxoParamTree* group)
{
    const int count = curves.pointCount[channel];
    NxoErr err = nxoParamSetInt(group, "nPoints", count);
    if (!err)
        err = setChannelPoints(group, "CurveX", count, curves.x[channel]);
    if (!err)
        err = setChannelPoints(group, "CurveY", count, curves.y[channel]);
    return err;
}

// Reads one channel's group into the curves; 20003 for a point count the
// block cannot hold.
NxoErr readChannel(const NxoParamTree* group, int channel, NxoToneCurves& curves)
{
    // A missing count keeps the channel's current count, which is then checked like a read one.
    const std::int32_t count = nxoParamGetInt(group, "nPoints", curves.pointCount[channel]);
    if (count < 2 || count > nxoToneCurveMaxPoints)
        return nxoErrBadArgument;
    curves.pointCount[channel] = count;
    // A missing point keeps its value; one that is no finite number refuses the tree.
    if (!nxoParamReadIndexedDoubles(nxoParamTreeFindGroup(group, "CurveX"), count, curves.x[channel])
        || !nxoParamReadIndexedDoubles(nxoParamTreeFindGroup(group, "CurveY"), count, curves.y[channel]))
        return nxoErrBadArgument;
    return nxoNoErr;
}

} // namespace

NxoErr nxoToneCurvePointsCheck(int count, const double* x, const double* y)
{
    // Both coordinates must lie in 0..100, and x must rise strictly; an equal or falling x answers
    // nxoErrMatrixOrder instead.
    if (count < 2 || count > nxoToneCurveMaxPoints || !x || !y)
        return nxoErrBadArgument;
    for (int j = 0; j < count; ++j)
        if (!isPercent(x[j]) || !isPercent(y[j]))
            return nxoErrBadArgument;
    for (int j = 1; j < count; ++j)
        if (!(x[j] > x[j - 1]))
            return nxoErrMatrixOrder;
    return nxoNoErr;
}

NxoErr NxoToneCurves::initSpline(NxoSignature sig, int count, int channel)
{
    return initCurves(*this, nxoToneCurveSpline, sig, count, channel);
}

NxoErr NxoToneCurves::initLinear(NxoSignature sig, int count, int channel)
{
    return initCurves(*this, nxoToneCurveLinear, sig, count, channel);
}

int NxoToneCurves::activeChannels() const
{
    // A signature with more channels than the block holds is limited to the stored ones.
    return std::clamp<int>(nxoChannelCount(NxoSignature(signature)), 0, nxoToneCurveChannels);
}

int NxoToneCurves::equals(const NxoToneCurves& other, int channel) const
{
    if (format != other.format || signature != other.signature || !validChannelChoice(channel))
        return 0;
    const auto same = [](const double* a, const double* b, int n) { return std::equal(a, a + n, b); };
    for (int ch = 0; ch < nxoToneCurveChannels; ++ch) {
        if (!chosen(ch, channel))
            continue;
        // Whole arrays are compared, including entries past pointCount, so leftover values there
        // make two blocks differ.
        if (pointCount[ch] != other.pointCount[ch] || !same(x[ch], other.x[ch], nxoToneCurveMaxPoints)
            || !same(y[ch], other.y[ch], nxoToneCurveMaxPoints))
            return 0;
        for (int k = 0; k < 4; ++k)
            if (!same(residual[k][ch], other.residual[k][ch], nxoToneCurveMaxPoints))
                return 0;
    }
    if (kind != other.kind)
        return 0;
    for (int ch = 0; ch < nxoToneCurveChannels; ++ch)
        if (chosen(ch, channel) && !same(base[ch], other.base[ch], nxoToneCurveBaseSize))
            return 0;
    return 1;
}

double NxoToneCurves::baseValue(int channel, double at) const
{
    if (channel < 0 || channel >= nxoToneCurveChannels)
        return 0.0;
    at = std::clamp(at, 0.0, 100.0);
    // b is the base interval that holds at. At 100, b is the last index and the last entry is
    // answered directly.
    const int b = std::max(0, int(at / 100.0 * (nxoToneCurveBaseSize - 1)));
    const double* table = base[channel];
    if (b < nxoToneCurveBaseSize - 1)
        return nxoLerp(b * baseStep, table[b], (b + 1) * baseStep, table[b + 1], at);
    return table[nxoToneCurveBaseSize - 1];
}

NxoErr NxoToneCurves::update(int channel)
{
    return forChosenChannels(*this, channel, [this](int ch) -> NxoErr {
        const int count = pointCount[ch];
        if (NxoErr err = nxoToneCurvePointsCheck(count, x[ch], y[ch]))
            return err;
        double r[nxoToneCurveMaxPoints];
        // The residual is what the control point adds to the base at its own x.
        for (int j = 0; j < count; ++j)
            r[j] = y[ch][j] - baseValue(ch, x[ch][j]);
        if (kind == nxoToneCurveSpline) {
            // Fitted aside, so that a failing fit leaves the old residual.
            // Zeroed: the fit leaves the entries past the last interval as they are.
            double a[nxoToneCurveMaxPoints] = {}, b[nxoToneCurveMaxPoints] = {}, c[nxoToneCurveMaxPoints] = {},
                   d[nxoToneCurveMaxPoints] = {};
            // Spline over count - 1 intervals with second-derivative end conditions of 0.0.
            if (NxoErr err = nxoSplineCoefficients(count - 1, x[ch], r, 0.0, 0.0, nxoSplineSecondDeriv, a, b, c, d))
                return err;
            std::copy_n(a, count, residual[0][ch]);
            std::copy_n(b, count, residual[1][ch]);
            std::copy_n(c, count, residual[2][ch]);
            std::copy_n(d, count, residual[3][ch]);
        } else if (kind == nxoToneCurveLinear) {
            // The linear kind keeps the raw residuals, looked up in evaluate; the other three rows
            // are left as they were.
            std::copy_n(r, count, residual[0][ch]);
        }
        // Channels are handled in turn, so a failure leaves the earlier chosen channels refitted
        // and the later ones untouched.
        return nxoNoErr;
    });
}

double NxoToneCurves::evaluate(double at, int channel) const
{
    // An out-of-range channel is the identity.
    if (channel < 0 || channel >= nxoToneCurveChannels)
        return at;
    // The count is clamped so that a bad pointCount cannot run past the arrays.
    const int count = std::clamp<int>(pointCount[channel], 2, nxoToneCurveMaxPoints);
    double r = 0.0;
    if (kind == nxoToneCurveSpline)
        nxoSplineEval(count - 1, x[channel], residual[0][channel], residual[1][channel], residual[2][channel],
                      residual[3][channel], at, &r);
    else if (kind == nxoToneCurveLinear)
        r = nxoTableLookup(count, x[channel], residual[0][channel], at);
    // With a kind that is neither spline nor linear, r stays 0 and the curve is the base alone.
    return std::clamp(baseValue(channel, at) + r, 0.0, 100.0);
}

double nxoToneCurvesInverseProbe(double at, void* probeData)
{
    const auto* probe = static_cast<const NxoToneCurvesProbe*>(probeData);
    // Turns the void pointer back into the curves and channel for the bisection.
    return probe->curves->evaluate(at, probe->channel);
}

double NxoToneCurves::inverse(double value, int channel) const
{
    NxoToneCurvesProbe probe{this, channel};
    double at = 0.0;
    // Searches 0..100 for the input whose curve value meets value, halving the interval 24 times.
    nxoBisectInverse(nxoToneCurvesInverseProbe, value, 0.0, 100.0, inverseHalvings, &at, &probe);
    return std::clamp(at, 0.0, 100.0);
}

std::uint8_t NxoToneCurves::map8(std::uint8_t code, int channel) const
{
    // Rounds half up, so the code that is nearest the curve's output wins.
    return toCode<std::uint8_t>(evaluate(code / codes8, channel), codes8, 0.5);
}

std::uint8_t NxoToneCurves::inverseMap8(std::uint8_t code, int channel) const
{
    // The inverse truncates with a small tolerance, so the bisection's slight shortfall does not
    // drop a code.
    return toCode<std::uint8_t>(inverse(code / codes8, channel), codes8, codeTolerance);
}

std::uint16_t NxoToneCurves::map16(std::uint16_t code, int channel) const
{
    return toCode<std::uint16_t>(evaluate(code / codes16, channel), codes16, codeTolerance);
}

std::uint16_t NxoToneCurves::inverseMap16(std::uint16_t code, int channel) const
{
    return toCode<std::uint16_t>(inverse(code / codes16, channel), codes16, codeTolerance);
}

NxoErr NxoToneCurves::apply8(const std::uint8_t* source, std::uint8_t* destination, int pixelCount, int gap) const
{
    return applyMap(*this, source, destination, pixelCount, gap, [this](std::uint8_t v, int j) { return map8(v, j); });
}

NxoErr NxoToneCurves::apply16(const std::uint16_t* source, std::uint16_t* destination, int pixelCount, int gap) const
{
    return applyMap(*this, source, destination, pixelCount, gap,
                    [this](std::uint16_t v, int j) { return map16(v, j); });
}

NxoErr NxoToneCurves::applyInverse16(const std::uint16_t* source, std::uint16_t* destination, int pixelCount,
                                     int gap) const
{
    return applyMap(*this, source, destination, pixelCount, gap,
                    [this](std::uint16_t v, int j) { return inverseMap16(v, j); });
}

// Sets every y to the base at its x, so the refit residual becomes zero and the curve follows the
// base.
NxoErr NxoToneCurves::resetToBase(int channel)
{
    const NxoErr err = forChosenChannels(*this, channel, [this](int ch) {
        const int count = std::clamp<int>(pointCount[ch], 0, nxoToneCurveMaxPoints);
        for (int j = 0; j < count; ++j)
            y[ch][j] = baseValue(ch, x[ch][j]);
        return nxoNoErr;
    });
    // The refit runs only when every chosen channel was reset.
    return err ? err : update(channel);
}

NxoErr NxoToneCurves::write(NxoParamTree* tree) const
{
    if (!tree)
        return nxoErrBadArgument;
    NxoErr err = nxoParamSetInt(tree, "DataType", signature);
    const int channels = activeChannels();
    // Groups are named by channel index as text, starting at "0"; an error stops further channels.
    for (int ch = 0; ch < channels && !err; ++ch) {
        NxoParamTree* group = nxoParamTreeNew();
        if (!group)
            return nxoErrNoMemory;
        err = writeChannel(*this, ch, group);
        if (!err)
            err = nxoParamTreeSet(tree, std::to_string(ch).c_str(), nxoParamGroup, NxoParamValue(group));
        if (err)
            nxoParamTreeDispose(group, 1);
    }
    return err;
}

NxoErr NxoToneCurves::read(const NxoParamTree* tree, int checkSignature)
{
    if (!tree)
        return nxoErrBadArgument;
    // A tree with no DataType entry gets the block's own signature as the default and passes the
    // check.
    if (checkSignature && nxoParamGetInt(tree, "DataType", signature) != signature)
        return nxoErrWrongDataType;
    // Read into a copy, so that a refused tree leaves the block as it was.
    auto* copy = static_cast<NxoToneCurves*>(nxoAllocPtr(sizeof(NxoToneCurves)));
    if (!copy)
        return nxoErrNoMemory;
    std::memcpy(copy, this, sizeof(NxoToneCurves));
    NxoErr err = nxoNoErr;
    const int channels = activeChannels();
    // A channel with no group in the tree keeps its current points.
    for (int ch = 0; ch < channels && !err; ++ch)
        if (const NxoParamTree* group = nxoParamTreeFindGroup(tree, std::to_string(ch).c_str()))
            err = readChannel(group, ch, *copy);
    // Refitting all channels also checks the points that were read, so bad ones refuse the tree.
    if (!err)
        err = copy->update(-1);
    // Only a tree that read and refitted cleanly replaces the block's contents.
    if (!err)
        std::memcpy(this, copy, sizeof(NxoToneCurves));
    nxoFreePtr(copy);
    return err;
}
