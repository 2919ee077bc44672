#pragma once

// The scan's dense matrix: a cDataCollection with its own arithmetic engine
// and the work arrays of an LU decomposition. A matrix shares nothing: its
// buffer, work arrays and engine are its own and go with it.
#include "cDataCollection.h"
#include "cIndexCollection.h"

#include <memory>

class cMathEngine;

// Results of luDecompose.
enum cMatrixStatus {
    kMatrixOk = 0,
    kMatrixNoMemory = 2,
    kMatrixSingular = 70
};

class cMatrixDC : public cDataCollection {
public:
    cMatrixDC();
    // rows x 3 from data, as cDataCollection.
    cMatrixDC(int rows, const double* data);
    cMatrixDC(const cMatrixDC& other);
    cMatrixDC& operator=(const cMatrixDC& other);
    ~cMatrixDC() override;

    // A resized matrix has no decomposition: the LU work arrays go.
    int resize(int rows, int cols) override;

    cMatrixDC operator*(const cMatrixDC& right) const;
    void setIdentity(int n);
    void transposeInPlace();
    cMatrixDC transposed() const;
    void assignTransposed(const cMatrixDC& source);

    // In-place LU decomposition with implicit partial pivoting; parity gets
    // +1 or -1. kMatrixOk, kMatrixNoMemory or kMatrixSingular (also for a
    // matrix that is not square); a singular matrix keeps a partial result.
    int luDecompose(double* parity);
    // Solves A x = b in place with the stored decomposition (rows() values).
    void luBackSubstitute(double* b) const;
    // Moore-Penrose pseudo-inverse through the SVD: cols x rows.
    cMatrixDC pseudoInverse() const;

    // Rows firstRow..lastRow and columns firstCol..lastCol, both ends included.
    cMatrixDC subMatrix(int firstRow, int lastRow, int firstCol, int lastCol) const;
    // Row i of the result is row order[i]; the result's pivot array is order.
    cMatrixDC reorderRows(const cIndexCollection& order) const;
    // Rows firstRow..lastRow sorted by keyColumn, ties broken by the key
    // columns keyColumn + keyStep, ... up to lastKeyColumn; out's pivot array
    // holds the order (indexes counted from firstRow).
    cMatrixDC& sortRows(cMatrixDC& out, int firstRow, int lastRow, int keyColumn, int lastKeyColumn, int keyStep,
                        bool descending) const;
    // All rows in descending order by column 0, then 1, 2, ...; order gets each
    // sorted row's index before sorting. Fewer than two rows: an unchanged
    // copy, order untouched.
    cMatrixDC sortRowsDescending(cIndexCollection& order) const;

    // The row order of the last decomposition or sort; null when there is none.
    const int* pivot() const { return mPivot.get(); }
    cMathEngine& engine() const { return *mEngine; }

private:
    struct FreeDeleter {
        void operator()(void* p) const;
    };
    void setPivot(const cIndexCollection& order);
    void dropWorkArrays();
    void copyWorkArrays(const cMatrixDC& other);

    std::unique_ptr<int[], FreeDeleter> mPivot;
    std::unique_ptr<double[], FreeDeleter> mScale;
    int mWorkLength = 0; // entries of mPivot and mScale
    std::unique_ptr<cMathEngine> mEngine;
};
