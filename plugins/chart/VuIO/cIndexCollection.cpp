/*
 * Manages a C-runtime buffer of ints with a capacity. resize grows the buffer only when needed and
 * signals failure by a code, which the assignment turns into std::bad_alloc.
 */
#include "cIndexCollection.h"

#include <cstdlib>
#include <cstring>
#include <new>

cIndexCollection::cIndexCollection(const int* data, int count)
{
    const int n = count > 0 ? count : 0;
    if (n > 0) {
        mData = static_cast<int*>(std::calloc(static_cast<size_t>(n), sizeof(int)));
        if (!mData)
            throw std::bad_alloc();
    }
    mCapacityRows = n;
    mRows = data ? n : 0;
    if (data && n > 0)
        std::memcpy(mData, data, sizeof(int) * n);
}

cIndexCollection::cIndexCollection(const cIndexCollection& other)
    : cIndexCollection(other.mData, other.mRows)
{
}

cIndexCollection& cIndexCollection::operator=(const cIndexCollection& other)
{
    if (this == &other)
        return *this;
    if (resize(other.mRows) != 0)
        throw std::bad_alloc();
    if (other.mRows > 0)
        std::memcpy(mData, other.mData, sizeof(int) * other.mRows);
    return *this;
}

cIndexCollection::~cIndexCollection()
{
    std::free(mData);
}

int cIndexCollection::resize(int count)
{
    const int n = count > 0 ? count : 0;
    // Growing takes a fresh buffer without copying. Shrinking keeps both buffer and capacity, so
    // after resize(3) on capacity 8, a later resize(8) needs no allocation.
    if (n > mCapacityRows) {
        int* buffer = static_cast<int*>(std::malloc(sizeof(int) * static_cast<size_t>(n)));
        if (!buffer) {
            // On failure the old buffer is freed too, which leaves the collection empty.
            std::free(mData);
            mData = nullptr;
            mRows = mCapacityRows = 0;
            return 2;
        }
        std::free(mData);
        mData = buffer;
        mCapacityRows = n;
    }
    mRows = n;
    return 0;
}
