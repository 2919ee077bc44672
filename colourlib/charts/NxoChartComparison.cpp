/*
 * Measures how far patches and whole data sets lie apart. nxoFindNearestPatch scans one set for
 * the patch with the least squared channel distance to a target. nxoCompareDataSets pairs two sets
 * patch by patch, using a chroma-weighted squared Lab difference for colorimetric sets and plain
 * squared channel differences otherwise, and reports the worst patch and the total.
 */
#include "charts/NxoChartComparison.h"

#include "colour/NxoColourErrors.h"

#include <cmath>

NxoErr nxoFindNearestPatch(const TestChartDataInterface* set, NxoColorValues target, std::int16_t* index,
                           double* distance)
{
    // Distances stay squared. With no readable patch, the index stays 0, the distance stays 3.4e38
    // and the call still succeeds.
    double best = 3.4e38;
    std::int16_t bestIndex = 0;
    if (set) {
        const int channels = nxoChannelCount(set->signature());
        for (int i = 0; i < set->count(); ++i) {
            double values[nxoMaxChannels] = {};
            if (set->getValuesAny(std::int16_t(i), values) != nxoNoErr)
                continue;
            double d = 0;
            // At most 16 channels are compared, and patches that fail to read are skipped.
            for (int k = 0; k < channels && k < 16; ++k)
                d += (values[k] - target.v[k]) * (values[k] - target.v[k]);
            if (d < best) {
                best = d;
                bestIndex = std::int16_t(i);
            }
        }
    }
    if (index)
        *index = bestIndex;
    if (distance)
        *distance = best;
    return nxoNoErr;
}

double nxoWeightedLabDifference(NxoSignature signature, NxoColorValues a, NxoColorValues b)
{
    NxoColorValues labA{};
    NxoColorValues labB{};
    nxoConvertColor(signature, a, nxoSigLab, &labA);
    nxoConvertColor(signature, b, nxoSigLab, &labB);
    const double c1 = labA.v[1] * labA.v[1] + labA.v[2] * labA.v[2];
    const double c2 = labB.v[1] * labB.v[1] + labB.v[2] * labB.v[2];
    // The result is the squared distance times a weight that is 6 when either colour has zero
    // chroma and falls as both chromas grow. Squared chromas of 100 and 100 give exp(-0.02 × 10000
    // / 200.01) ≈ 0.37, so the weight is about 2.84.
    const double weight = 1 + 5 * std::exp(-0.01 * 2 * c1 * c2 / (c1 + c2 + 0.01));
    double d = 0;
    for (int k = 0; k < 3; ++k)
        d += (labA.v[k] - labB.v[k]) * (labA.v[k] - labB.v[k]);
    return d * weight;
}

NxoErr nxoCompareDataSets(const TestChartDataInterface* a, const TestChartDataInterface* b, std::int16_t* index,
                          double* largest, double* sum)
{
    std::int16_t worst = -1;
    double most = 0;
    double total = 0;
    NxoErr err = nxoNoErr;
    if (!a || !b) {
        err = nxoErrBadArgument;
    } else if (a->count() != b->count()) {
        err = nxoErrChartCountsDiffer;
    } else {
        const NxoSignature sa = a->signature();
        const NxoSignature sb = b->signature();
        const bool colorimetric = nxoIsColorimetricSignature(sa) && nxoIsColorimetricSignature(sb);
        // Two colorimetric sets may differ in signature because b is converted into a's; any other
        // pair must share a signature.
        if (!colorimetric && sa != sb)
            err = nxoErrUnknownSignature;
        const int channels = nxoChannelCount(sa);
        for (int i = 0; err == nxoNoErr && i < a->count(); ++i) {
            NxoColorValues va{};
            NxoColorValues vb{};
            double d = 0;
            if (colorimetric) {
                a->getValues(std::int16_t(i), va.v);
                b->getValues(std::int16_t(i), vb.v);
                NxoColorValues converted{};
                nxoConvertColor(sb, vb, sa, &converted);
                d = nxoWeightedLabDifference(sa, va, converted);
            } else {
                double x[nxoMaxChannels] = {};
                double y[nxoMaxChannels] = {};
                a->getValuesAny(std::int16_t(i), x);
                b->getValuesAny(std::int16_t(i), y);
                for (int k = 0; k < channels; ++k)
                    d += (x[k] - y[k]) * (x[k] - y[k]);
            }
            total += d;
            // The test is strict, so ties keep the earlier patch, and when every difference is 0
            // the index stays -1.
            if (d > most) {
                most = d;
                worst = std::int16_t(i);
            }
        }
        // On any error, the index, largest difference and sum are reset to -1, 0 and 0.
        if (err != nxoNoErr) {
            worst = -1;
            most = total = 0;
        }
    }
    if (index)
        *index = worst;
    if (largest)
        *largest = most;
    if (sum)
        *sum = total;
    return err;
}
