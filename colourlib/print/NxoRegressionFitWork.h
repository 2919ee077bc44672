// Working state of one greedy regression fit (NxoDeviceTransform.h), so that
// trying a width for the newest local fit costs what that fit changes and
// not a pass of the whole model over the whole chart.
//
// Every number it gives is the one the plain steps give, operation for
// operation: the coefficients those of nxoDeviceTransformFitLocal on the
// linearised clones, the differences those of nxoDeviceTransformError on the
// given sets. Per patch it keeps the blend weights of the fits made so far
// as the evaluation leaves them (the newest fit's factor 1 - g is the last
// one each weight is multiplied by), the parts of the fits whose weight is
// not negligible (weights only ever shrink, so a dropped one stays dropped)
// and the difference of the blended prediction. A patch whose weights the
// newest fit leaves exactly as they were keeps its difference. It holds
// 32 bytes per patch and fit of the model's capacity.
#pragma once

#include "charts/NxoChartData.h"
#include "foundation/numerics/NxoBasisModel.h"
#include "foundation/NxoMemory.h"

#include <cstdint>
#include <memory>

struct NxoDeviceTransform;

class NxoRegressionFitWork {
public:
    // deviceSet, pcsSet: the sets the fit is scored on; fitDeviceSet,
    // fitPcsSet: their clones, linearised and in the output signature, that
    // the fits are made on. The local fits' terms are evaluated once here.
    // 21002 without memory; a read's or conversion's code.
    NxoErr init(TestChartDataInterface* deviceSet, TestChartDataInterface* pcsSet, TestChartDataInterface* fitDeviceSet,
                TestChartDataInterface* fitPcsSet, const NxoDeviceTransform* transform,
                const NxoBasisFunction* localTerms, int localTermCount);
    // Places the model's newest fit (a local one, with the local terms) at
    // centre with width and fits its coefficients.
    NxoErr fitNewest(const double* centre, double width);
    // The summed difference with the newest fit as it stands.
    NxoErr trialSum(double* sum);
    // Takes the newest fit into every patch's blend.
    NxoErr commitNewest();
    // The worst patch of the blend committed so far, among those not passed
    // over (-1 when no difference is above 0), and its difference.
    void worst(std::int16_t* index, double* difference) const;
    // The patch's difference in the blend committed so far.
    double differenceAt(int patch) const { return difference_[patch]; }
    // worst() no longer offers the patch.
    void passOver(int patch) { passedOver_[patch] = 1; }

private:
    NxoErr difference(int patch, const double* predicted, double* out) const;
    NxoErr newestPart(int patch, double* part) const;

    const NxoDeviceTransform* transform_ = nullptr;
    NxoSignature pcsSignature_ = 0;
    int patches_ = 0;
    int capacity_ = 0; // fits per patch
    int terms_ = 0;    // local terms
    const NxoBasisFunction* localTerms_ = nullptr;
    struct Free {
        void operator()(void* block) const { nxoFreePtr(block); }
    };
    template <typename T>
    using Block = std::unique_ptr<T[], Free>;

    Block<double> input_;       // 4 per patch: the given device values linearised
    Block<double> fitInput_;    // 4 per patch: the clone's device values
    Block<NxoColorValues> pcs_; // the given readings
    Block<double> fitTarget_;   // 3 per patch: the clone's readings
    Block<double> design_;      // terms_ per patch: the local terms of the clone's values
    Block<double> sampleWeight_;
    Block<double> sums_; // normal-equation sums, one block per level of the pairwise tree
    Block<std::int32_t> activeCount_;
    Block<double> activeWeight_; // capacity_ per patch
    Block<double> activePart_;   // 3 x capacity_ per patch
    Block<double> difference_;   // per patch
    Block<unsigned char> passedOver_;
};
