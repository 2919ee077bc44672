/*
 * Manages a C-runtime buffer of doubles sized as capacity rows times columns. The constructors and
 * copyElements go through allocate and release, which keep the shape fields consistent with the
 * buffer, and resize reuses the buffer whenever the new shape fits in it.
 */
#include "cDataCollection.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

cDataCollection::cDataCollection() = default;

cDataCollection::cDataCollection(int rows, const double* data)
{
    const int count = rows > 0 ? rows : 0;
    allocate(static_cast<long long>(count) * 3, data == nullptr);
    mCols = 3;
    mCapacityRows = count;
    mRows = data ? count : 0;
    if (data && count > 0)
        std::memcpy(mData, data, sizeof(double) * count * 3);
}

// The copy's capacity is the other's row count, not the other's capacity.
cDataCollection::cDataCollection(const cDataCollection& other)
{
    allocate(static_cast<long long>(other.mRows) * other.mCols, false);
    mRows = other.mRows;
    mCols = other.mCols;
    mCapacityRows = other.mRows;
    if (other.size() > 0)
        std::memcpy(mData, other.mData, sizeof(double) * other.size());
}

cDataCollection::~cDataCollection()
{
    std::free(mData);
}

int cDataCollection::resize(int rows, int cols)
{
    rows = rows > 0 ? rows : 0;
    cols = cols > 0 ? cols : 0;
    if (rows == mRows && cols == mCols)
        return 0;
    // Capacity in elements uses the current column count: with room for 4 x 3 = 12, resize(2, 5)
    // wants 10, keeps the buffer and reports 12 / 5 = 2 capacity rows.
    const long long held = static_cast<long long>(mCapacityRows) * mCols;
    const long long wanted = static_cast<long long>(rows) * cols;
    if (held < wanted) {
        release();
        allocate(wanted, false);
        mCapacityRows = rows;
    } else {
        mCapacityRows = cols == 0 ? 0 : static_cast<int>(held / cols);
    }
    mRows = rows;
    mCols = cols;
    return 0;
}

void cDataCollection::copyElements(const cDataCollection& other)
{
    if (this == &other)
        return;
    // The qualified call uses this class's resize even when a subclass overrides it.
    cDataCollection::resize(other.mRows, other.mCols);
    if (other.size() > 0)
        std::memcpy(mData, other.mData, sizeof(double) * other.size());
}

void cDataCollection::allocate(long long count, bool zeroed)
{
    if (count <= 0)
        return;
    // A count whose byte size would overflow size_t is treated like a failed allocation.
    void* buffer = count > static_cast<long long>(SIZE_MAX / sizeof(double))
                       ? nullptr
                       : (zeroed ? std::calloc(static_cast<size_t>(count), sizeof(double))
                                 : std::malloc(static_cast<size_t>(count) * sizeof(double)));
    if (!buffer) {
        release();
        throw std::bad_alloc();
    }
    mData = static_cast<double*>(buffer);
}

void cDataCollection::release()
{
    std::free(mData);
    mData = nullptr;
    mRows = 0;
    mCols = 0;
    mCapacityRows = 0;
}
