/*
 * Builds the sample sets from which a device-from-Lab table is made: pairs of device values and
 * Lab colours, solved through a forward printer model. build runs the stages in a fixed order.
 * vertices solves paper, black, solids and overprints, then thins them; hullEdges samples along
 * hull edges between those vertices; interiorGrid optionally adds a coarse Lab grid. labSampling
 * then gathers everything into the output sets, adds adaptive grid and LCh samples, and prunes or
 * smooths. The stages pass their sets through a Sets value and share vertexCount_, hullShare_ and
 * the ramp curves, and progress is reported across the fractions in points_.
 */
#include "print/NxoB2ABuilder.h"

#include "charts/NxoChartComparison.h"
#include "colour/NxoColorimetricHub.h"
#include "print/NxoB2ASampling.h"
#include "print/NxoB2ASolver.h"
#include "print/NxoLocalRegression.h"
#include "print/NxoNeighbourInterpolation.h"
#include "print/NxoTransferCurvesFromCharts.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Lets unique_ptr release chart sets through nxoDeleteChartData.
struct SetDeleter {
    void operator()(TestChartDataImplementation* set) const { nxoDeleteChartData(set); }
};
using SetPtr = std::unique_ptr<TestChartDataImplementation, SetDeleter>;

constexpr double defaultGridSteps = 15.0;
// Minimum Lab distance between samples taken along hull edges.
constexpr double edgeDistance = 3.0;
// Minimum Lab distance an overprint vertex needs from the stored colours to be kept.
constexpr double overprintDistance = 1.0;
// Squared Lab distance at or below which a new sample counts as a duplicate and is not stored.
constexpr double storeDistanceSq = 1.0;
constexpr double estimateLimit = 100.0;
// The cost a solved interior-grid node must stay below to be kept.
constexpr double interiorNodeCost = 5.0;
constexpr int progressEvery = 100;

SetPtr emptySet(NxoSignature signature, int capacity)
{
    // The capacity is clamped to nxoChartMaxPatches, so callers may ask for more than a set can
    // hold.
    return SetPtr(nxoCreateEmptyChartData(signature, std::min<int>(capacity, nxoChartMaxPatches)));
}

// A new set of the given capacity holding the first count patches of source.
SetPtr copyOf(const TestChartDataInterface* source, int capacity)
{
    // The capacity is raised to at least the source's count before emptySet clamps it.
    SetPtr copy = emptySet(source->signature(), std::max<int>(capacity, source->count()));
    if (copy && nxoCopyChartValues(source, copy.get(), -1) != nxoNoErr)
        copy.reset();
    return copy;
}

bool full(const TestChartDataInterface* set)
{
    // Sampling loops stop, or skip a sample, once no further addValues fits.
    return set->count() >= set->capacity();
}

// Callers compare the result with squared limits. The error is returned through err, and the
// distance is meaningful only when err is nxoNoErr.
double nearestSq(const TestChartDataInterface* set, const NxoColorValues& values, NxoErr* err)
{
    double distance = 0.0;
    *err = nxoFindNearestPatch(set, values, nullptr, &distance);
    return distance;
}

// Used by the polar pass to place nodes by lightness, chroma and hue.
NxoColorValues lchToLab(double L, double C, double h)
{
    const double lch[3] = {L, C, h};
    NxoColorValues lab{};
    nxoConvertColorimetric(nxoSigLCh, lch, nxoSigLab, lab.v);
    return lab;
}

} // namespace

// Each stage hands these sets to the next. hullEdges frees the three vertex-pass sets once device
// and lab hold copies of them.
struct NxoB2ABuilder::Sets {
    SetPtr nominal, solved, vertexLab; // the vertex pass
    SetPtr device, lab;                // the samples of the hull and interior passes
};

