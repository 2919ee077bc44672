/*
 * Linearises a three- or four-channel printer from a measured chart. nxoLinearisePrinter predicts
 * the Lab of six tone points of each channel printed alone and of the paper, then stores them with
 * a built-in reference response in an NxoLinearisation. It then runs ChannelLinearisation over the
 * channels in order. Each channel object fits its measured response and its inverse, maps the
 * reference curve into the measured range, and reads back the device values that give it, filling
 * the correction table and the transfer-curve points. The identity decision and the paper flag
 * pass from channel to channel. Results reach the caller's curves only when every channel
 * succeeds, and Dispose and Copy manage the one owned NxoLinearisation.
 */
#include "print/NxoPrinterLinearisation.h"

#include "foundation/numerics/NxoCurveSmoothing.h"
#include "foundation/numerics/NxoMonotoneCurve.h"
#include "print/NxoTransferCurvesFromCharts.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

namespace {

constexpr double kToneSteps[nxoLinearisationSteps] = {0,  3,  5,  7,  10, 15, 20, 30, 40,
                                                      50, 60, 70, 80, 85, 90, 95, 98, 100};
// The reference response: L of channels 0, 1 and 3; L, a and b of channel 2.
constexpr double kReferenceL[4][nxoLinearisationSteps] = {
    {100, 98.5, 97.7, 97.0, 95.9, 94.1, 92.1, 88.1, 84.0, 79.6, 74.9, 70.2, 65.8, 63.7, 61.7, 59.6, 58.3, 57.5},
    {100, 98.2, 97.3, 96.4, 94.9, 92.7, 90.2, 85.1, 80.0, 74.6, 68.7, 63.1, 58.1, 55.7, 53.6, 51.4, 50.1, 49.3},
    {100, 99.4, 99.3, 99.1, 98.9, 98.6, 98.3, 97.5, 96.4, 96.1, 95.4, 94.8, 94.2, 93.9, 93.7, 93.5, 93.3, 93.1},
    {100, 97.6, 96.4, 95.1, 93.2, 90.1, 86.9, 79.9, 73.0, 65.4, 57.4, 48.3, 39.2, 34.2, 29.2, 23.6, 20.1, 18.0}};
constexpr double kReferenceA2[nxoLinearisationSteps] = {0,  -1, -2,   -3,   -4,   -4.5, -5,   -5,   -5,
                                                        -5, -5, -5.5, -5.5, -5.5, -5.5, -5.5, -5.5, -5.5};
constexpr double kReferenceB2[nxoLinearisationSteps] = {0,    2.4,  4.3,  6.1,  9.1,  13.3, 17.8, 28.0, 37.7,
                                                        46.6, 57.4, 68.7, 79.5, 85.6, 89.8, 96.5, 98.0, 100.0};
// Device values of the six tone points: a three-channel set runs from 255, its no-ink value, down
// to 0; a four-channel set runs up from its no-ink value 0.
constexpr double kPointsThree[nxoLinearisationPoints] = {255, 204, 153, 102, 51, 0};
constexpr double kPointsFour[nxoLinearisationPoints] = {0, 11.37, 24.71, 50, 87.06, 100};
// This channel is linearised by chroma relative to the paper, over kChromaScale, instead of by
// lightness.
constexpr int kChromaChannel = 2;
constexpr double kChromaScale = 160.0;
// Corrected device values closer than this to 0 or to the channel maximum snap to that end.
constexpr double kSnap = 0.3;

double chromaOf(const NxoColorValues& lab)
{
    return std::hypot(lab.v[1], lab.v[2]);
}

// The buffer at (count - 1) t: truncated, then linear to the next entry.
double readAt(const std::vector<double>& buffer, double t)
{
    // For five entries and t = 0.6 the position is 2.4, giving buffer[2] + 0.4 · (buffer[3] −
    // buffer[2]); t at or above 1 gives the last entry and t below 0 the first.
    const double position = std::clamp((buffer.size() - 1) * t, 0.0, double(buffer.size() - 1));
    const size_t i = static_cast<size_t>(position);
    if (i + 1 >= buffer.size())
        return buffer.back();
    return buffer[i] + (position - i) * (buffer[i + 1] - buffer[i]);
}

// Samples the curve through (xs, ys), xs ascending after sorting a copy.
NxoErr sampleSorted(std::vector<double> xs, std::vector<double> ys, std::vector<double>& out, double maximum,
                    double minimum, bool monotone)
{
    // xs and ys arrive by value, so the caller's paired vectors keep their order, and the stable
    // sort keeps equal x in input order. out is sampled at its current size, so callers must size
    // it first.
    std::vector<size_t> order(xs.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return xs[a] < xs[b]; });
    std::vector<double> sx, sy;
    for (size_t i : order) {
        sx.push_back(xs[i]);
        sy.push_back(ys[i]);
    }
    return nxoSampleMonotoneCurve(static_cast<int>(sx.size()), sx.data(), sy.data(), out.data(),
                                  static_cast<int>(out.size()), maximum, minimum, monotone);
}

