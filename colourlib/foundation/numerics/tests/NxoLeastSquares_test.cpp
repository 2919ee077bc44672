/*
 * Tests the weighted linear least-squares solver, its subset variant and the basis-model fit built
 * on them. The solver takes its k basis vectors one after another, with sample s of vector i at i
 * * n + s, and is checked against an Eigen QR solution of the same weighted problem. The worked
 * cases then cover dropping dependent vectors, zeroing the outputs on failure and rejecting bad
 * input. For the basis model, the `Samples` struct reaches the input and target callbacks through
 * their void* context. The weight callbacks, constant basis functions and `failAt` let the tests
 * check weight handling, sum constraints and how callback codes pass back.
 */
#include "foundation/numerics/NxoBasisModel.h"
#include "foundation/numerics/NxoLeastSquares.h"
#include "foundation/numerics/NxoNumericConstants.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// Basis vectors one after another (vector i at i * n), as the solver takes them.
std::vector<double> randomBasis(int k, int n, std::mt19937& random)
{
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    // The size_t cast is done before multiplying, so k * n is computed in size_t rather than int.
    std::vector<double> basis(static_cast<std::size_t>(k) * n);
    for (double& b : basis)
        b = value(random);
    return basis;
}

// The reference scales each row of the system and the data by sqrt(w_s). Its QR solution therefore
// minimises the sum of w_s (a_s · c - y_s)^2, the weighted problem the solver is given.
TEST(NxoLeastSquares, AgreesWithEigenOnRandomWeightedProblems)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::uniform_real_distribution<double> weight(0.1, 2.0);
    for (int k : {1, 2, 3, 4, 7}) {
        for (int trial = 0; trial < 4; ++trial) {
            SCOPED_TRACE(testing::Message() << "k " << k << " trial " << trial);
            // Taking n = 3k + 5 keeps every system overdetermined: for k = 1 there are 8 samples.
            const int n = 3 * k + 5;
            const std::vector<double> basis = randomBasis(k, n, random);
            std::vector<double> data(n);
            std::vector<double> w(n);
            for (int s = 0; s < n; ++s) {
                data[s] = value(random);
                w[s] = weight(random);
            }
            Eigen::MatrixXd a(n, k);
            for (int i = 0; i < k; ++i)
                for (int s = 0; s < n; ++s)
                    a(s, i) = basis[static_cast<std::size_t>(i) * n + s];
            const Eigen::VectorXd sqrtW = Eigen::Map<Eigen::VectorXd>(w.data(), n).cwiseSqrt();
            const Eigen::VectorXd expected =
                (sqrtW.asDiagonal() * a)
                    .colPivHouseholderQr()
                    .solve(sqrtW.asDiagonal() * Eigen::Map<Eigen::VectorXd>(data.data(), n));
            std::vector<double> coef(k);
            // Both trailing flags are false here, the setting that returns the singular code below
            // instead of dropping a vector.
            ASSERT_EQ(nxoLeastSquares(k, n, basis.data(), data.data(), w.data(), coef.data(), false, false), nxoNoErr);
            for (int i = 0; i < k; ++i)
                EXPECT_NEAR(coef[i], expected(i), 1e-9);
        }
    }
}