NxoB2ABuilder::NxoB2ABuilder(TestChartDataInterface* deviceSet, TestChartDataInterface* pcsSet,
                             TestChartDataInterface* spectralSet, NxoB2AProgress progress, void* userData, double start,
                             double end, const NxoSeparationOptions* options, const NxoSeparationParams* params,
                             const std::int16_t* requestedCount, const TestChartDataInterface* extraPatches, int extend,
                             NxoForwardCallback callback, void* callbackData)
    : progress_(progress)
    , userData_(userData)
    , deviceSignature_(deviceSet ? deviceSet->signature() : 0)
    , channels_(nxoChannelCount(deviceSignature_))
    , extend_(extend)
    , deviceSet_(deviceSet)
    , measuredSet_(spectralSet ? spectralSet : pcsSet)
    , extraPatches_(extraPatches)
    , params_(params)
    , requestedCount_(requestedCount)
    , options_(options)
{
    // Progress checkpoints: [0..1] covers hull edges, [1..2] the interior grid, [2..3] the
    // adaptive grid and [3..4] the polar pass. With start 0 and end 1 they are 0, 0.1, 0.2, 0.68
    // and 1. points_[3] uses the absolute points_[2], not its share of the span.
    const double span = end - start;
    points_[0] = start;
    points_[1] = start + 0.1 * span;
    points_[2] = start + 0.2 * span;
    points_[3] = start + span * (1.0 - 0.4 * (1.0 - points_[2]));
    points_[4] = end;
    const NxoSignature pcs = pcsSet ? pcsSet->signature() : nxoSigLab;
    // measuredSet_ prefers spectral data over the PCS set when both are given.
    neugebauer_ = new NxoNeugebauerModel(deviceSet, measuredSet_, pcs);
    forward_ = new NxoForwardModel;
    forward_->init(neugebauer_, deviceSet, pcsSet, spectralSet, options ? options->regression : 0, callback,
                   callbackData);
    // With extend, both the callback and the chart data are off in the forward model. build and
    // smooth change these flags later.
    forward_->useCallback = !extend && (!options || options->allowCallback);
    forward_->useData = !extend && !(options && options->noData);
    // The chart stays as it is while the builder lives; without an index
    // the data path searches the set itself.
    forward_->indexData();
    context_ = new NxoSeparationContext(params, deviceSignature_, options, forward_);
}

NxoB2ABuilder::~NxoB2ABuilder()
{
    // context_ was given forward_, and forward_ was given neugebauer_, so each is deleted before
    // the object it was given.
    nxoTransferCurvesDispose(&rampCurves_);
    delete context_;
    delete forward_;
    delete neugebauer_;
}

NxoErr NxoB2ABuilder::report(double fraction)
{
    if (!progress_)
        return nxoNoErr;
    // Maps the fraction onto 0..65535, so 0.5 becomes 32767. A non-zero return from the callback
    // ends the current stage.
    return progress_(userData_, int(std::clamp(fraction, 0.0, 1.0) * 65535.0));
}

NxoErr NxoB2ABuilder::stored(NxoColorValues* device) const
{
    // Does nothing until build has set up the ramp curves. device is changed only on success.
    if (!hasRampCurves_)
        return nxoNoErr;
    NxoColorValues out{};
    const NxoErr err = nxoTransferCurvesInverseColor(&rampCurves_, deviceSignature_, *device, out.v);
    if (err == nxoNoErr)
        *device = out;
    return err;
}

// The forward direction of stored. The pair moves device values between the stored domain and the
// printed domain.
NxoErr NxoB2ABuilder::printed(NxoColorValues* device) const
{
    if (!hasRampCurves_)
        return nxoNoErr;
    NxoColorValues out{};
    const NxoErr err = nxoTransferCurvesApplyColor(&rampCurves_, deviceSignature_, *device, out.v);
    if (err == nxoNoErr)
        *device = out;
    return err;
}

NxoErr NxoB2ABuilder::colourOf(NxoColorValues* device, NxoColorValues* lab, int noRegression)
{
    // Scales only when the channels together could pass the limit: with 4 channels and a limit of
    // 300, 400 > 300, so the values are scaled. device is scaled in place, so the caller keeps the
    // limited values.
    if (params_ && params_->totalInkLimit >= 0.0 && channels_ * 100.0 > params_->totalInkLimit)
        nxoScaleToInkLimit(device->v, channels_, params_->totalInkLimit);
    NxoColorValues colour{};
    const NxoErr err = forward_->evaluate(*device, &colour, nullptr, 0.0, nullptr, noRegression);
    if (err != nxoNoErr)
        return err;
    *lab = NxoColorValues{};
    const NxoSignature pcs = forward_->pcsSet ? forward_->pcsSet->signature() : nxoSigLab;
    // The forward model answers in the PCS set's signature, and the result is converted to Lab.
    return nxoConvertColorimetric(pcs, colour.v, nxoSigLab, lab->v);
}

NxoErr NxoB2ABuilder::addVertexSample(const NxoColorValues& nominal, NxoColorValues solved, double minimumDistance,
                                      TestChartDataInterface* nominalSet, TestChartDataInterface* deviceSet,
                                      TestChartDataInterface* labSet)
{
    NxoColorValues lab{};
    NxoErr err = colourOf(&solved, &lab, 0);
    if (err != nxoNoErr)
        return err;
    // A sample whose colour lies within minimumDistance of a stored one is dropped without error.
    // The squared distance is compared with the squared limit.
    const double d = nearestSq(labSet, lab, &err);
    if (err != nxoNoErr || d <= minimumDistance * minimumDistance)
        return err;
    // Values are added to nominal, device and Lab in turn, so one index names the same sample in
    // every set. nominalSet is null outside the vertex pass.
    if (nominalSet && (err = nominalSet->addValues(nominal)) != nxoNoErr)
        return err;
    if ((err = deviceSet->addValues(solved)) != nxoNoErr)
        return err;
    return labSet->addValues(lab);
}

