/*
 * Exercises the one-dimensional bracket and Brent searches, the line minimiser built on them, and
 * the simplex, Powell, conjugate-gradient and pattern-search minimisers, each against small
 * objectives with known minima. The objectives share a Counter passed through the void* user
 * pointer, so tests can bound how many evaluations a minimiser spends before it hits a cap. Each
 * test checks convergence on a well-behaved function. It also checks that the minimiser ends on
 * one that cannot converge: unbounded, flat, NaN-valued or with a zero tolerance.
 */
#include "foundation/numerics/NxoDirectionMinimizers.h"
#include "foundation/numerics/NxoLineSearch.h"
#include "foundation/numerics/NxoNumericConstants.h"
#include "foundation/numerics/NxoPatternSearch.h"
#include "foundation/numerics/NxoSimplexMinimizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Counts objective calls. shiftedSquare, falling and patternBowl cast the user pointer to it
// unconditionally, so callers of those must pass a real Counter.
struct Counter {
    int calls = 0;
};

double shiftedSquare(double x, void* user)
{
    ++static_cast<Counter*>(user)->calls;
    return (x - 2) * (x - 2);
}

// Falls without bound as x grows, so a downhill bracket search never meets a rise.
double falling(double x, void* user)
{
    ++static_cast<Counter*>(user)->calls;
    return -x;
}

// Constant, so any three points already satisfy fb <= fa and fb <= fc; it ignores the user
// pointer, which lets the test pass null.
double flat(double, void*)
{
    return 1.0;
}

// A bowl with its minimum 1.5 at (1, -2, 0.5, ...) and unequal curvatures.
double bowl(const double* x, int n, void* user)
{
    // The counter is optional here, unlike in shiftedSquare, so tests pass null when they only
    // need values.
    if (user)
        ++static_cast<Counter*>(user)->calls;
    double sum = 1.5;
    for (int i = 0; i < n; ++i) {
        // Coordinates past the second all centre on 0.5, and term i has weight i + 1. At the
        // origin in three dimensions the value is 1.5 + 1 + 8 + 0.75 = 11.25.
        const double centre = i == 0 ? 1.0 : i == 1 ? -2.0 : 0.5;
        sum += (i + 1) * (x[i] - centre) * (x[i] - centre);
    }
    return sum;
}

void bowlGradient(const double* x, int n, double* g, void*)
{
    for (int i = 0; i < n; ++i) {
        const double centre = i == 0 ? 1.0 : i == 1 ? -2.0 : 0.5;
        // Term-by-term derivative of (i + 1)(x - centre)^2; it must match bowl for the
        // conjugate-gradient tests to find the same minimum.
        g[i] = 2 * (i + 1) * (x[i] - centre);
    }
}

double rosenbrock(const double* x, int, void* user)
{
    if (user)
        ++static_cast<Counter*>(user)->calls;
    // The size argument is ignored, so callers must pass at least two coordinates; the minimum is
    // 0 at (1, 1).
    return 100 * std::pow(x[1] - x[0] * x[0], 2) + std::pow(1 - x[0], 2);
}

void rosenbrockGradient(const double* x, int, double* g, void*)
{
    // The derivative with respect to x0 of 100(x1 - x0^2)^2 is -400 x0 (x1 - x0^2), and that of (1
    // - x0)^2 is -2(1 - x0).
    g[0] = -400 * x[0] * (x[1] - x[0] * x[0]) - 2 * (1 - x[0]);
    g[1] = 200 * (x[1] - x[0] * x[0]);
}

// A narrow valley along the diagonal x = y, falling gently towards (3, 3).
double valley(const double* x, int, void*)
{
    const double across = x[0] - x[1];
    const double along = x[0] + x[1] - 6;
    // Curvature across the diagonal (1e4) dwarfs that along it (0.01); the minimum value is 0 at
    // (3, 3).
    return 1e4 * across * across + 0.01 * along * along;
}

