// sRGB into displays whose parametric tone curves step or have a steep or
// clipped edge, at 8 bits: beside the edge, the byte of each channel (of a
// single pixel, of a run through the compiled chain and of a long run on
// the fastest path) is the byte whose value lies nearest the linear value
// asked for, among all 256; a 16-bit word's high byte may lie across the
// edge from it.
#include "profiles/NxoProfile.h"
#include "profiles/NxoRunGrid.h"
#include "profiles/NxoToneCurves.h"
#include "profiles/NxoTransform.h"
#include "profiles/NxoTransformApply.h"
#include "profiles/tests/lcms_oracle_testutil.h"
#include "profiles/tests/real_profiles_testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string srgb = "/usr/share/color/icc/colord/sRGB.icc";

using Transform = std::unique_ptr<NxoTransform, NxoErr (*)(NxoTransform*)>;

Transform transformOf(NxoProfile* source, NxoProfile* destination)
{
    Transform t(nxoCreateTransform(), nxoDeleteTransform);
    NxoProfile* chain[2] = {source, destination};
    const std::int16_t intents[2] = {1, 1};
    if (nxoBuildTransform(t.get(), 0, 0, 2, chain, intents) != nxoNoErr)
        t.reset();
    return t;
}

struct Case {
    const char* name;
    int type;
    std::vector<double> params;
    // Where the curve steps, or its steep or clipped edge.
    double edge;
};

// The curve's value at every byte (byte * 257, as a pixel's word), and the
// values it takes within a byte's width of its edge, gap included.
struct Curve {
    std::array<double, 256> bytes{};
    double low = HUGE_VAL;
    double high = -HUGE_VAL;

    explicit Curve(const Case& c)
    {
        for (int b = 0; b < 256; ++b)
            nxoEvalParametricCurve(c.type, c.params.data(), b * 257 / 65535.0, &bytes[static_cast<std::size_t>(b)]);
        const double edge = c.edge * 65535.0;
        for (double w = std::max(std::floor(edge) - 256.0, 0.0); w <= std::min(edge + 256.0, 65535.0); w += 1.0) {
            double v = 0.0;
            nxoEvalParametricCurve(c.type, c.params.data(), w / 65535.0, &v);
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }

    // How much farther from y byte b's value lies than the nearest byte's.
    double beyondNearest(int b, double y) const
    {
        double best = HUGE_VAL;
        for (const double v : bytes)
            best = std::min(best, std::abs(v - y));
        return std::abs(bytes[static_cast<std::size_t>(b)] - y) - best;
    }
};

TEST(ParametricBytes, BesideAnEdgeEachByteIsTheNearestToTheValueAsked)
{
    const Case cases[] = {
        // x / 16 below 0.1, then 3 % above it as sRGB's power.
        {"a step up", 4, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 16.0, 0.1, 0.02623, 0.0}, 0.1},
        // 1 - x below 0.5, then (1 - x)^2.2: it falls, stepping down.
        {"falling with a step down", 4, {2.2, -1.0, 1.0, -1.0, 0.5, 0.0, 1.0}, 0.5},
        // 0 up to 0.5, 1000 x - 500 to 1 at 0.501.
        {"a steep edge", 1, {1.0, 1000.0, -500.0}, 0.5},
        // 1000 x, at 1 from 0.001.
        {"steep from 0", 1, {1.0, 1000.0, 0.0}, 0.0},
        // (1.5 x)^2.2, at 1 from x = 2 / 3.
        {"a clipped top", 2, {2.2, 1.5, 0.0, 0.0}, 2 / 3.0},
        // 0.9 x below 1, 1 at 1.
        {"a step up at 1", 3, {1.0, 1.0, 0.0, 0.9, 1.0}, 1.0},
    };
    const OpenedProfile source(srgb);
    const OpenedProfile linear(toneCurveProfile("linear", false, {{}, 0, {1.0}}));
    ASSERT_NE(source.ours, nullptr);
    ASSERT_NE(linear.ours, nullptr);
    // A lattice of sRGB bytes, at least as many as make the fastest path.
    std::vector<std::uint8_t> bytes;
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 5)
                bytes.insert(bytes.end(), {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)});
    const std::size_t count = bytes.size() / 3;
    ASSERT_GE(count, nxoRunGridSampleRun);
    // The linear value each channel asks for: a display of the same
    // primaries with linear curves gives it as a word.
    std::vector<std::uint16_t> asked(bytes.size());
    {
        const Transform t = transformOf(source.ours, linear.ours);
        ASSERT_NE(t, nullptr);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint16_t words[3] = {std::uint16_t(bytes[3 * i] * 257), std::uint16_t(bytes[3 * i + 1] * 257),
                                            std::uint16_t(bytes[3 * i + 2] * 257)};
            ASSERT_EQ(nxoTranslatePixel(words, &asked[3 * i], t.get(), 2), nxoNoErr);
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OpenedProfile destination(
            toneCurveProfile(std::string("bytes_") + std::to_string(&c - cases), false, {{}, c.type, c.params}));
        ASSERT_NE(destination.ours, nullptr);
        const Transform t = transformOf(source.ours, destination.ours);
        ASSERT_NE(t, nullptr);
        const Curve curve(c);
        std::vector<std::uint8_t> single(bytes.size());
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(nxoTranslatePixel(&bytes[3 * i], &single[3 * i], t.get(), 1), nxoNoErr);
        // A short run compiles the chain, a long one makes the fastest path.
        std::vector<std::uint8_t> chain(bytes.size());
        std::vector<std::uint8_t> fastest(bytes.size());
        const std::size_t shortRun = nxoRunGridSampleRun - 1;
        for (std::size_t done = 0; done < count; done += shortRun)
            ASSERT_EQ(nxoTranslatePixels(t.get(), nullptr, &bytes[3 * done], &chain[3 * done],
                                         std::min(shortRun, count - done), 3, 3, 0, 0, 1),
                      nxoNoErr);
        ASSERT_EQ(nxoTranslatePixels(t.get(), nullptr, bytes.data(), fastest.data(), count, 3, 3, 0, 0, 1), nxoNoErr);
        int judged = 0;
        for (const auto& [path, results] :
             {std::pair{"single pixels", &single}, std::pair{"the compiled chain", &chain},
              std::pair{"the fastest path", &fastest}}) {
            double worst = 0.0;
            std::size_t worstAt = 0;
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                // The asked value to within half a word.
                const double y = asked[i] / 65535.0;
                if (y < curve.low - 1e-9 || y > curve.high + 1e-9)
                    continue;
                ++judged;
                const double beyond = curve.beyondNearest((*results)[i], y);
                if (beyond > worst) {
                    worst = beyond;
                    worstAt = i;
                }
            }
            EXPECT_LE(worst, 1.0 / 65535)
                << path << ": sRGB " << int(bytes[worstAt / 3 * 3]) << " " << int(bytes[worstAt / 3 * 3 + 1]) << " "
                << int(bytes[worstAt / 3 * 3 + 2]) << ", channel " << worstAt % 3 << " asks "
                << asked[worstAt] / 65535.0 << ", gets byte " << int((*results)[worstAt]);
        }
        EXPECT_GT(judged, 0);
    }
}

} // namespace