TEST(NxoLeastSquares, ExactDataAndSingularSystems)
{
    const int n = 5;
    // b0 = 1..5, b1 = squares; y = 2 b0 + 3 b1.
    std::vector<double> basis = {1, 2, 3, 4, 5, 1, 4, 9, 16, 25};
    std::vector<double> data(n);
    for (int s = 0; s < n; ++s)
        data[s] = 2 * basis[s] + 3 * basis[n + s];
    double coef[3] = {};
    ASSERT_EQ(nxoLeastSquares(2, n, basis.data(), data.data(), nullptr, coef, false, false), nxoNoErr);
    EXPECT_NEAR(coef[0], 2.0, 1e-10);
    EXPECT_NEAR(coef[1], 3.0, 1e-10);

    // b1 a copy of b0: without drop the singular code, with drop b1 goes.
    std::vector<double> twin = {1, 2, 3, 4, 5, 1, 2, 3, 4, 5};
    std::vector<double> line = {2, 4, 6, 8, 10};
    // The coefficients start at 9 so that the zero checks show a failed solve clears them.
    coef[0] = coef[1] = 9.0;
    EXPECT_EQ(nxoLeastSquares(2, n, twin.data(), line.data(), nullptr, coef, false, false), nxoErrSingularMatrix);
    EXPECT_EQ(coef[0], 0.0);
    EXPECT_EQ(coef[1], 0.0);
    // With both flags on, the duplicate b1 is dropped and gets 0. Since line = 2 b0, b0 alone
    // takes the coefficient 2.
    ASSERT_EQ(nxoLeastSquares(2, n, twin.data(), line.data(), nullptr, coef, true, true), nxoNoErr);
    EXPECT_NEAR(coef[0], 2.0, 1e-12);
    EXPECT_EQ(coef[1], 0.0);

    // Fewer samples than basis vectors: singular, and all-zero vectors drop
    // down to the 1 x 1 rejection of Gauss-Jordan.
    EXPECT_EQ(nxoLeastSquares(3, 2, basis.data(), data.data(), nullptr, coef, true, false), nxoErrSingularMatrix);
    std::vector<double> zeros(10, 0.0);
    // The matrix-order code matches what `nxoMatInvertGaussJordan` returns for order 1 in the
    // matrix tests.
    EXPECT_EQ(nxoLeastSquares(2, n, zeros.data(), line.data(), nullptr, coef, true, true), nxoErrMatrixOrder);
    // All weights zero is a singular system, not a division by zero.
    std::vector<double> noWeight(n, 0.0);
    // The second flag alone is set here, and the all-zero weights still give the singular code.
    EXPECT_EQ(nxoLeastSquares(2, n, basis.data(), data.data(), noWeight.data(), coef, false, true),
              nxoErrSingularMatrix);
}

TEST(NxoLeastSquares, RejectsNonFiniteInputAndBadSizes)
{
    std::vector<double> basis = {1, 2, 3, 1, 4, 9};
    double coef[2] = {};
    // NaN and infinity in the data are both rejected, by the plain solver and by the subset solver
    // alike.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        std::vector<double> data = {1, bad, 3};
        EXPECT_EQ(nxoLeastSquares(2, 3, basis.data(), data.data(), nullptr, coef, true, true), nxoErrBadArgument);
        EXPECT_EQ(nxoLeastSquaresSubset(2, 3, basis.data(), data.data(), nullptr, coef), nxoErrBadArgument);
    }
    std::vector<double> data = {1, 2, 3};
    // A count of zero vectors, a count of zero samples, and a null basis each give a bad-argument
    // code.
    EXPECT_EQ(nxoLeastSquares(0, 3, basis.data(), data.data(), nullptr, coef, true, true), nxoErrBadArgument);
    EXPECT_EQ(nxoLeastSquares(2, 0, basis.data(), data.data(), nullptr, coef, true, true), nxoErrBadArgument);
    EXPECT_EQ(nxoLeastSquares(2, 3, nullptr, data.data(), nullptr, coef, true, true), nxoErrBadArgument);
}

