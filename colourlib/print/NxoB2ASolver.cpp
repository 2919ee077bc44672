/*
 * Finds device values that print a target colour by minimising a weighted set of residuals. In
 * order, these are: the three colour components, the ink-limit excess, the extra-ink overshoot,
 * each variable against its reference, the weighted ink sum, print sensitivity and metamerism. A
 * B2ASolver is prepared by setStart, initBounds, setTargets and setWeights, in that order, and
 * then run. run drives either the bounded Gauss-Newton solver with the per-residual weights, or
 * one of three scalar minimisers through nxoB2AScalarCost. With generated black, channel 3 is not
 * a variable; residuals rebuilds it from the CMY values on each evaluation.
 */
#include "print/NxoB2ASolver.h"

#include "colour/NxoColorimetricHub.h"
#include "colour/NxoColourDifference.h"
#include "foundation/numerics/NxoDirectionMinimizers.h"
#include "foundation/numerics/NxoNumericConstants.h"
#include "foundation/numerics/NxoSimplexMinimizer.h"
#include "print/NxoBlackModel.h"
#include "print/NxoSeparation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double coarseMinimumStep = 10.0;
// Finite-difference steps stay outside the neighbour search's snap radius
// (squared 1.2e-6, about 0.0011): a smaller probe from a chart patch sees
// that patch again and the interpolated chart shows the solver no slope.
constexpr double fineMinimumStep = 0.01;
static_assert(fineMinimumStep * fineMinimumStep > 10.0 * nxoZeroThreshold, "a probe must leave the snap radius");
constexpr double hardInkLimitWeight = 1000.0;
constexpr double softInkLimitWeight = 5.0;
constexpr double sensitivityScale = 15.0;
constexpr double metamerismScale = 400.0;
constexpr double darkLightness = 25.0;
constexpr double gradientStep = 0.01;
constexpr double secondPassCost = 1.0;

} // namespace

// Channels 4 and up move one place up, from the top down so none is overwritten before it is
// copied. The last channel is dropped, and black from the separation of the CMY values goes into
// channel 3.
void nxoInsertGeneratedBlack(NxoColorValues* record, const NxoSeparationSettings* settings)
{
    if (!record || !settings)
        return;
    double cmyk[4];
    nxoSeparate(settings, record->v[0], record->v[1], record->v[2], cmyk);
    for (int i = nxoSeparationChannels - 1; i > 3; --i)
        record->v[i] = record->v[i - 1];
    record->v[3] = cmyk[3];
}

// This undoes the layout of nxoInsertGeneratedBlack. Black is folded into CMY, later channels move
// down one, and the freed last channel is zeroed.
void nxoFoldBlackIntoCMY(NxoColorValues* record)
{
    if (!record)
        return;
    nxoCMYKToCMYAdditive(record->v[0], record->v[1], record->v[2], record->v[3], record->v);
    for (int i = 3; i < nxoSeparationChannels - 1; ++i)
        record->v[i] = record->v[i + 1];
    record->v[nxoSeparationChannels - 1] = 0.0;
}

// A limit of zero or below means no limit. Otherwise the values are scaled by a common factor, for
// example 100, 100, 100, 0 under 240 becomes 80, 80, 80, 0.
NxoErr nxoScaleToInkLimit(double* values, int count, double limit)
{
    if (!values || limit <= 0.0)
        return nxoNoErr;
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += values[i];
    if (sum > limit)
        for (int i = 0; i < count; ++i)
            values[i] *= limit / sum;
    return nxoNoErr;
}

