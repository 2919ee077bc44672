// The node solver of the inverse (PCS to device) direction: the device
// values (ink amounts in percent) that print a target colour under the
// printer's ink limits, as a weighted least-squares problem over the
// residual vector below, minimised by the bounded Gauss-Newton solver or
// one of the general minimisers.
//
// Residuals (n variables, m = n + 8; s channels = n, plus one generated
// black):
//   0..2     the predicted colour of the clamped device values
//   3        total ink above the limit, plus how far variables leave 0..100
//   4        extra inks above the cap (generated black only)
//   5..4+n   the variables themselves (pulled towards the reference)
//   5+n      the weighted ink sum / 100
//   6+n      ink sensitivity / 15
//   7+n      metamerism index between the two illuminants / 400
#pragma once

#include "charts/NxoChartData.h"
#include "print/NxoBoundedLeastSquares.h"
#include "print/NxoForwardModel.h"
#include "print/NxoSeparationOptions.h"
#include "print/NxoSeparationParams.h"

#include <cstdint>
#include <vector>

// Extra residual slots beyond the n variables.
constexpr int nxoB2AExtraResiduals = 8;

// With settings: channels 3..8 of the record move up by one and channel 3
// takes the black that the separation computes from channels 0..2.
void nxoInsertGeneratedBlack(NxoColorValues* record, const NxoSeparationSettings* settings);
// C, M, Y take the black additively; channels 4..9 move down by one.
void nxoFoldBlackIntoCMY(NxoColorValues* record);
// When limit > 0 and the count values sum above it, each is scaled by
// limit / sum. Returns 0.
NxoErr nxoScaleToInkLimit(double* values, int count, double limit);

// The objective and gradient that the general minimisers take, solver being
// their user data (a B2ASolver, whose own variable count serves). The cost
// of the residuals r = targets - residuals with the weights w: w0 |r0..r2|^2
// + w3 r3^2 + w4 r4^2 + w5 |r5..r4+n| (a length, not squared) + the
// weighted squares of the last three. The gradient by forward differences,
// step 0.01 for a variable below 50 and -0.01 otherwise.
double nxoB2AScalarCost(const double* point, int n, void* solver);
void nxoB2AScalarGradient(const double* point, int n, double* gradient, void* solver);

class B2ASolver : public Function {
public:
    // adaptation: two row-major 3 x 3 matrices (the two illuminants to the
    // PCS white), or null for identities. Everything is borrowed.
    B2ASolver(int n, int m, NxoSignature deviceSignature, const NxoSeparationOptions* options,
              const NxoSolverSettings* settings, double inkLimit, const NxoSeparationSettings* separation,
              const double* adaptation, NxoForwardModel* model);
    ~B2ASolver() override;

    // Start values (all channels, black included), the target (null: the
    // colour the start prints) and the preferred values (null: zeros).
    // 20003 for a null start or model; the model's code when it cannot
    // print the start.
    NxoErr setStart(const NxoColorValues* start, int foldBlack, const NxoColorValues* target,
                    const NxoColorValues* reference);
    // Finite-difference floors, iteration limit, step tolerance and the box
    // 0 .. the channel maxima (black skipped when it is generated).
    void initBounds(const double* channelMaxima);
    // Residual targets; with blend the references move by strength x offset.
    // 20003 before setStart.
    NxoErr setTargets(int blend, double strength, const double* offsets);
    // Residual weights and the optional terms. 20003 before setStart.
    NxoErr setWeights(const NxoSolverSettings* settings, int inkWeightFlag, int spectralMetamerism, int fullTerms);
    // Solves and writes the device values (black inserted when generated)
    // into start and the cost of the first costTerms residuals into cost
    // (or null). The first failure of the forward model during the solve,
    // 20003 when a step before was missing or a bound is bad; the
    // minimiser's own iteration-limit and singular results are no failure.
    NxoErr run(NxoColorValues* start, double* cost, int costTerms);

    void evaluate(const double* x, double* out, int m) override;
    std::int32_t jacobian(const double* x, double* values, double* J) override;

    void setExtraInkCap(double value) { extraInkCap_ = value; }
    void setSensitivityTerm(int flag) { sensitivityTerm_ = flag; }
    void setMetamerismTerm(int flag) { metamerismTerm_ = flag; }

    const std::vector<double>& targets() const { return targets_; }
    const std::vector<double>& weights() const { return weights_; }
    const std::vector<double>& solution() const { return solution_; }
    const std::vector<double>& upperBounds() const { return upper_; }
    double extraInkCap() const { return extraInkCap_; }
    int sensitivityTerm() const { return sensitivityTerm_; }
    int metamerismTerm() const { return metamerismTerm_; }

private:
    friend double nxoB2AScalarCost(const double* point, int n, void* solver);
    friend void nxoB2AScalarGradient(const double* point, int n, double* gradient, void* solver);

    // The residual vector at x; the forward model's code.
    NxoErr residuals(const double* x, double* out);
    // The colour (and spectrum) that the channel record prints.
    NxoErr predict(const NxoColorValues& channels, double* colour, double* spectrum);
    // The target colour as Lab.
    void targetLab(double* lab) const;
    void noteFailure(NxoErr err);
    double costOf(const double* residualValues, int costTerms) const;
    NxoErr passGaussNewton(int pass);
    NxoErr passMinimiser(int pass);

    int n_, m_;
    bool generatedBlack_;
    std::int32_t iterationLimit_ = 100;
    std::int32_t sensitivityTerm_ = 0, metamerismTerm_ = 0;
    std::uint8_t adaptSteps_, absoluteTest_, clipPerVariable_;
    bool coarse_;
    double inkLimit_;
    double inkWeights_[nxoSeparationChannels];
    double extraInkCap_ = 100.0;
    double relativeStep_ = 0.0;
    double stepTolerance_ = 0.001;
    double illuminants_[2][nxoSpectrumBands] = {};
    double adaptation_[2][9];
    const NxoSeparationSettings* separation_;
    NxoSignature deviceSignature_;
    const NxoSeparationOptions* options_;
    NxoForwardModel* model_;
    NxoColorValues reference_{};
    NxoColorValues target_{};
    bool started_ = false;
    NxoErr failure_ = nxoNoErr;
    std::vector<double> minimumSteps_, solution_, lower_, upper_, targets_, weights_;
    std::vector<double> scratch_; // m: residuals of one evaluation
    std::vector<double> startCopy_;
    std::vector<std::uint8_t> active_;
};