TEST(NxoLeastSquares, SubsetLeavesOutTheFirstWorkingSet)
{
    const int n = 4;
    // b0 == b1, b2 independent: {0} left out first.
    std::vector<double> basis = {1, 2, 3, 4, 1, 2, 3, 4, 1, 0, 1, 0};
    std::vector<double> data(n);
    for (int s = 0; s < n; ++s)
        data[s] = 5 * basis[s] + 7 * basis[2 * n + s];
    double coef[3] = {9, 9, 9};
    ASSERT_EQ(nxoLeastSquaresSubset(3, n, basis.data(), data.data(), nullptr, coef), nxoNoErr);
    // With vector 0 left out, b1 takes over b0's part, so the expected coefficients are 0, 5 and 7
    // rather than a split between the twins.
    EXPECT_EQ(coef[0], 0.0);
    EXPECT_NEAR(coef[1], 5.0, 1e-10);
    EXPECT_NEAR(coef[2], 7.0, 1e-10);

    // Vectors 0 and 1 zero: every single left-out set fails, {0, 1} works.
    std::vector<double> sparse = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 0, 1, 3};
    std::vector<double> target = {3, 1, 2, 4}; // b2 + b3
    double four[4] = {};
    ASSERT_EQ(nxoLeastSquaresSubset(4, n, sparse.data(), target.data(), nullptr, four), nxoNoErr);
    EXPECT_EQ(four[0], 0.0);
    EXPECT_EQ(four[1], 0.0);
    EXPECT_NEAR(four[2], 1.0, 1e-10);
    EXPECT_NEAR(four[3], 1.0, 1e-10);

    // Nothing works: the last attempt's code, coefficients 0.
    std::vector<double> none(8, 0.0);
    // The coefficients start at 5 to show that complete failure overwrites them with 0.
    double two[2] = {5, 5};
    EXPECT_NE(nxoLeastSquaresSubset(2, n, none.data(), target.data(), nullptr, two), nxoNoErr);
    EXPECT_EQ(two[0], 0.0);
    EXPECT_EQ(two[1], 0.0);
}

// Samples of a two-input, two-output model for the basis-model fit.
struct Samples {
    // `inputs[s]` holds the input values of sample s.
    std::vector<std::vector<double>> inputs;
    // `targets[s]` holds one value per model output for sample s.
    std::vector<std::vector<double>> targets;
    // Sample indices start at 0, so the default of -1 never triggers a failure.
    NxoErr failAt = -1;
};

// The distinctive code 4242 lets a test check that the fit hands the callback's own code back
// unchanged.
NxoErr sampleInput(int s, double* values, void* context)
{
    const auto* samples = static_cast<const Samples*>(context);
    if (s == samples->failAt)
        return 4242;
    for (std::size_t i = 0; i < samples->inputs[s].size(); ++i)
        values[i] = samples->inputs[s][i];
    return nxoNoErr;
}

// Copies sample s's targets into `values`. This callback never fails.
NxoErr sampleTarget(int s, double* values, void* context)
{
    const auto* samples = static_cast<const Samples*>(context);
    for (std::size_t i = 0; i < samples->targets[s].size(); ++i)
        values[i] = samples->targets[s][i];
    return nxoNoErr;
}

// A constant basis function, which gives each output its intercept term.
double one(const double*)
{
    return 1.0;
}
// Basis functions that return one input component each, so with `one` they make the model affine
// in the inputs.
double first(const double* in)
{
    return in[0];
}
double second(const double* in)
{
    return in[1];
}
double third(const double* in)
{
    return in[2];
}

// Gives every sample a weight of zero. The fit test below shows that an all-zero set of weights is
// treated as all ones.
double zeroWeight(int, int, const double*, const double*, void*)
{
    return 0.0;
}

// Records the third argument, the reference array the fit passes through, in the `const double*`
// that context points at, and gives every sample weight 1.
double referenceWeight(int, int, const double* reference, const double*, void* context)
{
    *static_cast<const double**>(context) = reference;
    return 1.0;
}