B2ASolver::B2ASolver(int n, int m, NxoSignature deviceSignature, const NxoSeparationOptions* options,
                     const NxoSolverSettings* settings, double inkLimit, const NxoSeparationSettings* separation,
                     const double* adaptation, NxoForwardModel* model)
    : Function(n, m)
    , n_(n)
    , m_(m)
    , generatedBlack_(separation != nullptr)
    , adaptSteps_(options && options->coarse ? 1 : 0)
    , absoluteTest_(adaptSteps_)
    , clipPerVariable_(adaptSteps_)
    , coarse_(options && options->coarse)
    , inkLimit_(inkLimit)
    , separation_(separation)
    , deviceSignature_(deviceSignature)
    , options_(options)
    , model_(model)
    , minimumSteps_(std::size_t(std::max(n, 0)), fineMinimumStep)
    , solution_(std::size_t(std::max(n, 0)))
    , lower_(std::size_t(std::max(n, 0)))
    , upper_(std::size_t(std::max(n, 0)), 100.0)
    , targets_(std::size_t(std::max(m, 0)))
    , weights_(std::size_t(std::max(m, 0)))
    , scratch_(std::size_t(std::max(m, 0)))
    , startCopy_(std::size_t(std::max(n, 0)))
    , active_(std::size_t(std::max(n, 0)), 1)
{
    const int channels = nxoChannelCount(deviceSignature);
    double sum = 0.0;
    // The ink weights are normalised to sum to 1 over the device channels, for example CMYK
    // weights 2, 1, 1, 0 become 0.5, 0.25, 0.25, 0. Missing settings or a zero sum give each entry
    // 1/channels.
    for (int i = 0; settings && i < nxoSeparationChannels && i < channels; ++i)
        sum += settings->inkWeights[i];
    for (int i = 0; i < nxoSeparationChannels; ++i)
        inkWeights_[i] = sum != 0.0 && i < channels ? settings->inkWeights[i] / sum
                                                    : (sum == 0.0 ? 1.0 / std::max(channels, 1) : 0.0);
    if (settings) {
        std::copy(settings->firstIlluminant, settings->firstIlluminant + nxoSpectrumBands, illuminants_[0]);
        std::copy(settings->secondIlluminant, settings->secondIlluminant + nxoSpectrumBands, illuminants_[1]);
    }
    // Without adaptation data, both matrices are the 3x3 identity, since indices 0, 4 and 8 are
    // the diagonal.
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 9; ++i)
            adaptation_[k][i] = adaptation ? adaptation[9 * k + i] : (i % 4 == 0 ? 1.0 : 0.0);
}

B2ASolver::~B2ASolver() = default;

void B2ASolver::noteFailure(NxoErr err)
{
    // evaluate cannot return a code, so the first failure is kept for run to report.
    if (err != nxoNoErr && failure_ == nxoNoErr)
        failure_ = err;
}

NxoErr B2ASolver::predict(const NxoColorValues& channels, double* colour, double* spectrum)
{
    NxoColorValues out{};
    const NxoErr err = model_->evaluate(channels, &out, spectrum, 0.0, nullptr, 0);
    std::copy(out.v, out.v + 3, colour);
    return err;
}

void B2ASolver::targetLab(double* lab) const
{
    NxoSignature pcs = nxoSigLab;
    if (model_ && model_->pcsSet)
        pcs = model_->pcsSet->signature();
    else if (model_ && model_->neugebauer)
        pcs = model_->neugebauer->isSpectral() ? model_->neugebauer->pcsSignature()
                                               : model_->neugebauer->measuredSignature();
    // If the conversion fails, the target is used as Lab unchanged.
    if (nxoConvertColorimetric(pcs, target_.v, nxoSigLab, lab) != nxoNoErr)
        std::copy(target_.v, target_.v + 3, lab);
}