void valleyGradient(const double* x, int, double* g, void*)
{
    const double across = x[0] - x[1];
    const double along = x[0] + x[1] - 6;
    g[0] = 2e4 * across + 0.02 * along;
    g[1] = -2e4 * across + 0.02 * along;
}

double linear(const double* x, int, void*)
{
    // Unbounded below towards negative x, used to force iteration-limit results.
    return x[0];
}

TEST(NxoLineSearch, BracketAndBrent)
{
    Counter counter;
    double a = 0, b = 1, c = 0, fa = 0, fb = 0, fc = 0;
    // From a = 0, b = 1 the bracket must straddle the minimum at 2, with the middle value lowest.
    ASSERT_EQ(nxoBracketMinimum(&a, &b, &c, &fa, &fb, &fc, shiftedSquare, &counter), nxoNoErr);
    EXPECT_LE(fb, fa);
    EXPECT_LE(fb, fc);
    EXPECT_LT(std::fmin(a, c), 2.0);
    EXPECT_GT(std::fmax(a, c), 2.0);

    double xmin = 0;
    // Brent's search over the triple (0, 1, 5) must return the minimum value 0 and write its
    // abscissa to xmin.
    EXPECT_NEAR(nxoBrent(0, 1, 5, shiftedSquare, &counter, 1e-8, &xmin), 0.0, 1e-14);
    EXPECT_NEAR(xmin, 2.0, 1e-7);

    // A function that keeps falling: the bracket stops at its cap.
    Counter fall;
    a = 0;
    b = 1;
    EXPECT_EQ(nxoBracketMinimum(&a, &b, &c, &fa, &fb, &fc, falling, &fall), nxoErrIterationLimit);
    // Calls stay within three per allowed step plus three, so the cap really stops the expansion.
    EXPECT_LE(fall.calls, 3 * nxoBracketMaxSteps + 3);
    // A flat function is bracketed at once.
    a = 0;
    b = 1;
    EXPECT_EQ(nxoBracketMinimum(&a, &b, &c, &fa, &fb, &fc, flat, nullptr), nxoNoErr);
    // nxoSign gives the magnitude of its first argument with the sign of its second, and -0.0
    // counts as non-negative here.
    EXPECT_EQ(nxoSign(3, -0.0), 3);
    EXPECT_EQ(nxoSign(-3, -1), -3);
    double s1 = 1, s2 = 2, s3 = 3;
    // Shifts left: s1 takes s2's 2 and s3 takes the new value 4.
    nxoShift3(&s1, &s2, &s3, 4);
    EXPECT_EQ(s1, 2);
    EXPECT_EQ(s3, 4);
}

TEST(NxoLineSearch, LineMinimize)
{
    double p[3] = {0, 0, 0};
    double dir[3] = {1, 0, 0};
    double fmin = 0;
    // Along the x axis from the origin, the bowl's first term is least at x = 1. p is moved there
    // and dir is overwritten with the step taken.
    ASSERT_EQ(nxoLineMinimize(3, p, dir, &fmin, bowl, nullptr), nxoNoErr);
    EXPECT_NEAR(p[0], 1.0, 1e-6);
    EXPECT_NEAR(dir[0], 1.0, 1e-6); // the step taken
    EXPECT_NEAR(fmin, bowl(p, 3, nullptr), 1e-12);
    double q[1] = {0};
    double d1[1] = {1};
    // A linear objective has no minimum, so the line search must report its limit after moving q
    // towards negative x.
    EXPECT_EQ(nxoLineMinimize(1, q, d1, &fmin, linear, nullptr), nxoErrIterationLimit);
    EXPECT_LT(q[0], 0.0);
}