NxoErr NxoB2ABuilder::vertices(Sets& s)
{
    // Under separation, only the first three channels act as inks for the vertex corners.
    const bool separation = params_ && params_->useSeparation;
    std::vector<int> inks;
    for (int c = 0; c < channels_; ++c)
        if (!separation || c < 3)
            inks.push_back(c);
    // Room for every ink combination plus a margin. With 4 channels the capacity is 26, while
    // paper, black, 4 solids, 6 pairs and 4 triples need 16.
    const int capacity = (1 << std::min(channels_, 12)) + 10;
    s.nominal = emptySet(deviceSignature_, capacity);
    s.solved = emptySet(deviceSignature_, capacity);
    s.vertexLab = emptySet(nxoSigLab, capacity);
    if (!s.nominal || !s.solved || !s.vertexLab)
        return nxoErrNoMemory;
    // start is solved in place. The unsolved copy is kept as the nominal value that hullEdges
    // interpolates between.
    auto solveAndAdd = [&](NxoColorValues start, const NxoColorValues* target, double minimumDistance) {
        const NxoColorValues nominal = start;
        const NxoErr err = context_->solveNode(&start, target, nullptr, nullptr, 0, 0, 0);
        if (err != nxoNoErr)
            return err;
        return addVertexSample(nominal, start, minimumDistance, s.nominal.get(), s.solved.get(), s.vertexLab.get());
    };

    const NxoColorValues paper{};
    // Paper is all zero ink and is added unsolved.
    NxoErr err = addVertexSample(paper, paper, 0.0, s.nominal.get(), s.solved.get(), s.vertexLab.get());
    NxoColorValues black{};
    for (int c : inks)
        black.v[c] = 100.0;
    NxoColorValues darkest{};
    const NxoSignature pcs = forward_->pcsSet ? forward_->pcsSet->signature() : nxoSigLab;
    // The Lab origin, converted into the PCS, is the target for black unless separation leaves
    // black without a target.
    nxoConvertColorimetric(nxoSigLab, darkest.v, pcs, darkest.v);
    if (err == nxoNoErr)
        err = solveAndAdd(black, separation ? nullptr : &darkest, 0.0);
    // Entries below protectedCount are never thinned. Paper and black are always protected, and
    // the solids too unless thinSolids is set.
    int protectedCount = s.vertexLab->count();
    for (std::size_t i = 0; i < inks.size() && err == nxoNoErr; ++i) {
        NxoColorValues solid{};
        solid.v[inks[i]] = 100.0;
        err = solveAndAdd(solid, nullptr, 0.0);
    }
    if (!(options_ && options_->thinSolids))
        protectedCount = s.vertexLab->count();
    const int k = int(inks.size());
    for (int a = 0; a < k && err == nxoNoErr; ++a)
        for (int b = a + 1; b < k && err == nxoNoErr; ++b) {
            NxoColorValues two{};
            two.v[inks[a]] = two.v[inks[b]] = 100.0;
            err = solveAndAdd(two, nullptr, overprintDistance);
        }
    for (int a = 0; a < k && err == nxoNoErr; ++a)
        for (int b = a + 1; b < k && err == nxoNoErr; ++b)
            for (int c = b + 1; c < k && err == nxoNoErr; ++c) {
                NxoColorValues three{};
                three.v[inks[a]] = three.v[inks[b]] = three.v[inks[c]] = 100.0;
                err = solveAndAdd(three, nullptr, overprintDistance);
            }
    if (err != nxoNoErr)
        return err;

    // Thinning: the vertex that its neighbours predict best goes first.
    const double threshold = options_ ? options_->thinningThreshold : 1.0;
    // Each round scores every unprotected vertex as (1 + nearest)(1 + residual) from
    // nxoPredictPatchFromOthers and removes the lowest, until that score reaches threshold. The
    // downward scan with a strict < keeps the highest index on ties.
    for (;;) {
        double best = 0.0;
        int bestIndex = -1;
        for (int i = s.vertexLab->count() - 1; i >= protectedCount; --i) {
            double nearest = 0.0, residual = 0.0;
            if ((err = nxoPredictPatchFromOthers(s.vertexLab.get(), i, &nearest, &residual)) != nxoNoErr)
                return err;
            const double value = (1.0 + nearest) * (1.0 + residual);
            if (bestIndex < 0 || value < best) {
                best = value;
                bestIndex = i;
            }
        }
        if (bestIndex < 0 || best >= threshold)
            break;
        // Removing the entry from all three sets keeps their indices aligned.
        for (TestChartDataInterface* set : {s.nominal.get(), s.solved.get(), s.vertexLab.get()})
            set->removeAt(std::int16_t(bestIndex));
    }
    // Later stages find the vertices as the leading vertexCount_ entries of the sets copied from
    // these.
    vertexCount_ = s.vertexLab->count();
    return nxoNoErr;
}