NxoErr B2ASolver::setStart(const NxoColorValues* start, int foldBlack, const NxoColorValues* target,
                           const NxoColorValues* reference)
{
    // The residual vector must have one slot per variable plus the fixed extra terms that
    // residuals fills.
    if (!start || !model_ || n_ < 1 || n_ > nxoSeparationChannels || m_ != n_ + nxoB2AExtraResiduals)
        return nxoErrBadArgument;
    reference_ = reference ? *reference : NxoColorValues{};
    if (target) {
        target_ = *target;
    } else {
        NxoColorValues printed = *start;
        // Without a given target, the start itself is printed. With generated black, its CMY
        // values are first separated into CMYK, unless black is to be folded.
        if (generatedBlack_ && !foldBlack) {
            double cmyk[4];
            nxoSeparate(separation_, printed.v[0], printed.v[1], printed.v[2], cmyk);
            std::copy(cmyk, cmyk + 4, printed.v);
        }
        target_ = NxoColorValues{};
        const NxoErr err = model_->evaluate(printed, &target_, nullptr, 0.0, nullptr, 0);
        if (err != nxoNoErr)
            return err;
    }
    NxoColorValues values = *start;
    // The variables leave out channel 3 when black is generated. Either its ink is folded into CMY
    // or the channel is dropped. The reference is reshaped the same way, so that targets line up
    // with variables.
    if (generatedBlack_) {
        if (foldBlack) {
            nxoFoldBlackIntoCMY(&values);
            nxoFoldBlackIntoCMY(&reference_);
        } else {
            for (int i = 3; i < nxoSeparationChannels - 1; ++i) {
                values.v[i] = values.v[i + 1];
                reference_.v[i] = reference_.v[i + 1];
            }
        }
    }
    std::copy(values.v, values.v + n_, solution_.begin());
    started_ = true;
    // A new start clears the failure of an earlier solve.
    failure_ = nxoNoErr;
    return nxoNoErr;
}

void B2ASolver::initBounds(const double* channelMaxima)
{
    std::fill(minimumSteps_.begin(), minimumSteps_.end(), coarse_ ? coarseMinimumStep : fineMinimumStep);
    iterationLimit_ = 100;
    stepTolerance_ = 0.001;
    std::fill(lower_.begin(), lower_.end(), 0.0);
    // Variable i reads the maximum of its device channel. With generated black, the variables from
    // 3 on map to channels from 4 on, skipping black.
    for (int i = 0, channel = 0; i < n_; ++i, ++channel) {
        if (generatedBlack_ && channel == 3)
            ++channel;
        upper_[i] = channelMaxima ? channelMaxima[channel] : 100.0;
    }
}

NxoErr B2ASolver::setTargets(int blend, double strength, const double* offsets)
{
    if (!started_)
        return nxoErrBadArgument;
    // Every target past the colour and the references stays 0. The ink excess, overshoot, ink sum,
    // sensitivity and metamerism terms are all driven towards zero.
    std::fill(targets_.begin(), targets_.end(), 0.0);
    std::copy(target_.v, target_.v + 3, targets_.begin());
    for (int i = 0; i < n_; ++i) {
        double value = reference_.v[i];
        if (blend && offsets)
            value = std::clamp(value + strength * offsets[i], -strength / 4.0, 100.0 + strength / 4.0);
        targets_[5 + i] = value;
    }
    if (generatedBlack_) {
        double lab[3], lch[3];
        targetLab(lab);
        nxoConvertColorimetric(nxoSigLab, lab, nxoSigLCh, lch);
        const double chroma = lch[1];
        // The extra-ink cap rises with the target's chroma: 5 at chroma 20, for example 2.5 at
        // chroma 10 and 52.5 at chroma 40. Starts and targets of the extra-ink variables are held
        // to 90% of it.
        const double cap = chroma < 20.0 ? 5.0 * chroma / 20.0 : (chroma - 20.0) * 95.0 / 40.0 + 5.0;
        setExtraInkCap(cap);
        for (int i = 3; i < n_; ++i) {
            solution_[i] = std::min(solution_[i], 0.9 * cap);
            targets_[5 + i] = std::min(targets_[5 + i], 0.9 * cap);
        }
    }
    return nxoNoErr;
}

