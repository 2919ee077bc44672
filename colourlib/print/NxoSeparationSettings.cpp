/*
 * Creates, copies, fills, names and stores CMYK separation settings records.
 * nxoSeparationSettingsSet checks every value before it changes anything, stores the fields, then
 * builds the black curve, and derives the grey reduction last. That order matters because both
 * later steps run nxoSeparate on the record itself: the curve's base table needs the newly stored
 * maxima, and the grey reduction sees the finished curve. Reading a parameter group and applying a
 * preset fill the record through the same checks, and the ten-row preset table is shared by the
 * whole process.
 */
#include "print/NxoSeparationSettings.h"

#include "colour/NxoSignatures.h"
#include "foundation/NxoMemory.h"
#include "foundation/NxoParamValues.h"
#include "foundation/numerics/NxoVector.h"
#include "print/NxoSeparation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Indexed by type, so it must keep exactly nxoSeparationTypeCount entries in enum order;
// nxoSeparationName uses it only after checking the type's range.
const char* const typeNames[nxoSeparationTypeCount] = {
    "Simple",   "PS",       "TC40",     "UCR",        "GCR1",       "GCR2",       "GCR3", "GCR4",  "MaxK",  "Varnholt",
    "DuplexCK", "DuplexMK", "DuplexYK", "TriplexCMK", "TriplexCYK", "TriplexMYK", "NoK",  "Test1", "Test2", "Test3"};

struct Preset {
    std::int16_t type;
    double startK;
    double maxima[4];
};

// Process-wide: applying a NoK row writes its fixed maxima into the row.
Preset presets[nxoSeparationPresetCount] = {
    {nxoSepGCR2, 30, {90, 80, 80, 95}},     {nxoSepUCR, 60, {100, 100, 100, 100}},
    {nxoSepGCR4, 45, {60, 55, 55, 90}},     {nxoSepGCR4, 40, {65, 55, 55, 100}},
    {nxoSepGCR3, 40, {100, 100, 100, 100}}, {nxoSepGCR4, 0, {100, 100, 100, 85}},
    {nxoSepMaxK, 5, {100, 100, 100, 100}},  {nxoSepGCR2, 0, {40, 60, 60, 100}},
    {nxoSepGCR3, 40, {60, 60, 60, 100}},    {nxoSepGCR3, 40, {100, 100, 100, 100}},
};

// The total of four maxima at 100 percent; at or above it the separation cannot overshoot the ink
// limit, so no grey reduction is derived.
constexpr double fullTotal = 400.0;
// Upper bound on the grey reduction's strength, applied after both search passes.
constexpr double strongestReduction = 0.8;

bool inRange(double v, double lo, double hi)
{
    return v >= lo && v <= hi; // false for NaN
}

// 0 when the values describe settings the separation supports.
NxoErr checkValues(int type, double startK, double widthK, const double* maxima)
{
    // The negated comparisons in inRange also reject NaN for StartK and WidthK.
    if (type < 0 || type >= nxoSeparationTypeCount || !inRange(startK, 0.0, 100.0) || !inRange(widthK, 0.0, 1.0)
        || !maxima)
        return nxoErrBadArgument;
    for (int i = 0; i < 4; ++i)
        if (!inRange(maxima[i], 0.0, 100.0))
            return nxoErrBadArgument;
    return nxoNoErr;
}

// Writes no black curve and no grey reduction; callers set or clear those themselves.
void store(NxoSeparationSettings& s, int type, double startK, double widthK, const double* maxima)
{
    s.type = std::int16_t(type);
    s.startK = startK;
    s.widthK = widthK;
    std::memcpy(s.maxima, maxima, sizeof s.maxima);
}

double outputSum(const double* out)
{
    return out[0] + out[1] + out[2] + out[3];
}

// Raises the reduction's strength where the grey t overshoots the total.
void considerGrey(NxoSeparationSettings& s, double t, double total, bool onlyAboveTotal, int* bestLevel)
{
    double out[4];
    nxoSeparate(&s, t, t, t, out);
    const double sum = outputSum(out);
    if (onlyAboveTotal && !(total < sum))
        return;
    const double w = nxoGreyTentWeight(t, t, t, t);
    if (!(w > 0.5))
        return;
    // The share to remove so that sum falls to total, divided by the tent weight so that the
    // weighted reduction reaches it at this grey. With total 330, sum 360 and w 1, the candidate
    // is 1 − 330/360 ≈ 0.083.
    const double candidate = (1.0 - total / sum) / w;
    // Only a stronger candidate wins. A grey below the total gives a negative candidate, so in the
    // fine pass it never replaces a positive strength.
    if (candidate > s.greyReduction.strength) {
        s.greyReduction.strength = candidate;
        s.greyReduction.peak = t;
        *bestLevel = int(t);
    }
}

