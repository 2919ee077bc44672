/*
 * Builds table-type Lab transfer curves whose x tables put chosen colours at grid nodes. labGrid
 * gathers normalised Lab samples per channel: the seeds come first, then either the listed patches
 * or the six corners. Every y table is set to the even ramp. nxoGridPlace then hands samples to
 * nodes first come, first served, using targetNode, and fillUnsetRuns interpolates the nodes still
 * unset. The L channel is placed on its inner nodes only, and its two outer inner nodes are then
 * redrawn.
 */
#include "print/NxoTransferLabGrid.h"

#include "charts/NxoChartAnalysis.h"
#include "charts/NxoChartData.h"
#include "colour/NxoColorConversion.h"
#include "foundation/numerics/NxoCurveSmoothing.h"
#include "foundation/numerics/NxoInterpolate.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Marks a node that no sample holds yet; isFree and fillUnsetRuns look for this value.
constexpr double unset = -1.0;
// The lightness of the darkest black a print reaches, seeded when asked.
constexpr double blackLightness = 3.1373;

// The node a sample at s goes to, or -1 when it is dropped.
int targetNode(int n, const double* nodes, double s)
{
    // Rounds to the nearest node: with n = 5 and s = 0.3, position is 1.7 and k is 1. A sample
    // below -0.5 / (n - 1) falls outside and is dropped.
    const double position = (n - 1) * s + 0.5;
    if (!(position >= 0.0 && position < n))
        return -1;
    const int k = static_cast<int>(position);
    // Only inner nodes can be taken, because the ends stay fixed at 0 and 1.
    auto isFree = [n, nodes](int i) { return i > 0 && i < n - 1 && nodes[i] == unset; };
    if (isFree(k))
        return k;
    // Here k is either an end or already taken, so nodes[k] holds a real value that the sample can
    // be compared with.
    if (s < nodes[k] && isFree(k - 1))
        return k - 1;
    if (s > nodes[k] && isFree(k + 1))
        return k + 1;
    return -1;
}

void fillUnsetRuns(int n, double* nodes)
{
    // Relies on nodes[0] and nodes[n-1] being set, so every unset run is bounded; for example 0,
    // unset, unset, 0.9 becomes 0, 0.3, 0.6, 0.9.
    int left = 0;
    for (int i = 1; i < n; ++i) {
        if (nodes[i] == unset)
            continue;
        for (int j = left + 1; j < i; ++j)
            nodes[j] = nxoLerp(left, nodes[left], i, nodes[i], j);
        left = i;
    }
}

double normalisedLab(int channel, double v)
{
    // Maps the channel's Lab range linearly onto 0..1, the scale the nodes use.
    return nxoLerp(nxoChannelMinimum(nxoSigLab, channel), 0.0, nxoChannelMaximum(nxoSigLab, channel), 1.0, v);
}

// The Lab colours of the chosen patches (the corners when indices is null),
// channel by channel.
NxoErr chosenColours(TestChartDataInterface* set, int m, const int* indices, std::vector<double> (&channels)[3])
{
    static constexpr int corners[] = {nxoCornerYellow, nxoCornerMagenta, nxoCornerCyan,
                                      nxoCornerBlue,   nxoCornerGreen,   nxoCornerRed};
    const int count = indices == nullptr ? 6 : m;
    for (int i = 0; i < count; ++i) {
        NxoColorValues record{};
        // A read or conversion failure stops the collection; labGrid then returns before touching
        // the curves.
        NxoErr err = indices == nullptr ? nxoChartCornerColor(set, corners[i], &record)
                                        : set->getValues(static_cast<std::int16_t>(indices[i]), record.v);
        NxoColorValues lab{};
        if (err == nxoNoErr)
            err = nxoConvertColor(set->signature(), record, nxoSigLab, &lab);
        if (err != nxoNoErr)
            return err;
        for (int c = 0; c < 3; ++c)
            channels[c].push_back(normalisedLab(c, lab.v[c]));
    }
    return nxoNoErr;
}