NxoErr B2ASolver::setWeights(const NxoSolverSettings* settings, int inkWeightFlag, int spectralMetamerism,
                             int fullTerms)
{
    if (!started_)
        return nxoErrBadArgument;
    const bool soft = options_ && options_->softInkLimit;
    const double strength = options_ ? options_->strength : NxoSeparationOptions{}.strength;
    double d = 1.0;
    double lab[3];
    targetLab(lab);
    // Dark targets shift weight from colour to ink control. For example, L 10 with factor 3 gives
    // d = (1 - 10/25) * 3 + 1 = 2.8. Lightness below 5 counts as 5, so d reaches at most 3.4, or
    // 5.8 with factor 6.
    if (options_ && options_->darkWeighting && lab[0] < darkLightness) {
        const double e = soft && !coarse_ ? 6.0 : 3.0;
        d = (1.0 - std::max(lab[0], 5.0) / darkLightness) * e + 1.0;
    }
    const double limitWeight = soft ? softInkLimitWeight : hardInkLimitWeight;
    const bool preferred = settings && settings->preferredOffset;
    const double variableWeight =
        ((inkWeightFlag || (fullTerms && preferred)) ? strength : 1.0) * (coarse_ ? 1.0 : d) / 100.0;
    std::fill(weights_.begin(), weights_.end(), 0.0);
    for (int k = 0; k < 3; ++k)
        weights_[k] = 1.0 / d;
    weights_[3] = limitWeight * (coarse_ ? 1.0 : d);
    // The overshoot term only exists with generated black, since only then are channels from 4 on
    // extra inks.
    weights_[4] = generatedBlack_ ? limitWeight : 0.0;
    for (int i = 0; i < n_; ++i)
        weights_[5 + i] = variableWeight;
    weights_[5 + n_] = fullTerms && settings && settings->weightedInkSum ? strength : 0.0;
    const bool sensitivity = fullTerms && settings && settings->sensitivity && strength > 0.0;
    const bool metamerism = fullTerms && spectralMetamerism && strength > 0.0;
    weights_[6 + n_] = sensitivity ? strength : 0.0;
    weights_[7 + n_] = metamerism ? strength : 0.0;
    // These switches decide which costly terms residuals computes, so they must match the weights
    // just set.
    setSensitivityTerm(sensitivity);
    setMetamerismTerm(metamerism);
    return nxoNoErr;
}

NxoErr B2ASolver::residuals(const double* x, double* out)
{
    NxoColorValues channels{};
    double excess = 0.0;
    for (int i = 0; i < n_; ++i) {
        const double value = x[i];
        // Values outside 0..100 are clamped for the model. Their distance outside is added to the
        // ink-limit residual, which penalises leaving the range.
        if (value > 100.0)
            excess += value - 100.0;
        else if (value < 0.0)
            excess -= value;
        channels.v[i] = std::clamp(value, 0.0, 100.0);
    }
    int s = n_;
    if (generatedBlack_) {
        nxoInsertGeneratedBlack(&channels, separation_);
        ++s;
    }
    // A negative ink limit is replaced, for this and later calls, by 100 per printed channel,
    // which no sum can exceed.
    if (inkLimit_ < 0.0)
        inkLimit_ = s * 100.0;

    double spectrum[nxoSpectrumBands];
    // The NaN marks a spectrum that the model did not fill, and then the metamerism term is
    // skipped.
    spectrum[0] = std::numeric_limits<double>::quiet_NaN();
    double colour[3];
    NxoErr err = predict(channels, colour, metamerismTerm_ ? spectrum : nullptr);
    std::copy(colour, colour + 3, out);

    double sum = 0.0, weighted = 0.0, extra = 0.0;
    for (int q = 0; q < s; ++q) {
        sum += channels.v[q];
        weighted += inkWeights_[q] * channels.v[q];
        if (q >= 4 && channels.v[q] > extraInkCap_) {
            // Overshoot above the cap is scaled by 100 per extra ink and squared, so it grows with
            // the square of the overshoot.
            const double over = (channels.v[q] - extraInkCap_) / ((s - 4) * 100.0);
            extra += over * over;
        }
    }
    out[3] = std::max(0.0, sum - inkLimit_) + excess;
    out[4] = extra;
    for (int i = 0; i < n_; ++i)
        out[5 + i] = x[i];
    out[5 + n_] = weighted / 100.0;

    double sensitivity = 0.0;
    // Each channel above 1 is lowered by 1. The squared colour shift it causes is added up, so
    // steep regions of the model cost more.
    for (int q = 0; sensitivityTerm_ && q < s && err == nxoNoErr; ++q) {
        if (channels.v[q] <= 1.0)
            continue;
        NxoColorValues lowered = channels;
        lowered.v[q] -= 1.0;
        double moved[3];
        err = predict(lowered, moved, nullptr);
        sensitivity += nxoDistanceSquared3(moved, colour);
    }
    out[6 + n_] = sensitivity / sensitivityScale;

    double metamerism = 0.0;
    if (metamerismTerm_ && err == nxoNoErr && !std::isnan(spectrum[0])) {
        const double index =
            nxoColorInconstancyIndex(spectrum, illuminants_[0], illuminants_[1], adaptation_[0], adaptation_[1], true);
        if (index < 0.0)
            err = nxoErrBadArgument;
        else
            metamerism = std::sqrt(index);
    }
    out[7 + n_] = metamerism / metamerismScale;
    return err;
}

