/*
 * Checks the basis-term functions: each term's value on fixed inputs, the two odd soft-limit
 * functions, and the exact order of the term tables. The Samples struct and its input and target
 * callbacks feed grid samples to nxoFitBasisModel. The fits show that the affine slice and a small
 * hand-picked set of terms reproduce mappings built from those same terms. The expected values
 * follow from soft limits of the form A(t) = sign(t)(1.1 − 0.11/(|t| + 0.1)) and B(t) = sign(t)(3
 * − 6/(|t| + 2)).
 */
#include "print/NxoBasisTerms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Distinct primes, so that every product names its factors.
const double primes[4] = {2, 3, 5, 7};

TEST(NxoBasisTerms, FamilyValues)
{
    // Mixed signs show which terms keep the sign of their argument. For example, the signed square
    // of -2 is -4, and x1·x3 = (-2)(-0.25) = 0.5.
    const double x[4] = {0.5, -2, 3, -0.25};
    struct Case {
        NxoBasisFunction term;
        double expected;
    } cases[] = {
        {nxoTermOne, 1},
        {nxoTermX0, 0.5},
        {nxoTermX3, -0.25},
        {nxoTermSignedSquareX0, 0.25},
        {nxoTermSignedSquareX1, -4},
        {nxoTermSignedSquareX3, -0.0625},
        {nxoTermSatAX1, -(1.1 - 0.11 / 2.1)},
        {nxoTermSatBX2, 3 - 6.0 / 5},
        {nxoTermSatBX3, -(3 - 6.0 / 2.25)},
        {nxoTermX1X3, 0.5},
        {nxoTermSatASum12, 1.1 - 0.11 / 1.1},
        {nxoTermSatBSum03, 3 - 6.0 / 2.25},
        {nxoTermSatBSum13, -(3 - 6.0 / 4.25)},
        {nxoTermX0X0X1, -0.5},
        {nxoTermX1X2X2, -18},
        {nxoTermX1X1X1, -8},
        {nxoTermX0X2X3, -0.375},
        {nxoTermSatASum012, 1.1 - 0.11 / 1.6},
        {nxoTermSatBSum012, 3 - 6.0 / 3.5},
        {nxoTermX0X1X2X3, 0.75},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.term(x), c.expected) << c.expected;
}

TEST(NxoBasisTerms, SoftLimitsAreOddSaturatingAndZeroAtZero)
{
    EXPECT_EQ(nxoSoftLimitA(0.0), 0.0);
    EXPECT_EQ(nxoSoftLimitB(0.0), 0.0);
    EXPECT_EQ(nxoSoftLimitA(-0.0), 0.0);
    // A(1) = 1.1 − 0.11/1.1 = 1 and B(2) = 3 − 6/4 = 1.5.
    EXPECT_DOUBLE_EQ(nxoSoftLimitA(1.0), 1.0);
    EXPECT_DOUBLE_EQ(nxoSoftLimitB(2.0), 1.5);
    double previousA = 0, previousB = 0;
    // Steps t by factors of 3 from 1e-9 to beyond 1e12. A must rise strictly and B must never
    // fall, both stay under their limits of 1.1 and 3, and both must be odd.
    for (double t = 1e-9; t < 1e12; t *= 3) {
        const double a = nxoSoftLimitA(t), b = nxoSoftLimitB(t);
        EXPECT_GT(a, previousA);
        EXPECT_GE(b, previousB);
        EXPECT_LE(a, 1.1);
        EXPECT_LE(b, 3.0);
        EXPECT_EQ(nxoSoftLimitA(-t), -a);
        EXPECT_EQ(nxoSoftLimitB(-t), -b);
        previousA = a;
        previousB = b;
    }
    // By the last step both have reached their limits to within 1e-10.
    EXPECT_NEAR(previousA, 1.1, 1e-10);
    EXPECT_NEAR(previousB, 3.0, 1e-10);
    // The slopes at zero.
    EXPECT_NEAR(nxoSoftLimitA(1e-9) / 1e-9, 11.0, 1e-6);
    EXPECT_NEAR(nxoSoftLimitB(1e-9) / 1e-9, 1.5, 1e-6);
    // Every soft-limit term vanishes where its argument does.
    const double zero[4] = {0, 0, 0, 0};
    const double cancel[4] = {1, -1, 1, -1};
    for (NxoBasisFunction term : {nxoTermSatAX0, nxoTermSatBX3, nxoTermSatASum01, nxoTermSatBSum23, nxoTermSatASum012})
        EXPECT_EQ(term(zero), 0.0);
    // Sums that cancel give 0: x0 + x1 = 0 and x0 + x3 = 0. Only x1 + x3 = -2 is left, so that
    // term is negative.
    EXPECT_EQ(nxoTermSatASum01(cancel), 0.0);
    EXPECT_EQ(nxoTermSatBSum03(cancel), 0.0);
    EXPECT_LT(nxoTermSatBSum13(cancel), 0.0);
}

TEST(NxoBasisTerms, ThreeInputTableOrder)
{
    const double x[3] = {0.3, 0.6, 0.9};
    // The order of the nineteen terms: the constant, the three inputs, A and then B of each input,
    // A and then B of each pair sum, A and B of the full sum, and finally the triple product.
    const std::vector<double> expected = {1,
                                          0.3,
                                          0.6,
                                          0.9,
                                          nxoSoftLimitA(0.3),
                                          nxoSoftLimitA(0.6),
                                          nxoSoftLimitA(0.9),
                                          nxoSoftLimitB(0.3),
                                          nxoSoftLimitB(0.6),
                                          nxoSoftLimitB(0.9),
                                          nxoSoftLimitA(0.3 + 0.6),
                                          nxoSoftLimitA(0.3 + 0.9),
                                          nxoSoftLimitA(0.6 + 0.9),
                                          nxoSoftLimitB(0.3 + 0.6),
                                          nxoSoftLimitB(0.3 + 0.9),
                                          nxoSoftLimitB(0.6 + 0.9),
                                          nxoSoftLimitA(0.3 + 0.6 + 0.9),
                                          nxoSoftLimitB(0.3 + 0.6 + 0.9),
                                          0.3 * 0.6 * 0.9};
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(nxoThreeInputTermCount));
    for (int i = 0; i < nxoThreeInputTermCount; ++i)
        EXPECT_EQ(nxoThreeInputTerms[i](x), expected[i]) << "index " << i;
}

