// The inverse sample-set builder: paired device and Lab sample sets for an
// inverse (PCS to device) table of a printer characterised by a measured
// chart. Every sample is a node solve, so each stored device value respects
// the ink limits and preferences; the samples lie where the gamut is: its
// vertices (paper, black, solids, overprints), points along its hull edges,
// an optional coarse interior Lab grid, a Lab grid whose density follows a
// requested count, a polar LCh sampling, then pruning of inconsistent
// neighbours and a smoothing pass. In counting mode it only estimates how
// many samples runs of three sizes would give.
#pragma once

#include "charts/NxoChartData.h"
#include "print/NxoForwardModel.h"
#include "print/NxoNeugebauerModel.h"
#include "print/NxoSeparationContext.h"
#include "print/NxoSeparationOptions.h"
#include "print/NxoSeparationParams.h"
#include "print/NxoTransferCurves.h"

#include <cstdint>
#include <vector>

// Progress: the fraction done times 65535; a non-zero answer stops the
// build and becomes its result.
using NxoB2AProgress = NxoErr (*)(void* userData, int value);

class NxoB2ABuilder {
public:
    // pcsSet null: 'Lab '. The measured set is the spectral set when given,
    // else the PCS set. Everything is borrowed.
    NxoB2ABuilder(TestChartDataInterface* deviceSet, TestChartDataInterface* pcsSet,
                  TestChartDataInterface* spectralSet, NxoB2AProgress progress, void* userData, double start,
                  double end, const NxoSeparationOptions* options, const NxoSeparationParams* params,
                  const std::int16_t* requestedCount, const TestChartDataInterface* extraPatches, int extend,
                  NxoForwardCallback callback, void* callbackData);
    ~NxoB2ABuilder();
    NxoB2ABuilder(const NxoB2ABuilder&) = delete;
    NxoB2ABuilder& operator=(const NxoB2ABuilder&) = delete;

    // The device samples (the holder may be null) and their Lab colours
    // into new sets in the holders; with counts, only the three estimated
    // counts (small, medium, large) are written. 20003 for a missing Lab
    // holder or chart set, 21002 when a set cannot be made, the first
    // failing node solve's, data set's or the progress callback's code
    // (the holders are then released).
    NxoErr build(TestChartDataInterface** deviceHolder, TestChartDataInterface** labHolder, std::int16_t* counts);

    NxoForwardModel& forwardModel() { return *forward_; }
    const NxoNeugebauerModel& neugebauerModel() const { return *neugebauer_; }

private:
    struct Sets;
    NxoErr report(double fraction);
    // The colour a device value prints, after the ink-limit scaling.
    NxoErr colourOf(NxoColorValues* device, NxoColorValues* lab, int noRegression);
    NxoErr addVertexSample(const NxoColorValues& nominal, NxoColorValues solved, double minimumDistance,
                           TestChartDataInterface* nominalSet, TestChartDataInterface* deviceSet,
                           TestChartDataInterface* labSet);
    NxoErr vertices(Sets& s);
    NxoErr hullEdges(Sets& s);
    NxoErr interiorGrid(Sets& s);
    NxoErr labSampling(Sets& s, TestChartDataInterface** deviceHolder, TestChartDataInterface** labHolder,
                       std::int16_t* counts);
    // Solves a Lab node from an estimate out of the sample sets and stores
    // it when its cost and its distance to the stored colours allow.
    NxoErr sampleNode(const double* lab, TestChartDataInterface* fromLab, TestChartDataInterface* fromDevice,
                      TestChartDataInterface* outDevice, TestChartDataInterface* outLab, int inkWeightFlag,
                      double costLimit);
    int gridNodesInside(TestChartDataInterface* labSet, int steps, NxoErr* err);
    // With ramp curves the stored device values are their inverse: stored()
    // takes a device value there, printed() back. Both copy without curves.
    NxoErr stored(NxoColorValues* device) const;
    NxoErr printed(NxoColorValues* device) const;
    NxoErr prune(TestChartDataInterface* device, TestChartDataInterface* lab, int first);
    NxoErr smooth(TestChartDataInterface* device, TestChartDataInterface* lab, int first);

    NxoB2AProgress progress_;
    void* userData_;
    double points_[5];
    double hullShare_ = 0.4;
    NxoSignature deviceSignature_;
    int channels_;
    int extend_;
    TestChartDataInterface* deviceSet_;
    TestChartDataInterface* measuredSet_;
    const TestChartDataInterface* extraPatches_;
    NxoNeugebauerModel* neugebauer_;
    NxoForwardModel* forward_;
    NxoSeparationContext* context_;
    const NxoSeparationParams* params_;
    const std::int16_t* requestedCount_;
    const NxoSeparationOptions* options_;
    int vertexCount_ = 0;
    NxoTransferCurves rampCurves_{};
    bool hasRampCurves_ = false;
};
