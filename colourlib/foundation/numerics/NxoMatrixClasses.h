// Dense row-major matrices and one-row vectors whose storage is shared
// between copies and counted: copying or assigning a matrix makes both refer
// to the same elements, and only copyFrom or a resize that needs more room
// gives an object storage of its own. Writing an element through one object
// is seen by every sharer. Sharers must live on one thread (the counter is a
// plain integer).
//
// Storage is the pair (data, counter). A counter n > 0 means the family owns
// the elements and n objects share them; the last release frees the elements
// and the counter. A counter n <= 0 marks borrowed elements (see borrow):
// shares count down from 0 and the last release frees only the counter.
//
// Constructors with dimensions set nxoLastError to 0 first, to 21002 when an
// allocation fails (also when the elements' size in bytes does not fit in 32
// bits) and to 20003 for negative dimensions or a capacity below
// rows x cols; the object is then empty. No accessor checks bounds.
#pragma once

#include "foundation/NxoResult.h"

#include <cstdint>

constexpr NxoErr nxoErrSharedStorage = 2001; // storage shared with another object cannot change

class nxoMatrixSize {
public:
    std::int32_t rows() const { return rows_; }
    std::int32_t cols() const { return cols_; }
    std::int32_t capacity() const { return capacity_; }
    std::int32_t count() const { return rows_ * cols_; }

protected:
    std::int32_t rows_ = 0;
    std::int32_t cols_ = 0;
    std::int32_t capacity_ = 0; // elements allocated; at least rows x cols
};

template <typename T>
class nxoMatrixCtG : public nxoMatrixSize {
public:
    nxoMatrixCtG() = default;
    // rows x cols elements, not initialised; empty when that is 0 or less.
    nxoMatrixCtG(std::int32_t rows, std::int32_t cols);
    // capacity elements; empty when capacity is 0 or less.
    nxoMatrixCtG(std::int32_t rows, std::int32_t cols, std::int32_t capacity);
    // Shares other's storage; no element is copied.
    nxoMatrixCtG(const nxoMatrixCtG& other);
    nxoMatrixCtG& operator=(const nxoMatrixCtG& other) { return assign(other); }

    // Takes a share of other's storage (releasing its own first).
    virtual nxoMatrixCtG& assign(const nxoMatrixCtG& other);
    virtual ~nxoMatrixCtG();
    // Deep copy: resizeWithCapacity to other's dimensions and capacity, then
    // the elements; that resize's error is returned and nothing copied.
    virtual NxoErr copyFrom(const nxoMatrixCtG& other);

    void addShare();
    // Gives up this object's share; the object is empty afterwards.
    void release();
    // Within the capacity only the dimensions change (also when shared);
    // beyond it 2001 for shared storage, else new uninitialised storage
    // (21002 when it cannot be had). 20003 for negative dimensions.
    NxoErr resize(std::int32_t rows, std::int32_t cols);
    // 2001 for shared storage whenever anything would change; a capacity of 0
    // or less leaves the object empty. 20003 for negative dimensions or
    // rows x cols beyond a positive capacity.
    NxoErr resizeWithCapacity(std::int32_t rows, std::int32_t cols, std::int32_t capacity);
    // rows x cols values in row-major order after resize (rows, cols).
    NxoErr assign(const T* values, std::int32_t rows, std::int32_t cols);
    void fill(T value);
    // Refers to elements owned by the caller (which frees them after the last
    // sharer is gone). 20003 for null elements or negative dimensions, 21002
    // when the counter cannot be had.
    NxoErr borrow(T* elements, std::int32_t rows, std::int32_t cols);

