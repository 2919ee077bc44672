/*
 * Fits the variables of a vector-valued function to weighted targets inside a box. Each iteration
 * of solveBounded copies x into current_ and packs the free variables into packed_. It then builds
 * the weighted Jacobian: the analytic one when jacobian answers 0, otherwise one finite-difference
 * column per packed variable through jacobianColumn. It solves the normal equations, shortens the
 * step to the box, and halves it while the cost rises. All work vectors are members shared by
 * these helpers, so one object runs one solve at a time, and weightedJacobian must run before
 * values_ is read.
 */
#include "print/NxoBoundedLeastSquares.h"

#include "foundation/numerics/NxoArrayKernels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// A step that leaves its bound by less than this fraction of itself fixes
// the variable: the single-precision 1e-6 held as a double.
constexpr double fixingFraction = static_cast<double>(1e-6f);
// After a step that the box shortened, a coordinate whose magnitude is below this is set to
// exactly 0.
constexpr double zeroSnap = 1e-6;
// With adaptSteps, a floor at or above the adapted step s becomes max(s, this). For a step norm of
// 0.05, s is 0.005 and a floor of 0.01 becomes 0.005. For a norm of 0.002, the same floor becomes
// 0.001.
constexpr double smallestAdaptedStep = 0.001;

// Negative counts give empty arrays; argumentsValid then refuses every solve, since n < 1 or n !=
// n_.
std::size_t sized(int count)
{
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

} // namespace

Function::Function(int n, int m)
    : n_(n)
    , m_(m)
    , current_(sized(n))
    , step_(sized(n))
    , values_(sized(m))
    , trialValues_(sized(m))
    , residuals_(sized(m))
    , trialResiduals_(sized(m))
    , gradient_(sized(n))
    , column_(sized(m))
    , jacobian_(sized(n) * sized(m))
    , weightedJacobian_(sized(n) * sized(m))
    , normal_(sized(n) * sized(n))
    , minimumSteps_(sized(n))
    , offsets_(sized(n))
    , permutation_(sized(n))
    , packed_(sized(n))
    , probe_(sized(n))
    , probeValues_(sized(m))
{
}

Function::~Function() = default;

double Function::component(int, const double*)
{
    return 0.0;
}

void Function::evaluate(const double* x, double* out, int m)
{
    for (int i = 0; i < m; ++i)
        out[i] = component(i, x);
}

// Answering anything but 0 sends weightedJacobian down the finite-difference path.
std::int32_t Function::jacobian(const double*, double*, double*)
{
    return -1;
}

void Function::difference(double* out, const double* a, const double* b, int m)
{
    nxoArrSub(out, a, b, m);
}

void Function::jacobianColumn(const double* x, int n, const double* values, int m, double relativeStep,
                              const double* minimumSteps, int i, double* column, bool backward)
{
    // For x_i = 50, relativeStep 1e-4 and a floor of 0.01, h = max(0.005, 0.01) = 0.01.
    double h = std::max(std::fabs(x[i]) * relativeStep, minimumSteps[i]);
    if (backward)
        h = -h;
    std::copy(x, x + n, probe_.begin());
    // Only variable i differs from x, so the difference quotient is that variable's partial
    // derivative.
    probe_[i] = x[i] + h;
    evaluate(probe_.data(), probeValues_.data(), m);
    difference(column, probeValues_.data(), values, m);
    // Dividing by the signed h makes a backward probe give the same slope estimate as a forward
    // one.
    nxoArrScale(column, 1.0 / h, m);
}

bool Function::argumentsValid(const double* targets, int m, const double* weights, const double* x, int n,
                              const std::uint8_t* active, const double* lower, const double* upper,
                              const double* minimumSteps, const double* cost) const
{
    // The counts must equal the constructor's, because every work array was sized from them.
    if (n < 1 || m < 1 || n != n_ || m != m_)
        return false;
    if (!targets || !weights || !x || !active || !lower || !upper || !minimumSteps || !cost)
        return false;
    for (int k = 0; k < m; ++k)
        if (!std::isfinite(targets[k]) || !std::isfinite(weights[k]))
            return false;
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(x[i]) || !std::isfinite(lower[i]) || !std::isfinite(upper[i]) || lower[i] > upper[i]
            || !std::isfinite(minimumSteps[i]))
            return false;
    return true;
}

// The indices come in ascending order, and entry j of step_ and of each weighted Jacobian row
// belongs to variable packed_[j].
int Function::packActive(const std::uint8_t* active)
{
    int count = 0;
    for (int i = 0; i < n_; ++i)
        if (active[i])
            packed_[count++] = i;
    return count;
}

