// The bounded Gauss-Newton solver on small problems whose minima two
// independent solvers confirm: Eigen's Levenberg-Marquardt where the bounds
// are inactive, a dense zooming grid search where they are not.
#include "print/NxoBoundedLeastSquares.h"

#include <gtest/gtest.h>
#include <unsupported/Eigen/LevenbergMarquardt>
#include <unsupported/Eigen/NumericalDiff>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <new>
#include <vector>

// Counts every allocation of this test program. The blocks come from malloc
// behind a call the compiler cannot see through, so that it does not pair
// the replaced operators with malloc and free itself.
static long allocations = 0;

// Zero-byte requests ask malloc for one byte, so a null result can only mean exhaustion and
// operator new of size zero still returns a usable, distinct block.
[[gnu::noinline]] static void* countedBlock(std::size_t size)
{
    ++allocations;
    return std::malloc(size ? size : 1);
}
[[gnu::noinline]] static void releaseBlock(void* p)
{
    std::free(p);
}

// Every throwing, non-array new in the program passes through here and bumps the counter,
// including allocations made by gtest and by the vectors the tests build; failure throws bad_alloc
// as the throwing form must.
void* operator new(std::size_t size)
{
    if (void* p = countedBlock(size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    releaseBlock(p);
}
// Both the plain and the sized delete hand the block back to free, matching the malloc behind
// countedBlock.
void operator delete(void* p, std::size_t) noexcept
{
    releaseBlock(p);
}

namespace {

using Residuals = void (*)(const double* x, double* out);

// f(x) given by a plain function; optionally with an analytic Jacobian.
class Problem : public Function {
public:
    // n is the number of variables, m the number of outputs; with a null jacobianOf the jacobian
    // override returns -1 without filling J, and the cases labelled numeric pass null here.
    Problem(int n, int m, Residuals f, Residuals jacobianOf = nullptr)
        : Function(n, m)
        , f_(f)
        , jacobianOf_(jacobianOf)
    {
    }
    // Counts every residual evaluation so a test can see that the solver actually evaluated f; the
    // third argument is ignored.
    void evaluate(const double* x, double* out, int) override
    {
        ++evaluations;
        f_(x, out);
    }
    // The point is logged before the null check, so calls that are refused with -1 are recorded
    // too; a one-variable problem logs 0 as its second coordinate.
    std::int32_t jacobian(const double* x, double* values, double* J) override
    {
        if (record)
            jacobianPoints.push_back({x[0], variableCount() > 1 ? x[1] : 0.0});
        if (!jacobianOf_)
            return -1;
        f_(x, values);
        // J is filled row by row, one row per output: for rosenbrock J[0] and J[1] are the
        // partials of out[0] with respect to x0 and x1.
        jacobianOf_(x, J);
        return 0;
    }
    int evaluations = 0;
    // Turned off in ASolveAllocatesNothing, since push_back would otherwise be counted as an
    // allocation made during the solve.
    bool record = true; // the points of the Jacobians (which allocates)
    std::vector<std::vector<double>> jacobianPoints;

private:
    Residuals f_, jacobianOf_;
};

// The solver's return code, the point it left in x, the cost it wrote back and the active flags it
// left per variable.
struct Result {
    std::int32_t code;
    std::vector<double> x;
    double cost;
    std::vector<std::uint8_t> active;
};

// The defaults used by solve; each field is passed unchanged to solveBounded, the four flags in
// the order adaptSteps, absoluteTest, clipPerVariable, damping.
struct Settings {
    std::int32_t maxIterations = 100;
    double stepTolerance = 1e-9;
    double minimumStep = 1e-7;
    std::uint8_t adaptSteps = 0, absoluteTest = 1, clipPerVariable = 0, damping = 0;
};

// Targets are all zero so f's outputs are the residuals themselves; weights default to 1 per
// output, every variable starts active, and cost starts at -1 so a cost the solver never wrote
// stands out. x is taken by value and updated in place by solveBounded.
Result solve(Function& f, std::vector<double> x, const std::vector<double>& lower, const std::vector<double>& upper,
             const Settings& s = {}, std::vector<double> weights = {})
{
    const int n = f.variableCount(), m = f.outputCount();
    const std::vector<double> targets(m, 0.0), minimumSteps(n, s.minimumStep);
    if (weights.empty())
        weights.assign(m, 1.0);
    std::vector<std::uint8_t> active(n, 1);
    double cost = -1;
    const std::int32_t code =
        f.solveBounded(targets.data(), m, weights.data(), x.data(), n, active.data(), lower.data(), upper.data(), 0.0,
                       minimumSteps.data(), &cost, s.maxIterations, s.stepTolerance, s.adaptSteps, s.absoluteTest,
                       s.clipPerVariable, s.damping);
    return {code, x, cost, active};
}

// Eigen's Levenberg-Marquardt on the unbounded problem.
std::vector<double> eigenMinimum(Residuals f, int n, int m, std::vector<double> start)
{
    // Adapts a plain residual function to Eigen's functor interface; NumericalDiff wraps it to
    // supply the Jacobian by finite differences.
    struct Functor : Eigen::DenseFunctor<double> {
        Functor(Residuals f, int n, int m)
            : DenseFunctor<double>(n, m)
            , f(f)
        {
        }
        int operator()(const InputType& x, ValueType& out) const
        {
            f(x.data(), out.data());
            return 0;
        }
        Residuals f;
    };
    Eigen::NumericalDiff<Functor> functor(Functor(f, n, m));
    Eigen::LevenbergMarquardt<Eigen::NumericalDiff<Functor>> lm(functor);
    // Tolerances far tighter than any case's tolerance, so the reference point's own error does
    // not matter.
    lm.setXtol(1e-14);
    lm.setFtol(1e-14);
    Eigen::VectorXd x = Eigen::Map<Eigen::VectorXd>(start.data(), n);
    lm.minimize(x);
    return {x.data(), x.data() + n};
}

// The box's minimum of the sum of squares of f by a 201 x 201 grid, zoomed
// in around the best node six times.
std::vector<double> gridMinimum(Residuals f, int m, std::vector<double> lower, std::vector<double> upper)
{
    // Works only on two variables; best keeps the best node of the latest zoom.
    std::vector<double> best(2), out(m);
    for (int zoom = 0; zoom < 6; ++zoom) {
        double bestCost = std::numeric_limits<double>::infinity();
        // 201 nodes per axis including both ends, so a box of width 2 is sampled every 0.01.
        for (int i = 0; i <= 200; ++i)
            for (int j = 0; j <= 200; ++j) {
                const double x[2] = {lower[0] + (upper[0] - lower[0]) * i / 200.0,
                                     lower[1] + (upper[1] - lower[1]) * j / 200.0};
                f(x, out.data());
                double cost = 0;
                for (double v : out)
                    cost += v * v;
                if (cost < bestCost) {
                    bestCost = cost;
                    best = {x[0], x[1]};
                }
            }
        // The new box is the best node plus or minus a twentieth of the old width, clipped to the
        // old box, so each zoom shrinks the width at least tenfold: 2 becomes at most 0.2, then
        // 0.02, and so on.
        for (int d = 0; d < 2; ++d) {
            const double span = (upper[d] - lower[d]) / 20.0;
            lower[d] = std::max(lower[d], best[d] - span);
            upper[d] = std::min(upper[d], best[d] + span);
        }
    }
    return best;
}

// Squared and summed, these give the Rosenbrock function, whose minimum is zero at (1, 1).
void rosenbrock(const double* x, double* out)
{
    out[0] = 10.0 * (x[1] - x[0] * x[0]);
    out[1] = 1.0 - x[0];
}
void rosenbrockJacobian(const double* x, double* J)
{
    J[0] = -20.0 * x[0];
    J[1] = 10.0;
    J[2] = -1.0;
    J[3] = 0.0;
}
// Wants x0 = 3 beyond its upper bound 2; x1 then settles inside.
void pulledOut(const double* x, double* out)
{
    out[0] = x[0] - 3.0;
    out[1] = std::exp(0.3 * x[1]) - 1.5;
    out[2] = 0.5 * (x[0] * x[1] - 1.0);
}
// Both unknowns want to go below zero: the corner.
void cornered(const double* x, double* out)
{
    out[0] = x[0] + 1.0 + 0.1 * x[1] * x[1];
    out[1] = x[1] + 2.0 - 0.2 * x[0];
    out[2] = 0.1 * x[0] * x[1];
}
// The Jacobian loses rank at the minimum (0, 1): the first column vanishes.
void flatAtMinimum(const double* x, double* out)
{
    out[0] = x[0] * x[0];
    out[1] = x[1] - 1.0;
}
// Only x0 + x1 matters: the normal matrix is singular everywhere.
void sumOnly(const double* x, double* out)
{
    out[0] = x[0] + x[1] - 3.0;
    out[1] = 2.0 * (x[0] + x[1] - 3.0);
}
// Constant rows (1, 1) and (2, 2), so J transpose J is 5 times the all-ones 2 x 2 matrix, which is
// singular.
void sumOnlyJacobian(const double*, double* J)
{
    J[0] = J[1] = 1.0;
    J[2] = J[3] = 2.0;
}
// One residual, one variable: the minimum is x = 10 with zero cost, well inside the bounds the
// tests use.
void line(const double* x, double* out)
{
    out[0] = x[0] - 10.0;
}
void lineJacobian(const double*, double* J)
{
    J[0] = 1.0;
}

TEST(NxoBoundedLeastSquares, ReachesMinimaConfirmedByIndependentSolvers)
{
    struct Case {
        const char* name;
        Residuals f;
        Residuals jacobianOf;
        int m;
        std::vector<double> start, lower, upper;
        bool boundsActive;
        double tolerance;
    };
    // boundsActive picks the reference solver; tolerance is how close the bounded solver must come
    // to that reference.
    const Case cases[] = {
        {"rosenbrock, inactive bounds, numeric", rosenbrock, nullptr, 2, {-1.2, 1.0}, {-5, -5}, {5, 5}, false, 1e-5},
        {"rosenbrock, analytic Jacobian",
         rosenbrock,
         rosenbrockJacobian,
         2,
         {-1.2, 1.0},
         {-5, -5},
         {5, 5},
         false,
         1e-6},
        {"one bound active", pulledOut, nullptr, 3, {0.5, 0.5}, {0, -4}, {2, 4}, true, 1e-4},
        {"corner", cornered, nullptr, 3, {3, 3}, {0, 0}, {5, 5}, true, 1e-4},
        {"start outside the bounds", pulledOut, nullptr, 3, {9.0, -20.0}, {0, -4}, {2, 4}, true, 1e-4},
        {"rank lost at the minimum", flatAtMinimum, nullptr, 2, {0.8, -2.0}, {-3, -3}, {3, 3}, false, 2e-3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Problem problem(2, c.m, c.f, c.jacobianOf);
        Settings settings;
        // For x0 squared a Gauss-Newton step only halves x0, so convergence there is slow and a
        // tight step tolerance would not be reached; the 2e-3 tolerance reflects that.
        settings.stepTolerance = c.f == flatAtMinimum ? 1e-4 : 1e-10;
        const Result result = solve(problem, c.start, c.lower, c.upper, settings);
        EXPECT_EQ(result.code, 0);
        // The grid search respects the box, while Eigen runs unbounded from the same start and is
        // only trusted where the bounds do not bind.
        const std::vector<double> expected =
            c.boundsActive ? gridMinimum(c.f, c.m, c.lower, c.upper) : eigenMinimum(c.f, 2, c.m, c.start);
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(result.x[i], expected[i], c.tolerance) << "variable " << i;
            EXPECT_GE(result.x[i], c.lower[i]);
            EXPECT_LE(result.x[i], c.upper[i]);
        }
        // Unit weights and zero targets make the reported cost the plain sum of squares at the
        // returned point.
        std::vector<double> out(c.m);
        c.f(result.x.data(), out.data());
        double cost = 0;
        for (double v : out)
            cost += v * v;
        EXPECT_NEAR(result.cost, cost, 1e-12);
    }
}

TEST(NxoBoundedLeastSquares, StartOutsideTheBoxIsClampedBeforeTheFirstEvaluation)
{
    Problem problem(2, 3, pulledOut);
    // Start (9, -20) lies beyond both bounds: 9 clamps to the upper 2, and -20 clamps to the lower
    // -4.
    const Result result = solve(problem, {9.0, -20.0}, {0, -4}, {2, 4});
    ASSERT_FALSE(problem.jacobianPoints.empty());
    // The first Jacobian is taken at the clamped start, so the clamp happens before any evaluation
    // at the given point.
    EXPECT_EQ(problem.jacobianPoints[0], (std::vector<double>{2.0, -4.0}));
    EXPECT_EQ(result.code, 0);
    // x0 is held at its upper bound and leaves the active set.
    EXPECT_DOUBLE_EQ(result.x[0], 2.0);
}

TEST(NxoBoundedLeastSquares, SingularNormalEquationsKeepTheLastAcceptedPoint)
{
    Problem problem(2, 2, sumOnly, sumOnlyJacobian);
    // x0 = -1 lies below its bound and clamps to 0; the expected result is that clamped start, so
    // no step was ever accepted.
    const Result result = solve(problem, {-1.0, 0.5}, {0, 0}, {10, 10});
    EXPECT_EQ(result.code, nxoSolveSingular);
    EXPECT_EQ(result.x, (std::vector<double>{0.0, 0.5}));
}

TEST(NxoBoundedLeastSquares, IterationLimitAndDamping)
{
    // maxIterations 0: one iteration, then the limit.
    Problem far(2, 2, rosenbrock, rosenbrockJacobian);
    Settings once;
    once.maxIterations = 0;
    // Even with zero allowed iterations the solver takes one Jacobian, as the single recorded
    // point shows.
    EXPECT_EQ(solve(far, {-1.2, 1.0}, {-5, -5}, {5, 5}, once).code, nxoSolveIterationLimit);
    EXPECT_EQ(far.jacobianPoints.size(), 1u);

    // Damping with 100 iterations: the first step is a fiftieth of the
    // Gauss-Newton step (10), the steps grow until the 50th is whole.
    Problem damped(1, 1, line, lineJacobian);
    Settings withDamping;
    withDamping.damping = 1;
    // With damping, iteration k takes k/50 of the Gauss-Newton step: first 10/50 = 0.2, then 2/50
    // of the remaining 9.8.
    const Result result = solve(damped, {0.0}, {-100}, {100}, withDamping);
    EXPECT_EQ(result.code, 0);
    ASSERT_GE(damped.jacobianPoints.size(), 3u);
    EXPECT_DOUBLE_EQ(damped.jacobianPoints[1][0], 10.0 / 50.0);
    EXPECT_NEAR(damped.jacobianPoints[2][0], 0.2 + 9.8 * 2.0 / 50.0, 1e-12);
    EXPECT_NEAR(result.x[0], 10.0, 1e-9);

    // Below two iterations there is nothing to damp.
    Problem undamped(1, 1, line, lineJacobian);
    // A limit of one iteration leaves no second step to scale, so the full Gauss-Newton step is
    // taken at once.
    withDamping.maxIterations = 1;
    EXPECT_NEAR(solve(undamped, {0.0}, {-100}, {100}, withDamping).x[0], 10.0, 1e-9);
}

TEST(NxoBoundedLeastSquares, ClippingPerVariableAndWeights)
{
    // Clipping keeps the free variable's whole step where scaling would
    // shorten it; both end at the same minimum.
    for (std::uint8_t clip : {0, 1}) {
        Problem problem(2, 3, pulledOut);
        Settings settings;
        settings.clipPerVariable = clip;
        settings.stepTolerance = 1e-10;
        const Result result = solve(problem, {0.5, 0.5}, {0, -4}, {2, 4}, settings);
        EXPECT_EQ(result.code, 0);
        // The grid reference is computed per iteration; only x1 is compared, since x0 sits on its
        // bound in both modes.
        const std::vector<double> expected = gridMinimum(pulledOut, 3, {0, -4}, {2, 4});
        EXPECT_NEAR(result.x[1], expected[1], 1e-4) << int(clip);
    }
    // A heavy weight on the first output pulls the compromise towards it.
    Problem weighted(1, 2, [](const double* x, double* out) {
        out[0] = x[0] - 1.0;
        out[1] = x[0] - 3.0;
    });
    // Weights 3 and 1 enter squared: minimising 9(x-1)^2 + (x-3)^2 gives x = (9 + 3) / 10 = 1.2,
    // and the cost 9 x 0.04 + 1.8^2 shows the weight multiplies each residual before squaring.
    const Result result = solve(weighted, {0.0}, {-10}, {10}, {}, {3.0, 1.0});
    EXPECT_NEAR(result.x[0], (9.0 * 1.0 + 3.0) / 10.0, 1e-9);
    EXPECT_NEAR(result.cost, 9.0 * 0.04 + 1.8 * 1.8, 1e-9);
}

TEST(NxoBoundedLeastSquares, BadArguments)
{
    Problem problem(2, 3, pulledOut);
    const std::vector<double> t(3, 0.0), w(3, 1.0), steps(2, 1e-6), lo{0, 0}, hi{1, 1};
    std::vector<double> x{0.5, 0.5};
    std::vector<std::uint8_t> active(2, 1);
    double cost = 0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // crossed puts the second lower bound, 2, above its upper bound, 1.
    const std::vector<double> nanTargets{0, nan, 0}, crossed{0, 2}, nanStart{nan, 0};
    auto run = [&](const double* targets, int m, const double* lower, double* start, int n) {
        return problem.solveBounded(targets, m, w.data(), start, n, active.data(), lower, hi.data(), 0.0, steps.data(),
                                    &cost, 10, 1e-6, 0, 0, 0, 0);
    };
    // A mutable copy, since solveBounded takes a writable start.
    std::vector<double> bad = nanStart;
    EXPECT_EQ(run(t.data(), 3, crossed.data(), x.data(), 2), nxoErrBadArgument);
    EXPECT_EQ(run(nanTargets.data(), 3, lo.data(), x.data(), 2), nxoErrBadArgument);
    EXPECT_EQ(run(t.data(), 3, lo.data(), bad.data(), 2), nxoErrBadArgument);
    // m = 2 and n = 1 disagree with the problem's 3 outputs and 2 variables; both are refused.
    EXPECT_EQ(run(t.data(), 2, lo.data(), x.data(), 2), nxoErrBadArgument);
    EXPECT_EQ(run(t.data(), 3, lo.data(), x.data(), 1), nxoErrBadArgument);
    EXPECT_EQ(run(t.data(), 3, lo.data(), nullptr, 2), nxoErrBadArgument);
    // No refusal touched x, so arguments are checked before the start is written.
    EXPECT_EQ(x, (std::vector<double>{0.5, 0.5}));

    Function empty(0, 0);
    double none = 0;
    EXPECT_EQ(
        empty.solveBounded(&none, 0, &none, &none, 0, nullptr, &none, &none, 0.0, &none, &cost, 10, 1e-6, 0, 0, 0, 0),
        nxoErrBadArgument);

    // No free variable: the cost at the clamped start, converged.
    std::vector<std::uint8_t> fixed(2, 0);
    std::vector<double> start{5, 5};
    // With every variable fixed, start (5, 5) is clamped to (1, 1) and the call reports success;
    // at (1, 1) pulledOut gives residuals -2, exp(0.3) - 1.5 and 0, which is the expected cost.
    EXPECT_EQ(problem.solveBounded(t.data(), 3, w.data(), start.data(), 2, fixed.data(), lo.data(), hi.data(), 0.0,
                                   steps.data(), &cost, 10, 1e-6, 0, 0, 0, 0),
              0);
    EXPECT_EQ(start, (std::vector<double>{1, 1}));
    EXPECT_NEAR(cost, 4.0 + std::pow(std::exp(0.3) - 1.5, 2), 1e-12);
}

TEST(NxoBoundedLeastSquares, ASolveAllocatesNothing)
{
    Problem numeric(2, 3, pulledOut), analytic(2, 2, rosenbrock, rosenbrockJacobian);
    numeric.record = analytic.record = false;
    const std::vector<double> t(3, 0.0), w(3, 1.0), steps(2, 1e-6), lo{0, -4}, hi{2, 4}, wide{5, 5}, wideLo{-5, -5};
    std::vector<double> x{9, -20}, y{-1.2, 1.0};
    std::vector<std::uint8_t> active(2, 1), active2(2, 1);
    double cost = 0;
    // Taken after every vector above is built, so only allocations during the two solves count.
    const long before = allocations;
    // The numeric problem starts outside the box with adaptSteps, clipPerVariable and damping on;
    // the analytic one uses absoluteTest, so between them each flag is exercised without
    // allocating.
    const std::int32_t first = numeric.solveBounded(t.data(), 3, w.data(), x.data(), 2, active.data(), lo.data(),
                                                    hi.data(), 0.0, steps.data(), &cost, 100, 1e-9, 1, 0, 1, 1);
    const std::int32_t second = analytic.solveBounded(t.data(), 2, w.data(), y.data(), 2, active2.data(), wideLo.data(),
                                                      wide.data(), 0.0, steps.data(), &cost, 100, 1e-9, 0, 1, 0, 0);
    EXPECT_EQ(allocations - before, 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    // More than ten evaluations show the solve really ran, so zero allocations is not an early
    // exit.
    EXPECT_GT(numeric.evaluations, 10);
}

} // namespace