TEST(NxoBasisModel, FitsAndEvaluatesAffineModels)
{
    Samples samples;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (int s = 0; s < 12; ++s) {
        const double x = value(random);
        const double y = value(random);
        samples.inputs.push_back({x, y});
        // Both outputs are exact affine functions of x and y, so the fit should recover them with
        // a residual near zero.
        samples.targets.push_back({1 + 2 * x - 3 * y, -4 + 0.5 * y});
    }
    const NxoBasisFunction functions[3] = {one, first, second};
    double coef[6] = {};
    double residual = -1.0;
    // The arguments are, in order: 12 samples with 2 inputs, the input callback and its context, 2
    // outputs, the target callback and its context, no weight callback, 3 basis functions, the
    // coefficient array and the residual. No sums or reference are given.
    ASSERT_EQ(nxoFitBasisModel(12, 2, sampleInput, &samples, 2, sampleTarget, &samples, nullptr, nullptr, 3, functions,
                               coef, &residual, nullptr, nullptr),
              nxoNoErr);
    // The coefficients are grouped per output, three for each in the order of `functions`: output
    // 0 is 1 + 2x - 3y and output 1 is -4 + 0y + 0.5y.
    const double expected[6] = {1, 2, -3, -4, 0, 0.5};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(coef[i], expected[i], 1e-10);
    EXPECT_NEAR(residual, 0.0, 1e-18);

    // All-zero weights count as all 1.
    double weighted[6] = {};
    ASSERT_EQ(nxoFitBasisModel(12, 2, sampleInput, &samples, 2, sampleTarget, &samples, zeroWeight, nullptr, 3,
                               functions, weighted, nullptr, nullptr, nullptr),
              nxoNoErr);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(weighted[i], expected[i], 1e-10);

    // The model object gives the same coefficients and evaluations.
    NxoBasisModel* model = nullptr;
    // The model is created for 3 basis functions, so trying to set 4 exceeds that count.
    ASSERT_EQ(nxoCreateBasisModel(&model, 3, 2, 2), nxoNoErr);
    EXPECT_EQ(nxoSetBasisFunctions(model, 4, functions), nxoErrCountTooLarge);
    ASSERT_EQ(nxoSetBasisFunctions(model, 3, functions), nxoNoErr);
    ASSERT_EQ(
        nxoFitBasisModelObject(model, 12, sampleInput, &samples, sampleTarget, &samples, nullptr, nullptr, nullptr),
        nxoNoErr);
    double in[2] = {0.25, -0.5};
    ASSERT_EQ(nxoEvaluateBasisModel(model, in, in), nxoNoErr); // out may be the input
    // At (0.25, -0.5): output 0 is 1 + 2(0.25) - 3(-0.5) = 3 and output 1 is -4 + 0.5(-0.5) =
    // -4.25.
    EXPECT_NEAR(in[0], 1 + 0.5 + 1.5, 1e-10);
    EXPECT_NEAR(in[1], -4.25, 1e-10);
    // Index 5 is output 1's coefficient on `second`.
    EXPECT_NEAR(nxoBasisModelCoefficients(model)[5], 0.5, 1e-10);
    nxoDestroyBasisModel(model);
    // Destroying a null model is allowed. The other entry points reject a null model, or return
    // null for it.
    nxoDestroyBasisModel(nullptr);
    EXPECT_EQ(nxoEvaluateBasisModel(nullptr, in, in), nxoErrBadArgument);
    EXPECT_EQ(nxoSetBasisFunctions(nullptr, 1, functions), nxoErrBadArgument);
    EXPECT_EQ(nxoBasisModelCoefficients(nullptr), nullptr);
}