// For t = 50, f = 48 and w = 2, r = 4, which adds 16 to the cost.
double Function::weightedResiduals(const double* targets, const double* weights, const double* f, double* r)
{
    difference(r, targets, f, m_);
    nxoArrMulElements(r, weights, m_);
    return nxoArrDot(r, r, m_);
}

void Function::weightedJacobian(int nActive, const double* weights, const double* upper, double relativeStep)
{
    double* wj = weightedJacobian_.data();
    // The analytic path also fills values_, which solveBounded reads right after for cost0.
    if (jacobian(current_.data(), values_.data(), jacobian_.data()) == 0) {
        for (int k = 0; k < m_; ++k)
            for (int j = 0; j < nActive; ++j)
                wj[k * nActive + j] = weights[k] * jacobian_[std::size_t(k) * n_ + packed_[j]];
        return;
    }
    // The outputs at current_ serve both as the base of every difference and as the cost of this
    // iteration.
    evaluate(current_.data(), values_.data(), m_);
    for (int j = 0; j < nActive; ++j) {
        const int i = packed_[j];
        // A forward probe that would pass the upper bound by the floor alone is taken backward
        // instead.
        const bool backward = current_[i] + minimumSteps_[i] > upper[i];
        jacobianColumn(current_.data(), n_, values_.data(), m_, relativeStep, minimumSteps_.data(), i, column_.data(),
                       backward);
        for (int k = 0; k < m_; ++k)
            wj[k * nActive + j] = weights[k] * column_[k];
    }
}

