// What every node solve of one printer shares: the ink limits and solver
// settings of the separation parameters, the options, the forward model and
// the adaptations of the two metamerism illuminants to the PCS white.
#pragma once

#include "print/NxoB2ASolver.h"
#include "print/NxoForwardModel.h"
#include "print/NxoSeparationOptions.h"
#include "print/NxoSeparationParams.h"

class NxoSeparationContext {
public:
    // params, options and the model are borrowed and may be null (params:
    // no ink limit, maxima of 100 %, every solver flag clear).
    NxoSeparationContext(const NxoSeparationParams* params, NxoSignature deviceSignature,
                         const NxoSeparationOptions* options, NxoForwardModel* model);

    // Replaces start (10 device values, black included) with the values that
    // print target (null: the colour start prints) nearest to the reference
    // (null: zeros) under the limits; cost (or null) gets the solve's cost.
    // foldBlack folds the start's black into C, M, Y when black is
    // generated; inkWeightFlag weighs the reference pull by the strength;
    // fullTerms (forced on unless the options honour the caller) switches
    // on the settings' optional terms. A null start does nothing. The
    // solver's or the forward model's code; 20003 for a model-less context,
    // a target that is not finite or a channel maximum below 0.
    NxoErr solveNode(NxoColorValues* start, const NxoColorValues* target, double* cost, const NxoColorValues* reference,
                     int foldBlack, int inkWeightFlag, int fullTerms);

    const NxoSolverSettings* solverSettings() const { return solverSettings_; }
    const NxoSeparationSettings* separationSettings() const { return separationSettings_; }
    double inkLimit() const { return inkLimit_; }
    const double* channelMaxima() const { return channelMaxima_; }
    const double* adaptation() const { return &adaptation_[0][0]; }
    NxoForwardModel* forwardModel() const { return model_; }

private:
    const NxoSolverSettings* solverSettings_ = nullptr;
    NxoSignature deviceSignature_;
    const NxoSeparationOptions* options_;
    NxoForwardModel* model_;
    const NxoSeparationSettings* separationSettings_ = nullptr;
    double inkLimit_ = -1.0;
    double channelMaxima_[nxoSeparationChannels];
    double adaptation_[2][9];
};
