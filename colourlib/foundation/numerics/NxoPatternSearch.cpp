#include "foundation/numerics/NxoPatternSearch.h"

#include "foundation/numerics/NxoNumericConstants.h"
#include "foundation/numerics/NxoVector.h"

#include <initializer_list>

namespace {

constexpr int maxPasses = 5000;
constexpr int maxRuns = 52;

void constrain(NxoPatternConstraint g, double* values, void* userData)
{
    if (g)
        g(values, userData);
}

} // namespace

NxoErr nxoPatternSearch(NxoPatternObjective f, NxoPatternConstraint g, void* userData, int n, double* values,
                        double step, double minStep, const unsigned char* mask)
{
    if (!f || !values || n < 1 || n > nxoPatternMaxValues)
        return nxoErrBadArgument;
    constrain(g, values, userData);
    double trial[nxoPatternMaxValues];
    for (int passes = 0; step >= minStep; ++passes) {
        double f0 = f(values, userData);
        bool improved = false;
        for (int j = 0; j < n; ++j) {
            if (mask && !mask[j])
                continue;
            for (double direction : {-1.0, 1.0}) {
                nxoVecCopy(n, values, trial);
                trial[j] += direction * step;
                constrain(g, trial, userData);
                const double ft = f(trial, userData);
                if (ft < f0) {
                    nxoVecCopy(n, trial, values);
                    f0 = ft;
                    improved = true;
                    break;
                }
            }
        }
        if (!improved)
            step /= 2.0;
        if (passes > maxPasses)
            return nxoErrIterationLimit;
    }
    return nxoNoErr;
}

NxoErr nxoPatternSearchRestart(NxoPatternObjective f, NxoPatternConstraint g, void* userData, int n, double* values,
                               double step, double minStep, const unsigned char* mask)
{
    if (!f || !values || n < 1 || n > nxoPatternMaxValues)
        return nxoErrBadArgument;
    double before[nxoPatternMaxValues];
    for (int run = 1;; ++run) {
        nxoVecCopy(n, values, before);
        const NxoErr err = nxoPatternSearch(f, g, userData, n, values, step, minStep, mask);
        if (err != nxoNoErr)
            return err;
        bool moved = false;
        for (int i = 0; i < n; ++i)
            if (values[i] != before[i])
                moved = true;
        if (!moved)
            return nxoNoErr;
        if (run == maxRuns)
            return nxoErrIterationLimit;
    }
}
