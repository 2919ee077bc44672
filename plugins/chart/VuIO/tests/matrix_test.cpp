// The matrix library's own behaviour: shapes, buffers, sorts and the cases
// the chart scan relies on.
#include "cMathEngine.h"
#include "cMatrixDC.h"
#include "HeapSort.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Writes the values straight into the buffer in row-major order; values must hold at least rows *
// cols entries.
cMatrixDC matrixOf(int rows, int cols, const std::vector<double>& values)
{
    cMatrixDC m;
    m.resize(rows, cols);
    for (int i = 0; i < rows * cols; ++i)
        m.data()[i] = values[i];
    return m;
}

// The default tolerance of 0 makes EXPECT_NEAR an exact comparison. A failed ASSERT returns only
// from this helper, so the calling test goes on.
void expectRows(const cMatrixDC& m, const std::vector<std::vector<double>>& rows, double tolerance = 0.0)
{
    ASSERT_EQ(m.rows(), static_cast<int>(rows.size()));
    for (int i = 0; i < m.rows(); ++i) {
        ASSERT_EQ(m.cols(), static_cast<int>(rows[i].size()));
        for (int j = 0; j < m.cols(); ++j)
            EXPECT_NEAR(m(i, j), rows[i][j], tolerance) << "element " << i << ", " << j;
    }
}

// The (rows, data) constructor makes a three-column matrix: six values give 2x3. With nullptr the
// test expects 0 rows, 3 columns and zeroed room for three rows (nine elements).
TEST(ScanMatrix, DataConstructorMakesThreeColumnsAndNullDataAnEmptyMatrixWithRoom)
{
    const double values[] = {1, 2, 3, 4, 5, 6};
    cMatrixDC filled(2, values);
    expectRows(filled, {{1, 2, 3}, {4, 5, 6}});
    EXPECT_EQ(filled.capacityRows(), 2);

    cMatrixDC empty(3, nullptr);
    EXPECT_EQ(empty.rows(), 0);
    EXPECT_EQ(empty.cols(), 3);
    EXPECT_EQ(empty.capacityRows(), 3);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(empty.data()[i], 0.0);
}

// The buffer is reused while rows * cols fits in it. capacityRows is then how many rows of the new
// width fit: six elements give 6 / 2 = 3 rows, and 6 / 4 = 1 row.
TEST(ScanMatrix, ResizeKeepsALargeEnoughBufferAndReplacesASmallOne)
{
    cMatrixDC m = matrixOf(2, 3, {1, 2, 3, 4, 5, 6});
    const double* before = m.data();
    m.resize(3, 2);
    // The elements keep their row-major order, so 1..6 read as 3x2 become {1, 2}, {3, 4}, {5, 6}.
    EXPECT_EQ(m.data(), before);
    EXPECT_EQ(m.capacityRows(), 3);
    expectRows(m, {{1, 2}, {3, 4}, {5, 6}});

    m.resize(1, 4); // six elements hold one row of four
    EXPECT_EQ(m.data(), before);
    EXPECT_EQ(m.capacityRows(), 1);

    // Nine elements exceed the six held, so a new buffer is expected here.
    m.resize(3, 3);
    EXPECT_EQ(m.rows(), 3);
    EXPECT_EQ(m.cols(), 3);
    EXPECT_EQ(m.capacityRows(), 3);

    m.resize(-2, 3); // a negative count is an empty matrix, not a huge one
    EXPECT_EQ(m.rows(), 0);
}

// A copy must get its own pivot array, holding the same values, and its own engine, or decomposing
// one matrix would change the other.
TEST(ScanMatrix, CopiesOwnTheirElementsPivotAndEngine)
{
    // The determinant is 4 * 3 - 3 * 6 = -6, so the decomposition succeeds and creates a pivot.
    cMatrixDC a = matrixOf(2, 2, {4, 3, 6, 3});
    double parity = 0;
    ASSERT_EQ(a.luDecompose(&parity), kMatrixOk);
    cMatrixDC copy(a);
    ASSERT_NE(copy.pivot(), nullptr);
    EXPECT_NE(copy.pivot(), a.pivot());
    EXPECT_EQ(copy.pivot()[0], a.pivot()[0]);
    EXPECT_NE(&copy.engine(), &a.engine());
    copy(0, 0) = 99;
    EXPECT_NE(a(0, 0), 99);

    cMatrixDC assigned;
    assigned = a;
    EXPECT_EQ(assigned(1, 1), a(1, 1));
    ASSERT_NE(assigned.pivot(), nullptr);
    assigned.resize(3, 3);
    EXPECT_EQ(assigned.pivot(), nullptr); // a resized matrix has no decomposition
}