NxoErr labGrid(int n, TestChartDataInterface* set, NxoTransferCurves* curves, int m, const int* indices, int addBlack)
{
    if (set == nullptr || curves == nullptr || n < 4 || n > nxoTransferMaxPoints)
        return nxoErrBadArgument;
    // Seeds come first, so that they win their nodes.
    std::vector<double> samples[3];
    if (addBlack)
        samples[0].push_back(normalisedLab(0, blackLightness));
    samples[1].push_back(normalisedLab(1, 0.0));
    samples[2].push_back(normalisedLab(2, 0.0));
    const NxoErr err = chosenColours(set, m, indices, samples);
    if (err != nxoNoErr)
        return err;
    // The curves are written only after every colour has been read, so a failed read leaves them
    // as they were.
    curves->type = nxoTransferTable;
    curves->channelCount = 3;
    for (int c = 0; c < 3; ++c) {
        curves->table.pointCount[c] = static_cast<std::int16_t>(n);
        nxoRampLinear(n, curves->table.y[c]);
    }
    double* l = curves->table.x[0];
    // L gets only the n - 2 inner nodes, so l[1] starts at 0 and l[n-2] at 1 until the next lines
    // redraw them.
    nxoGridPlace(n - 2, l + 1, static_cast<int>(samples[0].size()), samples[0].data());
    l[0] = 0.0;
    // Each redrawn node becomes 60% of its inner neighbour plus 40% of its outer end; for example,
    // with l[n-3] = 0.8, l[n-2] is 0.88.
    l[1] = 0.6 * l[2];
    l[n - 2] = 0.6 * l[n - 3] + 0.4;
    l[n - 1] = 1.0;
    for (int c = 1; c < 3; ++c)
        nxoGridPlace(n, curves->table.x[c], static_cast<int>(samples[c].size()), samples[c].data());
    return nxoNoErr;
}

} // namespace

NxoErr nxoGridPlace(int n, double* nodes, int m, const double* samples)
{
    if (nodes == nullptr || n < 2 || m < 0 || (m > 0 && samples == nullptr))
        return nxoErrBadArgument;
    for (int i = 0; i < n; ++i)
        nodes[i] = unset;
    nodes[0] = 0.0;
    nodes[n - 1] = 1.0;
    // With n = 11 the gap is 0.03. Only neighbours above 0 count, so node 0 and unset nodes impose
    // no gap.
    const double gap = 0.3 / (n - 1);
    for (int i = 0; i < m; ++i) {
        const double s = samples[i];
        // Samples are placed in order, so earlier ones win contested nodes. The returned k is
        // always an inner node, which keeps k - 1 and k + 1 in range.
        const int k = targetNode(n, nodes, s);
        if (k < 0)
            continue;
        double v = s;
        if (nodes[k - 1] > 0.0)
            v = std::fmax(v, nodes[k - 1] + gap);
        if (nodes[k + 1] > 0.0)
            v = std::fmin(v, nodes[k + 1] - gap);
        nodes[k] = v;
    }
    fillUnsetRuns(n, nodes);
    return nxoNoErr;
}

NxoErr nxoTransferCurvesLabGrid(int n, TestChartDataInterface* set, NxoTransferCurves* curves, int m,
                                const int* indices, int addBlack)
{
    // An m below 1 selects the six corners even when indices is given.
    if (m > 0 && indices == nullptr)
        return nxoErrBadArgument;
    return labGrid(n, set, curves, m, m < 1 ? nullptr : indices, addBlack);
}

NxoErr nxoTransferCurvesLabGridAll(int n, TestChartDataInterface* set, NxoTransferCurves* curves, int addBlack)
{
    if (set == nullptr)
        return nxoErrBadArgument;
    // One slot more than there are patches, so that an empty set still
    // names its (empty) list of patches rather than the corners.
    const int count = std::max<int>(set->count(), 0);
    std::vector<int> all(static_cast<std::size_t>(count) + 1);
    for (int i = 0; i < count; ++i)
        all[static_cast<std::size_t>(i)] = i;
    return labGrid(n, set, curves, count, all.data(), addBlack);
}
