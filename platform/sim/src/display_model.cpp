/*
 * Turns 8-bit-derived drive values into emitted XYZ through a fixed chain. First the interaction
 * matrix mixes the drives. Then each channel's tone curve applies, then light loss scales the
 * result. The primary matrix, scaled to the white point, maps light to XYZ, and the black offset
 * and channel-product terms are added last. withNoise optionally jitters the result with Gaussian
 * noise from a generator the caller supplies.
 */
#include "sim/display_model.h"

#include <algorithm>
#include <cmath>

namespace huemaro::sim {

Ramp identityRamp()
{
    Ramp ramp;
    for (auto& channel : ramp)
        for (int i = 0; i < 256; ++i)
            channel[static_cast<size_t>(i)] = static_cast<uint16_t>(i * 257);
    return ramp;
}

double ToneCurve::operator()(double drive) const
{
    drive = std::clamp(drive, 0.0, 1.0);
    // A table of two or more entries is interpolated linearly. For example, with 5 entries and
    // drive 0.6, position is 2.4, so i = 2 and t = 0.4. At drive 1.0, i is capped at 3 and t = 1,
    // which gives the last entry.
    if (table.size() >= 2) {
        const double position = drive * static_cast<double>(table.size() - 1);
        const size_t i = std::min(static_cast<size_t>(position), table.size() - 2);
        const double t = position - static_cast<double>(i);
        return table[i] + (table[i + 1] - table[i]) * t;
    }
    // Without a table, a power law over the offset drive is used. Any non-positive base gives 0;
    // for example, offset -0.1 at drive 0.05 gives a base of about -0.056, which yields 0.
    const double base = (drive + offset) / (1.0 + offset);
    return base <= 0.0 ? 0.0 : std::pow(base, gamma);
}

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

Xyz xyzOf(Chromaticity c, double luminance)
{
    // A zero or negative y has no defined XYZ, so it yields zero instead of dividing by it.
    if (c.y <= 0.0)
        return {};
    return {c.x * luminance / c.y, luminance, (1.0 - c.x - c.y) * luminance / c.y};
}

// Inverts through the adjugate divided by the determinant. It reports failure when |det| < 1e-12.
bool invert(const Matrix& m, Matrix& out)
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
                       - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
                       + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (std::fabs(det) < 1e-12)
        return false;
    out[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    out[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    out[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    out[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    out[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    out[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    out[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    out[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    out[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return true;
}

} // namespace

Matrix DisplayModel::primaryMatrix() const
{
    // Columns: the primaries' XYZ for unit luminance, scaled so that full drive of
    // all three gives the white above the black level.
    Matrix p{};
    const Chromaticity primaries[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c) {
        const Xyz xyz = xyzOf(primaries[c], 1.0);
        p[0][c] = xyz.X;
        p[1][c] = xyz.Y;
        p[2][c] = xyz.Z;
    }
    // The black level is subtracted here because xyzForDrive adds it separately. Full drive
    // therefore lands exactly on whiteLuminance.
    const Xyz w = xyzOf(white, whiteLuminance - blackLuminance);
    Matrix inverse{};
    // Collinear primaries give the zero matrix, so every drive then yields only the black level.
    if (!invert(p, inverse))
        return Matrix{};
    double scale[3];
    for (int c = 0; c < 3; ++c)
        scale[c] = inverse[c][0] * w.X + inverse[c][1] * w.Y + inverse[c][2] * w.Z;
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c)
            p[row][c] *= scale[c];
    return p;
}

Xyz DisplayModel::xyzForDrive(double r, double g, double b) const
{
    // Crosstalk acts on the drive signals, before each channel's tone response.
    const double drive[3] = {r, g, b};
    double light[3];
    for (size_t i = 0; i < 3; ++i) {
        // Row i of `interaction` sets how much each drive leaks into channel i; the identity
        // matrix leaves the drives unchanged.
        const double mixed = interaction[i][0] * drive[0] + interaction[i][1] * drive[1] + interaction[i][2] * drive[2];
        light[i] = tone[i](std::clamp(mixed, 0.0, 1.0));
    }
    applyLightLoss(light);
    const Matrix m = primaryMatrix();
    const Xyz k = xyzOf(black, blackLuminance);
    Xyz out{m[0][0] * light[0] + m[0][1] * light[1] + m[0][2] * light[2] + k.X,
            m[1][0] * light[0] + m[1][1] * light[1] + m[1][2] * light[2] + k.Y,
            m[2][0] * light[0] + m[2][1] * light[1] + m[2][2] * light[2] + k.Z};
    // Each product adds XYZ in proportion to the light of two channels together, which a purely
    // additive matrix cannot express.
    for (const ChannelProduct& p : products) {
        const double both = light[p.first] * light[p.second];
        out.X += p.xyz[0] * both;
        out.Y += p.xyz[1] * both;
        out.Z += p.xyz[2] * both;
    }
    return out;
}

void DisplayModel::applyLightLoss(double (&light)[3]) const
{
    double lost[3] = {0.0, 0.0, 0.0};
    bool any = false;
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j) {
            // Each channel loses a fraction weighted by all three lights. For example,
            // lightLoss[0][1] = 0.1 with green light 0.5 scales red by 0.95.
            lost[i] += lightLoss[i][j] * light[j];
            any = any || lightLoss[i][j] != 0.0;
        }
    // An all-zero lightLoss matrix leaves the light untouched without the multiply pass.
    if (!any)
        return;
    for (size_t i = 0; i < 3; ++i)
        light[i] *= std::max(0.0, 1.0 - lost[i]);
}

Xyz DisplayModel::withNoise(const Xyz& xyz, std::mt19937_64& random) const
{
    if (noise.relative <= 0.0 && noise.absolute <= 0.0)
        return xyz;
    std::normal_distribution<double> unit(0.0, 1.0);
    auto jitter = [&](double v) {
        // Relative and absolute noise combine in quadrature. For example, relative 0.01 and
        // absolute 0.003 at v = 0.4 give σ = √(0.004² + 0.003²) = 0.005. The result is floored at
        // 0.
        const double sigma = std::sqrt(std::pow(noise.relative * v, 2) + std::pow(noise.absolute, 2));
        return std::max(0.0, v + sigma * unit(random));
    };
    return {jitter(xyz.X), jitter(xyz.Y), jitter(xyz.Z)};
}

} // namespace huemaro::sim