TEST(NxoBasisModel, ConstrainedFormSumsExactly)
{
    Samples samples;
    std::mt19937 random(5);
    std::uniform_real_distribution<double> value(0.0, 1.0);
    for (int s = 0; s < 10; ++s) {
        const double a = value(random);
        const double b = value(random);
        const double c = value(random);
        samples.inputs.push_back({a, b, c});
        // The term 0.01 * (s % 3) keeps the targets from being exact, so the constraint has to
        // hold against a fit that is not perfect.
        samples.targets.push_back({0.2 * a + 0.3 * b + 0.5 * c + 0.01 * (s % 3)});
    }
    const NxoBasisFunction functions[3] = {first, second, third};
    const double sums[1] = {1.0};
    const double* seenReference = nullptr;
    const double reference[3] = {7, 8, 9};
    double coef[3] = {};
    ASSERT_EQ(nxoFitBasisModel(10, 3, sampleInput, &samples, 1, sampleTarget, &samples, referenceWeight, &seenReference,
                               3, functions, coef, nullptr, sums, reference),
              nxoNoErr);
    // The weight callback received the very `reference` array given to the fit, not a copy of it.
    EXPECT_EQ(seenReference, reference);
    // The single sum of 1.0 pins output 0's three coefficients to add up to 1 within rounding. The
    // individual values only need to lie near 0.2, 0.3 and 0.5.
    EXPECT_DOUBLE_EQ(coef[0] + coef[1] + coef[2], 1.0);
    EXPECT_NEAR(coef[0], 0.2, 0.05);
    EXPECT_NEAR(coef[2], 0.5, 0.05);
}

TEST(NxoBasisModel, CallbackCodesAndLimits)
{
    Samples samples;
    for (int s = 0; s < 4; ++s) {
        samples.inputs.push_back({double(s), 1.0});
        samples.targets.push_back({double(s)});
    }
    // Sample 2's input callback now fails, and the fit must return its 4242 as it stands.
    samples.failAt = 2;
    const NxoBasisFunction functions[2] = {one, first};
    double coef[2] = {};
    EXPECT_EQ(nxoFitBasisModel(4, 2, sampleInput, &samples, 1, sampleTarget, &samples, nullptr, nullptr, 2, functions,
                               coef, nullptr, nullptr, nullptr),
              4242);
    // A fit with 33 inputs is refused as a bad argument.
    EXPECT_EQ(nxoFitBasisModel(4, 33, sampleInput, &samples, 1, sampleTarget, &samples, nullptr, nullptr, 2, functions,
                               coef, nullptr, nullptr, nullptr),
              nxoErrBadArgument);
    // The constrained form needs the third input value.
    const double sums[1] = {1.0};
    const NxoBasisFunction three[3] = {one, first, second};
    double coef3[3] = {};
    // The failure is switched off, so the bad-argument result below comes from the two-input
    // constrained form alone.
    samples.failAt = -1;
    EXPECT_EQ(nxoFitBasisModel(4, 2, sampleInput, &samples, 1, sampleTarget, &samples, nullptr, nullptr, 3, three,
                               coef3, nullptr, sums, nullptr),
              nxoErrBadArgument);
    double out[33];
    // The count of 33 gets the same bad-argument code here as 33 inputs in the fit above.
    EXPECT_EQ(nxoEvalBasisModel(2, functions, coef, 2, out, 33, out), nxoErrBadArgument);
    // Too few samples for the model: the solver drops down and reports.
    samples.inputs = {{1.0, 1.0}};
    samples.targets = {{2.0}};
    EXPECT_EQ(nxoFitBasisModel(1, 2, sampleInput, &samples, 1, sampleTarget, &samples, nullptr, nullptr, 2, functions,
                               coef, nullptr, nullptr, nullptr),
              nxoNoErr);
    EXPECT_NEAR(coef[0], 2.0, 1e-12); // the constant alone after dropping
    EXPECT_EQ(coef[1], 0.0);
}

TEST(NxoBasisModel, NormalizeByMax)
{
    double w[3] = {1, 4, 2};
    // Each weight is divided by the largest, 4, giving 0.25, 1 and 0.5.
    nxoNormalizeByMax(3, w);
    EXPECT_DOUBLE_EQ(w[1], 1.0);
    EXPECT_DOUBLE_EQ(w[0], 0.25);
    double negative[2] = {-1, 0};
    // When the largest weight is not positive, every weight is set to 1 rather than divided.
    nxoNormalizeByMax(2, negative);
    EXPECT_EQ(negative[0], 1.0);
    EXPECT_EQ(negative[1], 1.0);
}

} // namespace