// Counts the nodes of a (steps + 1)^3 Lab grid whose neighbour residual in labSet is below 1; L
// runs from 100 to 0 and a, b from -100 to 100. 15 steps give 4096 nodes. On error the partial
// count is returned with err set.
int NxoB2ABuilder::gridNodesInside(TestChartDataInterface* labSet, int steps, NxoErr* err)
{
    *err = nxoNoErr;
    int inside = 0;
    for (int i = 0; i <= steps; ++i)
        for (int j = 0; j <= steps; ++j)
            for (int k = 0; k <= steps; ++k) {
                NxoColorValues node{};
                node.v[0] = 100.0 - 100.0 * i / steps;
                node.v[1] = 200.0 * j / steps - 100.0;
                node.v[2] = 200.0 * k / steps - 100.0;
                double residual = 0.0;
                if ((*err = nxoNeighbourResidual(labSet, &node, &residual)) != nxoNoErr)
                    return inside;
                inside += residual < 1.0 ? 1 : 0;
            }
    return inside;
}

NxoErr NxoB2ABuilder::hullEdges(Sets& s)
{
    const int v = vertexCount_;
    std::vector<std::pair<int, int>> edges;
    // The pair 1–0 is always taken as an edge, without asking nxoIsHullEdge. The loop skips that
    // pair so it is not added twice.
    if (v >= 2)
        edges.emplace_back(1, 0);
    for (int i = 0; i < v; ++i)
        for (int j = 0; j < i; ++j)
            if (!(i == 1 && j == 0) && nxoIsHullEdge(s.vertexLab.get(), i, j))
                edges.emplace_back(i, j);

    int samples = 10;
    const int requested = requestedCount_ ? *requestedCount_ : 0;
    if (requested > 0) {
        const int steps = int(options_ ? options_->gridSteps : defaultGridSteps);
        NxoErr err = nxoNoErr;
        const int inside = gridNodesInside(s.vertexLab.get(), std::max(steps, 1), &err);
        if (err != nxoNoErr)
            return err;
        // g never falls below 0.1, so inside / g is at most ten times inside.
        const double g = hullShare_ >= 0.9 ? 0.1 : 1.0 - hullShare_;
        const int extra = extraPatches_ ? extraPatches_->count() : 0;
        // c estimates the patch count the other passes need: interior nodes scaled by g, the
        // vertices, 11 per edge and most of the extra patches.
        const int c = int(inside / g + 0.5) + v + 11 * int(edges.size()) + int(0.8 * extra);
        // The samples per edge follow how far the request exceeds that estimate. Requested 999
        // against a c of 999 gives log10(10) = 1, so 10 samples; the clamp keeps the count between
        // 5 and 20.
        const double ratio = std::clamp(std::log10(10.0 * (requested + 1) / (c + 1)), 0.5, 2.0);
        samples = int(10.0 * ratio + 0.5);
    }

    // Room for the vertices, a margin of 100 and every edge sample.
    const int capacity = v + 100 + int(edges.size()) * (samples + 1);
    s.device = copyOf(s.solved.get(), capacity);
    s.lab = copyOf(s.vertexLab.get(), capacity);
    if (!s.device || !s.lab)
        return nxoErrNoMemory;
    // With skipEdges no edge samples are taken, and the vertex-pass sets stay allocated.
    if (options_ && options_->skipEdges)
        return nxoNoErr;
    for (const auto& [a, b] : edges) {
        NxoErr err = report(points_[0] + (points_[1] - points_[0]) * a / std::max(v, 1));
        NxoColorValues from{}, to{};
        if (err == nxoNoErr)
            err = s.nominal->getValues(std::int16_t(a), from.v);
        if (err == nxoNoErr)
            err = s.nominal->getValues(std::int16_t(b), to.v);
        if (err != nxoNoErr)
            return err;
        // When each endpoint exceeds the other in some channel, every interpolated channel is
        // passed through nxoSqrtPercent.
        bool aLarger = false, bLarger = false;
        for (int c = 0; c < channels_; ++c) {
            aLarger = aLarger || from.v[c] > to.v[c];
            bLarger = bLarger || to.v[c] > from.v[c];
        }
        for (int e = 0; e <= samples && !full(s.lab.get()); ++e) {
            // The endpoints themselves are avoided: with 10 samples, t runs 0.05, 0.1, …, 0.9,
            // 0.95. t weights from, so a small t lies near to.
            const double t = e == 0 ? 0.5 / samples : e == samples ? (samples - 0.5) / samples : double(e) / samples;
            NxoColorValues point{};
            for (int c = 0; c < channels_; ++c) {
                point.v[c] = t * from.v[c] + (1.0 - t) * to.v[c];
                if (aLarger && bLarger)
                    point.v[c] = nxoSqrtPercent(point.v[c]);
            }
            const NxoColorValues nominal = point;
            if ((err = context_->solveNode(&point, nullptr, nullptr, nullptr, 0, 0, 0)) != nxoNoErr)
                return err;
            // Edge samples closer than edgeDistance to a stored colour are dropped. No nominal set
            // is kept at this stage.
            if ((err = addVertexSample(nominal, point, edgeDistance, nullptr, s.device.get(), s.lab.get())) != nxoNoErr)
                return err;
        }
    }
    // Done only after every edge is sampled, because the loop reads endpoints from s.nominal.
    s.nominal.reset();
    s.solved.reset();
    s.vertexLab.reset();
    return nxoNoErr;
}

