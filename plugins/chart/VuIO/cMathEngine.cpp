/*
 * Computes the engine's operations with plain loops. Products go through one helper that builds
 * the result apart before resizing the output. Element-wise operations write into an output that
 * must already be large enough. Inversion uses the matrix's own LU decomposition and back
 * substitution, and solve builds on it.
 */
#include "cMathEngine.h"

#include "cMatrixDC.h"

#include <cmath>
#include <vector>

cMathEngine::~cMathEngine() = default;

namespace {

// out = a * b, summed from k = 0 upwards; computed apart from out so that out
// may be one of the factors.
bool product(const cMatrixDC& a, const cMatrixDC& b, cMatrixDC& out)
{
    // Shapes must chain: 2 x 3 times 3 x 4 gives 2 x 4, while 2 x 3 times 2 x 3 returns false with
    // out unchanged.
    if (a.cols() != b.rows())
        return false;
    std::vector<double> result(static_cast<size_t>(a.rows()) * b.cols(), 0.0);
    for (int i = 0; i < a.rows(); ++i)
        for (int j = 0; j < b.cols(); ++j) {
            double sum = 0.0;
            for (int k = 0; k < a.cols(); ++k)
                sum += a(i, k) * b(k, j);
            result[static_cast<size_t>(i) * b.cols() + j] = sum;
        }
    const int rows = a.rows();
    const int cols = b.cols();
    out.resize(rows, cols);
    for (int i = 0; i < rows * cols; ++i)
        out.data()[i] = result[i];
    return true;
}

template <typename Function>
bool elementWise(const cMatrixDC& a, cMatrixDC& out, Function f)
{
    // Only the first a.size() elements of out are written; the index lets powElements pair each
    // element with b's.
    if (out.size() < a.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        out.data()[i] = f(a.data()[i], i);
    return true;
}

} // namespace

bool cMathEngine::multiplyTransposed(const cMatrixDC& a, const cMatrixDC& b, cMatrixDC& out, bool transposeA,
                                     bool transposeB)
{
    // Transposition happens on copies, so the inputs stay as they were.
    cMatrixDC left(a);
    cMatrixDC right(b);
    if (transposeA)
        left.transposeInPlace();
    if (transposeB)
        right.transposeInPlace();
    return product(left, right, out);
}

bool cMathEngine::multiply(const cMatrixDC& a, const cMatrixDC& b, cMatrixDC& out)
{
    return product(a, b, out);
}

bool cMathEngine::multiplyProduct(const cMatrixDC& a, const cMatrixDC& b, cMatrixDC& out)
{
    return product(a, b, out);
}

bool cMathEngine::powScalar(const cMatrixDC& a, double p, cMatrixDC& out)
{
    return elementWise(a, out, [p](double x, int) { return std::pow(x, p); });
}

bool cMathEngine::powElements(const cMatrixDC& a, const cMatrixDC& b, cMatrixDC& out)
{
    // Element i is raised to b's element i: a = (2, 3) and b = (3, 2) give (8, 9).
    if (b.size() < a.size())
        return false;
    return elementWise(a, out, [&b](double x, int i) { return std::pow(x, b.data()[i]); });
}

bool cMathEngine::exp(const cMatrixDC& a, cMatrixDC& out)
{
    return elementWise(a, out, [](double x, int) { return std::exp(x); });
}

bool cMathEngine::sqrt(const cMatrixDC& a, cMatrixDC& out)
{
    return elementWise(a, out, [](double x, int) { return std::sqrt(x); });
}

bool cMathEngine::invert(cMatrixDC& a)
{
    const int n = a.rows();
    // The sense is inverted: true reports failure, and a non-square matrix is left as it was.
    if (n != a.cols())
        return true;
    cMatrixDC columns;
    columns.setIdentity(n);
    double parity = 1.0;
    if (a.luDecompose(&parity) != kMatrixOk)
        return true;
    // Solving for each unit vector in place gives the inverse's columns as
    // rows: the transposed inverse.
    for (int i = 0; i < n; ++i)
        a.luBackSubstitute(&columns(i, 0));
    a.assignTransposed(columns);
    return false;
}

bool cMathEngine::solve(const cMatrixDC& a, const cMatrixDC& b, cMatrixDC& out)
{
    // Inverts a copy explicitly and then multiplies, instead of solving against b directly.
    cMatrixDC inverse(a);
    if (invert(inverse))
        return false;
    if (inverse.cols() != b.rows())
        return false;
    return multiply(inverse, b, out);
}

void cMathEngine::rowNorms(const cMatrixDC& a, cMatrixDC& out)
{
    // With too small an output nothing is written; a row (3, 4) gives 5.
    if (out.size() < a.rows())
        return;
    for (int i = 0; i < a.rows(); ++i) {
        double sum = 0.0;
        for (int j = 0; j < a.cols(); ++j)
            sum += a(i, j) * a(i, j);
        out.data()[i] = std::sqrt(sum);
    }
}

// Takes all elements together: a 2 x 2 matrix of ones gives 2.
double cMathEngine::frobeniusNorm(const cMatrixDC& a)
{
    double sum = 0.0;
    for (int i = 0; i < a.size(); ++i)
        sum += a.data()[i] * a.data()[i];
    return std::sqrt(sum);
}

// A fresh engine owned by the caller; since the engine holds no state, there is nothing to copy.
cMathEngine* cMathEngine::clone()
{
    return new cMathEngine;
}
