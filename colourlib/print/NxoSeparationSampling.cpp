/*
 * Provides the pieces the multi-colour separation builds on. NxoSepProgress throttles progress
 * reports. NxoSepPrinter turns device values into measured colours through a forward callback or a
 * conversion engine. Each extra ink is paired with the CMY primary opposite its hue, and inks that
 * the CMY corners already reproduce are marked unpaired. nxoBuildSepAnchors then makes two
 * parallel sets, CMY chart points and the device values they stand for: each paired ink's anchors
 * come first, then greys, then a regular grid. The anchor, device and exclusion tables are indexed
 * by the paired primary.
 */
#include "print/NxoSeparationSampling.h"

#include "print/NxoConversionEngine.h"
#include "print/NxoGeneratedCharts.h"
#include "print/NxoNeighbourInterpolation.h"
#include "print/NxoNeugebauerModel.h"
#include "print/NxoSeparationDriver.h"

#include <cmath>

namespace {

// Thirds match the grid of the four-level type, whose step is 100/3, so these anchors sit on grid
// positions.
constexpr double third = 100.0 / 3.0;
constexpr double twoThirds = 200.0 / 3.0;

using Triple = double[3];

// One row per paired primary (cyan, magenta, yellow), up to four anchors.
const Triple anchorsA1[3][4] = {
    {{0, 100, 100}, {0, twoThirds, 100}, {0, 100, twoThirds}, {third, 100, 100}},
    {{100, 0, 100}, {twoThirds, 0, 100}, {100, 0, twoThirds}, {100, third, 100}},
    {{100, 100, 0}, {twoThirds, 100, 0}, {100, twoThirds, 0}, {100, 100, third}},
};
// Half-tone anchors for type 4, which shares the device rows of the first table.
const Triple anchorsA2[3][4] = {
    {{0, 100, 100}, {0, 50, 100}, {0, 100, 50}, {50, 100, 100}},
    {{100, 0, 100}, {50, 0, 100}, {100, 0, 50}, {100, 50, 100}},
    {{100, 100, 0}, {50, 100, 0}, {100, 50, 0}, {100, 100, 50}},
};
// Three anchors per primary, used by types 5, 6 and 7.
const Triple anchorsA3[3][4] = {
    {{0, 100, 100}, {0, 50, 100}, {0, 100, 50}},
    {{100, 0, 100}, {50, 0, 100}, {100, 0, 50}},
    {{100, 100, 0}, {50, 100, 0}, {100, 50, 0}},
};
// Device CMY of the anchors; the extra ink is at 100 %, black at 0.
const Triple deviceD1[3][4] = {
    {{0, 0, 0}, {0, 0, 100}, {0, 100, 0}, {0, 100, 100}},
    {{0, 0, 0}, {0, 0, 100}, {100, 0, 0}, {100, 0, 100}},
    {{0, 0, 0}, {0, 100, 0}, {100, 0, 0}, {100, 100, 0}},
};
// Device CMY of the three-anchor types: the first row entry keeps the two other primaries at 100
// alongside the extra ink.
const Triple deviceD3[3][4] = {
    {{0, 100, 100}, {0, 0, 100}, {0, 100, 0}},
    {{100, 0, 100}, {0, 0, 100}, {100, 0, 0}},
    {{100, 100, 0}, {0, 100, 0}, {100, 0, 0}},
};
// Grid points within distance 1 of these are skipped for type 3, keeping the plain grid away from
// its anchors.
const Triple exclusionX1[3][3] = {
    {{0, third, 100}, {0, 100, third}, {twoThirds, 100, 100}},
    {{third, 0, 100}, {100, 0, third}, {100, twoThirds, 100}},
    {{third, 100, 0}, {100, third, 0}, {100, 100, twoThirds}},
};
// The exclusion points of type 7, the type the driver passes.
const Triple exclusionX3[3][3] = {
    {{0, 50, 50}, {50, 100, 50}, {50, 50, 100}},
    {{50, 0, 50}, {100, 50, 50}, {50, 50, 100}},
    {{50, 50, 0}, {100, 50, 50}, {50, 100, 50}},
};

// One row of anchorTypes; type t uses row t - 3.
struct AnchorType {
    // Number of anchors per paired ink, the used columns of the chart and device tables.
    int anchors;
    const Triple (*chart)[4];
    const Triple (*device)[4];
    const Triple (*exclusion)[3];
    // Grid points per axis; the grid adds levels^3 points before duplicate and exclusion
    // filtering.
    int levels;
    // Number of interior grey points added at equal steps.
    int greySteps;
};

// Capacity follows from each row; e.g. type 3 with two extra inks reserves 4^3 + 4 × 2 + 0 = 72
// patches, and type 7 reserves 27 + 3 × 2 + 5 = 38.
const AnchorType anchorTypes[5] = {
    {4, anchorsA1, deviceD1, exclusionX1, 4, 0}, {4, anchorsA2, deviceD1, nullptr, 2, 0},
    {3, anchorsA3, deviceD3, nullptr, 2, 0},     {3, anchorsA3, deviceD3, nullptr, 2, 1},
    {3, anchorsA3, deviceD3, exclusionX3, 3, 5},
};

// All channels beyond the first three stay 0, so black and the extra inks are off.
NxoColorValues cmy(double c, double m, double y)
{
    NxoColorValues v{};
    v.v[0] = c;
    v.v[1] = m;
    v.v[2] = y;
    return v;
}

// Compares squared distance with 1, so a point counts as near when it lies within one unit of an
// exclusion point of any paired ink; unpaired inks are skipped.
bool nearExclusion(const AnchorType& type, int extraInks, const int* pairing, const NxoColorValues& point)
{
    if (!type.exclusion)
        return false;
    for (int ink = 0; ink < extraInks; ++ink) {
        const int p = pairing[ink];
        if (p < 0 || p > 2)
            continue;
        for (const Triple& x : type.exclusion[p]) {
            double d = 0;
            for (int c = 0; c < 3; ++c)
                d += (point.v[c] - x[c]) * (point.v[c] - x[c]);
            if (d <= 1.0)
                return true;
        }
    }
    return false;
}

} // namespace

