#pragma once

// A row-major matrix of doubles with a row capacity: the storage under the
// scan's matrices. Element (i, j) lies at data()[i * cols() + j]. The buffer is
// C-runtime memory owned by the object; an allocation failure empties the
// object and throws std::bad_alloc.
class cDataCollection {
public:
    // A rows x 3 matrix copied from data (rows * 3 doubles); with null data an
    // empty 0 x 3 matrix whose zero-filled buffer has room for rows rows.
    cDataCollection(int rows, const double* data);
    cDataCollection(const cDataCollection& other);
    cDataCollection& operator=(const cDataCollection&) = delete;
    virtual ~cDataCollection();

    // Gives the matrix the shape rows x cols and returns 0. The buffer is kept
    // when it is large enough (the elements are then reinterpreted, not
    // moved); otherwise it is replaced by one of undefined contents. A
    // negative count counts as 0.
    virtual int resize(int rows, int cols);

    int rows() const { return mRows; }
    int cols() const { return mCols; }
    int capacityRows() const { return mCapacityRows; }
    int size() const { return mRows * mCols; }
    double* data() { return mData; }
    const double* data() const { return mData; }
    double& operator()(int row, int col) { return mData[row * mCols + col]; }
    double operator()(int row, int col) const { return mData[row * mCols + col]; }

protected:
    cDataCollection();
    // Replaces shape and elements by those of other (the buffer is reused when
    // it is large enough).
    void copyElements(const cDataCollection& other);

private:
    void allocate(long long count, bool zeroed);
    void release();

    int mRows = 0;
    int mCols = 0;
    int mCapacityRows = 0;
    double* mData = nullptr;
};
