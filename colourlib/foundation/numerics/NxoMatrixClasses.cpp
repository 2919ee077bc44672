/*
 * Implements counted storage for the matrix and vector classes. A constructor allocates the
 * elements and a separate counter. assign and the copy constructor add a share, and release drops
 * one, freeing what the counter says nobody holds. The resizes build a fresh object and swap
 * storage with it, so that object's destructor releases the old share. Constructors report errors
 * only through nxoLastError, which the resizes read right after constructing. Each holder points
 * at its own member, so a copied holder shares its source's storage.
 */
#include "foundation/numerics/NxoMatrixClasses.h"

#include <cstdlib>
#include <utility>

namespace {

// Largest int32 value; a rows x cols product above it cannot be a capacity.
constexpr std::int64_t maxElements = 0x7FFFFFFF;

bool validDimensions(std::int32_t rows, std::int32_t cols)
{
    return rows >= 0 && cols >= 0;
}

std::int64_t product(std::int32_t rows, std::int32_t cols)
{
    return static_cast<std::int64_t>(rows) * cols;
}

} // namespace

// Delegates with capacity rows x cols, or -1 for negative or oversized dimensions. The delegated
// constructor resets nxoLastError to 0 and leaves the object empty for -1, so the body must set
// the real error afterwards. A product of 0, say 0 x 5, gives an empty object and no error.
template <typename T>
nxoMatrixCtG<T>::nxoMatrixCtG(std::int32_t rows, std::int32_t cols)
    : nxoMatrixCtG(rows, cols,
                   validDimensions(rows, cols) && product(rows, cols) <= maxElements
                       ? static_cast<std::int32_t>(product(rows, cols))
                       : -1)
{
    if (!validDimensions(rows, cols))
        nxoLastError = nxoErrBadArgument;
    else if (product(rows, cols) > maxElements)
        nxoLastError = nxoErrNoMemory;
}

template <typename T>
nxoMatrixCtG<T>::nxoMatrixCtG(std::int32_t rows, std::int32_t cols, std::int32_t capacity)
{
    nxoLastError = nxoNoErr;
    if (capacity <= 0)
        return;
    if (!validDimensions(rows, cols) || product(rows, cols) > capacity) {
        nxoLastError = nxoErrBadArgument;
        return;
    }
    // The byte count is taken in 64 bits: 600,000,000 doubles are 4.8e9 bytes, more than 32 bits
    // hold, and give 21002 instead of a wrapped size.
    const std::uint64_t bytes = static_cast<std::uint64_t>(capacity) * sizeof(T);
    if (bytes > 0xFFFFFFFFu) {
        nxoLastError = nxoErrNoMemory;
        return;
    }
    auto* data = static_cast<T*>(std::malloc(static_cast<std::size_t>(bytes)));
    auto* counter = static_cast<std::int32_t*>(std::malloc(sizeof(std::int32_t)));
    // Both blocks are freed when either failed; freeing a null pointer does nothing.
    if (data == nullptr || counter == nullptr) {
        std::free(data);
        std::free(counter);
        nxoLastError = nxoErrNoMemory;
        return;
    }
    *counter = 1;
    data_ = data;
    counter_ = counter;
    rows_ = rows;
    cols_ = cols;
    capacity_ = capacity;
}

template <typename T>
nxoMatrixCtG<T>::nxoMatrixCtG(const nxoMatrixCtG& other)
    : nxoMatrixSize()
{
    // The base starts empty with null data and counter, so assign's release has nothing to give
    // up.
    assign(other);
}

template <typename T>
nxoMatrixCtG<T>::~nxoMatrixCtG()
{
    release();
}

template <typename T>
nxoMatrixCtG<T>& nxoMatrixCtG<T>::assign(const nxoMatrixCtG& other)
{
    // Without this check release could free the storage before its fields are read back from
    // other.
    if (&other == this)
        return *this;
    release();
    rows_ = other.rows_;
    cols_ = other.cols_;
    capacity_ = other.capacity_;
    data_ = other.data_;
    counter_ = other.counter_;
    addShare();
    return *this;
}

template <typename T>
NxoErr nxoMatrixCtG<T>::copyFrom(const nxoMatrixCtG& other)
{
    if (const NxoErr err = resizeWithCapacity(other.rows_, other.cols_, other.capacity_))
        return err;
    for (std::int32_t r = 0; r < rows_; ++r) {
        for (std::int32_t c = 0; c < cols_; ++c)
            *element(r, c) = *other.element(r, c);
    }
    return nxoNoErr;
}

template <typename T>
void nxoMatrixCtG<T>::addShare()
{
    if (counter_ == nullptr)
        return;
    // Owned counts grow upward from 1 and borrowed ones downward from -1, so the sign keeps
    // telling the two apart.
    if (*counter_ >= 0)
        ++*counter_;
    else
        --*counter_;
}

