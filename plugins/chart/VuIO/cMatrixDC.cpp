/*
 * Holds a dense matrix that owns its element buffer, a cloned arithmetic engine and two malloc'd
 * LU work arrays (row order and row scale). luDecompose fills both work arrays, luBackSubstitute
 * reads the row order, and reorderRows stores its row order in the same array through setPivot.
 * Every path that changes shape or copies goes through resize, dropWorkArrays or copyWorkArrays,
 * so mWorkLength always matches the arrays it describes. Products and the SVD run in the engine.
 */
#include "cMatrixDC.h"

#include "cMathEngine.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

void cMatrixDC::FreeDeleter::operator()(void* p) const
{
    std::free(p);
}

cMatrixDC::cMatrixDC()
    : mEngine(new cMathEngine)
{
}

cMatrixDC::cMatrixDC(int rows, const double* data)
    : cDataCollection(rows, data)
    , mEngine(new cMathEngine)
{
}

cMatrixDC::cMatrixDC(const cMatrixDC& other)
    : cDataCollection(other)
    , mEngine(other.mEngine ? other.mEngine->clone() : nullptr)
{
    // Work arrays are copied after the elements, so the copy keeps the source's row order from its
    // last decomposition or sort.
    copyWorkArrays(other);
}

cMatrixDC& cMatrixDC::operator=(const cMatrixDC& other)
{
    // The guard is required because copyWorkArrays drops this object's arrays first and would then
    // copy from arrays that are already gone.
    if (this == &other)
        return *this;
    resize(other.rows(), other.cols());
    copyElements(other);
    copyWorkArrays(other);
    mEngine.reset(other.mEngine ? other.mEngine->clone() : nullptr);
    return *this;
}

cMatrixDC::~cMatrixDC() = default;

int cMatrixDC::resize(int rows, int cols)
{
    cDataCollection::resize(rows, cols);
    // Any stored row order describes the old shape, so it is discarded even when the size does not
    // change.
    dropWorkArrays();
    return 0;
}

void cMatrixDC::dropWorkArrays()
{
    mPivot.reset();
    mScale.reset();
    mWorkLength = 0;
}

void cMatrixDC::copyWorkArrays(const cMatrixDC& other)
{
    dropWorkArrays();
    const size_t n = static_cast<size_t>(other.mWorkLength);
    if (other.mPivot) {
        // Allocating at least one entry keeps mPivot non-null for a zero-length order, so pivot()
        // still reports that an order exists.
        mPivot.reset(static_cast<int*>(std::malloc(sizeof(int) * (n ? n : 1))));
        if (!mPivot)
            throw std::bad_alloc();
        std::memcpy(mPivot.get(), other.mPivot.get(), sizeof(int) * n);
    }
    if (other.mScale) {
        // Recomputed by the next decomposition before it is read.
        mScale.reset(static_cast<double*>(std::calloc(n ? n : 1, sizeof(double))));
        if (!mScale)
            throw std::bad_alloc();
    }
    mWorkLength = other.mWorkLength;
}

void cMatrixDC::setPivot(const cIndexCollection& order)
{
    // mScale is dropped here and not rebuilt, so the next luDecompose sees a missing scale array
    // and allocates fresh work arrays.
    dropWorkArrays();
    const size_t n = static_cast<size_t>(order.rows());
    mPivot.reset(static_cast<int*>(std::malloc(sizeof(int) * (n ? n : 1))));
    if (!mPivot)
        throw std::bad_alloc();
    if (n > 0)
        std::memcpy(mPivot.get(), order.data(), sizeof(int) * n);
    mWorkLength = order.rows();
}

cMatrixDC cMatrixDC::operator*(const cMatrixDC& right) const
{
    cMatrixDC product;
    mEngine->multiplyProduct(*this, right, product);
    return product;
}

void cMatrixDC::setIdentity(int n)
{
    // resize also discards any work arrays; the size check skips memset when the matrix is empty.
    resize(n, n);
    if (size() > 0)
        std::memset(data(), 0, sizeof(double) * size());
    for (int i = 0; i < rows(); ++i)
        (*this)(i, i) = 1.0;
}

void cMatrixDC::transposeInPlace()
{
    // In either storage order a 1 x N and an N x 1 matrix hold their elements in the same
    // sequence, so only the dimensions change.
    if (rows() == 1 || cols() == 1) {
        // A vector keeps its element order; only the shape turns.
        const int r = rows();
        cDataCollection::resize(cols(), r);
        dropWorkArrays();
        return;
    }
    *this = transposed();
}

cMatrixDC cMatrixDC::transposed() const
{
    cMatrixDC result;
    result.assignTransposed(*this);
    return result;
}

void cMatrixDC::assignTransposed(const cMatrixDC& source)
{
    // Writing into the source while reading from it would overwrite elements before they are read,
    // so the self case goes through a copy.
    if (this == &source) {
        transposeInPlace();
        return;
    }
    resize(source.cols(), source.rows());
    for (int i = 0; i < source.rows(); ++i)
        for (int j = 0; j < source.cols(); ++j)
            (*this)(j, i) = source(i, j);
}