// One channel's correction, steps a to o of the linearisation. identity is
// read (a channel after an identity decision) and set (this channel's).
class ChannelLinearisation {
public:
    // hi_ is the channel's maximum device value; it turns device values into fractions and back.
    ChannelLinearisation(NxoLinearisation& lin, int channel, int channels, double hi)
        : lin_(lin)
        , ch_(channel)
        , channels_(channels)
        , hi_(hi)
        , chroma_(channel == kChromaChannel)
        , scale_(chroma_ ? kChromaScale : 100.0)
    {
    }

    NxoErr run(bool identityFlag, bool* identity, bool* paperAnomaly, double* x, double* y)
    {
        // A channel reached after an earlier identity decision measures nothing and gets the
        // straight line. Otherwise measuring runs before the decision, so its errors abort even a
        // four-channel set that would end as identity.
        if (!*identity) {
            const NxoErr err = measure(paperAnomaly);
            if (err != nxoNoErr)
                return err;
            // Identity is chosen for every four-channel set, on request, after a paper anomaly, or
            // when channel 0's measured darkest lightness lies less than 12 below the reference
            // darkest. Once true, it holds for all following channels.
            const bool tooShallow = ch_ == 0 && !chroma_ && refDark_ - dark_ < 12.0;
            *identity = channels_ == 4 || identityFlag || *paperAnomaly || tooShallow;
            if (!*identity)
                blendRange();
        }
        correct(*identity, x, y);
        return nxoNoErr;
    }

private:
    NxoErr measure(bool* paperAnomaly)
    {
        NxoErr err = sampleReference();
        if (err != nxoNoErr)
            return err;
        // This is a working copy, so the adjustments below leave pointLab unchanged.
        std::vector<NxoColorValues> points(lin_.pointLab[ch_], lin_.pointLab[ch_] + nxoLinearisationPoints);
        const int last = nxoLinearisationPoints - 1;
        // The chroma channel is measured against the paper, so the paper's a and b are removed
        // from each point. On a lightness channel, a solid that is lighter and more chromatic than
        // the step before it gets a lightness 0.2 below that step.
        if (chroma_) {
            for (NxoColorValues& p : points) {
                p.v[1] -= lin_.paperLab[1];
                p.v[2] -= lin_.paperLab[2];
            }
        } else if (points[last].v[0] > points[last - 1].v[0] && chromaOf(points[last]) > chromaOf(points[last - 1])) {
            points[last].v[0] = points[last - 1].v[0] - 0.2;
        }

        int loIdx = 0, hiIdx = last;
        if (chroma_) {
            dark_ = 0.0;
            light_ = chromaOf(points[last]);
        } else {
            hiIdx = static_cast<int>(
                std::min_element(points.begin(), points.end(),
                                 [](const NxoColorValues& a, const NxoColorValues& b) { return a.v[0] < b.v[0]; })
                - points.begin());
            dark_ = points[hiIdx].v[0];
            light_ = points[0].v[0];
            if (points[1].v[0] > points[0].v[0]) {
                points[1].v[0] = points[0].v[0] - 1.0;
                *paperAnomaly = true;
            }
            for (int i = 1; i <= last; ++i)
                if (points[i].v[0] > light_) {
                    light_ = points[i].v[0];
                    loIdx = i;
                }
        }
        // At least three points are needed from the lightest to the darkest; a darkest point lying
        // before the lightest also fails here.
        if (hiIdx - loIdx + 1 < 3)
            return nxoErrTooFewMonotonePoints;

        // Step e: darkest first for lightness channels and three-channel sets.
        const bool darkestFirst = !chroma_ || channels_ == 3;
        // x_ holds device value over hi_; l_, a_ and b_ hold lightness over 100 and a, b over 160,
        // each capped at 1. Unlike the others, c_ always follows the points from loIdx upward and
        // holds the chroma gain over that first point. Three-channel lightness read darkest first
        // turns 255…0 into an x_ rising from 0.
        for (int i = 0; i <= hiIdx - loIdx; ++i) {
            const int p = darkestFirst ? hiIdx - i : loIdx + i;
            x_.push_back(std::min(lin_.pointValue[ch_][p] / hi_, 1.0));
            l_.push_back(std::min(points[p].v[0] / 100.0, 1.0));
            a_.push_back(std::min(points[p].v[1] / kChromaScale, 1.0));
            b_.push_back(std::min(points[p].v[2] / kChromaScale, 1.0));
            c_.push_back(chromaOf(points[loIdx + i]) / scale_ - chromaOf(points[loIdx]) / scale_);
        }
        relativeScale_ = 100.0;
        if (chroma_) {
            // dark_ becomes the least gain (at most 0) and light_ the greatest, in units of 160 ·
            // c_. hiIdx moves to the greatest gain, and relativeScale_ becomes the gain at hiIdx,
            // the last point unless a gain above its chroma was found.
            for (size_t i = 0; i < c_.size(); ++i) {
                const double relative = kChromaScale * c_[i];
                if (relative < dark_)
                    dark_ = relative;
                if (relative > light_) {
                    light_ = relative;
                    hiIdx = loIdx + static_cast<int>(i);
                }
            }
            relativeScale_ = kChromaScale * c_[static_cast<size_t>(hiIdx - loIdx)];
        }

        const int n = lin_.tableSize[ch_];
        // a and b are sampled against device value before pruning, from every point between loIdx
        // and hiIdx, and may fall or rise within ±160.
        err = sampleSorted(x_, a_, lin_.aTable[ch_], kChromaScale, -kChromaScale, false);
        if (err == nxoNoErr)
            err = sampleSorted(x_, b_, lin_.bTable[ch_], kChromaScale, -kChromaScale, false);
        if (err != nxoNoErr)
            return err;

        // Pruning runs only for lightness and can leave fewer than three points, which fails next.
        if (!chroma_)
            pruneToMonotone();
        if (x_.size() < 3)
            return nxoErrTooFewMonotonePoints;
        // When channel 0's darkest lightness is below 50, a point is inserted between the first
        // two: x 30 % of the way to the second, l halfway. x 0 and 0.2 with l 0.3 and 0.5 add x
        // 0.06, l 0.4.
        if (ch_ == 0 && !chroma_ && l_[0] < 0.5) {
            x_.insert(x_.begin() + 1, 0.7 * x_[0] + 0.3 * x_[1]);
            l_.insert(l_.begin() + 1, (l_[0] + l_[1]) / 2.0);
        }

        // Step j: the inverse response, the channel's measure to device values.
        if (chroma_) {
            // Chroma is inverted from c_ over 640 samples and sorted first, since c_ need not
            // rise. Lightness is inverted over 400 samples as is, because l_ strictly rises after
            // pruning and the insertion.
            inverse_.assign(640, 0.0);
            err = sampleSorted(c_, x_, inverse_, hi_, 0.0, true);
        } else {
            inverse_.assign(400, 0.0);
            err = nxoSampleMonotoneCurve(static_cast<int>(l_.size()), l_.data(), x_.data(), inverse_.data(),
                                         static_cast<int>(inverse_.size()), hi_, 0.0, true);
        }
        if (err != nxoNoErr)
            return err;

        // Step k: the measured response over the device value, in the
        // channel's measure (chroma pairs with the point's own device value).
        std::vector<double> measureX = x_, measure = l_;
        // Chroma pairs each gain c_[i] with the device value of point loIdx + i, which is c_'s own
        // order; the range is ±160, against 0 to relativeScale_ for lightness.
        if (chroma_) {
            measureX.clear();
            for (int i = 0; i <= hiIdx - loIdx && i < static_cast<int>(c_.size()); ++i)
                measureX.push_back(lin_.pointValue[ch_][loIdx + i] / hi_);
            measure.assign(c_.begin(), c_.begin() + static_cast<long>(measureX.size()));
        }
        lin_.measureTable[ch_].assign(static_cast<size_t>(n), 0.0);
        err = sampleSorted(measureX, measure, lin_.measureTable[ch_], chroma_ ? kChromaScale : relativeScale_,
                           chroma_ ? -kChromaScale : 0.0, true);
        if (err != nxoNoErr)
            return err;

        // Step l: the target range.
        refDark_ = *std::min_element(referenceValues_.begin(), referenceValues_.end());
        refLight_ = *std::max_element(referenceValues_.begin(), referenceValues_.end());
        refDark_ = std::min(refDark_, *std::min_element(reference_.begin(), reference_.end()));
        refLight_ = std::max(refLight_, *std::max_element(reference_.begin(), reference_.end()));
        // The reference range spans both the step values and every sample of the fitted reference
        // curve. For chroma, the measured range is reset to 0 up to the greatest gain.
        if (chroma_) {
            dark_ = 0.0;
            light_ = relativeScale_;
        }
        return nxoNoErr;
    }