NxoErr NxoB2ABuilder::sampleNode(const double* lab, TestChartDataInterface* fromLab, TestChartDataInterface* fromDevice,
                                 TestChartDataInterface* outDevice, TestChartDataInterface* outLab, int inkWeightFlag,
                                 double costLimit)
{
    NxoColorValues node{};
    std::copy(lab, lab + 3, node.v);
    NxoColorValues estimate{};
    int found = 0;
    // Regression estimates are off under extend, or when the options turn them off.
    const int regression = !extend_ && (!options_ || options_->estimateByRegression);
    NxoErr err = nxoInterpolateAcrossSets(fromLab, fromDevice, nullptr, &node, &estimate, nullptr, estimateLimit,
                                          &found, regression);
    // Too few samples around the node for a regression: no estimate.
    if (err == nxoErrTooFewPatches || (err == nxoNoErr && !found))
        return nxoNoErr;
    if (err == nxoNoErr)
        err = printed(&estimate);
    if (err != nxoNoErr)
        return err;
    // The node, converted to the PCS, is the solver's target, and the estimate is its starting
    // point.
    NxoColorValues target = node;
    const NxoSignature pcs = forward_->pcsSet ? forward_->pcsSet->signature() : nxoSigLab;
    nxoConvertColorimetric(nxoSigLab, node.v, pcs, target.v);
    double cost = 0.0;
    if ((err = context_->solveNode(&estimate, &target, &cost, nullptr, 1, inkWeightFlag, 1)) != nxoNoErr)
        return err;
    // The negated test also rejects a NaN cost.
    if (!(cost < costLimit))
        return nxoNoErr;
    NxoColorValues colour{};
    if ((err = colourOf(&estimate, &colour, options_ ? options_->noForwardRegression : 0)) != nxoNoErr)
        return err;
    const double d = nearestSq(outLab, colour, &err);
    // The colour is checked after colourOf has applied the ink limit. A near duplicate within
    // squared distance 1, or a full set, is skipped without error.
    if (err != nxoNoErr || d <= storeDistanceSq || full(outLab) || full(outDevice))
        return err;
    // The estimate goes back through the inverse ramp curves before it joins outDevice, so
    // outDevice holds stored values.
    if ((err = stored(&estimate)) != nxoNoErr || (err = outDevice->addValues(estimate)) != nxoNoErr)
        return err;
    return outLab->addValues(colour);
}

NxoErr NxoB2ABuilder::interiorGrid(Sets& s)
{
    // 216 is the 6 × 6 × 6 grid this pass may add.
    SetPtr device = copyOf(s.device.get(), s.device->count() + 216);
    SetPtr lab = copyOf(s.lab.get(), s.lab->count() + 216);
    if (!device || !lab)
        return nxoErrNoMemory;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            const NxoErr progress = report(points_[1] + (points_[2] - points_[1]) * (i + j / 6.0) / 6.0);
            if (progress != nxoNoErr)
                return progress;
            for (int k = 0; k < 6; ++k) {
                // L runs from 90 to 10 in steps of 16, a from -60 to 60 in steps of 24, and b from
                // -70 to 70 in steps of 28. The same sets are read and written, so each accepted
                // node helps estimate the later ones.
                const double node[3] = {90.0 - 16.0 * i, 24.0 * j - 60.0, 28.0 * k - 70.0};
                const NxoErr err =
                    sampleNode(node, lab.get(), device.get(), device.get(), lab.get(), 0, interiorNodeCost);
                if (err != nxoNoErr)
                    return err;
            }
        }
    // The enlarged sets replace the old ones only on success.
    s.device = std::move(device);
    s.lab = std::move(lab);
    return nxoNoErr;
}