// A 1x3 and a 3x1 matrix share the same row-major layout, so only the shape changes; the 2x3 case
// has to move its elements.
TEST(ScanMatrix, TransposeOfVectorsTurnsTheShapeOnly)
{
    cMatrixDC row = matrixOf(1, 3, {1, 2, 3});
    row.transposeInPlace();
    expectRows(row, {{1}, {2}, {3}});

    cMatrixDC m = matrixOf(2, 3, {1, 2, 3, 4, 5, 6});
    m.transposeInPlace();
    expectRows(m, {{1, 4}, {2, 5}, {3, 6}});
    cMatrixDC back;
    back.assignTransposed(m);
    expectRows(back, {{1, 2, 3}, {4, 5, 6}});
    expectRows(m.transposed(), {{1, 2, 3}, {4, 5, 6}});
}

// The subMatrix bounds are inclusive: rows 1..2 and columns 0..1 give a 2x2 matrix. Row i of
// reorderRows' result is source row order[i], and the order is kept as the pivot.
TEST(ScanMatrix, IdentitySubMatrixAndReorder)
{
    cMatrixDC id;
    id.setIdentity(3);
    expectRows(id, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});

    cMatrixDC m = matrixOf(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    expectRows(m.subMatrix(1, 2, 0, 1), {{4, 5}, {7, 8}});
    const int order[] = {2, 0, 1};
    cMatrixDC reordered = m.reorderRows(cIndexCollection(order, 3));
    expectRows(reordered, {{7, 8, 9}, {1, 2, 3}, {4, 5, 6}});
    ASSERT_NE(reordered.pivot(), nullptr);
    EXPECT_EQ(reordered.pivot()[0], 2);
}

// Rows sort by column 0, and ties go to the following columns. (1, 5), (3, 0) and (1, 7) become
// (3, 0), (1, 7), (1, 5), and order holds the source index of each output row: 1, 2, 0.
TEST(ScanMatrix, SortRowsDescendingBreaksTiesWithTheNextColumns)
{
    cMatrixDC m = matrixOf(3, 2, {1, 5, 3, 0, 1, 7});
    cIndexCollection order(nullptr, 3);
    expectRows(m.sortRowsDescending(order), {{3, 0}, {1, 7}, {1, 5}});
    ASSERT_EQ(order.rows(), 3);
    EXPECT_EQ(order[0], 1);
    EXPECT_EQ(order[1], 2);
    EXPECT_EQ(order[2], 0);

    // Three key columns, ties on the first two.
    cMatrixDC three = matrixOf(4, 3, {2, 1, 0, 2, 1, 5, 2, 3, 1, 9, 0, 0});
    expectRows(three.sortRowsDescending(order), {{9, 0, 0}, {2, 3, 1}, {2, 1, 5}, {2, 1, 0}});
    EXPECT_EQ(order[0], 3);
    EXPECT_EQ(order[3], 0);

    // A single row needs no sorting; the test expects the index collection to report no rows
    // afterward.
    cIndexCollection untouched(nullptr, 2);
    cMatrixDC single = matrixOf(1, 2, {4, 2});
    expectRows(single.sortRowsDescending(untouched), {{4, 2}});
    EXPECT_EQ(untouched.rows(), 0);
}

// Rows 1..3 are (3, 1), (1, 2) and (2, 0); with false they come out ascending. Their pivot counts
// from the range's first row, so (1, 2), which was row 2, gets index 1.
TEST(ScanMatrix, SortRowsAscendingOverARangeReportsTheOrderFromItsFirstRow)
{
    cMatrixDC m = matrixOf(5, 2, {9, 9, 3, 1, 1, 2, 2, 0, 0, 0});
    cMatrixDC out;
    m.sortRows(out, 1, 3, 0, 1, 1, false);
    expectRows(out, {{1, 2}, {2, 0}, {3, 1}});
    EXPECT_EQ(out.pivot()[0], 1);
    EXPECT_EQ(out.pivot()[1], 2);
    EXPECT_EQ(out.pivot()[2], 0);
}