void B2ASolver::evaluate(const double* x, double* out, int)
{
    noteFailure(residuals(x, out));
}

std::int32_t B2ASolver::jacobian(const double* x, double*, double* J)
{
    // The model's derivative covers only the device-to-colour part. With sensitivity, metamerism
    // or generated black, it returns 2002 instead.
    if (sensitivityTerm_ || metamerismTerm_ || generatedBlack_)
        return 2002;
    NxoColorValues device{};
    std::copy(x, x + n_, device.v);
    NxoColorValues colour{};
    return model_->derivative(device, &colour, J);
}

double nxoB2AScalarCost(const double* point, int, void* solver)
{
    B2ASolver& s = *static_cast<B2ASolver*>(solver);
    const int n = s.n_;
    s.evaluate(point, s.scratch_.data(), s.m_);
    const double* w = s.weights_.data();
    double r[nxoSeparationChannels + nxoB2AExtraResiduals];
    for (int k = 0; k < s.m_; ++k)
        r[k] = s.targets_[k] - s.scratch_[k];
    double variables = 0.0;
    for (int i = 0; i < n; ++i)
        variables += r[5 + i] * r[5 + i];
    // All the reference terms share w[5] and enter as the Euclidean norm of their misses, not as a
    // sum of squares.
    return w[0] * (r[0] * r[0] + r[1] * r[1] + r[2] * r[2]) + w[3] * r[3] * r[3] + w[4] * r[4] * r[4]
           + w[5] * std::sqrt(variables) + w[5 + n] * r[5 + n] * r[5 + n] + w[6 + n] * r[6 + n] * r[6 + n]
           + w[7 + n] * r[7 + n] * r[7 + n];
}

void nxoB2AScalarGradient(const double* point, int, double* gradient, void* solver)
{
    const int n = static_cast<B2ASolver*>(solver)->n_;
    double probe[nxoSeparationChannels];
    std::copy(point, point + n, probe);
    const double here = nxoB2AScalarCost(point, n, solver);
    for (int i = 0; i < n; ++i) {
        // The forward difference steps towards the middle of 0..100, so the probe stays in range,
        // for example from 99.995 to 99.985.
        const double h = point[i] < 50.0 ? gradientStep : -gradientStep;
        probe[i] = point[i] + h;
        gradient[i] = (nxoB2AScalarCost(probe, n, solver) - here) / h;
        probe[i] = point[i];
    }
}

double B2ASolver::costOf(const double* residualValues, int costTerms) const
{
    const bool soft = options_ && options_->softInkLimit;
    double cost = 0.0;
    for (int k = 0; k < std::min(costTerms, m_); ++k) {
        const double r = targets_[k] - residualValues[k];
        // With the soft ink limit, the weight is squared with the residual. Otherwise it
        // multiplies the squared residual once.
        cost += soft ? (weights_[k] * r) * (weights_[k] * r) : weights_[k] * r * r;
    }
    return cost;
}

NxoErr B2ASolver::passGaussNewton(int pass)
{
    std::fill(active_.begin(), active_.end(), 1);
    double cost = 0.0;
    const std::int32_t result =
        solveBounded(targets_.data(), m_, weights_.data(), solution_.data(), n_, active_.data(), lower_.data(),
                     upper_.data(), relativeStep_, minimumSteps_.data(), &cost, iterationLimit_, stepTolerance_,
                     adaptSteps_, absoluteTest_, clipPerVariable_, pass == 1 ? 1 : 0);
    // Only a bad argument fails; any other end of the bounded solve leaves its point.
    return result == nxoErrBadArgument ? nxoErrBadArgument : nxoNoErr;
}