NxoErr NxoB2ABuilder::prune(TestChartDataInterface* device, TestChartDataInterface* lab, int first)
{
    for (int i = first; i < lab->count(); ++i) {
        double li[10], di[10];
        // Only the first 3 Lab values and channels_ device values enter the comparison.
        lab->getValues(std::int16_t(i), li);
        device->getValues(std::int16_t(i), di);
        // Walking j downwards keeps removals from shifting entries not yet visited.
        for (int j = lab->count() - 1; j > i; --j) {
            double lj[10], dj[10];
            lab->getValues(std::int16_t(j), lj);
            device->getValues(std::int16_t(j), dj);
            double d = 0.0, deviceSq = 0.0;
            for (int c = 0; c < 3; ++c)
                d += (li[c] - lj[c]) * (li[c] - lj[c]);
            for (int c = 0; c < channels_; ++c)
                deviceSq += (di[c] - dj[c]) * (di[c] - dj[c]);
            // A later sample is removed if its colour lies within 1 of sample i, or within 20
            // while the device values differ far more. At a Lab distance of 10 with 4 channels,
            // the squared device difference must exceed 40000.
            if (d < 1.0 || (d < 400.0 && 100.0 * d < deviceSq / channels_)) {
                lab->removeAt(std::int16_t(j));
                device->removeAt(std::int16_t(j));
            }
        }
    }
    return nxoNoErr;
}

NxoErr NxoB2ABuilder::smooth(TestChartDataInterface* device, TestChartDataInterface* lab, int first)
{
    // Forces the chart data on in the forward model for the rest of the build.
    forward_->useData = 1;
    const int regression = !extend_ && (!options_ || options_->estimateByRegression);
    const int inkWeightFlag = options_ ? options_->nodeInkWeights : 0;
    for (int i = first; i < lab->count(); ++i) {
        // White patches keep their values.
        if (nxoIsWhitePatch(lab, i))
            continue;
        // The others' estimate for the sample's colour: the sample itself
        // moved far away meanwhile.
        NxoColorValues own{}, moved{};
        NxoErr err = lab->getValues(std::int16_t(i), own.v);
        moved = own;
        moved.v[0] += 1000.0;
        if (err == nxoNoErr)
            err = lab->setValues(std::int16_t(i), moved.v);
        NxoColorValues estimate{};
        int found = 0;
        if (err == nxoNoErr)
            err = nxoInterpolateAcrossSets(lab, device, nullptr, &own, &estimate, nullptr, estimateLimit, &found,
                                           regression);
        // The sample's own colour is restored before any early exit, so the set is never left
        // holding the shifted entry.
        lab->setValues(std::int16_t(i), own.v);
        if (err == nxoErrTooFewPatches || (err == nxoNoErr && !found))
            continue;
        if (err == nxoNoErr)
            err = printed(&estimate);
        if (err != nxoNoErr)
            return err;
        // Solved from the others' estimate towards the sample's own colour:
        // towards the estimate's colour instead, samples on the gamut's
        // surface would move inwards with their interior neighbours.
        NxoColorValues target = own;
        const NxoSignature pcs = forward_->pcsSet ? forward_->pcsSet->signature() : nxoSigLab;
        nxoConvertColorimetric(nxoSigLab, own.v, pcs, target.v);
        if ((err = context_->solveNode(&estimate, &target, nullptr, nullptr, 1, inkWeightFlag, 1)) != nxoNoErr)
            return err;
        NxoColorValues colour{};
        if ((err = colourOf(&estimate, &colour, options_ ? options_->noForwardRegression : 0)) != nxoNoErr
            || (err = stored(&estimate)) != nxoNoErr)
            return err;
        // Both sets are overwritten in place, so later samples are estimated from ones already
        // smoothed.
        if ((err = device->setValues(std::int16_t(i), estimate.v)) != nxoNoErr
            || (err = lab->setValues(std::int16_t(i), colour.v)) != nxoNoErr)
            return err;
    }
    return nxoNoErr;
}