// Each companion moves with its key, so keys[i] == original[companions[i]] after each sort. The
// second sort starts from permuted companions and must keep that link. The duplicate key 1 is
// allowed, and its order is not checked.
TEST(ScanMatrix, HeapSortsCarryTheirCompanions)
{
    std::vector<double> keys = {5, 1, 4, 1, 3, 9, 2};
    std::vector<int> companions = {0, 1, 2, 3, 4, 5, 6};
    const std::vector<double> original = keys;
    heapSortAscending(7, keys.data(), companions.data());
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(keys[i], original[companions[i]]);
        if (i > 0) {
            EXPECT_LE(keys[i - 1], keys[i]);
        }
    }
    heapSortDescending(7, keys.data(), companions.data());
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(keys[i], original[companions[i]]);
        if (i > 0) {
            EXPECT_GE(keys[i - 1], keys[i]);
        }
    }
}

// The rows (0, 0, 1), (0, 1, 1) and (1, 1, 1) are TL, BL and BR in (u, v, 1) form. The matrix is
// square and invertible, so its pseudo-inverse is its inverse, and pinv * p maps each unit corner
// onto the given chart corner.
TEST(ScanMatrix, UnitCornerMatrixMapsOntoTheChartCorners)
{
    const double unit[] = {0, 0, 1, 0, 1, 1, 1, 1, 1};
    cMatrixDC u(3, unit);
    cMatrixDC pinv = u.pseudoInverse();
    expectRows(pinv, {{0, -1, 1}, {-1, 1, 0}, {1, 0, 0}}, 1e-12);

    const double corners[] = {20.5, 30.25, 1, 22.0, 210.0, 1, 310.0, 212.5, 1}; // TL, BL, BR
    cMatrixDC p(3, corners);
    // A row (u, v, 1) times t gives a point in the same (x, y, 1) form, because the last column of
    // t comes out as (0, 0, 1).
    cMatrixDC t = pinv * p;
    auto map = [&t](double uu, double vv) {
        const double point[] = {uu, vv, 1};
        cMatrixDC row(1, point);
        return row * t;
    };
    expectRows(map(0, 0), {{20.5, 30.25, 1}}, 1e-9);
    expectRows(map(0, 1), {{22.0, 210.0, 1}}, 1e-9);
    expectRows(map(1, 1), {{310.0, 212.5, 1}}, 1e-9);
    // TL + u (BR - BL) + v (BL - TL)
    expectRows(map(0.25, 0.5), {{20.5 + 0.25 * 288.0 + 0.5 * 1.5, 30.25 + 0.25 * 2.5 + 0.5 * 179.75, 1}}, 1e-9);
}

TEST(ScanMatrix, SingularMatricesAreReportedNotInverted)
{
    cMatrixDC zeroRow = matrixOf(3, 3, {1, 2, 3, 0, 0, 0, 4, 5, 6});
    double parity = 0;
    EXPECT_EQ(zeroRow.luDecompose(&parity), kMatrixSingular);
    expectRows(zeroRow, {{1, 2, 3}, {0, 0, 0}, {4, 5, 6}}); // failed before any elimination

    // The second row is twice the first, so elimination reaches a zero pivot.
    cMatrixDC dependent = matrixOf(2, 2, {1, 2, 2, 4});
    EXPECT_EQ(dependent.luDecompose(&parity), kMatrixSingular);

    cMathEngine engine;
    cMatrixDC rank1 = matrixOf(2, 2, {1, 2, 2, 4});
    // invert returns true for failure, both for a singular matrix and for a non-square one. solve
    // returns false and leaves out unchanged.
    EXPECT_TRUE(engine.invert(rank1));
    cMatrixDC notSquare = matrixOf(2, 3, {1, 2, 3, 4, 5, 6});
    EXPECT_TRUE(engine.invert(notSquare));
    cMatrixDC out = matrixOf(1, 1, {42});
    EXPECT_FALSE(engine.solve(matrixOf(2, 2, {1, 2, 2, 4}), matrixOf(2, 1, {1, 1}), out));
    expectRows(out, {{42}});
}

