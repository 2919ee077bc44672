// The singular value decomposition of the scan matrices: the Golub-Kahan-
// Reinsch algorithm (Householder bidiagonalisation, then implicitly shifted
// QR), in its classic svdcmp form.
#include "cMathEngine.h"

#include "cMatrixDC.h"

#include <cmath>
#include <vector>

namespace {

// sqrt(a^2 + b^2) without destructive overflow or underflow.
double hypotenuse(double a, double b)
{
    const double absA = std::fabs(a);
    const double absB = std::fabs(b);
    if (absA > absB)
        return absA * std::sqrt(1.0 + (absB / absA) * (absB / absA));
    return absB == 0.0 ? 0.0 : absB * std::sqrt(1.0 + (absA / absB) * (absA / absB));
}

double withSignOf(double magnitude, double sign)
{
    return sign >= 0.0 ? std::fabs(magnitude) : -std::fabs(magnitude);
}

// At most this many QR sweeps per singular value; the value reached then stands.
constexpr int maxIterations = 30;

// Turns x(first) .. x(end - 1), a column or a row of the matrix, into a
// Householder vector in place: divided by the sum of its magnitudes (scale; a
// zero vector, scale 0, is left alone), then x(first) = f - g. Returns g, and
// h = f g - s, the divisor of the reflection.
template <typename Element>
double makeHouseholder(Element x, int first, int end, double& scale, double& h)
{
    scale = 0.0;
    for (int k = first; k < end; ++k)
        scale += std::fabs(x(k));
    if (scale == 0.0)
        return 0.0;
    double s = 0.0;
    for (int k = first; k < end; ++k) {
        x(k) /= scale;
        s += x(k) * x(k);
    }
    const double f = x(first);
    const double g = -withSignOf(std::sqrt(s), f);
    h = f * g - s;
    x(first) = f - g;
    return g;
}

// Decomposes a (m x n) in place: a becomes the left vectors (m x n), w the n
// singular values, v the right vectors (n x n); unsorted.
void decompose(cMatrixDC& a, std::vector<double>& w, cMatrixDC& v)
{
    const int m = a.rows();
    const int n = a.cols();
    w.assign(static_cast<size_t>(n), 0.0);
    std::vector<double> rv1(static_cast<size_t>(n), 0.0);
    v.resize(n, n);
    double g = 0.0, scale = 0.0, anorm = 0.0;
    int l = 0;

    // Householder reduction to bidiagonal form.
    for (int i = 0; i < n; ++i) {
        l = i + 1;
        rv1[i] = scale * g;
        g = 0.0;
        scale = 0.0;
        double h = 0.0;
        if (i < m) {
            g = makeHouseholder([&a, i](int k) -> double& { return a(k, i); }, i, m, scale, h);
            if (scale != 0.0) {
                for (int j = l; j < n; ++j) {
                    double sum = 0.0;
                    for (int k = i; k < m; ++k)
                        sum += a(k, i) * a(k, j);
                    const double factor = sum / h;
                    for (int k = i; k < m; ++k)
                        a(k, j) += factor * a(k, i);
                }
                for (int k = i; k < m; ++k)
                    a(k, i) *= scale;
            }
        }
        w[i] = scale * g;
        g = 0.0;
        scale = 0.0;
        if (i < m && i != n - 1) {
            g = makeHouseholder([&a, i](int k) -> double& { return a(i, k); }, l, n, scale, h);
            if (scale != 0.0) {
                for (int k = l; k < n; ++k)
                    rv1[k] = a(i, k) / h;
                for (int j = l; j < m; ++j) {
                    double sum = 0.0;
                    for (int k = l; k < n; ++k)
                        sum += a(j, k) * a(i, k);
                    for (int k = l; k < n; ++k)
                        a(j, k) += sum * rv1[k];
                }
                for (int k = l; k < n; ++k)
                    a(i, k) *= scale;
            }
        }
        anorm = std::fmax(anorm, std::fabs(w[i]) + std::fabs(rv1[i]));
    }

    // Accumulation of the right-hand transformations.
    for (int i = n - 1; i >= 0; --i) {
        if (i < n - 1) {
            if (g != 0.0) {
                // Double division avoids a possible underflow.
                for (int j = l; j < n; ++j)
                    v(j, i) = (a(i, j) / a(i, l)) / g;
                for (int j = l; j < n; ++j) {
                    double sum = 0.0;
                    for (int k = l; k < n; ++k)
                        sum += a(i, k) * v(k, j);
                    for (int k = l; k < n; ++k)
                        v(k, j) += sum * v(k, i);
                }
            }
            for (int j = l; j < n; ++j) {
                v(i, j) = 0.0;
                v(j, i) = 0.0;
            }
        }
        v(i, i) = 1.0;
        g = rv1[i];
        l = i;
    }

    // Accumulation of the left-hand transformations.
    for (int i = (m < n ? m : n) - 1; i >= 0; --i) {
        l = i + 1;
        g = w[i];
        for (int j = l; j < n; ++j)
            a(i, j) = 0.0;
        if (g != 0.0) {
            g = 1.0 / g;
            for (int j = l; j < n; ++j) {
                double sum = 0.0;
                for (int k = l; k < m; ++k)
                    sum += a(k, i) * a(k, j);
                const double f = (sum / a(i, i)) * g;
                for (int k = i; k < m; ++k)
                    a(k, j) += f * a(k, i);
            }
            for (int j = i; j < m; ++j)
                a(j, i) *= g;
        } else {
            for (int j = i; j < m; ++j)
                a(j, i) = 0.0;
        }
        a(i, i) += 1.0;
    }

    // Diagonalisation of the bidiagonal form.
    for (int k = n - 1; k >= 0; --k) {
        for (int iteration = 1; iteration <= maxIterations; ++iteration) {
            bool split = true;
            int nm = 0;
            for (l = k; l >= 0; --l) {
                nm = l - 1;
                // rv1[0] is always zero, so the loop stops at l = 0 at the latest.
                if (std::fabs(rv1[l]) + anorm == anorm) {
                    split = false;
                    break;
                }
                if (std::fabs(w[nm]) + anorm == anorm)
                    break;
            }
            if (split) {
                // Cancellation of rv1[l].
                double c = 0.0, s = 1.0;
                for (int i = l; i <= k; ++i) {
                    const double f = s * rv1[i];
                    rv1[i] = c * rv1[i];
                    if (std::fabs(f) + anorm == anorm)
                        break;
                    g = w[i];
                    double h = hypotenuse(f, g);
                    w[i] = h;
                    h = 1.0 / h;
                    c = g * h;
                    s = -f * h;
                    for (int j = 0; j < m; ++j) {
                        const double y = a(j, nm);
                        const double z = a(j, i);
                        a(j, nm) = y * c + z * s;
                        a(j, i) = z * c - y * s;
                    }
                }
            }
            double z = w[k];
            if (l == k) {
                // Converged: make the value non-negative.
                if (z < 0.0) {
                    w[k] = -z;
                    for (int j = 0; j < n; ++j)
                        v(j, k) = -v(j, k);
                }
                break;
            }
            // Shift from the bottom 2 x 2 minor.
            double x = w[l];
            nm = k - 1;
            double y = w[nm];
            g = rv1[nm];
            double h = rv1[k];
            double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = hypotenuse(f, 1.0);
            f = ((x - z) * (x + z) + h * ((y / (f + withSignOf(g, f))) - h)) / x;
            double c = 1.0, s = 1.0;
            // Next QR transformation.
            for (int j = l; j <= nm; ++j) {
                const int i = j + 1;
                g = rv1[i];
                y = w[i];
                h = s * g;
                g = c * g;
                z = hypotenuse(f, h);
                rv1[j] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                for (int jj = 0; jj < n; ++jj) {
                    x = v(jj, j);
                    z = v(jj, i);
                    v(jj, j) = x * c + z * s;
                    v(jj, i) = z * c - x * s;
                }
                z = hypotenuse(f, h);
                w[j] = z;
                if (z != 0.0) {
                    z = 1.0 / z;
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                for (int jj = 0; jj < m; ++jj) {
                    y = a(jj, j);
                    z = a(jj, i);
                    a(jj, j) = y * c + z * s;
                    a(jj, i) = z * c - y * s;
                }
            }
            rv1[l] = 0.0;
            rv1[k] = f;
            w[k] = x;
        }
    }
}

} // namespace

bool cMathEngine::svd(const cMatrixDC& matrix, cMatrixDC& u, cMatrixDC& w, cMatrixDC& v, bool wantResults)
{
    // A wide matrix is decomposed through its transpose (A^T = V W U^T), so
    // that all its singular values lie among the first min(m, n) found.
    const bool wide = matrix.rows() < matrix.cols();
    cMatrixDC a = wide ? matrix.transposed() : cMatrixDC(matrix);
    cMatrixDC right;
    std::vector<double> values;
    decompose(a, values, right);

    const int m = matrix.rows();
    const int n = matrix.cols();
    const int k = m < n ? m : n;
    cMatrixDC diagonal;
    diagonal.resize(k, 1);
    for (int i = 0; i < k; ++i)
        diagonal(i, 0) = values[i];
    std::vector<int> order(static_cast<size_t>(k));
    for (int i = 0; i < k; ++i)
        order[i] = i;
    if (k > 1) {
        cIndexCollection sorted(nullptr, k);
        diagonal.sortRowsDescending(sorted);
        for (int i = 0; i < k; ++i)
            order[i] = sorted[i];
    }
    if (!wantResults)
        return true;

    const cMatrixDC& left = wide ? right : a;
    const cMatrixDC& rightVectors = wide ? a : right;
    w.resize(k, k);
    for (int i = 0; i < k * k; ++i)
        w.data()[i] = 0.0;
    u.resize(m, k);
    v.resize(n, k);
    for (int j = 0; j < k; ++j) {
        const int p = order[j];
        w(j, j) = values[p];
        for (int i = 0; i < m; ++i)
            u(i, j) = left(i, p);
        for (int i = 0; i < n; ++i)
            v(i, j) = rightVectors(i, p);
    }
    return true;
}