// Finds the share of ink to take off around the grey where the separation
// overshoots the total of the maxima most, fading out with the tent weight.
void deriveGreyReduction(NxoSeparationSettings& s)
{
    s.greyReduction.enabled = 0;
    s.greyReduction.strength = 0.0;
    // Also 400 for a record whose maxima are all 100, as nxoSeparationSettingsNew makes; such a
    // record keeps the reduction disabled.
    const double total = nxoSeparationTotalMaxima(&s);
    if (total >= fullTotal)
        return;
    int best = 0;
    // Coarse pass over grey levels 0, 10, …, 100 that counts only greys whose separated sum
    // exceeds the total.
    for (int t = 0; t <= 100; t += 10)
        considerGrey(s, t, total, true, &best);
    // Fine pass over whole levels within 5 of the coarse peak. The upper bound is re-evaluated on
    // every iteration, so it moves with best when a stronger level is found; the lower bound is
    // fixed at the start.
    if (s.greyReduction.strength != 0.0)
        for (int level = std::max(0, best - 5); level <= std::min(100, best + 5); ++level)
            considerGrey(s, level, total, false, &best);
    s.greyReduction.strength = std::min(s.greyReduction.strength, strongestReduction);
    // Enabled whenever the total is below 400, even if no grey overshoots and the strength stays
    // 0.
    s.greyReduction.enabled = 1;
}

int truncated(double v)
{
    constexpr double limit = double(std::numeric_limits<int>::max());
    // Clamps before converting, since converting a double outside int's range is undefined; NaN
    // becomes 0.
    return std::isnan(v) ? 0 : int(std::clamp(v, -limit, limit));
}

} // namespace

NxoSeparationSettings* nxoSeparationSettingsNew()
{
    auto* s = static_cast<NxoSeparationSettings*>(nxoAllocPtr(sizeof(NxoSeparationSettings)));
    if (!s)
        return nullptr;
    // Zeroing leaves blackCurve null and the grey reduction disabled with strength 0 before the
    // defaults are stored.
    std::memset(s, 0, sizeof *s);
    const double full[4] = {100.0, 100.0, 100.0, 100.0};
    store(*s, nxoSepSimple, 0.0, 1.0, full);
    return s;
}

NxoSeparationSettings* nxoSeparationSettingsClone(const NxoSeparationSettings* settings)
{
    if (!settings)
        return nxoSeparationSettingsNew();
    auto* s = static_cast<NxoSeparationSettings*>(nxoAllocPtr(sizeof(NxoSeparationSettings)));
    if (!s)
        return nullptr;
    // The byte copy also copies the source's curve pointer, which is replaced at once, so the two
    // records never share a curve block.
    std::memcpy(s, settings, sizeof *s);
    if (settings->blackCurve) {
        s->blackCurve = static_cast<NxoToneCurves*>(nxoAllocPtr(sizeof(NxoToneCurves)));
        // On allocation failure blackCurve stays null, so the copy simply has no curve.
        if (s->blackCurve)
            std::memcpy(s->blackCurve, settings->blackCurve, sizeof(NxoToneCurves));
    }
    return s;
}

void nxoSeparationSettingsDispose(NxoSeparationSettings* settings)
{
    if (!settings)
        return;
    nxoFreePtr(settings->blackCurve);
    nxoFreePtr(settings);
}

NxoErr nxoSeparationSettingsSet(NxoSeparationSettings* settings, int type, double startK, double widthK,
                                const double* maxima, int count, const double* x, const double* y)
{
    if (!settings)
        return nxoNoErr;
    if (NxoErr err = checkValues(type, startK, widthK, maxima))
        return err;
    // The points are checked here, before store, so refused points leave the record untouched.
    // Only an allocation failure inside SetBlackCurve leaves the new fields stored with no curve.
    if (count != 0)
        if (NxoErr err = nxoToneCurvePointsCheck(count, x, y))
            return err;
    store(*settings, type, startK, widthK, maxima);
    const NxoErr err = nxoSeparationSettingsSetBlackCurve(settings, count, x, y);
    // Runs even when the curve step failed, so the reduction always matches the stored maxima.
    deriveGreyReduction(*settings);
    return err;
}