    NxoErr sampleReference()
    {
        double xs[nxoLinearisationSteps], ys[nxoLinearisationSteps];
        // c0 is the chroma of the first reference step, so the chroma reference starts at 0 like
        // c_.
        const double c0 = std::hypot(kReferenceA2[0], kReferenceB2[0]);
        for (int s = 0; s < nxoLinearisationSteps; ++s) {
            xs[s] = std::min(kToneSteps[s] / 100.0, 1.0);
            ys[s] = chroma_ ? std::hypot(kReferenceA2[s], kReferenceB2[s]) / kChromaScale - c0 / kChromaScale
                            : std::min(kReferenceL[ch_][s] / 100.0, 1.0);
            // referenceValues_ keeps each step in the channel's measure: ys times 100 for
            // lightness, or times 160 for chroma.
            referenceValues_.push_back(ys[s] * scale_);
        }
        // The reference curve gets 4 · (hi_ + 1) samples, 1024 for a maximum of 255.
        reference_.assign(static_cast<size_t>(4 * (hi_ + 1)), 0.0);
        return nxoSampleMonotoneCurve(nxoLinearisationSteps, xs, ys, reference_.data(),
                                      static_cast<int>(reference_.size()), scale_, 0.0, true);
    }

    // Step g: from the dark end, the first pair that does not lighten loses a
    // point, until the rest lightens throughout or three points are left.
    void pruneToMonotone()
    {
        for (bool pruned = true; pruned && x_.size() >= 3;) {
            pruned = false;
            for (size_t i = 0; i + 1 < l_.size(); ++i) {
                if (l_[i] >= l_[i + 1]) {
                    // l 0.2, 0.4, 0.35, 0.6 loses 0.35. When the offending pair ends the list, the
                    // earlier point goes instead, so 0.2, 0.5, 0.4 becomes 0.2, 0.4 and the loop
                    // stops with two points, which measure rejects. x_ loses the same index so the
                    // pairs stay aligned.
                    const size_t drop = i + 1 == l_.size() - 1 ? i : i + 1;
                    x_.erase(x_.begin() + static_cast<long>(drop));
                    l_.erase(l_.begin() + static_cast<long>(drop));
                    pruned = true;
                    break;
                }
            }
        }
    }