TEST(ScanMatrix, OneByOneInverseAndSolve)
{
    cMathEngine engine;
    cMatrixDC two = matrixOf(1, 1, {2});
    // Inverting 2 gives 0.5, and solving 2x = 4 gives 2.
    EXPECT_FALSE(engine.invert(two));
    expectRows(two, {{0.5}});
    cMatrixDC out;
    EXPECT_TRUE(engine.solve(matrixOf(1, 1, {2}), matrixOf(1, 1, {4}), out));
    expectRows(out, {{2}});
}

TEST(ScanMatrix, MismatchedShapesLeaveTheOutputAlone)
{
    cMathEngine engine;
    cMatrixDC out = matrixOf(1, 1, {7});
    // 2x3 times 2x2 cannot be multiplied. sqrt fails into a 1x1 output but succeeds into one
    // already sized 2x2, so element-wise operations need an output of the input's shape.
    EXPECT_FALSE(engine.multiply(matrixOf(2, 3, {1, 2, 3, 4, 5, 6}), matrixOf(2, 2, {1, 0, 0, 1}), out));
    EXPECT_FALSE(engine.sqrt(matrixOf(2, 2, {1, 4, 9, 16}), out));
    expectRows(out, {{7}});
    cMatrixDC room = matrixOf(2, 2, {0, 0, 0, 0});
    EXPECT_TRUE(engine.sqrt(matrixOf(2, 2, {1, 4, 9, 16}), room));
    expectRows(room, {{1, 2}, {3, 4}});
}

TEST(ScanMatrix, ElementWiseOperationsAndNorms)
{
    cMathEngine engine;
    const cMatrixDC a = matrixOf(2, 2, {1, 2, 3, 4});
    cMatrixDC out = matrixOf(2, 2, {0, 0, 0, 0});
    EXPECT_TRUE(engine.powScalar(a, 2.0, out));
    expectRows(out, {{1, 4}, {9, 16}});
    // The exponents apply per element: 1^0 = 1, 2^1 = 2, 3^2 = 9 and 4^0.5 = 2.
    EXPECT_TRUE(engine.powElements(a, matrixOf(2, 2, {0, 1, 2, 0.5}), out));
    expectRows(out, {{1, 2}, {9, 2}}, 1e-15);
    EXPECT_TRUE(engine.exp(matrixOf(2, 2, {0, 1, 0, 0}), out));
    EXPECT_NEAR(out(0, 1), 2.718281828459045, 1e-15);
    cMatrixDC norms = matrixOf(2, 1, {0, 0});
    // Rows (3, 4) and (6, 8) have norms 5 and 10, the output is pre-sized to 2x1, and the
    // Frobenius norm of a is sqrt(1 + 4 + 9 + 16).
    engine.rowNorms(matrixOf(2, 2, {3, 4, 6, 8}), norms);
    expectRows(norms, {{5}, {10}});
    EXPECT_DOUBLE_EQ(engine.frobeniusNorm(a), std::sqrt(30.0));

    cMatrixDC product;
    // The transposed 2x1 times the 2x1 gives 1 * 3 + 2 * 4 = 11.
    EXPECT_TRUE(engine.multiplyTransposed(matrixOf(2, 1, {1, 2}), matrixOf(2, 1, {3, 4}), product, true, false));
    expectRows(product, {{11}});
    cMatrixDC self = a;
    // For a * a: 1*1 + 2*3 = 7, 1*2 + 2*4 = 10, 3*1 + 4*3 = 15 and 3*2 + 4*4 = 22. A result
    // written into a factor while it is still being read would not match.
    EXPECT_TRUE(engine.multiply(self, self, self)); // the output may be a factor
    expectRows(self, {{7, 10}, {15, 22}});
}

TEST(ScanMatrix, PseudoInverseKeepsZeroSingularValuesZero)
{
    // Rank 1: one singular value is exactly zero and must not be inverted.
    cMatrixDC rank1 = matrixOf(2, 2, {1, 0, 0, 0});
    // The pseudo-inverse of diag(1, 0) is diag(1, 0): the 1 inverts to 1 and the 0 stays 0.
    expectRows(rank1.pseudoInverse(), {{1, 0}, {0, 0}});
}

} // namespace