NxoErr NxoB2ABuilder::labSampling(Sets& s, TestChartDataInterface** deviceHolder, TestChartDataInterface** labHolder,
                                  std::int16_t* counts)
{
    const int requested = requestedCount_ ? *requestedCount_ : 0;
    const int extra = extraPatches_ ? extraPatches_->count() : 0;
    // Room for all samples collected so far, the sampling budget, and under extend the extra
    // patches.
    const int capacity = s.lab->count() + (requested > 0 ? std::max(2000, requested) : 5000) + (extend_ ? extra : 0);
    SetPtr outDevice = emptySet(deviceSignature_, capacity);
    SetPtr outLab = emptySet(nxoSigLab, capacity);
    if (!outDevice || !outLab)
        return nxoErrNoMemory;
    const double inkLimit = params_ ? params_->totalInkLimit : -1.0;
    NxoErr err = nxoNoErr;
    // Under extend, the output starts with corners and ramps built from the extra patches.
    if (extend_
        && (err = nxoAddCornersAndRamps(outDevice.get(), extraPatches_, channels_, inkLimit, nullptr)) != nxoNoErr)
        return err;
    // The collected samples are copied in as stored values, skipping near duplicates of entries
    // already there.
    for (int i = 0; i < s.device->count() && !full(outDevice.get()); ++i) {
        NxoColorValues values{};
        if ((err = s.device->getValues(std::int16_t(i), values.v)) != nxoNoErr || (err = stored(&values)) != nxoNoErr)
            return err;
        const double d = nearestSq(outDevice.get(), values, &err);
        if (err != nxoNoErr)
            return err;
        if (d > storeDistanceSq && (err = outDevice->addValues(values)) != nxoNoErr)
            return err;
    }

    // How many grid nodes the vertices' hull holds.
    const double n = options_ ? options_->gridSteps : defaultGridSteps;
    const int steps = std::max(int(n), 1);
    // s.lab began as a copy of the vertex set, so its first vertexCount_ entries are the vertices,
    // and they alone form the hull here.
    SetPtr hull = emptySet(nxoSigLab, std::max(vertexCount_, 1));
    if (!hull || nxoCopyChartValues(s.lab.get(), hull.get(), vertexCount_) != nxoNoErr)
        return nxoErrNoMemory;
    const int inside = gridNodesInside(hull.get(), steps, &err);
    if (err != nxoNoErr)
        return err;
    const double g = hullShare_ >= 0.9 ? 0.1 : 1.0 - hullShare_;
    const int c0 = outDevice->count();
    // total estimates the full patch count: the entries so far plus the hull's interior nodes
    // scaled by g.
    int total = int(c0 + inside / g);
    // With counts, only three size estimates are written, each capped at nxoChartMaxPatches, and
    // no holder is touched: a small one, total, and one scaled by a cube of the grid density
    // (about 10.97 at 15 steps).
    if (counts) {
        counts[0] = std::int16_t(std::min<double>(c0 + (total - c0) * 1.5 / 8.0, nxoChartMaxPatches));
        counts[1] = std::int16_t(std::min(total, int(nxoChartMaxPatches)));
        const double scale = std::pow(33.333333333333336 / std::max(1.0, n), 3.0);
        counts[2] = std::int16_t(std::min<double>(c0 + (total - c0) * scale, nxoChartMaxPatches));
        return nxoNoErr;
    }
    // A requested count overrides the estimate.
    if (requested > 0)
        total = requested;
    const int wanted = std::max(0, total - c0);
    // r is the hull's share of grid nodes per step along one axis, and gridN spreads the wanted
    // samples over the hull at that density. 1000 inside nodes at 15 steps give r = 2/3, and 2700
    // wanted samples with a hull share of 0 then give gridN 21. With no inside nodes gridN is 0
    // and no grid is sampled.
    const double r = std::cbrt(double(inside)) / n;
    int gridN = r > 1e-6 ? int(std::cbrt(wanted * (1.0 - hullShare_)) / r + 0.5) : 0;

    const int noRegression = options_ ? options_->noForwardRegression : 0;
    // Each entry is taken to printed values, evaluated with the ink limit, stored back, and its
    // Lab appended, so outLab index i matches outDevice index i.
    for (int i = 0; i < outDevice->count(); ++i) {
        NxoColorValues values{}, lab{};
        if ((err = outDevice->getValues(std::int16_t(i), values.v)) != nxoNoErr || (err = printed(&values)) != nxoNoErr
            || (err = colourOf(&values, &lab, noRegression)) != nxoNoErr || (err = stored(&values)) != nxoNoErr
            || (err = outDevice->setValues(std::int16_t(i), values.v)) != nxoNoErr
            || (err = outLab->addValues(lab)) != nxoNoErr)
            return err;
    }
    const int c1 = outDevice->count();
    const int inkWeightFlag = options_ ? options_->nodeInkWeights : 0;
    const double costLimit = options_ ? options_->maximumNodeCost : 1.0;

    // Without options, neither the grid pass nor the polar pass runs.
    if (options_ && !options_->fixedGrid) {
        // The adaptive grid: with extend, its density follows the count.
        bool mayGrow = true;
        for (int attempt = 0; attempt < 10 && gridN >= 1; ++attempt) {
            // Each attempt drops the grid samples of the attempt before.
            outDevice->setCount(std::int16_t(c1));
            outLab->setCount(std::int16_t(c1));
            int node = 0;
            for (int i = 0; i <= gridN && !full(outLab.get()); ++i)
                for (int j = 0; j <= gridN && !full(outLab.get()); ++j)
                    for (int k = 0; k <= gridN && !full(outLab.get()); ++k, ++node) {
                        if (node % progressEvery == 0) {
                            const double done = double(node) / ((gridN + 1.0) * (gridN + 1.0) * (gridN + 1.0));
                            if ((err = report(points_[2] + (points_[3] - points_[2]) * done)) != nxoNoErr)
                                return err;
                        }
                        const double lab[3] = {100.0 - 100.0 * i / gridN, 200.0 * j / gridN - 100.0,
                                               200.0 * k / gridN - 100.0};
                        if ((err = sampleNode(lab, outLab.get(), outDevice.get(), outDevice.get(), outLab.get(),
                                              inkWeightFlag, costLimit))
                            != nxoNoErr)
                            return err;
                    }
            if (!extend_)
                break;
            // Under extend, the grid grows while too many patches remain and shrinks when too few
            // do. Once shrunk it never grows again, and at most 10 attempts run. With a hull share
            // of 0 it grows while more than a tenth of wanted remains, and shrinks only once total
            // is exceeded.
            const int remaining = total - outLab->count();
            if (mayGrow && remaining > std::min(1.0, hullShare_ + 0.1) * wanted) {
                ++gridN;
            } else if (remaining < std::max(0.0, hullShare_ - 0.1) * wanted && gridN > 0) {
                --gridN;
                mayGrow = false;
            } else {
                break;
            }
        }

        // Polar sampling in LCh.
        const int m = int(4.0 * gridN / 3.0 + 0.5);
        const int levels = extend_ ? 2 * m : std::max(1, m / 5);
        int node = 0;
        for (int i = 0; m >= 1 && i <= levels; ++i) {
            // Chroma 0 needs only one hue.
            const int hues = i == 0 ? 1 : std::max(3, m / 3);
            for (int j = 0; j <= m; ++j)
                for (int k = 0; k < hues; ++k, ++node) {
                    // The break leaves only the hue loop. The outer loops go on, but each later
                    // hue loop stops at once on the same test.
                    if (full(outLab.get()) || (extend_ && outLab->count() >= total))
                        break;
                    if (node % progressEvery == 0
                        && (err = report(points_[3] + (points_[4] - points_[3]) * i / (levels + 1.0))) != nxoNoErr)
                        return err;
                    const NxoColorValues lab = lchToLab(100.0 * j / m, 100.0 * i / m, 360.0 * k / hues);
                    if ((err = sampleNode(lab.v, outLab.get(), outDevice.get(), outDevice.get(), outLab.get(),
                                          inkWeightFlag, costLimit))
                        != nxoNoErr)
                        return err;
                }
        }
        // Under extend, the output is cut back to exactly total entries.
        if (extend_ && outLab->count() > total) {
            outDevice->setCount(std::int16_t(total));
            outLab->setCount(std::int16_t(total));
        }
    }

    // With coarse, the leading vertexCount_ entries are exempt from pruning and smoothing.
    const int first = options_ && options_->coarse ? vertexCount_ : 0;
    if (!extend_ && options_ && options_->prune && (err = prune(outDevice.get(), outLab.get(), first)) != nxoNoErr)
        return err;
    if (!extend_ && options_ && options_->smooth && (err = smooth(outDevice.get(), outLab.get(), first)) != nxoNoErr)
        return err;

    // The work sets are cloned for the holders. If a clone fails, neither holder is changed.
    TestChartDataImplementation* device = deviceHolder ? nxoCloneChartData(outDevice.get()) : nullptr;
    TestChartDataImplementation* lab = nxoCloneChartData(outLab.get());
    if (!lab || (deviceHolder && !device)) {
        nxoDeleteChartData(device);
        nxoDeleteChartData(lab);
        return nxoErrNoMemory;
    }
    if (deviceHolder) {
        // The previous contents of each holder are released before the new set is handed over.
        nxoReleaseChartData(deviceHolder);
        *deviceHolder = device;
    }
    nxoReleaseChartData(labHolder);
    *labHolder = lab;
    return nxoNoErr;
}

