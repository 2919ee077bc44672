// A vector-valued function of n variables with m outputs and the solver that
// fits its variables to m target values: weighted Gauss-Newton with box
// bounds, an active set, analytic or finite-difference Jacobians, optional
// damping of the first iterations, bound handling by scaling or clipping
// the step, and step halving.
//
// The cost is the sum over k of (W_k (t_k - f_k(x)))^2; each iteration
// solves (J^T W^2 J) dx = J^T W^2 (t - f) over the active variables.
//
// Every work array belongs to the object and is sized once by the
// constructor: a solve allocates nothing, so a derived class that keeps its
// own evaluation free of allocation gets an allocation-free solver.
#pragma once

#include "foundation/NxoResult.h"

#include <cstdint>
#include <vector>

// Results of Function::solveBounded besides 0 (converged, or no free
// variable left) and 20003 (bad arguments).
constexpr std::int32_t nxoSolveIterationLimit = 1;
constexpr std::int32_t nxoSolveSingular = 2;

class Function {
public:
    // n variables, m outputs (each at least 1; smaller counts make an
    // object whose solves answer 20003).
    Function(int n, int m);
    virtual ~Function();
    Function(const Function&) = delete;
    Function& operator=(const Function&) = delete;

    // Output i at x; the base answers 0.0.
    virtual double component(int i, const double* x);
    // All m outputs at x; the base asks component for each.
    virtual void evaluate(const double* x, double* out, int m);
    // The outputs at x into values and the analytic Jacobian into J
    // (row-major, entry k * n + i is d f_k / d x_i), then 0. Any other
    // result makes the solver differentiate numerically; the base answers -1.
    virtual std::int32_t jacobian(const double* x, double* values, double* J);
    // out[k] = a[k] - b[k].
    virtual void difference(double* out, const double* a, const double* b, int m);

    // Fits x (start in, solution out) to the targets. active: n bytes, 1 for
    // a free variable; the solver clears those it fixes at a bound.
    // relativeStep and minimumSteps give the finite-difference step
    // max(|x_i| relativeStep, minimumStep_i). cost receives the weighted sum
    // of squares at the returned point. An iteration starts while its count
    // (from 0) is at most maxIterations. A step has converged when every
    // active entry is at most stepTolerance, or (without absoluteTest) at
    // most stepTolerance |x_i|. adaptSteps shrinks the finite-difference
    // floors with the step; clipPerVariable clips a step that leaves the box
    // per variable instead of scaling all of it; damping shortens the steps
    // of the first maxIterations / 2 iterations.
    // Result: 0 converged or no free variable left; 1 iteration limit
    // (x holds the last trial point and cost its cost); 2 singular normal
    // equations (x holds the last accepted point); 20003 for counts that
    // differ from the object's, null arrays, lower above upper, or a target,
    // weight, bound or start value that is not finite.
    std::int32_t solveBounded(const double* targets, int m, const double* weights, double* x, int n,
                              std::uint8_t* active, const double* lower, const double* upper, double relativeStep,
                              const double* minimumSteps, double* cost, std::int32_t maxIterations,
                              double stepTolerance, std::uint8_t adaptSteps, std::uint8_t absoluteTest,
                              std::uint8_t clipPerVariable, std::uint8_t damping);

    // One finite-difference column of the Jacobian at x for variable i:
    // h = max(|x_i| relativeStep, minimumSteps[i]), negated when backward;
    // column = (f(x + h e_i) - values) / h.
    void jacobianColumn(const double* x, int n, const double* values, int m, double relativeStep,
                        const double* minimumSteps, int i, double* column, bool backward);

    int variableCount() const { return n_; }
    int outputCount() const { return m_; }

private:
    bool argumentsValid(const double* targets, int m, const double* weights, const double* x, int n,
                        const std::uint8_t* active, const double* lower, const double* upper,
                        const double* minimumSteps, const double* cost) const;
    // Packs the active variables into packed_ and returns their count.
    int packActive(const std::uint8_t* active);
    // The weighted Jacobian of the packed variables at current_ (values_ at
    // current_ on the way).
    void weightedJacobian(int nActive, const double* weights, const double* upper, double relativeStep);
    // r = W (t - f), its sum of squares.
    double weightedResiduals(const double* targets, const double* weights, const double* f, double* r);

    int n_, m_;
    std::vector<double> current_;            // n: the iterate at the start of an iteration
    std::vector<double> step_;               // n: the step, active variables packed in order
    std::vector<double> values_;             // m: outputs at current_
    std::vector<double> trialValues_;        // m: outputs at the trial point
    std::vector<double> residuals_;          // m: W (t - values_)
    std::vector<double> trialResiduals_;     // m: W (t - trialValues_)
    std::vector<double> gradient_;           // n: weighted Jacobian^T residuals_
    std::vector<double> column_;             // m: one finite-difference column
    std::vector<double> jacobian_;           // m x n: the analytic Jacobian
    std::vector<double> weightedJacobian_;   // m x n: rows weighted, active columns packed
    std::vector<double> normal_;             // n x n: weighted Jacobian^T itself
    std::vector<double> minimumSteps_;       // n: finite-difference floors of the current solve
    std::vector<int> offsets_, permutation_; // n: scratch of the linear solve
    std::vector<int> packed_;                // n: the active variables of the current iteration
    std::vector<double> probe_;              // n: the point of one finite-difference evaluation
    std::vector<double> probeValues_;        // m: the outputs there
};
