/*
 * Holds what each node solve of one printer shares and runs that solve through a B2ASolver. The
 * constructor copies the ink limit and maxima from the parameters, borrows the solver and
 * separation settings, and builds one CAT02 adaptation per metamerism illuminant. solveNode builds
 * a solver from this state and calls setStart, initBounds, setTargets, setWeights and run in that
 * order, stopping at the first error. While it runs, two flags of the forward model may be
 * cleared; they are set again on return.
 */
#include "print/NxoSeparationContext.h"

#include "colour/NxoChromaticAdaptation.h"
#include "colour/NxoSpectral.h"
#include "colour/NxoWhitePoints.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double defaultBlendStrength = 40.0;
constexpr int costTerms = 5;

// The CAT02 matrix from the light's white to the PCS white; the identity
// when the light has no white.
void adaptationFromLight(const double* light, double* matrix)
{
    // The identity is written first, so a failed white-point lookup or transform leaves the
    // identity in place.
    nxoIdentityMatrix3(matrix);
    double white[3];
    if (nxoIlluminantWhitePoint(light, &nxoDefaultWeightSet, &white[0], &white[1], &white[2]) != nxoNoErr)
        return;
    double pcs[3] = {nxoWhiteD50[0], nxoWhiteD50[1], nxoWhiteD50[2]};
    NxoChromaticAdaptation adaptation;
    if (adaptation.setTransform(nxoAdaptCat02, white, pcs, 1.0) == nxoNoErr)
        adaptation.matrix(matrix);
}

// Clears a flag of the forward model for the scope and sets it again after.
class FlagOff {
public:
    // Only a flag that is set and asked to be cleared is touched. The destructor then writes 1, so
    // a flag that was already 0 stays 0. Copying is deleted so the flag is restored once.
    FlagOff(std::int32_t* flag, bool clear)
        : flag_(clear && *flag ? flag : nullptr)
    {
        if (flag_)
            *flag_ = 0;
    }
    ~FlagOff()
    {
        if (flag_)
            *flag_ = 1;
    }
    FlagOff(const FlagOff&) = delete;
    FlagOff& operator=(const FlagOff&) = delete;

private:
    std::int32_t* flag_;
};

} // namespace

NxoSeparationContext::NxoSeparationContext(const NxoSeparationParams* params, NxoSignature deviceSignature,
                                           const NxoSeparationOptions* options, NxoForwardModel* model)
    : deviceSignature_(deviceSignature)
    , options_(options)
    , model_(model)
{
    // Defaults go in before the params check, so null params leave maxima of 100 and identity
    // adaptations.
    std::fill(std::begin(channelMaxima_), std::end(channelMaxima_), 100.0);
    for (double* matrix : {adaptation_[0], adaptation_[1]})
        nxoIdentityMatrix3(matrix);
    if (!params)
        return;
    solverSettings_ = &params->solver;
    // Black comes from the settings only when the params ask for separation and supply settings;
    // otherwise every device channel is solved.
    if (params->useSeparation && params->settings)
        separationSettings_ = params->settings;
    inkLimit_ = params->totalInkLimit;
    std::copy(params->channelMaxima, params->channelMaxima + nxoSeparationChannels, channelMaxima_);
    if (params->solver.illuminants) {
        adaptationFromLight(params->solver.firstIlluminant, adaptation_[0]);
        adaptationFromLight(params->solver.secondIlluminant, adaptation_[1]);
    }
}

NxoErr NxoSeparationContext::solveNode(NxoColorValues* start, const NxoColorValues* target, double* cost,
                                       const NxoColorValues* reference, int foldBlack, int inkWeightFlag, int fullTerms)
{
    if (!start)
        return nxoNoErr;
    if (!model_)
        return nxoErrBadArgument;
    // With separation settings the black is generated rather than solved, so a CMYK device gives n
    // = 3. m adds nxoB2AExtraResiduals to n.
    const int n = nxoChannelCount(deviceSignature_) - (separationSettings_ ? 1 : 0);
    const int m = n + nxoB2AExtraResiduals;
    const double blendStrength = options_ ? options_->blendStrength : defaultBlendStrength;
    if (!options_ || !options_->honourCaller)
        fullTerms = 1;
    const bool spectralMetamerism =
        solverSettings_ && solverSettings_->illuminants && model_->neugebauer && model_->neugebauer->isSpectral();

    // Both guards live until return, so the flags stay cleared through setStart and run and are
    // set again on every exit path.
    const FlagOff noCallback(&model_->useCallback, options_ && !options_->allowCallback);
    const FlagOff noData(&model_->useData, options_ && !options_->allowDataInNodes);

    // adaptation_ is passed as 18 contiguous doubles: the first illuminant's matrix, then the
    // second's.
    B2ASolver solver(n, m, deviceSignature_, options_, solverSettings_, inkLimit_, separationSettings_,
                     &adaptation_[0][0], model_);
    NxoErr err = solver.setStart(start, foldBlack, target, reference);
    if (err == nxoNoErr) {
        solver.initBounds(channelMaxima_);
        const bool blend = fullTerms && solverSettings_ && solverSettings_->preferredOffset;
        err = solver.setTargets(blend, blendStrength, solverSettings_ ? solverSettings_->preferredOffsets : nullptr);
    }
    if (err == nxoNoErr)
        err = solver.setWeights(solverSettings_, inkWeightFlag, spectralMetamerism, fullTerms);
    if (err == nxoNoErr)
        err = solver.run(start, cost, costTerms);
    return err;
}