NxoErr nxoSeparationSettingsSetBlackCurve(NxoSeparationSettings* settings, int count, const double* x, const double* y)
{
    if (!settings)
        return nxoNoErr;
    if (count == 0) {
        nxoFreePtr(settings->blackCurve);
        settings->blackCurve = nullptr;
        return nxoNoErr;
    }
    if (NxoErr err = nxoToneCurvePointsCheck(count, x, y))
        return err;
    // The new block is taken before the old one is freed. Without a curve attached, nxoSeparate
    // below gives the plain black that the user points reshape.
    auto* curve = static_cast<NxoToneCurves*>(nxoAllocPtr(sizeof(NxoToneCurves)));
    // The base table is the black of the settings without a curve.
    nxoFreePtr(settings->blackCurve);
    settings->blackCurve = nullptr;
    if (!curve)
        return nxoErrNoMemory;
    curve->initSpline(nxoSigGray, count, -1);
    for (int i = 0; i < nxoToneCurveBaseSize; ++i) {
        // Evenly spaced greys from 0 to 100 percent; the last index maps exactly to 100.
        const double v = i * 100.0 / (nxoToneCurveBaseSize - 1);
        double out[4];
        nxoSeparate(settings, v, v, v, out);
        // Only the black channel (index 3) of each grey forms the base.
        curve->base[0][i] = out[3];
    }
    std::memcpy(curve->x[0], x, count * sizeof(double));
    std::memcpy(curve->y[0], y, count * sizeof(double));
    if (NxoErr err = curve->update(-1)) {
        nxoFreePtr(curve);
        return err;
    }
    settings->blackCurve = curve;
    return nxoNoErr;
}

NxoErr nxoSeparationSettingsGet(const NxoSeparationSettings* settings, int* type, double* startK, double* widthK,
                                double* maxima, int* count, double* x, double* y)
{
    if (!settings)
        return nxoErrBadArgument;
    if (type)
        *type = settings->type;
    if (startK)
        *startK = settings->startK;
    if (widthK)
        *widthK = settings->widthK;
    if (maxima)
        std::memcpy(maxima, settings->maxima, sizeof settings->maxima);
    if (count) {
        const NxoToneCurves* curve = settings->blackCurve;
        // The stored point count is clamped so that a corrupt count cannot read past the curve
        // arrays.
        const int points = curve ? std::clamp<int>(curve->pointCount[0], 0, nxoToneCurveMaxPoints) : 0;
        // The caller's room limits the copy, while *count returns the curve's full count. With a
        // 12-point curve and room for 8, eight points are copied and 12 is returned.
        const int copied = std::clamp(*count, 0, points);
        if (x && copied > 0)
            std::memcpy(x, curve->x[0], copied * sizeof(double));
        if (y && copied > 0)
            std::memcpy(y, curve->y[0], copied * sizeof(double));
        *count = points;
    }
    return nxoNoErr;
}

int nxoSeparationUsesBlackCurve(int type)
{
    // Types UCR through MaxK (3..8) and NoK.
    return (type >= nxoSepUCR && type <= nxoSepMaxK) || type == nxoSepNoK ? 1 : 0;
}

void nxoSeparationName(const NxoSeparationSettings* settings, std::string* text, int detailed)
{
    if (!text)
        return;
    text->clear();
    if (!settings)
        return;
    const NxoSeparationSettings& s = *settings;
    const bool known = s.type >= 0 && s.type < nxoSeparationTypeCount;
    *text = known ? typeNames[s.type] : "Untitled";
    const int startK = truncated(s.startK);
    // 100.5 so that a width of 0.7 reads 70.
    const int width = truncated(s.widthK * 100.5);
    char suffix[96];
    if (s.type == nxoSepNoK)
        std::snprintf(suffix, sizeof suffix, "-%d", truncated(s.maxima[0] + s.maxima[1] + s.maxima[2]));
    else if (detailed)
        std::snprintf(suffix, sizeof suffix, "-%d-%d-%d/%d/%d/%d", startK, width, truncated(s.maxima[0]),
                      truncated(s.maxima[1]), truncated(s.maxima[2]), truncated(s.maxima[3]));
    else
        std::snprintf(suffix, sizeof suffix, "-%d-%d-%d", startK, width, truncated(nxoSeparationTotalMaxima(&s)));
    *text += suffix;
}