// Reports only every nxoSepProgressInterval-th sample; e.g. start 0, end 0.5, 1000 samples and i =
// 200 give (0.1) × 65535 = 6553.
NxoErr NxoSepProgress::at(int i) const
{
    if (!progress_ || i % nxoSepProgressInterval != 0)
        return nxoNoErr;
    return progress_(userData_, int((start_ + i * (end_ - start_) / total_) * nxoSepProgressScale));
}

NxoErr NxoSepPrinter::lchOf(const NxoColorValues& device, NxoColorValues* lch) const
{
    NxoColorValues colour{};
    if (const NxoErr err = colourOf(device, &colour))
        return err;
    return nxoConvertColor(measuredSignature_, colour, nxoSigLCh, lch);
}

// Adds 180 to the ink's hue to get the opposite direction, plus 360 so the value stays positive
// before the modulo. Distances are truncated to whole degrees and folded into 0..180. E.g. an ink
// hue of 30 against a primary hue of 200 gives 570 - 200 = 370, then 10. Ties keep the earlier
// primary, and 1000 starts above any folded angle.
NxoErr nxoComplementaryPrimary(int ink, const NxoSepPrinter& printer, int* primary)
{
    if (!primary)
        return nxoErrBadArgument;
    NxoColorValues tone{}, lch{};
    tone.v[4 + ink] = 100.0;
    if (const NxoErr err = printer.lchOf(tone, &lch))
        return err;
    const double reference = lch.v[2] + 180.0 + 360.0;
    int best = 0, bestAngle = 1000;
    for (int p = 0; p < 3; ++p) {
        NxoColorValues solid{}, solidLch{};
        solid.v[p] = 100.0;
        if (const NxoErr err = printer.lchOf(solid, &solidLch))
            return err;
        int angle = int(reference - solidLch.v[2]) % 360;
        if (angle < 0)
            angle += 360;
        if (angle > 180)
            angle = 360 - angle;
        if (angle < bestAngle) {
            bestAngle = angle;
            best = p;
        }
    }
    *primary = best;
    return nxoNoErr;
}

// Only inks that the eight CMY corners reproduce with a residual below 1 are set to -1; the other
// entries of pairing are left as the caller set them.
NxoErr nxoMarkInksInsideCMY(int inkCount, const NxoSepPrinter& printer, int* pairing)
{
    if (!pairing)
        return nxoErrBadArgument;
    NxoSepSet corners(nxoCreateEmptyChartData(nxoSigCMY, 8));
    NxoSepSet colours(nxoCreateEmptyChartData(printer.measuredSignature(), 8));
    if (!corners || !colours)
        return nxoErrNoMemory;
    for (int corner = 0; corner < 8; ++corner) {
        // Bit 0 selects cyan, bit 1 magenta and bit 2 yellow; e.g. corner 5 is C 100, Y 100.
        const NxoColorValues v = cmy(corner & 1 ? 100 : 0, corner & 2 ? 100 : 0, corner & 4 ? 100 : 0);
        NxoColorValues colour{};
        NxoErr err = printer.colourOf(v, &colour);
        if (!err)
            err = corners->appendValues(v.v);
        if (!err)
            err = colours->appendValues(colour.v);
        if (err)
            return err;
    }
    for (int ink = 0; ink < inkCount; ++ink) {
        NxoColorValues tone{}, colour{}, inCMY{};
        tone.v[4 + ink] = 100.0;
        if (const NxoErr err = printer.colourOf(tone, &colour))
            return err;
        double reproduced[10] = {};
        double residual = 0.0;
        if (const NxoErr err =
                nxoNeighbourInterpolate(colours.get(), corners.get(), &colour, &inCMY, reproduced, &residual))
            return err;
        if (residual < 1.0)
            pairing[ink] = -1;
    }
    return nxoNoErr;
}

