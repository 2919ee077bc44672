/*
 * Tests the shared-storage matrix and vector templates: counted sharing between copies, resizing
 * within capacity, deep copies with `copyFrom`, storage borrowed from the caller, and the holder
 * wrappers. Copies and assignments share one element block, and `shareCount` reports how many
 * objects use it. The count is negative when the block is borrowed. Constructors report failure
 * through the global `nxoLastError` and leave an empty object behind, and the tests check both.
 */
#include "foundation/numerics/NxoMatrixClasses.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Storage shared by copies is freed exactly once, by the last sharer, and
// borrowed elements never: run under AddressSanitizer (the fuzzing build), a
// double free, a read through a stale share or a leaked storage fails.

namespace {

// Fills the elements with 1, 2, 3, ... in storage order, so a value shows the element's flat index
// plus one.
nxoMatrixG<double> counted(std::int32_t rows, std::int32_t cols)
{
    nxoMatrixG<double> m(rows, cols);
    for (std::int32_t i = 0; i < m.count(); ++i)
        *m.at(i) = i + 1;
    return m;
}

TEST(NxoMatrixClasses, CopiesShareAndTheLastSharerFrees)
{
    // unique_ptr lets the first two sharers be destroyed partway through the test by `reset`.
    auto first = std::make_unique<nxoVectorG<double>>(4);
    // A successful construction leaves `nxoLastError` at 0.
    ASSERT_EQ(nxoLastError, 0);
    (*first)[2] = 5;
    auto second = std::make_unique<nxoVectorG<double>>(*first);
    nxoVectorG<double> third;
    third = *second;
    // The copy constructor and the assignment both join the same storage, so three objects count
    // it.
    EXPECT_EQ(third.shareCount(), 3);
    EXPECT_EQ(third.data(), first->data());
    (*second)[2] = 7; // written through one, seen through all
    EXPECT_EQ((*first)[2], 7);
    EXPECT_EQ(third[2], 7);

    first.reset();
    second.reset();
    // Destroying two sharers lowers the count to 1 while the storage and its values stay alive.
    EXPECT_EQ(third.shareCount(), 1);
    EXPECT_EQ(third[2], 7); // still alive
    third[3] = 1;

    // Assigning between sharers and to itself keeps the count right.
    nxoVectorG<double> fourth(third);
    fourth = third;
    fourth.assign(fourth);
    // Assigning storage that is already shared, and assigning an object to itself, each leave the
    // count at 2.
    EXPECT_EQ(third.shareCount(), 2);
    third.release();
    EXPECT_EQ(third.data(), nullptr);
    // After `release`, the object is fully empty: no data and zero dimensions.
    EXPECT_EQ(third.cols(), 0);
    EXPECT_EQ(fourth.shareCount(), 1);
    third.release(); // releasing an empty object does nothing
}

TEST(NxoMatrixClasses, ResizeKeepsStorageWithinCapacity)
{
    nxoMatrixG<double> m = counted(3, 2);
    double* storage = m.data();
    // Six elements fit within the capacity of 6, so the storage is reused.
    ASSERT_EQ(m.resize(2, 3), nxoNoErr);
    EXPECT_EQ(m.data(), storage);
    // Element (1, 0) of the 2 x 3 view is flat index 3, which holds 4. The values are
    // reinterpreted in place, not rearranged.
    EXPECT_EQ(*m.element(1, 0), 4); // the six values seen as 2 x 3
    EXPECT_EQ(*m.row(1), 4);
    ASSERT_EQ(m.resize(0, 0), nxoNoErr);
    // Shrinking to 0 x 0 keeps both the capacity and the storage.
    EXPECT_EQ(m.capacity(), 6);
    EXPECT_EQ(m.data(), storage);
    ASSERT_EQ(m.resize(4, 4), nxoNoErr); // grows: new storage
    // Sixteen elements exceed the capacity of 6, so new storage is allocated with a capacity of
    // exactly 16.
    EXPECT_EQ(m.capacity(), 16);
    EXPECT_EQ(m.shareCount(), 1);
    EXPECT_EQ(m.resize(-1, 2), nxoErrBadArgument);
    // The rejected negative resize leaves the dimensions as they were.
    EXPECT_EQ(m.rows(), 4);

    nxoMatrixCtG<std::int32_t> ints(2, 2);
    ints.fill(3);
    nxoVectorCtG<std::int32_t> list(3);
    list.fill(-1);
    EXPECT_EQ(list.resize(2), nxoNoErr);
    // Shrinking the list from 3 to 2 keeps the values it already holds.
    EXPECT_EQ(list[1], -1);
    EXPECT_EQ(*ints.element(1, 1), 3);
}

TEST(NxoMatrixClasses, SharedStorageCannotGrowButEachSharerHasItsOwnDimensions)
{
    nxoMatrixG<double> a = counted(2, 2);
    nxoMatrixG<double> b(a);
    // Growing past the capacity would need new storage, which is refused while it is shared.
    EXPECT_EQ(a.resize(4, 4), nxoErrSharedStorage);
    EXPECT_EQ(a.rows(), 2);
    // Shrinking within the capacity is allowed, and it changes only this sharer's view: b stays 2
    // x 2 over the same elements.
    ASSERT_EQ(a.resize(1, 2), nxoNoErr);
    EXPECT_EQ(a.rows(), 1);
    EXPECT_EQ(b.rows(), 2);
    EXPECT_EQ(a.data(), b.data());

    // resizeWithCapacity refuses any change of shared storage.
    EXPECT_EQ(a.resizeWithCapacity(2, 2, 4), nxoErrSharedStorage);
    // a is already 1 x 2 with capacity 4, so this call changes nothing and succeeds. The 2 x 2
    // request just before would have changed the shared state.
    EXPECT_EQ(a.resizeWithCapacity(1, 2, 4), nxoNoErr); // nothing changes
    EXPECT_EQ(a.copyFrom(b), nxoErrSharedStorage);
    // b still shares with a, yet copying b from itself is accepted.
    EXPECT_EQ(b.copyFrom(b), nxoNoErr);
    // A capacity of 0 releases this share only.
    EXPECT_EQ(a.resizeWithCapacity(3, 3, 0), nxoNoErr);
    EXPECT_EQ(a.rows(), 0);
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(b.shareCount(), 1);
    // Element (1, 1) of b is flat index 3, which holds the value 4.
    EXPECT_EQ(*b.element(1, 1), 4);
    // Dimensions beyond the capacity asked for.
    EXPECT_EQ(b.resizeWithCapacity(3, 3, 4), nxoErrBadArgument);
}

TEST(NxoMatrixClasses, CopyFromMakesAnIndependentMatrix)
{
    // The third argument sets a capacity of 10, above the 6 elements the dimensions need.
    nxoMatrixG<double> source(2, 3, 10);
    for (std::int32_t i = 0; i < 6; ++i)
        *source.at(i) = i;
    nxoMatrixG<double> copy(5, 5);
    ASSERT_EQ(copy.copyFrom(source), nxoNoErr);
    EXPECT_EQ(copy.rows(), 2);
    EXPECT_EQ(copy.cols(), 3);
    // The copy takes the source's dimensions and capacity, not its own earlier 5 x 5.
    EXPECT_EQ(copy.capacity(), 10);
    EXPECT_NE(copy.data(), source.data());
    *source.element(1, 2) = 99;
    // Index 5 still holds 5 in the copy, so the source's later write did not reach it.
    EXPECT_EQ(*copy.element(1, 2), 5);

    const double values[4] = {1, 2, 3, 4};
    nxoMatrixG<double> assigned;
    ASSERT_EQ(assigned.assign(values, 2, 2), nxoNoErr);
    // The values are read row by row, so element (1, 0) is the third value, 3.
    EXPECT_EQ(*assigned.element(1, 0), 3);

    nxoMatrixCtG<bool> flags(1, 3);
    flags.fill(true);
    nxoVectorCtG<bool> more(2);
    ASSERT_EQ(more.copyFrom(flags), nxoNoErr);
    // Copying from the 1 x 3 flags gives the vector a third element, even though it was created
    // with 2.
    EXPECT_TRUE(more[2]);
}

struct EmptyCase {
    // A capacity of -1 selects the two-argument constructor.
    std::int32_t rows, cols, capacity;
    // The value that `nxoLastError` should hold after the construction.
    std::int32_t error;
};

TEST(NxoMatrixClasses, EmptyAndFailedConstructions)
{
    const EmptyCase cases[] = {
        {3, 0, -1, 0},
        {2, 2, 0, 0},
        {-2, -3, -1, nxoErrBadArgument},
        {10, 10, 5, nxoErrBadArgument},
        {65536, 65536, -1, nxoErrNoMemory},  // more elements than 32 bits count
        {46341, 46341, -1, nxoErrNoMemory},  // bytes beyond 32 bits
        {1, 0x7FFFFFFF, -1, nxoErrNoMemory}, // the same for one long row
    };
    for (const EmptyCase& c : cases) {
        // `nxoLastError` is preset to a value no case expects, so the check proves that each
        // construction writes it, including 0 on success.
        nxoLastError = 12345;
        nxoMatrixG<double> m =
            c.capacity < 0 ? nxoMatrixG<double>(c.rows, c.cols) : nxoMatrixG<double>(c.rows, c.cols, c.capacity);
        EXPECT_EQ(nxoLastError, c.error) << c.rows << "x" << c.cols;
        // An empty request and a failed one end the same way: no dimensions, no capacity, no
        // storage and a share count of 0.
        EXPECT_EQ(m.rows(), 0);
        EXPECT_EQ(m.cols(), 0);
        EXPECT_EQ(m.capacity(), 0);
        EXPECT_EQ(m.data(), nullptr);
        EXPECT_EQ(m.shareCount(), 0);
    }
    nxoMatrixG<double> m(2, 2);
    // An allocation that fails during resize leaves the matrix as it was.
    EXPECT_EQ(m.resize(65536, 65536), nxoErrNoMemory);
    EXPECT_EQ(m.rows(), 2); // unchanged
    EXPECT_NE(m.data(), nullptr);
}

TEST(NxoMatrixClasses, BorrowedElementsStayWithTheirOwner)
{
    std::vector<double> owned{1, 2, 3, 4, 5, 6};
    {
        nxoMatrixG<double> a;
        ASSERT_EQ(a.borrow(owned.data(), 2, 3), nxoNoErr);
        // Borrowed storage shows a negative share count, and its size grows with each sharer: -1
        // alone, -3 with two copies.
        EXPECT_EQ(a.shareCount(), -1);
        nxoMatrixG<double> b(a);
        nxoMatrixG<double> c;
        c = b;
        EXPECT_EQ(a.shareCount(), -3);
        // A borrowed block cannot be reallocated while others share it.
        EXPECT_EQ(a.resize(3, 3), nxoErrSharedStorage);
        *c.element(1, 2) = 60;
        b.release();
        a.release();
        EXPECT_EQ(c.shareCount(), -1);
    } // the last sharer frees only the counter
    EXPECT_EQ(owned[5], 60);

    nxoMatrixG<double> alone;
    ASSERT_EQ(alone.borrow(owned.data(), 1, 6), nxoNoErr);
    ASSERT_EQ(alone.resize(4, 4), nxoNoErr); // grows into storage of its own
    // A sole borrower may grow. It moves into storage of its own, which it owns with a count of 1.
    EXPECT_EQ(alone.shareCount(), 1);
    EXPECT_EQ(alone.borrow(nullptr, 1, 1), nxoErrBadArgument);
}

TEST(NxoMatrixClasses, HoldersShareTheirVector)
{
    // Holder indexing returns a pointer to the element.
    NxoVectorHolder holder(3);
    *holder[0] = 1.5;
    {
        NxoVectorHolder copy(holder);
        EXPECT_EQ(copy.size(), 3);
        EXPECT_EQ(*copy[0], 1.5);
        *copy[1] = 2.5;
        // The copied holder shares the vector rather than copying it, so writes through the copy
        // show in `holder`.
        EXPECT_EQ(holder.vector().shareCount(), 2);
    }
    EXPECT_EQ(*holder[1], 2.5);
    EXPECT_EQ(holder.vector().shareCount(), 1);

    NxoMatrixHolder matrix(2, 3);
    // Indexing the matrix holder twice picks a row and then a column. Its `size` reports the
    // column count, 3.
    matrix[1][2] = 4;
    EXPECT_EQ(matrix.rows(), 2);
    EXPECT_EQ(matrix.size(), 3);
    EXPECT_EQ(*matrix.matrix().element(1, 2), 4);
}

} // namespace
