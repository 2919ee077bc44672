// The colour library's data sets made from a benchmark's rows of values
// (device values, readings), owned by a smart pointer; the deleter serves
// any set the library hands out.
#pragma once

#include "charts/NxoChartData.h"
#include "colour/NxoSignatures.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace huemaro::bench {

struct ChartDataDeleter {
    void operator()(TestChartDataInterface* set) const { nxoDeleteChartData(set); }
};
using ChartDataPtr = std::unique_ptr<TestChartDataImplementation, ChartDataDeleter>;

// A set of the signature holding, per row, its first nxoChannelCount(signature)
// values times scale; nullptr where the set cannot be made or a row is refused.
template <class Row>
ChartDataPtr chartDataSet(NxoSignature signature, const std::vector<Row>& rows, double scale = 1.0)
{
    ChartDataPtr set(nxoCreateChartData(signature, int(rows.size()), 0));
    const int channels = nxoChannelCount(signature);
    for (std::size_t i = 0; set && i < rows.size(); ++i) {
        double v[16] = {};
        for (int c = 0; c < channels; ++c)
            v[c] = rows[i][std::size_t(c)] * scale;
        if (set->setValues(std::int16_t(i), v) != nxoNoErr)
            return nullptr;
    }
    return set;
}

} // namespace huemaro::bench