    T* element(std::int32_t row, std::int32_t col) const { return data_ + col + row * cols_; }
    T* at(std::int32_t i) const { return data_ + i; }
    T* row(std::int32_t r) const { return data_ + r * cols_; }
    T* data() const { return data_; }
    // Holders of this storage: n for owned, -n for borrowed; 0 when empty.
    std::int32_t shareCount() const { return counter_ != nullptr ? *counter_ : 0; }
    bool isShared() const;

protected:
    // Exchanges storage and dimensions with other.
    void swapStorage(nxoMatrixCtG& other);

    T* data_ = nullptr;
    std::int32_t* counter_ = nullptr;
};

template <typename T>
class nxoMatrixG : public nxoMatrixCtG<T> {
public:
    using nxoMatrixCtG<T>::nxoMatrixCtG;
    using nxoMatrixCtG<T>::assign;
    nxoMatrixG() = default;
    nxoMatrixG(const nxoMatrixG& other) = default;
    nxoMatrixG& operator=(const nxoMatrixG& other) { return assign(other); }
    nxoMatrixG& assign(const nxoMatrixCtG<T>& other) override
    {
        nxoMatrixCtG<T>::assign(other);
        return *this;
    }
};

template <typename T>
class nxoVectorG : public nxoMatrixG<T> {
public:
    using nxoMatrixCtG<T>::assign;
    nxoVectorG() = default;
    explicit nxoVectorG(std::int32_t n)
        : nxoMatrixG<T>(1, n)
    {
    }
    nxoVectorG(const nxoVectorG& other) = default;
    nxoVectorG& operator=(const nxoVectorG& other) { return assign(other); }
    nxoVectorG& assign(const nxoMatrixCtG<T>& other) override
    {
        nxoMatrixCtG<T>::assign(other);
        return *this;
    }
    T& operator[](std::int32_t i) const { return *this->at(i); }
    NxoErr resize(std::int32_t n) { return nxoMatrixCtG<T>::resize(1, n); }
};

template <typename T>
class nxoVectorCtG : public nxoMatrixCtG<T> {
public:
    using nxoMatrixCtG<T>::assign;
    nxoVectorCtG() = default;
    explicit nxoVectorCtG(std::int32_t n)
        : nxoMatrixCtG<T>(1, n)
    {
    }
    nxoVectorCtG(const nxoVectorCtG& other) = default;
    nxoVectorCtG& operator=(const nxoVectorCtG& other) { return assign(other); }
    nxoVectorCtG& assign(const nxoMatrixCtG<T>& other) override
    {
        nxoMatrixCtG<T>::assign(other);
        return *this;
    }
    T& operator[](std::int32_t i) const { return *this->at(i); }
    NxoErr resize(std::int32_t n) { return nxoMatrixCtG<T>::resize(1, n); }
};

extern template class nxoMatrixCtG<double>;
extern template class nxoMatrixCtG<std::int32_t>;
extern template class nxoMatrixCtG<bool>;

// A vector for the minimisers; every copy shares the vector's storage.
class NxoVectorHolder {
public:
    explicit NxoVectorHolder(std::int32_t n);
    NxoVectorHolder(const NxoVectorHolder& other);
    NxoVectorHolder& operator=(const NxoVectorHolder&) = delete;

    double* operator[](std::int32_t i) const { return target_->at(i); }
    std::int32_t size() const { return target_->cols(); }
    nxoVectorG<double>& vector() const { return *target_; }

private:
    nxoVectorG<double> vector_;
    nxoVectorG<double>* target_;
};

class NxoMatrixHolder {
public:
    NxoMatrixHolder(std::int32_t rows, std::int32_t cols);
    NxoMatrixHolder(const NxoMatrixHolder&) = delete;
    NxoMatrixHolder& operator=(const NxoMatrixHolder&) = delete;

    double* operator[](std::int32_t r) const { return target_->row(r); }
    std::int32_t rows() const { return target_->rows(); }
    std::int32_t size() const { return target_->cols(); }
    nxoMatrixG<double>& matrix() const { return *target_; }

private:
    nxoMatrixG<double> matrix_;
    nxoMatrixG<double>* target_;
};