NxoErr nxoSeparationSettingsRead(NxoSeparationSettings* settings, const NxoParamTree* tree)
{
    const NxoParamTree* group = nxoParamTreeFindGroup(tree, "Separation");
    if (!settings || !group)
        return nxoErrNotFound;
    // Without an "SepID" entry the type defaults to GCR3.
    const int type = nxoParamGetInt(group, "SepID", nxoSepGCR3);
    double startK = 0.0;
    double widthK = 1.0;
    double maxK = 95.0;
    double total = 360.0;
    bool reads = nxoParamReadDouble(group, "StartK", &startK) && nxoParamReadDouble(group, "WidthK", &widthK)
                 && nxoParamReadDouble(group, "MaxK", &maxK) && nxoParamReadDouble(group, "MaxCMYK", &total);
    // Channels without their own entry share what the total leaves to them.
    const double share = std::max(0.0, (total - maxK) / 3.0);
    double maxima[4] = {share, share, share, maxK};
    reads = reads && nxoParamReadDouble(group, "MaxC", &maxima[0]) && nxoParamReadDouble(group, "MaxM", &maxima[1])
            && nxoParamReadDouble(group, "MaxY", &maxima[2]);
    // Any failed read rejects the whole group before the record is touched.
    if (!reads)
        return nxoErrBadArgument;
    if (NxoErr err = checkValues(type, startK, widthK, maxima))
        return err;
    store(*settings, type, startK, widthK, maxima);
    // A black curve would have been built for the old values, so it is dropped. The grey reduction
    // is not re-derived here.
    nxoFreePtr(settings->blackCurve);
    settings->blackCurve = nullptr;
    return nxoNoErr;
}

NxoErr nxoSeparationSettingsWrite(const NxoSeparationSettings* settings, NxoParamTree* tree)
{
    if (!settings || !tree)
        return nxoErrNotFound;
    NxoParamTree* group = nxoParamTreeGroup(tree, "Separation");
    if (!group)
        return nxoErrNoMemory;
    NxoErr err = nxoParamSetInt(group, "SepID", settings->type);
    // "MaxCMYK" is written as the derived sum. Reading uses it only to give default maxima to
    // channels that lack their own entries.
    const struct {
        const char* name;
        double value;
    } entries[] = {{"StartK", settings->startK},
                   {"WidthK", settings->widthK},
                   {"MaxC", settings->maxima[0]},
                   {"MaxM", settings->maxima[1]},
                   {"MaxY", settings->maxima[2]},
                   {"MaxK", settings->maxima[3]},
                   {"MaxCMYK", nxoSeparationTotalMaxima(settings)}};
    // Stops at the first failing call, and that call's code is returned. Entries written before it
    // stay in the tree.
    for (const auto& entry : entries)
        if (!err)
            err = nxoParamSetDouble(group, entry.name, entry.value);
    return err;
}

NxoErr nxoSeparationSettingsPreset(NxoSeparationSettings* settings, int index)
{
    if (!settings || index >= nxoSeparationPresetCount)
        return nxoErrBadArgument;
    // Checked after the upper bound, so a negative index with non-null settings returns 0 without
    // changing anything.
    if (index < 0)
        return nxoNoErr;
    Preset& row = presets[index];
    if (row.type == nxoSepNoK) {
        const double noBlack[4] = {100.0, 100.0, 100.0, 0.0};
        std::memcpy(row.maxima, noBlack, sizeof row.maxima);
    }
    // Presets always use WidthK 1 and no black curve, so an existing curve is removed.
    return nxoSeparationSettingsSet(settings, row.type, row.startK, 1.0, row.maxima, 0, nullptr, nullptr);
}

int nxoSeparationSettingsFindPreset(const NxoSeparationSettings* settings)
{
    if (!settings)
        return -1;
    for (int i = 0; i < nxoSeparationPresetCount; ++i)
        if (presets[i].type == settings->type && nxoVecDistSq(4, presets[i].maxima, settings->maxima) < 5.0)
            return i;
    return -1;
}

double nxoSeparationTotalMaxima(const NxoSeparationSettings* settings)
{
    if (!settings)
        return -1.0;
    return settings->maxima[0] + settings->maxima[1] + settings->maxima[2] + settings->maxima[3];
}