    void blendRange()
    {
        // On a lightness channel, a measured dark end darker than the reference moves 40 % toward
        // it: dark_ 20 and refDark_ 30 give 24. On the chroma channel, a greatest gain above both
        // the reference and 118 moves 40 % toward refLight_.
        if (!chroma_ && refDark_ > dark_)
            dark_ = 0.6 * dark_ + 0.4 * refDark_;
        if (chroma_ && light_ > refLight_ && light_ > 118.0)
            light_ = 0.6 * light_ + 0.4 * refLight_;
    }

    // Step o.
    void correct(bool identity, double* x, double* y)
    {
        const int n = lin_.tableSize[ch_];
        std::vector<double>& correction = lin_.correction[ch_];
        correction.assign(static_cast<size_t>(n), 0.0);
        // Entry m stands for position m/(n − 1) of the device range; identity keeps device =
        // position · hi_.
        for (int m = 0; m < n; ++m) {
            const double position = m / double(n - 1);
            x[m] = position;
            double device = position * hi_;
            if (!identity) {
                // Three-channel sets put no ink at the top of the range, so the reference, which
                // starts at no ink, is read at 1 − position.
                const double t = channels_ == 3 ? 1.0 - position : position;
                const double r = readAt(reference_, t);
                // r is mapped linearly from [refDark_, refLight_] onto [dark_, light_] and capped
                // at light_: r 70 with refDark_ 57.5, refLight_ 100, dark_ 30 and light_ 95 gives
                // 12.5 · 65 / 42.5 + 30 ≈ 49.1.
                const double target =
                    std::min((r - refDark_) * (light_ - dark_) / (refLight_ - refDark_) + dark_, light_);
                // The inverse response turns that target, as a fraction of 100 or 160, into a
                // device value. Three-channel chroma is mirrored back onto the inverted device
                // scale.
                device = readAt(inverse_, target / (chroma_ ? kChromaScale : scale_));
                if (chroma_ && channels_ == 3)
                    device = hi_ - device;
            }
            // 0.2 becomes 0 and, for hi_ 255, 254.8 becomes 255.
            if (device < kSnap)
                device = 0.0;
            else if (device > hi_ - kSnap)
                device = hi_;
            correction[static_cast<size_t>(m)] = device;
            // y gets the corrected value as a fraction of hi_ against the nominal position x;
            // together they form the transfer curve's points.
            y[m] = device / hi_;
        }
    }

