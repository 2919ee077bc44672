#include "profiles/NxoMatrixShaperRun.h"

#include "foundation/numerics/NxoQuantize.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// The inverse stage reads the forward stage's XYZ words (0..2 over 65535)
// at the engine's XYZ scale (1.99997 over 65535).
constexpr double xyzWordsPerUnit = 65535.0 / 2.0;
constexpr double xyzUnitsPerWord = 3.0517586022735946e-05;

void multiply3(const double* a, const double* b, double* c)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            c[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
}

bool noNegativeParts(const double* m)
{
    return std::all_of(m, m + 9, [](double x) { return x >= 0.0; });
}

} // namespace

std::unique_ptr<NxoMatrixShaperRun>
nxoNewMatrixShaperRun(const NxoMatrixTrcRecord& source, const NxoMatrixTrcRecord& destination, const double* adaptation)
{
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double* a = adaptation != nullptr ? adaptation : identity;
    double adapted[9];
    multiply3(a, source.matrix, adapted);
    bool inRange = noNegativeParts(source.matrix) && noNegativeParts(adapted);
    for (int row = 0; row < 3; ++row)
        inRange = inRange && source.matrix[3 * row] + source.matrix[3 * row + 1] + source.matrix[3 * row + 2] <= 2.0;
    if (!inRange)
        return nullptr;
    std::unique_ptr<NxoMatrixShaperRun> run(new (std::nothrow) NxoMatrixShaperRun);
    if (run == nullptr)
        return nullptr;
    double whole[9];
    multiply3(destination.matrix, adapted, whole);
    for (int i = 0; i < 9; ++i)
        run->matrix[static_cast<std::size_t>(i)] = static_cast<float>(whole[i] * xyzWordsPerUnit * xyzUnitsPerWord);
    for (std::size_t c = 0; c < 3; ++c) {
        for (int b = 0; b < 256; ++b) {
            double y = 0.0;
            if (nxoEvalCurve(&source.trc[c], b / 255.0, &y) != nxoNoErr)
                return nullptr;
            run->linear[c][static_cast<std::size_t>(b)] = static_cast<float>(y);
        }
        try {
            run->encode[c].resize(65536);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        for (int i = 0; i < 65536; ++i) {
            double x = 0.0;
            if (nxoEvalCurveInverse(&destination.trc[c], i / 65535.0, &x) != nxoNoErr)
                return nullptr;
            run->encode[c][static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(nxoQuantize16(x, 0.0, 1.0) >> 8);
        }
    }
    return run;
}

void nxoMatrixShaperRunApply(const NxoMatrixShaperRun& run, const std::uint8_t* in, std::size_t inStride,
                             std::uint8_t* out, std::size_t outStride, std::size_t count)
{
    const std::array<float, 9> m = run.matrix;
    const std::uint8_t* encode[3] = {run.encode[0].data(), run.encode[1].data(), run.encode[2].data()};
    for (std::size_t i = 0; i < count; ++i, in += inStride, out += outStride) {
        const float r = run.linear[0][in[0]];
        const float g = run.linear[1][in[1]];
        const float b = run.linear[2][in[2]];
        std::uint8_t result[3];
        for (int k = 0; k < 3; ++k) {
            const float v = m[static_cast<std::size_t>(3 * k)] * r + m[static_cast<std::size_t>(3 * k + 1)] * g
                            + m[static_cast<std::size_t>(3 * k + 2)] * b;
            const float clamped = std::min(std::max(v, 0.0f), 1.0f);
            result[k] = encode[k][static_cast<int>(clamped * 65535.0f + 0.5f)];
        }
        out[0] = result[0];
        out[1] = result[1];
        out[2] = result[2];
    }
}