template <typename T>
void nxoMatrixCtG<T>::release()
{
    if (counter_ != nullptr) {
        if (*counter_ > 0) {
            if (--*counter_ == 0) {
                std::free(data_);
                std::free(counter_);
            }
        } else if (++*counter_ == 0) {
            std::free(counter_); // borrowed elements stay with their owner
        }
    }
    rows_ = 0;
    cols_ = 0;
    capacity_ = 0;
    data_ = nullptr;
    counter_ = nullptr;
}

template <typename T>
bool nxoMatrixCtG<T>::isShared() const
{
    // Counters 1 and -1 mean this object is the sole holder.
    return counter_ != nullptr && (*counter_ > 1 || *counter_ < -1);
}

template <typename T>
void nxoMatrixCtG<T>::swapStorage(nxoMatrixCtG& other)
{
    std::swap(rows_, other.rows_);
    std::swap(cols_, other.cols_);
    std::swap(capacity_, other.capacity_);
    std::swap(data_, other.data_);
    std::swap(counter_, other.counter_);
}

template <typename T>
NxoErr nxoMatrixCtG<T>::resize(std::int32_t rows, std::int32_t cols)
{
    if (!validDimensions(rows, cols))
        return nxoErrBadArgument;
    // Within capacity only the labels change, so shared storage is allowed: a 2 x 3 in capacity 6
    // may become 3 x 2 over the same six values.
    if (product(rows, cols) <= capacity_) {
        rows_ = rows;
        cols_ = cols;
        return nxoNoErr;
    }
    if (isShared())
        return nxoErrSharedStorage;
    // After the swap fresh holds the old storage and releases it on leaving scope; old elements
    // are not carried over.
    nxoMatrixCtG<T> fresh(rows, cols);
    if (nxoLastError != nxoNoErr)
        return static_cast<NxoErr>(nxoLastError);
    swapStorage(fresh);
    return nxoNoErr;
}

template <typename T>
NxoErr nxoMatrixCtG<T>::resizeWithCapacity(std::int32_t rows, std::int32_t cols, std::int32_t capacity)
{
    if (!validDimensions(rows, cols) || (capacity > 0 && product(rows, cols) > capacity))
        return nxoErrBadArgument;
    if (capacity == capacity_ && rows == rows_ && cols == cols_)
        return nxoNoErr;
    // A capacity of 0 or less only gives up this object's share, which is allowed for shared
    // storage too.
    if (isShared() && capacity > 0)
        return nxoErrSharedStorage;
    if (capacity <= 0) {
        release();
        return nxoNoErr;
    }
    if (capacity == capacity_) {
        rows_ = rows;
        cols_ = cols;
        return nxoNoErr;
    }
    nxoMatrixCtG<T> fresh(rows, cols, capacity);
    if (nxoLastError != nxoNoErr)
        return static_cast<NxoErr>(nxoLastError);
    swapStorage(fresh);
    return nxoNoErr;
}

template <typename T>
NxoErr nxoMatrixCtG<T>::assign(const T* values, std::int32_t rows, std::int32_t cols)
{
    if (const NxoErr err = resize(rows, cols))
        return err;
    // count() is rows x cols, not capacity; values must hold that many elements.
    for (std::int32_t i = 0; i < count(); ++i)
        data_[i] = values[i];
    return nxoNoErr;
}

template <typename T>
void nxoMatrixCtG<T>::fill(T value)
{
    for (std::int32_t i = 0; i < count(); ++i)
        data_[i] = value;
}

template <typename T>
NxoErr nxoMatrixCtG<T>::borrow(T* elements, std::int32_t rows, std::int32_t cols)
{
    if (elements == nullptr || !validDimensions(rows, cols) || product(rows, cols) > maxElements)
        return nxoErrBadArgument;
    // The counter is allocated before release so that on failure the object keeps its previous
    // storage.
    auto* counter = static_cast<std::int32_t*>(std::malloc(sizeof(std::int32_t)));
    if (counter == nullptr)
        return nxoErrNoMemory;
    release();
    *counter = -1;
    data_ = elements;
    counter_ = counter;
    rows_ = rows;
    cols_ = cols;
    capacity_ = static_cast<std::int32_t>(product(rows, cols));
    return nxoNoErr;
}

// The member definitions live only here, so each element type in use is instantiated here,
// matching the header's extern declarations.
template class nxoMatrixCtG<double>;
template class nxoMatrixCtG<std::int32_t>;
template class nxoMatrixCtG<bool>;

NxoVectorHolder::NxoVectorHolder(std::int32_t n)
    : vector_(n)
    , target_(&vector_)
{
}

// Shares other's storage through the vector's copy constructor; target_ is set to this holder's
// own member, never to other's.
NxoVectorHolder::NxoVectorHolder(const NxoVectorHolder& other)
    : vector_(*other.target_)
    , target_(&vector_)
{
}

NxoMatrixHolder::NxoMatrixHolder(std::int32_t rows, std::int32_t cols)
    : matrix_(rows, cols)
    , target_(&matrix_)
{
}