int cMatrixDC::luDecompose(double* parity)
{
    const int n = rows();
    if (n != cols())
        return kMatrixSingular;
    // Existing work arrays are reused only when both are present and their length equals n;
    // otherwise both are reallocated together.
    if (!mPivot || !mScale || mWorkLength != n) {
        dropWorkArrays();
        const size_t count = n > 0 ? static_cast<size_t>(n) : 1;
        mPivot.reset(static_cast<int*>(std::malloc(sizeof(int) * count)));
        mScale.reset(static_cast<double*>(std::malloc(sizeof(double) * count)));
        if (!mPivot || !mScale) {
            dropWorkArrays();
            return kMatrixNoMemory;
        }
        mWorkLength = n;
    }
    int* pivot = mPivot.get();
    double* scale = mScale.get();
    auto a = [this](int i, int j) -> double& { return (*this)(i, j); };
    for (int i = 0; i < n; ++i)
        pivot[i] = i;
    double sign = 1.0;
    if (parity)
        *parity = sign;

    // Each row's scale is the reciprocal of its largest magnitude, e.g. row [2, -4] gives 0.25. An
    // all-zero row stops the decomposition with kMatrixSingular.
    for (int i = 0; i < n; ++i) {
        double big = 0.0;
        for (int j = 0; j < n; ++j)
            big = std::fmax(big, std::fabs(a(i, j)));
        if (big == 0.0)
            return kMatrixSingular;
        scale[i] = 1.0 / big;
    }
    for (int j = 0; j < n; ++j) {
        // Crout order: the entries of U above the diagonal in column j come first, using only
        // columns already finished.
        for (int i = 0; i < j; ++i) {
            double sum = a(i, j);
            for (int k = 0; k < i; ++k)
                sum -= a(i, k) * a(k, j);
            a(i, j) = sum;
        }
        double big = 0.0;
        int pivotRow = j;
        for (int i = j; i < n; ++i) {
            double sum = a(i, j);
            for (int k = 0; k < j; ++k)
                sum -= a(i, k) * a(k, j);
            a(i, j) = sum;
            // The pivot is chosen by its size relative to its row's largest entry. For example, 3
            // in a row scaled 0.25 (merit 0.75) beats 5 in a row scaled 0.1 (merit 0.5).
            const double merit = scale[i] * std::fabs(sum);
            if (merit > big) {
                big = merit;
                pivotRow = i;
            }
        }
        if (pivotRow != j) {
            for (int k = 0; k < n; ++k) {
                const double held = a(pivotRow, k);
                a(pivotRow, k) = a(j, k);
                a(j, k) = held;
            }
            sign = -sign;
            if (parity)
                *parity = sign;
            // Row j's scale moves to where the swapped row now sits; scale[j] itself is not read
            // again.
            scale[pivotRow] = scale[j];
        }
        pivot[j] = pivotRow;
        if (a(j, j) == 0.0)
            return kMatrixSingular;
        const double inverse = 1.0 / a(j, j);
        // The L entries below the diagonal are divided by the pivot, which leaves L's unit
        // diagonal implicit.
        for (int i = j + 1; i < n; ++i)
            a(i, j) *= inverse;
    }
    return kMatrixOk;
}

void cMatrixDC::luBackSubstitute(double* b) const
{
    const int n = rows();
    // Without a matching stored decomposition, b is left unchanged.
    if (!mPivot || mWorkLength != n || n != cols())
        return;
    const int* pivot = mPivot.get();
    // Forward pass: each recorded swap is applied to b as it is reached, and L's diagonal is taken
    // as 1.
    for (int i = 0; i < n; ++i) {
        const int p = pivot[i];
        double sum = b[p];
        b[p] = b[i];
        for (int j = 0; j < i; ++j)
            sum -= (*this)(i, j) * b[j];
        b[i] = sum;
    }
    // Backward pass through U, dividing by its diagonal.
    for (int i = n - 1; i >= 0; --i) {
        double sum = b[i];
        for (int j = i + 1; j < n; ++j)
            sum -= (*this)(i, j) * b[j];
        b[i] = sum / (*this)(i, i);
    }
}

cMatrixDC cMatrixDC::pseudoInverse() const
{
    cMatrixDC u, w, v;
    mEngine->svd(*this, u, w, v, true);
    for (int i = 0; i < w.rows(); ++i) {
        // Singular values that are not positive stay zero instead of being inverted, which is the
        // pseudo-inverse rule.
        if (w(i, i) > 0.0)
            w(i, i) = 1.0 / w(i, i);
    }
    return (v * w) * u.transposed();
}

cMatrixDC cMatrixDC::subMatrix(int firstRow, int lastRow, int firstCol, int lastCol) const
{
    cMatrixDC block;
    // Any bound outside the matrix, or reversed, gives a 0 x 0 block. Valid bounds such as rows
    // 1..3 and column 0..0 give a 3 x 1 block.
    if (firstRow < 0 || firstCol < 0 || lastRow >= rows() || lastCol >= cols() || firstRow > lastRow
        || firstCol > lastCol) {
        block.resize(0, 0);
        return block;
    }
    block.resize(lastRow - firstRow + 1, lastCol - firstCol + 1);
    for (int i = 0; i < block.rows(); ++i)
        for (int j = 0; j < block.cols(); ++j)
            block(i, j) = (*this)(firstRow + i, firstCol + j);
    return block;
}

cMatrixDC cMatrixDC::reorderRows(const cIndexCollection& order) const
{
    cMatrixDC result;
    result.resize(order.rows(), cols());
    for (int i = 0; i < order.rows(); ++i) {
        const int source = order[i];
        for (int j = 0; j < cols(); ++j)
            result(i, j) = source >= 0 && source < rows() ? (*this)(source, j) : 0.0;
    }
    result.setPivot(order);
    return result;
}
