// Interpolator objects: points are set one by one, prepare computes the
// curve, evaluate reads it. Use: construct, setSize (n), n x setPoint,
// prepare, any number of evaluate; release ends the object.
#pragma once

#include "foundation/NxoResult.h"

#include <initializer_list>
#include <memory>

class Interpolator {
public:
    virtual ~Interpolator() = default;
    // (Re)allocates the arrays for count points, all zero; 0 or 21002.
    virtual NxoErr setSize(int count) = 0;
    virtual int getSize() const = 0;
    // 20003 when index is outside 0..count-1 or the arrays are missing.
    virtual NxoErr setPoint(int index, double x, double y) = 0;
    virtual NxoErr getPoint(int index, double* x, double* y) const = 0;
    virtual NxoErr prepare() = 0;
    virtual NxoErr evaluate(double x, double* y) = 0;
    // Deletes the object.
    virtual void release();

protected:
    Interpolator() = default;
};

// Holds the points; leaves the curve to its subclasses.
class BasicInterpolator : public Interpolator {
public:
    NxoErr setSize(int count) override;
    int getSize() const override;
    NxoErr setPoint(int index, double x, double y) override;
    NxoErr getPoint(int index, double* x, double* y) const override;
    NxoErr prepare() override;

    const double* xs() const { return xs_.get(); }
    const double* ys() const { return ys_.get(); }

protected:
    // Replaces each of arrays by count zeroed doubles; false when any is
    // missing (also when the byte size exceeds 32 bits).
    static bool reallocate(int count, std::initializer_list<std::unique_ptr<double[]>*> arrays);

private:
    std::unique_ptr<double[]> xs_;
    std::unique_ptr<double[]> ys_;
    int count_ = 0;
};

// The not-a-knot cubic spline through the points.
class SplineInterpolator : public BasicInterpolator {
public:
    NxoErr setSize(int count) override;
    NxoErr prepare() override;
    NxoErr evaluate(double x, double* y) override;

private:
    std::unique_ptr<double[]> a_;
    std::unique_ptr<double[]> b_;
    std::unique_ptr<double[]> c_;
    std::unique_ptr<double[]> d_;
};

// The gamma-and-shift model through the points.
class GammaShiftInterpolator : public BasicInterpolator {
public:
    NxoErr setSize(int count) override;
    NxoErr prepare() override;
    NxoErr evaluate(double x, double* y) override;

private:
    std::unique_ptr<double[]> gamma_;
    std::unique_ptr<double[]> shift_;
};

// Piecewise linear lookup in an interpolator's points; 0 (20003 for a null
// interpolator or output).
NxoErr nxoLinearEvaluate(const BasicInterpolator* interpolator, double x, double* y);