NxoErr NxoB2ABuilder::build(TestChartDataInterface** deviceHolder, TestChartDataInterface** labHolder,
                            std::int16_t* counts)
{
    // Either a lab holder or counts is needed, and the device channel count must lie within
    // 1..nxoSeparationChannels.
    if ((!labHolder && !counts) || !deviceSet_ || !measuredSet_ || channels_ < 1 || channels_ > nxoSeparationChannels)
        return nxoErrBadArgument;
    Sets s;
    NxoErr err = vertices(s);
    if (err == nxoNoErr)
        err = hullEdges(s);
    if (err == nxoNoErr && options_ && options_->interiorGrid)
        err = interiorGrid(s);
    // Without matched ramps in the chart, the stored device values from here
    // on are those of the luminance-ramp curves.
    if (err == nxoNoErr && !extend_ && nxoLacksMatchedRamps(deviceSet_)) {
        err = nxoTransferCurvesFromRamps(deviceSet_, measuredSet_, &rampCurves_);
        hasRampCurves_ = err == nxoNoErr;
    }
    // From here on, the callback depends on extend alone, whatever allowCallback says.
    forward_->useCallback = !extend_;
    if (err == nxoNoErr)
        err = labSampling(s, deviceHolder, labHolder, counts);
    // On failure both holders are released, except when only counts were asked for.
    if (err != nxoNoErr && !counts) {
        nxoReleaseChartData(deviceHolder);
        nxoReleaseChartData(labHolder);
    }
    return err;
}
