// The Neugebauer model of a printer: the primaries (each ink alone at 100 %
// and the paper) estimated from a measured chart, combined into all 2^n
// overprints, and any device colour predicted by Demichel weighting of the
// overprints with a fixed dot-gain curve. Spectral when the chart's
// measurements are 36-band spectra, else tristimulus (relative XYZ).
#pragma once

#include "charts/NxoChartData.h"

#include <cstdint>

// The most channels a model takes (2^10 overprints).
constexpr int nxoNeugebauerMaxChannels = 10;
// The bend of the dot-gain curve: 50 % nominal prints as 64 % effective.
constexpr double nxoNeugebauerDotGain = 0.14;

// A data set with room for capacity patches and none in it; null when
// memory is short.
TestChartDataImplementation* nxoCreateEmptyChartData(NxoSignature signature, int capacity);

class NxoNeugebauerModel {
public:
    // Builds the model from a chart's device values and their measurements
    // (patch by patch); pcsSignature 0 means 'Lab '. When any step fails the
    // model keeps no overprints: buildError() tells why and every
    // prediction answers 20003.
    NxoNeugebauerModel(const TestChartDataInterface* deviceSet, const TestChartDataInterface* measuredSet,
                       NxoSignature pcsSignature);
    virtual ~NxoNeugebauerModel();
    NxoNeugebauerModel(const NxoNeugebauerModel&) = delete;
    NxoNeugebauerModel& operator=(const NxoNeugebauerModel&) = delete;

    // Releases the overprints.
    void release();
    bool isSpectral() const;
    // Prediction in the measured signature (a spectrum for 'spkt') into out
    // (component count values). 20003 without overprints.
    NxoErr predict(const NxoColorValues& device, double* out) const;
    // For a spectral model: the spectrum (into spectrum, when given)
    // converted to the PCS signature. Otherwise the prediction in the
    // measured signature. 20003 without overprints.
    NxoErr predictColour(const NxoColorValues& device, NxoColorValues* out, double* spectrum) const;

    const TestChartDataImplementation* overprints() const { return overprints_; }
    NxoErr buildError() const { return buildError_; }
    NxoSignature measuredSignature() const { return measuredSignature_; }
    NxoSignature pcsSignature() const { return pcsSignature_; }
    int channelCount() const { return channelCount_; }
    int componentCount() const { return componentCount_; }
    double floor() const { return floor_; }

private:
    NxoErr build(const TestChartDataInterface* deviceSet, const TestChartDataInterface* measuredSet);
    // A measured value as relative values (spectrum, or XYZ / PCS white).
    NxoErr relativeValue(const double* measured, double* out) const;

    TestChartDataImplementation* overprints_ = nullptr;
    NxoSignature measuredSignature_ = 0;
    NxoSignature pcsSignature_ = 0;
    std::int16_t channelCount_ = 0;
    std::int16_t componentCount_ = 0;
    double floor_ = 0.0;
    NxoErr buildError_ = nxoErrBadArgument;
};
