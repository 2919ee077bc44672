#include "print/NxoLocalRegression.h"

#include "charts/NxoChartAnalysis.h"
#include "colour/NxoSignatures.h"
#include "foundation/numerics/NxoLeastSquares.h"
#include "foundation/numerics/NxoVector.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <vector>

namespace {

constexpr int maxN = 10;
constexpr int wantedNeighbours = 20;
constexpr double radiusStep = 400.0;
constexpr double startFarthest = 10000.0;
constexpr double rangeMargin = 0.1;

struct Sets {
    TestChartDataInterface* a;
    TestChartDataInterface* b;
    int nA, nB, count;
    std::vector<double> aValues, bValues; // patch i at i * 10
    std::vector<char> usable;             // non-negative position number, finite values
};

bool allFinite(const double* v, int n)
{
    return std::all_of(v, v + n, [](double x) { return std::isfinite(x); });
}

NxoErr readSets(Sets& s)
{
    s.aValues.assign(static_cast<std::size_t>(s.count) * maxN, 0.0);
    s.bValues.assign(static_cast<std::size_t>(s.count) * maxN, 0.0);
    s.usable.assign(static_cast<std::size_t>(s.count), 0);
    for (int i = 0; i < s.count; ++i) {
        double values[16] = {};
        const auto index = static_cast<std::int16_t>(i);
        NxoErr err = s.a->getValues(index, values);
        if (err != nxoNoErr)
            return err;
        std::copy(values, values + maxN, &s.aValues[static_cast<std::size_t>(i) * maxN]);
        if ((err = s.b->getValues(index, values)) != nxoNoErr)
            return err;
        std::copy(values, values + maxN, &s.bValues[static_cast<std::size_t>(i) * maxN]);
        std::int16_t position = 0;
        if ((err = nxoChartPatchPosition(s.a, i, &position)) != nxoNoErr)
            return err;
        // A patch that is no finite number would poison every fit it joins.
        s.usable[i] = position >= 0 && allFinite(&s.aValues[static_cast<std::size_t>(i) * maxN], s.nA)
                      && allFinite(&s.bValues[static_cast<std::size_t>(i) * maxN], s.nB);
    }
    return nxoNoErr;
}

// Where growing r2 by radiusStep, one step at a time, first passes t: r2 +
// k radiusStep for the least k >= 0. The same value the steps reach while
// the radii are whole numbers below 2^53 (a step count past that would
// never be walked); above t in any case.
double firstStepAbove(double r2, double t)
{
    if (r2 > t)
        return r2;
    double k = std::floor((t - r2) / radiusStep) + 1;
    // The quotient may round by a step either way.
    if (r2 + (k - 1) * radiusStep > t)
        k -= 1;
    else if (!(r2 + k * radiusStep > t))
        k += 1;
    return std::max(r2 + k * radiusStep, std::nextafter(t, HUGE_VAL));
}

bool deviceSpace(NxoSignature signature)
{
    return signature == nxoSigCMYK || signature == nxoSigCMY || signature == nxoSigRGB;
}

// B's patch nearest a corner of the colour cube, among the usable patches
// only; the set's own (kept) answer when every patch is usable.
NxoErr referenceColor(const Sets& s, int corner, NxoColorValues* record)
{
    const auto unusable = std::count(s.usable.begin(), s.usable.end(), 0);
    if (unusable == 0)
        return nxoChartCornerColor(s.b, corner, record);
    // Without a usable patch the fit has too few, as it answers below.
    if (unusable == s.count)
        return nxoErrTooFewPatches;
    return nxoChartCornerColorAmong(s.b, corner, s.usable.data(), record);
}

NxoErr regress(Sets& s, const NxoColorValues* query, double* out, double limit, int* flag)
{
    NxoErr err = readSets(s);
    if (err != nxoNoErr)
        return err;
    const int wanted = std::clamp(wantedNeighbours, s.nA + 1, s.count);
    const NxoSignature bSignature = s.b->signature();
    const bool device = deviceSpace(bSignature);
    NxoColorValues white{}, black{};
    if (device) {
        if ((err = referenceColor(s, nxoCornerWhite, &white)) != nxoNoErr
            || (err = referenceColor(s, nxoCornerBlack, &black)) != nxoNoErr)
            return err;
    }
    double lo[maxN], hi[maxN];
    for (int c = 0; c < s.nB; ++c) {
        lo[c] = nxoChannelMinimum(bSignature, c);
        hi[c] = nxoChannelMaximum(bSignature, c);
    }
    double norm = std::pow(hi[0] / 100.0, 4);
    if (norm == 0.0)
        norm = 1.0;

    // The usable patches' squared distances from the query. The radius grows
    // by a step while it holds fewer than the wanted patches and the
    // farthest one is not inside: it stops at the first step above the
    // wanted-th nearest distance (or above the farthest, with fewer
    // patches), which is taken at once.
    std::vector<int> usable;
    std::vector<double> distances;
    double farthest = startFarthest;
    for (int i = 0; i < s.count; ++i) {
        if (!s.usable[i])
            continue;
        const double d = nxoVecDistSq(s.nA, &s.aValues[static_cast<std::size_t>(i) * maxN], query->v);
        if (!std::isfinite(d))
            return nxoErrBadArgument;
        usable.push_back(i);
        distances.push_back(d);
        farthest = std::max(farthest, d);
    }
    double enough = farthest;
    if (static_cast<int>(distances.size()) >= wanted) {
        std::vector<double> nearest = distances;
        std::nth_element(nearest.begin(), nearest.begin() + (wanted - 1), nearest.end());
        enough = nearest[static_cast<std::size_t>(wanted - 1)];
    }

    std::vector<int> chosen;
    std::vector<double> distance, weight, basis, data;
    double result[maxN] = {};
    double r2 = 0.0;
    for (;;) {
        r2 = firstStepAbove(2.0 * r2 + radiusStep, enough);
        chosen.clear();
        distance.clear();
        for (std::size_t j = 0; j < usable.size(); ++j) {
            if (distances[j] < r2) {
                chosen.push_back(usable[j]);
                distance.push_back(distances[j]);
            }
        }
        const int k = static_cast<int>(chosen.size());
        if (k < s.nA + 1)
            return nxoErrTooFewPatches;
        weight.assign(static_cast<std::size_t>(k), 0.0);
        double sum = 0.0;
        for (int j = 0; j < k; ++j) {
            double w = 1.0 / (std::sqrt(distance[j]) + 1.0);
            if (device) {
                const double* bv = &s.bValues[static_cast<std::size_t>(chosen[j]) * maxN];
                const double dW = nxoVecDistSq(s.nB, bv, white.v);
                const double dK = nxoVecDistSq(s.nB, bv, black.v);
                w *= 1.0 / (std::log10(dW * dK / norm + 1.0) + 1.0);
            }
            weight[j] = w;
            sum += w;
        }
        if (sum > 0.0)
            for (double& w : weight)
                w /= sum;
        // Basis vectors: each channel of A, then the constant.
        basis.assign(static_cast<std::size_t>(s.nA + 1) * k, 1.0);
        for (int c = 0; c < s.nA; ++c)
            for (int j = 0; j < k; ++j)
                basis[static_cast<std::size_t>(c) * k + j] = s.aValues[static_cast<std::size_t>(chosen[j]) * maxN + c];
        data.assign(static_cast<std::size_t>(k), 0.0);
        bool inRange = true;
        for (int c = 0; c < s.nB; ++c) {
            for (int j = 0; j < k; ++j)
                data[j] = s.bValues[static_cast<std::size_t>(chosen[j]) * maxN + c];
            double coef[maxN + 1] = {};
            if ((err = nxoLeastSquaresSubset(s.nA + 1, k, basis.data(), data.data(), weight.data(), coef)) != nxoNoErr)
                return err;
            result[c] = coef[s.nA] + nxoVecDot(s.nA, coef, query->v);
            const double margin = rangeMargin * (hi[c] - lo[c]);
            inRange = inRange && result[c] >= lo[c] - margin && result[c] <= hi[c] + margin;
        }
        if (inRange || farthest < r2)
            break;
    }
    double clipError = 0.0;
    for (int c = 0; c < s.nB; ++c) {
        const double clipped = std::clamp(result[c], lo[c], hi[c]);
        clipError += (clipped - result[c]) * (clipped - result[c]);
        out[c] = clipped;
    }
    if (flag)
        *flag = s.nB * limit > clipError ? 1 : 0;
    return nxoNoErr;
}

} // namespace

NxoErr nxoLocalRegression(TestChartDataInterface* a, TestChartDataInterface* b, const NxoColorValues* query,
                          double* out, double limit, int* flag)
{
    if (!a || !b || !query || !out)
        return nxoErrBadArgument;
    Sets s{a, b, nxoChannelCount(a->signature()), nxoChannelCount(b->signature()), a->count(), {}, {}, {}};
    if (s.nA < 1 || s.nA > maxN || s.nB < 1 || s.nB > maxN)
        return nxoErrBadArgument;
    if (!allFinite(query->v, s.nA))
        return nxoErrBadArgument;
    if (b->count() != a->count())
        return nxoErrChartIndex;
    if (s.count < s.nA + 1)
        return nxoErrTooFewPatches;
    try {
        return regress(s, query, out, limit, flag);
    } catch (const std::bad_alloc&) {
        return nxoErrNoMemory;
    }
}
