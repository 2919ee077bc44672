#pragma once

class cMatrixDC;

// The arithmetic of the scan matrices. Stateless; every matrix owns one and a
// copied matrix carries a clone along. This engine checks shapes: an
// operation whose operands do not fit returns false (or does nothing) and
// leaves its output untouched, instead of reading past a buffer.
class cMathEngine {
public:
    virtual ~cMathEngine();

    // A = U * W * V^T with k = min(rows, cols): U rows x k, W k x k diagonal in
    // descending order, V cols x k, written only when wantResults is set.
    virtual bool svd(const cMatrixDC& a, cMatrixDC& u, cMatrixDC& w, cMatrixDC& v, bool wantResults);
    // out = op(A) * op(B), op transposing when its flag is set.
    virtual bool multiplyTransposed(const cMatrixDC& a, const cMatrixDC& b, cMatrixDC& out, bool transposeA,
                                    bool transposeB);
    virtual bool multiply(const cMatrixDC& a, const cMatrixDC& b, cMatrixDC& out);
    // The same product; the entry the matrices' operator* goes through.
    virtual bool multiplyProduct(const cMatrixDC& a, const cMatrixDC& b, cMatrixDC& out);
    // Element-wise operations into out, which must already hold as many
    // elements as A (it is not resized).
    virtual bool powScalar(const cMatrixDC& a, double p, cMatrixDC& out);
    virtual bool powElements(const cMatrixDC& a, const cMatrixDC& b, cMatrixDC& out);
    virtual bool exp(const cMatrixDC& a, cMatrixDC& out);
    virtual bool sqrt(const cMatrixDC& a, cMatrixDC& out);
    // Replaces A by its inverse; true when that failed (A singular, not
    // square, or no memory for the work arrays).
    virtual bool invert(cMatrixDC& a);
    // out = A^-1 * B; false (out unchanged) when A cannot be inverted.
    virtual bool solve(const cMatrixDC& a, const cMatrixDC& b, cMatrixDC& out);
    // out[i] = Euclidean norm of row i; out needs at least A.rows elements.
    virtual void rowNorms(const cMatrixDC& a, cMatrixDC& out);
    virtual double frobeniusNorm(const cMatrixDC& a);
    virtual cMathEngine* clone();
};