    NxoLinearisation& lin_;
    const int ch_;
    const int channels_;
    const double hi_;
    const bool chroma_;
    const double scale_; // S: 100 for lightness channels, 160 for the chroma channel
    std::vector<double> referenceValues_, reference_, inverse_;
    std::vector<double> x_, l_, a_, b_, c_;
    // dark_ and light_ span the measured response and refDark_ and refLight_ the reference's;
    // correct maps one onto the other.
    double dark_ = 0.0, light_ = 0.0, refDark_ = 0.0, refLight_ = 0.0;
    double relativeScale_ = 100.0; // S'
};

} // namespace

NxoErr nxoLinearisePrinter(const TestChartDataInterface* deviceSet, const TestChartDataInterface* measuredSet,
                           NxoTransferCurves* curves, int identityFlag)
{
    if (!deviceSet || !measuredSet || !curves)
        return nxoErrBadArgument;
    const NxoSignature signature = deviceSet->signature();
    const int channels = nxoChannelCount(signature);
    // Tone points, the no-ink value and table sizes exist only for three and four channels.
    if (channels != 3 && channels != 4)
        return nxoErrBadArgument;
    NxoMeasuredColours measured;
    NxoErr err = measured.init(measuredSet);
    if (err != nxoNoErr)
        return err;

    // Everything is built aside and handed to the set only when it is whole.
    std::unique_ptr<NxoLinearisation> lin(new (std::nothrow) NxoLinearisation());
    std::unique_ptr<NxoTransferCurves> result(new (std::nothrow) NxoTransferCurves());
    if (!lin || !result)
        return nxoErrNoMemory;
    result->type = nxoTransferLinearisation;
    result->channelCount = static_cast<std::int16_t>(channels);
    result->origin = 1;
    lin->deviceSignature = signature;
    lin->measuredSignature = measuredSet->signature();
    // Three-channel sets print no ink at 255 and get 256-entry tables; four-channel sets print no
    // ink at 0 and get 100 entries.
    const double noInk = channels == 3 ? 255.0 : 0.0;
    const std::int16_t tableSize = channels == 3 ? 256 : 100;
    for (int ch = 0; ch < channels; ++ch) {
        lin->stepCount[ch] = nxoLinearisationSteps;
        for (int s = 0; s < nxoLinearisationSteps; ++s) {
            lin->stepPercent[ch][s] = kToneSteps[s];
            lin->reference[ch][s].v[0] = kReferenceL[ch][s];
            // Only the chroma channel's reference carries a and b; the other channels keep
            // lightness alone.
            if (ch == kChromaChannel) {
                lin->reference[ch][s].v[1] = kReferenceA2[s];
                lin->reference[ch][s].v[2] = kReferenceB2[s];
            }
        }
        lin->pointCount[ch] = nxoLinearisationPoints;
        lin->tableSize[ch] = tableSize;
        // sampleSorted fills the a and b tables at their current size, so they are sized here;
        // channels that end as identity keep these zero tables.
        for (std::vector<double>* table :
             {&lin->correction[ch], &lin->measureTable[ch], &lin->aTable[ch], &lin->bTable[ch]})
            table->assign(static_cast<size_t>(tableSize), 0.0);

        // Each point is predicted with this channel at the point value and every other channel at
        // no ink, so pointLab is the channel printed alone.
        double device[4] = {noInk, noInk, noInk, noInk};
        for (int p = 0; p < nxoLinearisationPoints; ++p) {
            lin->pointValue[ch][p] = channels == 3 ? kPointsThree[p] : kPointsFour[p];
            device[ch] = lin->pointValue[ch][p];
            err = nxoPredictChartColour(deviceSet, measured.set(), device, nxoSigLab, &lin->pointLab[ch][p]);
            if (err != nxoNoErr)
                return err;
        }
    }
    // Every channel at no ink gives the paper, whose a and b the chroma channel subtracts.
    const double paper[4] = {noInk, noInk, noInk, noInk};
    NxoColorValues paperLab{};
    err = nxoPredictChartColour(deviceSet, measured.set(), paper, nxoSigLab, &paperLab);
    if (err != nxoNoErr)
        return err;
    std::copy(paperLab.v, paperLab.v + 3, lin->paperLab);

    // identity and paperAnomaly are shared by all channels in order, so a decision made on channel
    // 0 carries through to the rest.
    bool identity = false;
    bool paperAnomaly = false;
    for (int ch = 0; ch < channels; ++ch) {
        ChannelLinearisation channel(*lin, ch, channels, nxoChannelMaximum(signature, ch));
        // x and y go straight into result's table, which reaches curves only after the loop; any
        // failure returns with curves untouched.
        err = channel.run(identityFlag != 0, &identity, &paperAnomaly, result->table.x[ch], result->table.y[ch]);
        if (err != nxoNoErr)
            return err;
        result->table.pointCount[ch] = tableSize;
    }
    result->linearResult = identity ? 1 : 0;

    // The old linearisation of curves is deleted before the plain copy overwrites its pointer;
    // ownership of lin then passes to curves.
    nxoTransferCurvesDispose(curves);
    *curves = *result;
    curves->linearisation = lin.release();
    return nxoNoErr;
}

void nxoTransferCurvesDispose(NxoTransferCurves* curves)
{
    // Only the owned linearisation is freed and nulled; the curve tables stay as they are.
    if (curves == nullptr)
        return;
    delete curves->linearisation;
    curves->linearisation = nullptr;
}

NxoErr nxoTransferCurvesCopy(const NxoTransferCurves* source, NxoTransferCurves* target)
{
    if (source == nullptr || target == nullptr)
        return nxoErrBadArgument;
    // A self-copy returns at once, since disposing target would otherwise delete the source's own
    // linearisation first.
    if (source == target)
        return nxoNoErr;
    std::unique_ptr<NxoLinearisation> copy;
    // The linearisation is deep-copied before target changes. If that allocation fails, target
    // loses only its linearisation and the call returns no-memory.
    if (source->linearisation) {
        copy.reset(new (std::nothrow) NxoLinearisation(*source->linearisation));
        if (!copy) {
            nxoTransferCurvesDispose(target);
            return nxoErrNoMemory;
        }
    }
    // target's old linearisation is freed; the plain copy then shares source's pointer until the
    // deep copy replaces it.
    nxoTransferCurvesDispose(target);
    *target = *source;
    target->linearisation = copy.release();
    return nxoNoErr;
}