TEST(NxoBasisTerms, LocalRegressionSetsOrder)
{
    // On the primes every product is unique, so the order can be read off the values. It runs: the
    // constant, the single inputs, the pairs (6 = 2·3 up to 35 = 5·7), the triples, and last 210 =
    // 2·3·5·7.
    const std::vector<double> multilinear = {1, 2, 3, 5, 7, 6, 10, 15, 14, 21, 35, 30, 42, 70, 105, 210};
    for (int i = 0; i < nxoMultilinearFourTermCount; ++i)
        EXPECT_EQ(nxoMultilinearFourTerms[i](primes), multilinear[i]) << "index " << i;
    const double x[3] = {-2, 3, -1};
    // The affine signed-square order is the constant, the three inputs, then their signed squares:
    // -4, 9 and -1.
    const std::vector<double> affine = {1, -2, 3, -1, -4, 9, -1};
    for (int i = 0; i < nxoAffineSignedSquareTermCount; ++i)
        EXPECT_EQ(nxoAffineSignedSquareTerms[i](x), affine[i]);
    for (int i = 0; i < nxoSignedSquareTermCount; ++i)
        EXPECT_EQ(nxoSignedSquareTerms[i](x), affine[4 + i]);
    EXPECT_EQ(nxoConstantSignedSquareTerms[0](x), 1.0);
    // After its constant, this table reads only the signed squares, from index 4 of the affine
    // list onwards.
    for (int i = 1; i < nxoConstantSignedSquareTermCount; ++i)
        EXPECT_EQ(nxoConstantSignedSquareTerms[i](x), affine[3 + i]);
}

// Samples of a mapping of three inputs for the fitting kernel.
struct Samples {
    // One input vector and one output vector per sample, read by index through the two callbacks
    // below.
    std::vector<std::vector<double>> in, out;
};

// Copies sample number sample into values for the fitting kernel. The caller's buffer must hold
// all inputs of that sample.
NxoErr input(int sample, double* values, void* context)
{
    const auto* s = static_cast<Samples*>(context);
    for (std::size_t i = 0; i < s->in[sample].size(); ++i)
        values[i] = s->in[sample][i];
    return nxoNoErr;
}

NxoErr target(int sample, double* values, void* context)
{
    const auto* s = static_cast<Samples*>(context);
    for (std::size_t i = 0; i < s->out[sample].size(); ++i)
        values[i] = s->out[sample][i];
    return nxoNoErr;
}

// The slice 0..3 fits an affine mapping exactly; the full table fits a
// mapping made of its own terms exactly, which the affine slice cannot.
TEST(NxoBasisTerms, TableSlicesFitTheirModels)
{
    // A 5×5×5 grid over [0, 1]³, giving 125 samples for each mapping.
    Samples affine, curved;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            for (int k = 0; k < 5; ++k) {
                const std::vector<double> x = {i / 4.0, j / 4.0, k / 4.0};
                affine.in.push_back(x);
                affine.out.push_back({1 + 2 * x[0] - x[1] + 0.5 * x[2]});
                curved.in.push_back(x);
                curved.out.push_back({0.2 + nxoTermSatBSum12(x.data()) - 0.7 * nxoTermX0X1X2(x.data())});
            }
    const int n = static_cast<int>(affine.in.size());
    double coefficients[nxoThreeInputTermCount] = {};
    // Fits only the first four table terms, the constant and the three inputs. The affine data is
    // then recovered exactly: 1, 2, -1 and 0.5.
    ASSERT_EQ(nxoFitBasisModel(n, 3, input, &affine, 1, target, &affine, nullptr, nullptr, 4, nxoThreeInputTerms,
                               coefficients, nullptr, nullptr, nullptr),
              nxoNoErr);
    EXPECT_NEAR(coefficients[0], 1, 1e-9);
    EXPECT_NEAR(coefficients[1], 2, 1e-9);
    EXPECT_NEAR(coefficients[2], -1, 1e-9);
    EXPECT_NEAR(coefficients[3], 0.5, 1e-9);

    double residual = -1;
    // The same four terms cannot follow the curved mapping, so the residual stays above 1e-4.
    ASSERT_EQ(nxoFitBasisModel(n, 3, input, &curved, 1, target, &curved, nullptr, nullptr, 4, nxoThreeInputTerms,
                               coefficients, &residual, nullptr, nullptr),
              nxoNoErr);
    EXPECT_GT(residual, 1e-4);
    // The last two terms of the table and the constant span the mapping.
    const NxoBasisFunction three[] = {nxoThreeInputTerms[0], nxoThreeInputTerms[15], nxoThreeInputTerms[18]};
    ASSERT_EQ(nxoFitBasisModel(n, 3, input, &curved, 1, target, &curved, nullptr, nullptr, 3, three, coefficients,
                               &residual, nullptr, nullptr),
              nxoNoErr);
    EXPECT_LT(residual, 1e-18);
    EXPECT_NEAR(coefficients[2], -0.7, 1e-9);
}

} // namespace