TEST(NxoSimplex, QuadraticRosenbrockAndTheEvaluationCap)
{
    // A bowl in three dimensions.
    std::vector<double> simplex = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Four vertices for three dimensions, stored row by row, three doubles each; values[i] must
    // hold the objective at vertex i before the call.
    std::vector<double> values(4);
    for (int i = 0; i < 4; ++i)
        values[i] = bowl(simplex.data() + 3 * i, 3, nullptr);
    int evaluations = 0;
    // With ftol 1e-12 it must converge before the evaluation cap, leaving the best vertex first in
    // both arrays.
    ASSERT_EQ(nxoMinimizeSimplex(3, simplex.data(), values.data(), 1e-12, bowl, nullptr, &evaluations), nxoNoErr);
    EXPECT_LT(evaluations, nxoSimplexMaxEvaluations);
    EXPECT_NEAR(simplex[0], 1.0, 1e-4);
    EXPECT_NEAR(simplex[1], -2.0, 1e-4);
    EXPECT_NEAR(simplex[2], 0.5, 1e-4);
    for (int i = 1; i < 4; ++i)
        EXPECT_LE(values[0], values[i]);

    // Two curved valleys from the same start: each minimum and its tolerance per coordinate.
    struct Valley {
        NxoObjective objective;
        double minimum;
        double tolerance[2];
    };
    // The Rosenbrock y coordinate is given twice the x tolerance; the straight valley gets 1e-3 on
    // both.
    for (const Valley& c : {Valley{rosenbrock, 1.0, {1e-3, 2e-3}}, Valley{valley, 3.0, {1e-3, 1e-3}}}) {
        // Three vertices of two coordinates each: (-1.2, 1), (-1, 1) and (-1.2, 1.2).
        std::vector<double> start = {-1.2, 1, -1.0, 1, -1.2, 1.2};
        std::vector<double> startValues(3);
        for (int i = 0; i < 3; ++i)
            startValues[i] = c.objective(start.data() + 2 * i, 2, nullptr);
        ASSERT_EQ(nxoMinimizeSimplex(2, start.data(), startValues.data(), 1e-14, c.objective, nullptr, &evaluations),
                  nxoNoErr);
        EXPECT_NEAR(start[0], c.minimum, c.tolerance[0]);
        EXPECT_NEAR(start[1], c.minimum, c.tolerance[1]);
    }

    // ftol 0 cannot be met: the minimiser stops at its evaluation cap.
    Counter counter;
    std::vector<double> capped = {0, 0, 1, 0, 0, 1};
    std::vector<double> cv(3);
    for (int i = 0; i < 3; ++i)
        cv[i] = bowl(capped.data() + 2 * i, 2, nullptr);
    // Zero tolerance is never met, yet the call still returns nxoNoErr, and the counter bounds the
    // overshoot past the cap to three evaluations.
    ASSERT_EQ(nxoMinimizeSimplex(2, capped.data(), cv.data(), 0.0, bowl, &counter, &evaluations), nxoNoErr);
    EXPECT_GE(evaluations, nxoSimplexMaxEvaluations);
    EXPECT_LE(counter.calls, nxoSimplexMaxEvaluations + 3);

    // NaN values cannot converge either, and still end.
    std::vector<double> nanSimplex = {0, 1, 2};
    std::vector<double> nanValues(2, std::numeric_limits<double>::quiet_NaN());
    // A one-dimensional simplex whose vertex values are NaN; only the return code and the fact
    // that it ends are checked.
    ASSERT_EQ(nxoMinimizeSimplex(1, nanSimplex.data(), nanValues.data(), 1e-8, bowl, nullptr, &evaluations), nxoNoErr);
}

TEST(NxoSimplex, TryAndSums)
{
    std::vector<double> simplex = {0, 0, 2, 0, 0, 2};
    std::vector<double> values = {bowl(&simplex[0], 2, nullptr), bowl(&simplex[2], 2, nullptr),
                                  bowl(&simplex[4], 2, nullptr)};
    double sums[2];
    // Sums each coordinate over the three vertices: x is 0 + 2 + 0 and y is 0 + 0 + 2.
    nxoSimplexSums(2, simplex.data(), sums);
    EXPECT_EQ(sums[0], 2);
    EXPECT_EQ(sums[1], 2);
    // Reflect point 1 (2, 0) through the opposite face: (-2, 2).
    const double tried = nxoSimplexTry(2, simplex.data(), values.data(), sums, bowl, nullptr, 1, -1.0);
    const double reflected[2] = {-2, 2};
    // The mirror image is 2 * centroid of the other vertices minus the vertex: the centroid of (0,
    // 0) and (0, 2) is (0, 1), giving (-2, 2).
    EXPECT_DOUBLE_EQ(tried, bowl(reflected, 2, nullptr));
}