NxoErr B2ASolver::passMinimiser(int pass)
{
    const int method = options_ ? options_->method : 0;
    NxoErr err = nxoNoErr;
    if (method == 1) {
        // The simplex has n + 1 vertices. On pass 0 all start at 25, and vertex k moves variable k
        // - 1 to 75. On pass 1 the vertices are built around the start, moving one variable 50
        // towards the middle, for example from 80 to 30.
        std::vector<double> simplex(std::size_t(n_ + 1) * n_), values(std::size_t(n_ + 1));
        for (int k = 0; k <= n_; ++k) {
            double* point = simplex.data() + std::size_t(k) * n_;
            for (int i = 0; i < n_; ++i)
                point[i] = pass == 0 ? 25.0 : startCopy_[i];
            if (k > 0)
                point[k - 1] = pass == 0 ? 75.0 : point[k - 1] + (point[k - 1] > 50.0 ? -50.0 : 50.0);
            values[k] = nxoB2AScalarCost(point, n_, this);
        }
        err = nxoMinimizeSimplex(n_, simplex.data(), values.data(), 1e-10, nxoB2AScalarCost, this, nullptr);
        std::copy(simplex.begin(), simplex.begin() + n_, solution_.begin());
    } else {
        for (int i = 0; i < n_; ++i)
            solution_[i] = pass == 0 ? 0.0 : startCopy_[i];
        if (method == 2) {
            std::vector<double> directions(std::size_t(n_) * n_, 0.0);
            for (int i = 0; i < n_; ++i)
                directions[std::size_t(i) * n_ + i] = 1.0;
            err = nxoMinimizePowell(n_, solution_.data(), directions.data(), 0.001, nullptr, nullptr, nxoB2AScalarCost,
                                    this);
        } else {
            err = nxoMinimizeConjugateGradient(n_, solution_.data(), 1e-6, nullptr, nullptr, nxoB2AScalarCost,
                                               nxoB2AScalarGradient, this);
        }
    }
    for (double& v : solution_)
        v = std::clamp(v, 0.0, 100.0);
    // Only a minimiser that could not run is a failure; one that stopped
    // early leaves its best point.
    return err == nxoErrBadArgument || err == nxoErrNoMemory ? err : nxoNoErr;
}

NxoErr B2ASolver::run(NxoColorValues* start, double* cost, int costTerms)
{
    if (!started_ || !start || solution_.empty() || targets_.empty() || weights_.empty())
        return nxoErrBadArgument;
    const int method = options_ ? options_->method : 0;
    const bool minimiser = method >= 1 && method <= 3;
    // The start is saved, because Gauss-Newton passes restart from it and minimiser passes rebuild
    // their points from it.
    std::copy(solution_.begin(), solution_.end(), startCopy_.begin());
    double finalCost = 0.0;
    for (int pass = 0; pass < 2; ++pass) {
        if (!minimiser)
            std::copy(startCopy_.begin(), startCopy_.end(), solution_.begin());
        const NxoErr err = minimiser ? passMinimiser(pass) : passGaussNewton(pass);
        if (err != nxoNoErr)
            return err;
        evaluate(solution_.data(), scratch_.data(), m_);
        if (failure_ != nxoNoErr)
            return failure_;
        finalCost = costOf(scratch_.data(), costTerms);
        // A second pass runs only outside coarse mode, when the first leaves a cost of 1 or more.
        if (coarse_ || finalCost < secondPassCost)
            break;
    }
    NxoColorValues result{};
    std::copy(solution_.begin(), solution_.end(), result.v);
    // With generated black, the result is returned in device layout, with black reinserted at
    // channel 3.
    if (generatedBlack_)
        nxoInsertGeneratedBlack(&result, separation_);
    *start = result;
    if (cost)
        *cost = finalCost;
    return nxoNoErr;
}
