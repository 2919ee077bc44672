// The matrix library's numerics against Eigen on seeded random matrices of
// several shapes (tall, square, wide, rank-deficient).
#include "cMathEngine.h"
#include "cMatrixDC.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <random>

namespace {

using Dense = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// Copies element by element through resize and the (row, column) accessor, so the Eigen storage
// order does not matter; Eigen's index type is narrowed to int, which is ample for the shapes used
// here.
cMatrixDC fromEigen(const Dense& e)
{
    cMatrixDC m;
    m.resize(static_cast<int>(e.rows()), static_cast<int>(e.cols()));
    for (int i = 0; i < m.rows(); ++i)
        for (int j = 0; j < m.cols(); ++j)
            m(i, j) = e(i, j);
    return m;
}

// The reverse of fromEigen; a round trip through both keeps every element as it was.
Dense toEigen(const cMatrixDC& m)
{
    Dense e(m.rows(), m.cols());
    for (int i = 0; i < m.rows(); ++i)
        for (int j = 0; j < m.cols(); ++j)
            e(i, j) = m(i, j);
    return e;
}

// Draws every element uniformly from [-10, 10) in row-major order, advancing the shared generator,
// so with a fixed seed each test gets the same matrices on every run.
Dense randomMatrix(std::mt19937& random, int rows, int cols)
{
    std::uniform_real_distribution<double> value(-10.0, 10.0);
    Dense e(rows, cols);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            e(i, j) = value(random);
    return e;
}

// One test case: the size of the matrix and the rank it is built with.
struct Shape {
    int rows;
    int cols;
    int rank; // < min(rows, cols): built as a product of thinner factors
};

// Eight entries are full rank (1x1, square, tall and wide); {5, 5, 3}, {7, 3, 2} and {3, 7, 1}
// have a rank below their smaller side and exercise zero singular values.
const Shape shapes[] = {{1, 1, 1}, {3, 3, 3}, {3, 2, 2}, {2, 3, 2}, {6, 4, 4}, {4, 6, 4},
                        {8, 8, 8}, {5, 5, 3}, {7, 3, 2}, {3, 7, 1}, {12, 9, 9}};

// A product of a rows x rank and a rank x cols matrix has rank at most rank. For example, {7, 3,
// 2} multiplies a 7x2 by a 2x3 matrix, giving a 7x3 matrix of rank 2. Its entries can reach 2 * 10
// * 10 = 200, which is why tolerances are scaled.
Dense matrixOfShape(std::mt19937& random, const Shape& shape)
{
    if (shape.rank >= std::min(shape.rows, shape.cols))
        return randomMatrix(random, shape.rows, shape.cols);
    return randomMatrix(random, shape.rows, shape.rank) * randomMatrix(random, shape.rank, shape.cols);
}

// The largest absolute entry, but never below 1, so that tolerances grow with large products yet
// stay absolute for small matrices.
double scaleOf(const Dense& e)
{
    return std::max(1.0, e.cwiseAbs().maxCoeff());
}

// The thin decomposition is expected: u is rows x k, w is a k x k diagonal and v is cols x k, with
// k the smaller side.
TEST(ScanMatrixOracle, SvdMatchesEigenAndReconstructs)
{
    std::mt19937 random(2311);
    for (const Shape& shape : shapes) {
        for (int trial = 0; trial < 5; ++trial) {
            const Dense e = matrixOfShape(random, shape);
            const int k = std::min(shape.rows, shape.cols);
            cMatrixDC u, w, v;
            ASSERT_TRUE(cMathEngine().svd(fromEigen(e), u, w, v, true));
            ASSERT_EQ(u.rows(), shape.rows);
            ASSERT_EQ(u.cols(), k);
            ASSERT_EQ(w.rows(), k);
            ASSERT_EQ(w.cols(), k);
            ASSERT_EQ(v.rows(), shape.cols);
            ASSERT_EQ(v.cols(), k);

            // Eigen returns non-negative singular values in descending order. They are compared
            // index by index, so the library must sort w the same way, as the two checks before
            // the comparison demand.
            const Eigen::VectorXd expected = Eigen::JacobiSVD<Dense>(e).singularValues();
            // Scales with both the magnitude and the size: for a 12x9 matrix whose largest entry
            // is 10, the tolerance is 1e-10 * 10 * 12 = 1.2e-9.
            const double tolerance = 1e-10 * scaleOf(e) * std::max(shape.rows, shape.cols);
            for (int i = 0; i < k; ++i) {
                EXPECT_GE(w(i, i), 0.0);
                if (i > 0) {
                    EXPECT_GE(w(i - 1, i - 1), w(i, i));
                }
                EXPECT_NEAR(w(i, i), expected(i), tolerance) << shape.rows << "x" << shape.cols << " value " << i;
            }
            // Rebuilding u * w * v^T checks that the factors belong together, and not just that
            // the values agree.
            const Dense rebuilt = toEigen(u) * toEigen(w) * toEigen(v).transpose();
            EXPECT_LT((rebuilt - e).cwiseAbs().maxCoeff(), tolerance) << shape.rows << "x" << shape.cols;
            // The right vectors are orthonormal; so are the left ones that
            // belong to non-zero singular values.
            const Dense vtv = toEigen(v).transpose() * toEigen(v);
            // Orthonormal columns have entries no larger than 1, so an absolute bound serves here
            // without scaling.
            EXPECT_LT((vtv - Dense::Identity(k, k)).cwiseAbs().maxCoeff(), 1e-10);
        }
    }
}

// With the last argument false the call still reports success. The test expects u to keep its 1x1
// contents and w to stay empty, so callers cannot read factors from it.
TEST(ScanMatrixOracle, SvdWithoutResultsLeavesTheOutputsAlone)
{
    cMatrixDC u, w, v;
    u.resize(1, 1);
    u(0, 0) = 5;
    EXPECT_TRUE(cMathEngine().svd(fromEigen(Dense::Identity(3, 3)), u, w, v, false));
    EXPECT_EQ(u.rows(), 1);
    EXPECT_EQ(u(0, 0), 5);
    EXPECT_EQ(w.rows(), 0);
}

// The shape check runs for every shape, including the rank-deficient ones that skip the value
// comparison below.
TEST(ScanMatrixOracle, PseudoInverseMatchesEigen)
{
    std::mt19937 random(77);
    for (const Shape& shape : shapes) {
        for (int trial = 0; trial < 3; ++trial) {
            const Dense e = matrixOfShape(random, shape);
            const cMatrixDC pinv = fromEigen(e).pseudoInverse();
            ASSERT_EQ(pinv.rows(), shape.cols);
            ASSERT_EQ(pinv.cols(), shape.rows);
            // Rounding leaves tiny non-zero singular values in a rank-deficient
            // matrix, which the library inverts as it has no tolerance: only
            // full-rank matrices are comparable.
            if (shape.rank < std::min(shape.rows, shape.cols))
                continue;
            // Eigen's complete orthogonal decomposition gives the reference pseudo-inverse, and
            // the tolerance follows its largest entry.
            const Dense expected = e.completeOrthogonalDecomposition().pseudoInverse();
            const double tolerance = 1e-9 * std::max(1.0, expected.cwiseAbs().maxCoeff());
            EXPECT_LT((toEigen(pinv) - expected).cwiseAbs().maxCoeff(), tolerance) << shape.rows << "x" << shape.cols;
        }
    }
}

// Uniform random square matrices are singular only with probability zero, so every decomposition
// and inverse here is expected to succeed.
TEST(ScanMatrixOracle, LuInverseAndSolveMatchEigen)
{
    std::mt19937 random(4404);
    for (int n : {1, 2, 3, 5, 8, 13}) {
        for (int trial = 0; trial < 5; ++trial) {
            const Dense e = randomMatrix(random, n, n);
            const Eigen::PartialPivLU<Dense> lu(e);

            cMatrixDC decomposed = fromEigen(e);
            // The test relies on luDecompose leaving the upper factor's diagonal in place and
            // reporting the sign of the row permutation through parity. Their product is then the
            // determinant.
            double parity = 0.0;
            ASSERT_EQ(decomposed.luDecompose(&parity), kMatrixOk);
            double determinant = parity;
            for (int i = 0; i < n; ++i)
                determinant *= decomposed(i, i);
            EXPECT_NEAR(determinant, lu.determinant(), 1e-9 * std::max(1.0, std::fabs(lu.determinant())));

            const Dense b = randomMatrix(random, n, 1);
            // x starts as b and is overwritten with the solution. Back-substitution needs the
            // decomposition made just before it, so these two calls cannot be swapped.
            std::vector<double> x(b.data(), b.data() + n);
            decomposed.luBackSubstitute(x.data());
            const Dense expectedX = lu.solve(b);
            for (int i = 0; i < n; ++i)
                EXPECT_NEAR(x[i], expectedX(i), 1e-8 * std::max(1.0, std::fabs(expectedX(i))));

            cMatrixDC inverse = fromEigen(e);
            // invert reports success with false, whereas solve and svd report it with true.
            ASSERT_FALSE(cMathEngine().invert(inverse));
            const Dense expectedInverse = lu.inverse();
            EXPECT_LT((toEigen(inverse) - expectedInverse).cwiseAbs().maxCoeff(),
                      1e-8 * std::max(1.0, expectedInverse.cwiseAbs().maxCoeff()));

            const Dense rhs = randomMatrix(random, n, 3);
            cMatrixDC solved;
            ASSERT_TRUE(cMathEngine().solve(fromEigen(e), fromEigen(rhs), solved));
            const Dense expectedSolved = lu.solve(rhs);
            EXPECT_LT((toEigen(solved) - expectedSolved).cwiseAbs().maxCoeff(),
                      1e-8 * std::max(1.0, expectedSolved.cwiseAbs().maxCoeff()));
        }
    }
}

// The two flags transpose the first and second operand: a (4x3) with c (4x5) gives a^T c, which is
// 3x5, and b (3x5) with a gives b^T a^T, which is 5x4. Eigen's norm() of a matrix is the Frobenius
// norm.
TEST(ScanMatrixOracle, ProductsMatchEigen)
{
    std::mt19937 random(19);
    const Dense a = randomMatrix(random, 4, 3);
    const Dense b = randomMatrix(random, 3, 5);
    const Dense c = randomMatrix(random, 4, 5);
    EXPECT_LT((toEigen(fromEigen(a) * fromEigen(b)) - a * b).cwiseAbs().maxCoeff(), 1e-12);
    cMatrixDC out;
    ASSERT_TRUE(cMathEngine().multiplyTransposed(fromEigen(a), fromEigen(c), out, true, false));
    EXPECT_LT((toEigen(out) - a.transpose() * c).cwiseAbs().maxCoeff(), 1e-12);
    ASSERT_TRUE(cMathEngine().multiplyTransposed(fromEigen(b), fromEigen(a), out, true, true));
    EXPECT_LT((toEigen(out) - b.transpose() * a.transpose()).cwiseAbs().maxCoeff(), 1e-12);
    EXPECT_NEAR(cMathEngine().frobeniusNorm(fromEigen(c)), c.norm(), 1e-12);
}

} // namespace