TEST(NxoPowell, FindsMinimaAndStopsAtItsLimits)
{
    double p[3] = {0, 0, 0};
    double directions[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    int passes = -1;
    double fmin = 0;
    // The three coordinate directions are stored row by row; because the bowl is separable, each
    // axis search lands on that axis's centre.
    ASSERT_EQ(nxoMinimizePowell(3, p, directions, 1e-10, &passes, &fmin, bowl, nullptr), nxoNoErr);
    EXPECT_NEAR(p[0], 1.0, 1e-6);
    EXPECT_NEAR(p[1], -2.0, 1e-6);
    EXPECT_NEAR(fmin, 1.5, 1e-12);
    // Separable: one pass finds the minimum, the next confirms it.
    EXPECT_EQ(passes, 1);

    double q[2] = {-1.2, 1};
    double dirs[4] = {1, 0, 0, 1};
    // From the standard start, Rosenbrock must converge within the pass limit.
    ASSERT_EQ(nxoMinimizePowell(2, q, dirs, 1e-12, &passes, &fmin, rosenbrock, nullptr), nxoNoErr);
    EXPECT_NEAR(q[0], 1.0, 1e-3);
    EXPECT_NEAR(q[1], 1.0, 1e-3);
    EXPECT_LT(passes, nxoDirectionMaxPasses);

    // From this start the first pass runs across the straight valley, and
    // the direction set creeps along it: the pass limit ends the search,
    // lower than it started.
    double v[2] = {-1.2, 1};
    double axes[4] = {1, 0, 0, 1};
    // The two axes are the starting directions against the diagonal valley.
    ASSERT_EQ(nxoMinimizePowell(2, v, axes, 1e-12, &passes, &fmin, valley, nullptr), nxoNoErr);
    EXPECT_EQ(passes, nxoDirectionMaxPasses);
    EXPECT_LT(fmin, 1.6);
    // Unbounded below: the line search's limit ends the search.
    double r[1] = {0};
    double rd[1] = {1};
    // One-dimensional linear objective: the line search's iteration limit is passed back as the
    // result.
    EXPECT_EQ(nxoMinimizePowell(1, r, rd, 1e-8, &passes, &fmin, linear, nullptr), nxoErrIterationLimit);
}

TEST(NxoConjugateGradient, FindsMinimaAndStopsAtItsLimits)
{
    double p[4] = {3, 3, 3, 3};
    int iteration = -1;
    double fmin = 0;
    // bowlGradient supplies the derivative; from (3, 3, 3, 3) the four-dimensional bowl must reach
    // its centre, fourth coordinate 0.5.
    ASSERT_EQ(nxoMinimizeConjugateGradient(4, p, 1e-12, &iteration, &fmin, bowl, bowlGradient, nullptr), nxoNoErr);
    EXPECT_NEAR(p[0], 1.0, 1e-6);
    EXPECT_NEAR(p[1], -2.0, 1e-6);
    EXPECT_NEAR(p[3], 0.5, 1e-6);
    EXPECT_NEAR(fmin, 1.5, 1e-12);

    double q[2] = {-1.2, 1};
    ASSERT_EQ(nxoMinimizeConjugateGradient(2, q, 1e-14, &iteration, &fmin, rosenbrock, rosenbrockGradient, nullptr),
              nxoNoErr);
    EXPECT_NEAR(q[0], 1.0, 1e-3);
    EXPECT_NEAR(q[1], 1.0, 2e-3);
    EXPECT_LT(iteration, nxoDirectionMaxPasses);

    double v[2] = {-1.2, 1};
    // Unlike Powell from the same start, conjugate gradients must reach (3, 3) to within 1e-3.
    ASSERT_EQ(nxoMinimizeConjugateGradient(2, v, 1e-14, &iteration, &fmin, valley, valleyGradient, nullptr), nxoNoErr);
    EXPECT_NEAR(v[0], 3.0, 1e-3);
    EXPECT_NEAR(v[1], 3.0, 1e-3);

    // A zero gradient at the start: the point stays, one line search ends it.
    double m[3] = {1, -2, 0.5};
    // The start is exactly the bowl's centre, where bowlGradient is zero.
    ASSERT_EQ(nxoMinimizeConjugateGradient(3, m, 1e-10, &iteration, &fmin, bowl, bowlGradient, nullptr), nxoNoErr);
    // Zero iterations are reported, and the coordinates are left bit-for-bit unchanged.
    EXPECT_EQ(iteration, 0);
    EXPECT_EQ(m[0], 1.0);
    EXPECT_EQ(m[1], -2.0);
}

double patternBowl(const double* x, void* user)
{
    ++static_cast<Counter*>(user)->calls;
    // Minimum at (0.3, -0.7); the y minimum lies outside clampToUnit's range, so constrained runs
    // stop at its edge.
    return (x[0] - 0.3) * (x[0] - 0.3) + (x[1] + 0.7) * (x[1] + 0.7);
}

// Projects each of the two coordinates into [-0.5, 1].
void clampToUnit(double* x, void*)
{
    for (int i = 0; i < 2; ++i)
        x[i] = std::fmin(std::fmax(x[i], -0.5), 1.0);
}

double patternFalling(const double* x, void*)
{
    return -x[0];
}

TEST(NxoPatternSearch, MasksConstraintsAndLimits)
{
    Counter counter;
    double x[2] = {0, 0};
    // Initial step 0.25 shrinking to 1e-6, with the constraint and no mask.
    ASSERT_EQ(nxoPatternSearch(patternBowl, clampToUnit, &counter, 2, x, 0.25, 1e-6, nullptr), nxoNoErr);
    EXPECT_NEAR(x[0], 0.3, 1e-5);
    EXPECT_NEAR(x[1], -0.5, 1e-12); // held by the constraint

    // Only coordinate 0 is varied, and coordinate 1 must keep its start value.
    const unsigned char mask[2] = {1, 0};
    double masked[2] = {0, 0};
    ASSERT_EQ(nxoPatternSearch(patternBowl, nullptr, &counter, 2, masked, 0.25, 1e-6, mask), nxoNoErr);
    EXPECT_NEAR(masked[0], 0.3, 1e-5);
    EXPECT_EQ(masked[1], 0.0);

    Counter none;
    double still[2] = {0, 0};
    // The starting step 0.1 is already below the stopping step 1.0, so the search must return
    // without calling the objective.
    ASSERT_EQ(nxoPatternSearch(patternBowl, nullptr, &none, 2, still, 0.1, 1.0, nullptr), nxoNoErr);
    EXPECT_EQ(none.calls, 0);

    double run[2] = {0, 0};
    // An objective falling without bound ends at the iteration limit; it takes no counter, so null
    // is passed.
    EXPECT_EQ(nxoPatternSearch(patternFalling, nullptr, nullptr, 2, run, 1.0, 0.5, nullptr), nxoErrIterationLimit);
    double restart[2] = {0, 0};
    // Without the constraint, the restarting search reaches the true y minimum of -0.7.
    ASSERT_EQ(nxoPatternSearchRestart(patternBowl, nullptr, &counter, 2, restart, 0.25, 1e-6, nullptr), nxoNoErr);
    EXPECT_NEAR(restart[1], -0.7, 1e-5);
    std::vector<double> big(33, 0.0);
    // 33 coordinates are rejected as a bad argument.
    EXPECT_EQ(nxoPatternSearch(patternBowl, nullptr, &counter, 33, big.data(), 1, 0.5, nullptr), nxoErrBadArgument);
}

} // namespace