// Only types 3..7 are accepted, and the device signature must hold C, M, Y, K and every extra ink.
NxoErr nxoBuildSepAnchors(int type, int extraInks, const int* pairing, NxoSignature deviceSignature,
                          NxoSepSet* chartAnchors, NxoSepSet* deviceAnchors)
{
    if (type < 3 || type > 7 || !pairing || !chartAnchors || !deviceAnchors
        || nxoChannelCount(deviceSignature) < 4 + extraInks)
        return nxoErrBadArgument;
    const AnchorType& t = anchorTypes[type - 3];
    const int capacity = nxoIntPower(t.levels, 3) + t.anchors * extraInks + t.greySteps;
    NxoSepSet chart(nxoCreateEmptyChartData(nxoSigCMY, capacity));
    NxoSepSet device(nxoCreateEmptyChartData(deviceSignature, capacity));
    if (!chart || !device)
        return nxoErrNoMemory;
    // Skips a chart point within the novelty threshold of one already stored, so earlier entries
    // win. For example, type 3's grid point (0, 100, 100) is dropped after a cyan-paired ink's
    // anchor there, and it keeps mapping to that ink alone.
    auto add = [&](const NxoColorValues& c, const NxoColorValues& d) -> NxoErr {
        if (nxoHasPatchWithin(chart.get(), c, nxoSepNoveltyThreshold))
            return nxoNoErr;
        if (const NxoErr err = chart->appendValues(c.v))
            return err;
        return device->appendValues(d.v);
    };
    for (int ink = 0; ink < extraInks; ++ink) {
        const int p = pairing[ink];
        if (p < 0 || p > 2)
            continue;
        for (int k = 0; k < t.anchors; ++k) {
            const Triple& a = t.chart[p][k];
            const Triple& d = t.device[p][k];
            NxoColorValues deviceValues = cmy(d[0], d[1], d[2]);
            deviceValues.v[4 + ink] = 100.0;
            if (const NxoErr err = add(cmy(a[0], a[1], a[2]), deviceValues))
                return err;
        }
    }
    for (int e = 1; e <= t.greySteps; ++e) {
        // E.g. five grey steps give 16.7, 33.3, 50, 66.7 and 83.3, while one step gives 50.
        const double grey = e * 100.0 / (t.greySteps + 1);
        if (const NxoErr err = add(cmy(grey, grey, grey), cmy(grey, grey, grey)))
            return err;
    }
    // Levels 4, 3 and 2 give steps of 33.3, 50 and 100.
    const double unit = 100.0 / (t.levels - 1);
    for (int i = 0; i < t.levels; ++i)
        for (int j = 0; j < t.levels; ++j)
            for (int k = 0; k < t.levels; ++k) {
                const NxoColorValues point = cmy(i * unit, j * unit, k * unit);
                if (nearExclusion(t, extraInks, pairing, point))
                    continue;
                if (const NxoErr err = add(point, point))
                    return err;
            }
    *chartAnchors = std::move(chart);
    *deviceAnchors = std::move(device);
    return nxoNoErr;
}

// A callback suppresses the engine, and a missing set leaves no engine; an engine that fails to
// create or attach is freed, and its code stays in status_. The measured signature falls back to
// Lab.
NxoSepPrinter::NxoSepPrinter(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet,
                             NxoForwardCallback callback, void* callbackData)
    : callback_(callback)
    , callbackData_(callbackData)
    , deviceSignature_(deviceSet ? deviceSet->signature() : 0)
    , measuredSignature_(measuredSet ? measuredSet->signature() : nxoSigLab)
{
    if (callback_ || !deviceSet || !measuredSet)
        return;
    status_ = nxoEngineCreate(&engine_);
    if (!status_)
        status_ = nxoEngineAttach(engine_, deviceSet, measuredSet, nullptr);
    if (status_) {
        nxoEngineFree(engine_);
        engine_ = nullptr;
    }
}

NxoSepPrinter::~NxoSepPrinter()
{
    nxoEngineFree(engine_);
}

// The output is cleared first, then the callback takes precedence over the engine; with neither,
// the result is nxoErrSepChartMissing.
NxoErr NxoSepPrinter::colourOf(const NxoColorValues& device, NxoColorValues* colour) const
{
    *colour = NxoColorValues{};
    if (callback_)
        return callback_(deviceSignature_, device, measuredSignature_, colour, callbackData_);
    if (engine_)
        return nxoEngineConvert(engine_, &device, colour, nullptr, nullptr);
    return nxoErrSepChartMissing;
}
