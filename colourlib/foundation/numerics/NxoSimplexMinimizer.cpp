#include "foundation/numerics/NxoSimplexMinimizer.h"

#include "foundation/numerics/NxoNumericConstants.h"
#include "foundation/numerics/NxoScratch.h"
#include "foundation/numerics/NxoVector.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace {

constexpr double tiny = 1e-10;

double* row(double* simplex, int n, int i)
{
    return simplex + static_cast<std::size_t>(i) * n;
}

double tryPoint(int n, double* simplex, double* values, double* sums, NxoObjective objective, void* userData, int worst,
                double factor, double* trial)
{
    const double f1 = (1.0 - factor) / n;
    const double f2 = f1 - factor;
    double* worstPoint = row(simplex, n, worst);
    for (int j = 0; j < n; ++j)
        trial[j] = sums[j] * f1 - worstPoint[j] * f2;
    const double value = objective(trial, n, userData);
    if (value < values[worst]) {
        values[worst] = value;
        for (int j = 0; j < n; ++j) {
            sums[j] += trial[j] - worstPoint[j];
            worstPoint[j] = trial[j];
        }
    }
    return value;
}

} // namespace

void nxoSimplexSums(int n, const double* simplex, double* sums)
{
    for (int j = 0; j < n; ++j) {
        double sum = 0.0;
        for (int i = 0; i <= n; ++i)
            sum += simplex[static_cast<std::size_t>(i) * n + j];
        sums[j] = sum;
    }
}

double nxoSimplexTry(int n, double* simplex, double* values, double* sums, NxoObjective objective, void* userData,
                     int worst, double factor)
{
    NxoScratch trial(static_cast<std::size_t>(n));
    if (!trial.ok())
        return nxoInfinity;
    return tryPoint(n, simplex, values, sums, objective, userData, worst, factor, trial.get());
}

NxoErr nxoMinimizeSimplex(int n, double* simplex, double* values, double ftol, NxoObjective objective, void* userData,
                          int* evaluations)
{
    if (n < 1 || !simplex || !values || !objective)
        return nxoErrBadArgument;
    NxoScratch sums(static_cast<std::size_t>(n));
    NxoScratch trial(static_cast<std::size_t>(n));
    if (!sums.ok() || !trial.ok())
        return nxoErrNoMemory;
    int count = 0;
    nxoSimplexSums(n, simplex, sums.get());
    for (;;) {
        if (evaluations)
            *evaluations = count;
        int best = 0;
        for (int i = 1; i <= n; ++i)
            if (values[i] <= values[best])
                best = i;
        int worst = values[1] < values[0] ? 0 : 1;
        int second = 1 - worst;
        for (int i = 0; i <= n; ++i) {
            if (values[i] > values[worst]) {
                second = worst;
                worst = i;
            } else if (i != worst && values[i] > values[second]) {
                second = i;
            }
        }
        const double spread =
            2.0 * std::fabs(values[worst] - values[best]) / (std::fabs(values[worst]) + std::fabs(values[best]) + tiny);
        if (spread < ftol) {
            std::swap(values[0], values[best]);
            nxoVecSwap(n, row(simplex, n, 0), row(simplex, n, best));
            return nxoNoErr;
        }
        if (count >= nxoSimplexMaxEvaluations)
            return nxoNoErr;
        count += 2;
        double tried = tryPoint(n, simplex, values, sums.get(), objective, userData, worst, -1.0, trial.get());
        if (tried <= values[best]) {
            tryPoint(n, simplex, values, sums.get(), objective, userData, worst, 2.0, trial.get());
        } else if (tried >= values[second]) {
            const double kept = values[worst];
            tried = tryPoint(n, simplex, values, sums.get(), objective, userData, worst, 0.5, trial.get());
            if (tried >= kept) {
                const double* bestPoint = row(simplex, n, best);
                for (int i = 0; i <= n; ++i) {
                    if (i == best)
                        continue;
                    double* point = row(simplex, n, i);
                    nxoVecLinComb(n, 0.5, point, 0.5, bestPoint, point);
                    values[i] = objective(point, n, userData);
                }
                count += n;
                nxoSimplexSums(n, simplex, sums.get());
            }
        } else {
            --count;
        }
    }
}
