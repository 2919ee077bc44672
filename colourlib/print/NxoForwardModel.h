// The forward direction of a printer (the colour that device values in
// percent print) behind one dispatcher: a caller's callback, interpolation
// in the measured characterisation data, or a Neugebauer model built from
// that data, tried in that order.
#pragma once

#include "charts/NxoChartData.h"
#include "print/NxoNeighbourSearch.h"
#include "print/NxoNeugebauerModel.h"

#include <cstdint>
#include <memory>

// The caller's printer: the colour (PCS signature) of device values.
using NxoForwardCallback = NxoErr (*)(NxoSignature deviceSignature, NxoColorValues device, NxoSignature pcsSignature,
                                      NxoColorValues* out, void* userData);

// B's values for a query in A's space, from the paired sets A and B: local
// regression with useRegression, else neighbour interpolation; found (or
// null) tells whether the query lay within limit of the data. With a
// spectral set (paired with A) and a spectrum buffer, the spectrum is
// interpolated too. The interpolation's code.
NxoErr nxoInterpolateAcrossSets(TestChartDataInterface* a, TestChartDataInterface* b, TestChartDataInterface* spectral,
                                const NxoColorValues* query, NxoColorValues* out, double* spectrum, double limit,
                                int* found, int useRegression);

struct NxoForwardModel {
    NxoNeugebauerModel* neugebauer = nullptr; // borrowed
    std::int32_t useCallback = 0;
    std::int32_t useData = 0;
    TestChartDataInterface* deviceSet = nullptr;   // borrowed
    TestChartDataInterface* pcsSet = nullptr;      // borrowed
    TestChartDataInterface* spectralSet = nullptr; // borrowed, may be null
    NxoForwardCallback callback = nullptr;
    void* userData = nullptr;
    std::int32_t regression = 0;
    // A copy of the device set for the data path's neighbour search (while
    // the default search is installed); null until indexData.
    std::shared_ptr<const NxoNeighbourIndex> dataIndex;

    // Stores everything and turns both paths on; drops the index.
    void init(NxoNeugebauerModel* model, TestChartDataInterface* device, TestChartDataInterface* pcs,
              TestChartDataInterface* spectral, std::int32_t regressionFlag, NxoForwardCallback forwardCallback,
              void* callbackData);
    // The colour that device prints, into out (and its spectrum into
    // spectrum when given and the path has one). found (or null) is 1 unless
    // the data path finds the query farther than limit from its data.
    // noRegression keeps the data path on neighbour interpolation. The
    // path's code: the callback's, the interpolation's, the model's (20003
    // for a model without overprints); 0 with out untouched when no path is
    // available.
    NxoErr evaluate(const NxoColorValues& device, NxoColorValues* out, double* spectrum, double limit, int* found,
                    int noRegression) const;
    // No path offers an analytic derivative: 2002 when the data path would
    // serve (on, without regression or callback, both sets there) and out and
    // the matrix are given; 20003 otherwise.
    NxoErr derivative(const NxoColorValues& device, NxoColorValues* out, double* matrix) const;
    // Indexes the device set for the data path: the same colours, found
    // faster while the set stays as it is (index again after changing it).
    // The index's code; without an index the data path searches the set.
    NxoErr indexData();

private:
    NxoErr interpolateIndexed(const NxoNeighbourIndex& index, const NxoColorValues& device, NxoColorValues* out,
                              double* spectrum, double limit, int* found) const;
};
