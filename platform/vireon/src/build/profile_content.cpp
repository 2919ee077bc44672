#include "build/profile_content.h"

#include <algorithm>
#include <cmath>

namespace vireon::build {
namespace {

constexpr int kTableGridPoints = 33;

// Drive of one channel at a fractional device value, the curve interpolated linearly.
double driveAt(const std::array<std::uint16_t, 256>& curve, double e)
{
    e = std::clamp(e, 0.0, 255.0);
    const int i = std::min(static_cast<int>(e), 254);
    const double f = e - i;
    return ((1.0 - f) * curve[i] + f * curve[i + 1]) / 65535.0;
}

} // namespace

Vec3 calibratedXyz(const DisplayModel& model, const VideoCurves& curves, const Vec3& rgb, const Vec3& flare)
{
    const Vec3 drive{driveAt(curves[0], rgb[0]), driveAt(curves[1], rgb[1]), driveAt(curves[2], rgb[2])};
    return model.xyz(drive) + flare;
}

ProfileContent describeCalibratedDisplay(const DisplayModel& model, const Calibration& calibration, const Vec3& flare)
{
    ProfileContent content;
    content.videoCurves = calibration.curves;
    const Vec3 black = calibratedXyz(model, calibration.curves, {0, 0, 0}, flare);
    content.white = calibratedXyz(model, calibration.curves, {255, 255, 255}, flare);

    // Each channel alone, above black: its colour at full and its tone curve.
    Mat3 full{};
    std::array<std::array<double, 256>, 3> alone{};
    for (int c = 0; c < 3; ++c) {
        Vec3 rgb{0, 0, 0};
        rgb[c] = 255;
        const Vec3 column = calibratedXyz(model, calibration.curves, rgb, flare) - black;
        for (int r = 0; r < 3; ++r)
            full[r][c] = column[r];
    }
    // Tone curves from the luminance-weighted light of each channel (exact for
    // additive displays, where every channel keeps its chromaticity).
    for (int c = 0; c < 3; ++c) {
        const double top = std::max(full[0][c] + full[1][c] + full[2][c], 1e-12);
        for (int i = 0; i < 256; ++i) {
            Vec3 rgb{0, 0, 0};
            rgb[c] = i;
            const Vec3 light = calibratedXyz(model, calibration.curves, rgb, flare) - black;
            alone[c][i] = std::max(0.0, (light[0] + light[1] + light[2]) / top);
        }
        for (int i = 1; i < 256; ++i)
            alone[c][i] = std::max(alone[c][i], alone[c][i - 1]);
    }
    // Black belongs to the tone curves: black = full * beta, curves (beta + g) / (1 + beta).
    Vec3 beta{};
    if (const auto inv = colour::inverse(full))
        beta = *inv * black;
    content.adaptation = colour::bradford((1.0 / content.white[1]) * content.white, colour::kD50);
    for (int c = 0; c < 3; ++c) {
        const double b = std::max(beta[c], 0.0);
        for (int i = 0; i < 256; ++i)
            content.trc[c][i] = std::clamp((b + alone[c][i]) / (1.0 + b), 0.0, 1.0);
        Vec3 column{full[0][c] * (1.0 + b), full[1][c] * (1.0 + b), full[2][c] * (1.0 + b)};
        column = content.adaptation * ((1.0 / content.white[1]) * column);
        for (int r = 0; r < 3; ++r)
            content.columns[r][c] = column[r];
    }

    if (model.additive())
        return content;
    // The whole cube on a grid even in device values: close to perceptually even,
    // so the interaction near black (where light grows steeply) is followed as well
    // as near white.
    content.gridPoints = kTableGridPoints;
    const int n = kTableGridPoints;
    content.table.reserve(static_cast<std::size_t>(n) * n * n * 3);
    auto device = [n](int k) { return 255.0 * k / (n - 1); };
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b) {
                const Vec3 xyz = calibratedXyz(model, calibration.curves, {device(r), device(g), device(b)}, flare);
                const Vec3 pcs = content.adaptation * ((1.0 / content.white[1]) * xyz);
                for (double v : pcs)
                    content.table.push_back(
                        static_cast<std::uint16_t>(std::clamp(std::lround(v * 32768.0), 0L, 65535L)));
            }
    return content;
}

} // namespace vireon::build