std::int32_t Function::solveBounded(const double* targets, int m, const double* weights, double* x, int n,
                                    std::uint8_t* active, const double* lower, const double* upper, double relativeStep,
                                    const double* minimumSteps, double* cost, std::int32_t maxIterations,
                                    double stepTolerance, std::uint8_t adaptSteps, std::uint8_t absoluteTest,
                                    std::uint8_t clipPerVariable, std::uint8_t damping)
{
    if (!argumentsValid(targets, m, weights, x, n, active, lower, upper, minimumSteps, cost))
        return nxoErrBadArgument;

    // The start is clamped into the box before anything is evaluated, so every iterate starts
    // feasible.
    for (int i = 0; i < n; ++i)
        x[i] = std::clamp(x[i], lower[i], upper[i]);
    // The floors are copied so that adaptSteps can change them for this solve without touching the
    // caller's array.
    std::copy(minimumSteps, minimumSteps + n, minimumSteps_.begin());
    int nActive = 0;
    for (int i = 0; i < n; ++i)
        nActive += active[i] ? 1 : 0;
    // With nothing to fit, the cost at the clamped start is reported as converged.
    if (nActive == 0) {
        evaluate(x, trialValues_.data(), m);
        *cost = weightedResiduals(targets, weights, trialValues_.data(), trialResiduals_.data());
        return 0;
    }

    // Holds the variable that cut the previous step short, or -1 if none did.
    int rememberedLimiter = -1;
    for (std::int32_t c = 0;; ++c) {
        // The test uses c before it is raised, so maxIterations 0 still runs one iteration.
        if (c > maxIterations)
            return nxoSolveIterationLimit;
        const std::int32_t iteration = c + 1;

        // x equals current_ until the trial below, so an early return leaves the last accepted
        // point in x.
        std::copy(x, x + n, current_.begin());
        const int packedCount = packActive(active);
        weightedJacobian(packedCount, weights, upper, relativeStep);
        nxoArrGram(weightedJacobian_.data(), m, packedCount, normal_.data());
        const double cost0 = weightedResiduals(targets, weights, values_.data(), residuals_.data());
        nxoArrTransposedMatVec(gradient_.data(), weightedJacobian_.data(), residuals_.data(), m, packedCount);
        int singular = 0;
        // Solves (J^T W^2 J) dx = J^T W^2 (t - f) for the packed step.
        nxoArrSolveGauss(gradient_.data(), normal_.data(), step_.data(), packedCount, &singular, offsets_.data(),
                         permutation_.data());
        if (singular)
            return nxoSolveSingular;
        double* dx = step_.data();

        if (adaptSteps) {
            // One tenth of the step length becomes the finite-difference floor for later
            // iterations.
            const double s = nxoArrNorm(dx, packedCount) / 10.0;
            for (int i = 0; i < n; ++i)
                minimumSteps_[i] = minimumSteps[i] < s ? minimumSteps[i] : std::max(s, smallestAdaptedStep);
        }
        const std::int32_t half = maxIterations / 2;
        // With maxIterations 10, half is 5, and iterations 1 to 4 take 1/5 to 4/5 of the step.
        // When half is 0, no iteration is below it, so nothing is divided by 0.
        if (damping && iteration < half)
            nxoArrScale(dx, double(iteration) / double(half), packedCount);

        // How far the step may go before the first variable leaves the box.
        double g = 1.0;
        int limiter = -1;
        for (int j = 0; j < packedCount; ++j) {
            const int i = packed_[j];
            const double xi = current_[i] + dx[j];
            if (xi >= lower[i] && xi <= upper[i])
                continue;
            const double bound = xi < lower[i] ? lower[i] : upper[i];
            // For current 90, dx 20 and upper 100, the fraction is 0.5. Because the comparison is
            // <=, the later of two equal fractions becomes the limiter.
            const double fraction = (bound - current_[i]) / dx[j];
            if (fraction <= g) {
                g = fraction;
                limiter = i;
            }
            // A variable already at its bound is fixed at once. It stays in packed_ for this
            // iteration but is skipped from here on.
            if (fraction < fixingFraction && active[i]) {
                active[i] = 0;
                --nActive;
            }
        }
        bool boundLimited = g < 1.0;
        // A step that can barely move is dropped entirely rather than taken as a tiny move.
        if (boundLimited && g < fixingFraction) {
            g = 0.0;
            std::fill(dx, dx + packedCount, 0.0);
        } else if (boundLimited) {
            for (int j = 0; j < packedCount; ++j) {
                const int i = packed_[j];
                // Clipping changes the step's direction per variable. Scaling by g keeps the
                // direction and puts the limiter exactly on its bound.
                if (clipPerVariable)
                    dx[j] = std::clamp(dx[j], lower[i] - current_[i], upper[i] - current_[i]);
                else
                    dx[j] *= g;
            }
        }
        for (int j = 0; j < packedCount; ++j) {
            const int i = packed_[j];
            // A variable fixed above keeps its value from current_.
            if (!active[i])
                continue;
            x[i] = current_[i] + dx[j];
            if (boundLimited && std::fabs(x[i]) < zeroSnap)
                x[i] = 0.0;
        }

        // Line search: halve the step while the trial raises the cost.
        bool converged = false, worse = false, wasZero = false;
        do {
            if (worse) {
                wasZero = true;
                for (int j = 0; j < packedCount; ++j) {
                    const int i = packed_[j];
                    if (!active[i])
                        continue;
                    // wasZero stays true only when every active entry was already 0, so halving
                    // cannot move the point and the loop must stop.
                    wasZero = wasZero && dx[j] == 0.0;
                    dx[j] *= 0.5;
                    x[i] = current_[i] + dx[j];
                }
                // A halved step lies inside the box, so the convergence test applies from now on.
                boundLimited = false;
            }
            evaluate(x, trialValues_.data(), m);
            *cost = weightedResiduals(targets, weights, trialValues_.data(), trialResiduals_.data());
            worse = cost0 < *cost;
            // A full-length step cut by a bound is never counted as converged.
            if (!boundLimited) {
                converged = true;
                for (int j = 0; j < packedCount && converged; ++j) {
                    const int i = packed_[j];
                    if (!active[i])
                        continue;
                    const double size = std::fabs(dx[j]);
                    // With stepTolerance 1e-4 and x_i = 200, the relative test accepts steps up to
                    // 0.02.
                    converged =
                        size <= stepTolerance || (!absoluteTest && size <= stepTolerance * std::fabs(current_[i]));
                }
                // A converged step that still raised the cost is undone, so the result never costs
                // more than cost0.
                if (converged && worse) {
                    std::copy(current_.begin(), current_.end(), x);
                    *cost = cost0;
                }
            }
        } while (!converged && worse && !wasZero);

        // A variable that limits two steps in a row stays at its bound.
        if (boundLimited) {
            // The limiter is fixed only when it limits twice in a row. When g is 0, variables at
            // their bound were already fixed in the fraction loop.
            if (limiter == rememberedLimiter || g == 0.0) {
                if (g > 0.0 && limiter >= 0 && active[limiter]) {
                    active[limiter] = 0;
                    --nActive;
                }
            } else {
                rememberedLimiter = limiter;
            }
            // With every variable fixed, nothing is left to move and the solve ends with 0.
            if (nActive == 0)
                converged = true;
        } else {
            // A step the box did not shorten clears the memory, so "twice in a row" means two
            // consecutive iterations.
            rememberedLimiter = -1;
        }
        if (converged)
            return 0;
    }
}
