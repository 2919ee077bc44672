// Channel tone curves: user points over a base, the integer and buffer maps,
// comparison and the parameter tree form.
#include "foundation/NxoParamValues.h"
#include "foundation/numerics/NxoNumericConstants.h"
#include "foundation/tests/param_tree_testutil.h"
#include "print/NxoChannelToneCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

const NxoSignature gray = nxoSigGray;
const NxoSignature cmyk = nxoSigCMYK;

// Each test gets its own block on the heap, compared later byte for byte by memcpy and memcmp.
std::unique_ptr<NxoToneCurves> newCurves()
{
    return std::make_unique<NxoToneCurves>();
}

// Fills a base table from f, entry i at x = i * 100 / 99.
template <typename F>
void fillBase(NxoToneCurves& curves, int channel, F f)
{
    for (int i = 0; i < nxoToneCurveBaseSize; ++i)
        curves.base[channel][i] = f(i * 100.0 / 99.0);
}

// Only sets the count and copies the arrays; nothing is sorted or checked here, so update must run
// before the curve reflects them.
void setPoints(NxoToneCurves& curves, int channel, const std::vector<double>& x, const std::vector<double>& y)
{
    curves.pointCount[channel] = int(x.size());
    std::copy(x.begin(), x.end(), curves.x[channel]);
    std::copy(y.begin(), y.end(), curves.y[channel]);
}

// An S-shaped, strictly increasing curve through seven points.
void setSCurve(NxoToneCurves& curves, int channel)
{
    // The points are symmetric about (50, 50): 6 pairs with 94 and 18 with 82.
    setPoints(curves, channel, {0, 10, 25, 50, 75, 90, 100}, {0, 6, 18, 50, 82, 94, 100});
}

TEST(NxoChannelToneCurves, InitialisersGiveIdentityCurves)
{
    auto c = newCurves();
    // Channel -1 initialises every channel, even those beyond the one gray uses, as pointCount[9]
    // shows; five evenly spaced points end at x = 100.
    ASSERT_EQ(c->initSpline(gray, 5, -1), 0);
    EXPECT_DOUBLE_EQ(c->evaluate(37.5, 0), 37.5);
    EXPECT_EQ(c->map8(128, 0), 128);
    EXPECT_EQ(c->format, 4);
    EXPECT_EQ(c->kind, nxoToneCurveSpline);
    EXPECT_EQ(c->pointCount[9], 5);
    EXPECT_DOUBLE_EQ(c->x[0][4], 100.0);

    // Fewer than two points give the two end points.
    for (int count : {0, 1}) {
        // Channel 3 alone is initialised here; a count of 0 or 1 becomes two points ending at
        // (100, 100).
        ASSERT_EQ(c->initLinear(gray, count, 3), 0);
        EXPECT_EQ(c->pointCount[3], 2);
        EXPECT_EQ(c->kind, nxoToneCurveLinear);
        EXPECT_DOUBLE_EQ(c->y[3][1], 100.0);
    }

    // More than a channel holds: refused after format, signature and kind.
    c->kind = 0;
    EXPECT_EQ(c->initSpline(cmyk, 151, -1), nxoErrBadArgument);
    EXPECT_EQ(c->signature, std::int32_t(cmyk));
    EXPECT_EQ(c->kind, nxoToneCurveSpline);
    EXPECT_EQ(c->pointCount[0], 5);
    // Channel 10 is out of range and is refused even with a valid count.
    EXPECT_EQ(c->initSpline(cmyk, 4, 10), nxoErrBadArgument);
}

TEST(NxoChannelToneCurves, UserPointsHoldWhateverTheBase)
{
    struct Base {
        const char* name;
        double (*f)(double);
    };
    const Base bases[] = {{"zero", [](double) { return 0.0; }},
                          {"ramp", [](double x) { return x; }},
                          {"root", [](double x) { return 10.0 * std::sqrt(x); }},
                          {"wave", [](double x) { return 50.0 + 40.0 * std::sin(x / 9.0); }}};
    std::mt19937 random(51);
    for (auto init : {&NxoToneCurves::initSpline, &NxoToneCurves::initLinear}) {
        for (const Base& base : bases) {
            auto c = newCurves();
            ASSERT_EQ(((*c).*init)(cmyk, 2, -1), 0);
            for (int ch = 0; ch < 4; ++ch) {
                fillBase(*c, ch, base.f);
                // Random points, sorted x: some channels fill the whole capacity.
                const int count = ch == 3 ? nxoToneCurveMaxPoints : 3 + ch * 5;
                std::vector<double> x(count), y(count);
                std::uniform_real_distribution<double> percent(0.0, 100.0);
                for (int j = 0; j < count; ++j)
                    x[j] = j * 100.0 / (count - 1) + (j > 0 && j < count - 1 ? percent(random) * 0.2 / count : 0.0);
                for (double& v : y)
                    v = percent(random);
                setPoints(*c, ch, x, y);
            }
            ASSERT_EQ(c->update(-1), 0);
            // Every user point is met to 1e-12 for each base and both kinds, so update fits the
            // difference from the base, not the points alone.
            for (int ch = 0; ch < 4; ++ch)
                for (int j = 0; j < c->pointCount[ch]; ++j)
                    EXPECT_NEAR(c->evaluate(c->x[ch][j], ch), c->y[ch][j], 1e-12)
                        << base.name << " kind " << c->kind << " channel " << ch << " point " << j;
        }
    }
}

TEST(NxoChannelToneCurves, BaseAloneAndResetToBase)
{
    auto c = newCurves();
    ASSERT_EQ(c->initSpline(gray, 2, -1), 0);
    fillBase(*c, 0, [](double x) { return x; });
    // The two initial points lie on the identity, as does this base, so the curve is the identity.
    ASSERT_EQ(c->update(0), 0);
    for (double x : {0.0, 0.5, 33.3, 99.99, 100.0})
        EXPECT_NEAR(c->evaluate(x, 0), x, 1e-12);
    const auto before = *c;
    ASSERT_EQ(c->resetToBase(0), 0);
    // Resetting to an identity base leaves the block byte-equal to before.
    EXPECT_EQ(c->equals(before, -1), 1);

    // A curved base: after the reset the curve is that base.
    fillBase(*c, 0, [](double x) { return x * x / 100.0; });
    setSCurve(*c, 0);
    ASSERT_EQ(c->resetToBase(0), 0);
    for (double x : {5.0, 40.0, 77.0})
        EXPECT_NEAR(c->evaluate(x, 0), c->baseValue(0, x), 1e-9);
    // The base is sampled, so x squared over 100 at 50 is only met to 0.01; past 100 the last
    // value, 100, holds.
    EXPECT_NEAR(c->baseValue(0, 50.0), 25.0, 0.01);
    EXPECT_DOUBLE_EQ(c->baseValue(0, 150.0), 100.0);
}

TEST(NxoChannelToneCurves, InverseFollowsTheCurve)
{
    auto c = newCurves();
    ASSERT_EQ(c->initSpline(gray, 2, -1), 0);
    setSCurve(*c, 0);
    ASSERT_EQ(c->update(0), 0);
    for (double x = 0.0; x <= 100.0; x += 0.7)
        EXPECT_NEAR(c->inverse(c->evaluate(x, 0), 0), x, 1e-4) << x;

    // Beyond the curve's range the search ends at its ends.
    setPoints(*c, 0, {0, 100}, {20, 80});
    ASSERT_EQ(c->update(0), 0);
    EXPECT_NEAR(c->inverse(5.0, 0), 0.0, 1e-4);
    EXPECT_NEAR(c->inverse(95.0, 0), 100.0, 1e-4);
}

// Expects the round trips of the codes to come back within one step where the
// first map tells codes apart: forward first where the curve rises at least
// one step per step, backward first where it rises at most one.
template <typename Forward, typename Backward>
void expectRoundTripsWithinOneStep(const NxoToneCurves& c, int codes, double perPercent, Forward forward,
                                   Backward backward)
{
    // A central difference over one code width, measured in percent per percent, so slope 1 means
    // one code out per code in.
    const auto slope = [&](double x) {
        const double h = 0.5 / perPercent;
        return (c.evaluate(x + h, 0) - c.evaluate(x - h, 0)) / (2.0 * h);
    };
    for (int code = 0; code < codes; ++code) {
        if (slope(code / perPercent) >= 1.0) {
            EXPECT_LE(std::abs(backward(forward(code)) - code), 1) << "forward first, code " << code;
        }
        // Backward first is checked where the slope at the inverse point is at most one, since
        // there the backward map tells codes apart.
        if (slope(c.inverse(code / perPercent, 0)) <= 1.0) {
            EXPECT_LE(std::abs(forward(backward(code)) - code), 1) << "backward first, code " << code;
        }
    }
}

TEST(NxoChannelToneCurves, IntegerMapsInvertWithinOneStep)
{
    auto c = newCurves();
    ASSERT_EQ(c->initSpline(gray, 2, -1), 0);
    // The identity leaves every code alone, though code / 655.35 x 655.35
    // often lands a hair below the code.
    for (int v = 0; v < 65536; ++v) {
        ASSERT_EQ(c->map16(std::uint16_t(v), 0), v);
        ASSERT_EQ(c->inverseMap16(std::uint16_t(v), 0), v);
    }
    for (int v = 0; v < 256; ++v) {
        ASSERT_EQ(c->map8(std::uint8_t(v), 0), v);
        ASSERT_EQ(c->inverseMap8(std::uint8_t(v), 0), v);
    }
    // First the identity, then the S curve, with the same round-trip checks.
    for (bool identity : {true, false}) {
        if (!identity) {
            setSCurve(*c, 0);
            ASSERT_EQ(c->update(0), 0);
        }
        expectRoundTripsWithinOneStep(
            *c, 256, 2.55, [&](int v) { return int(c->map8(std::uint8_t(v), 0)); },
            [&](int v) { return int(c->inverseMap8(std::uint8_t(v), 0)); });
        expectRoundTripsWithinOneStep(
            *c, 65536, 655.35, [&](int v) { return int(c->map16(std::uint16_t(v), 0)); },
            [&](int v) { return int(c->inverseMap16(std::uint16_t(v), 0)); });
    }
    EXPECT_EQ(c->map8(0, 0), 0);
    EXPECT_EQ(c->map8(255, 0), 255);
}

TEST(NxoChannelToneCurves, BuffersAgreeWithSingleValues)
{
    auto c = newCurves();
    ASSERT_EQ(c->initSpline(cmyk, 2, -1), 0);
    for (int ch = 0; ch < 4; ++ch) {
        fillBase(*c, ch, [ch](double x) { return x * (1.0 - 0.1 * ch); });
        setSCurve(*c, ch);
        // The fourth y differs per channel, 40, 45, 50 and 55, so a channel mix-up would show.
        c->y[ch][3] = 40.0 + 5.0 * ch;
    }
    ASSERT_EQ(c->update(-1), 0);
    const int pixels = 300;
    const int gap = 2; // two further elements after each pixel's four channels
    const int stride = 4 + gap;
    std::vector<std::uint8_t> source8(pixels * stride);
    std::vector<std::uint16_t> source16(pixels * stride);
    for (std::size_t i = 0; i < source8.size(); ++i) {
        // The products wrap to spread values across the whole 8- and 16-bit range.
        source8[i] = std::uint8_t(i * 37);
        source16[i] = std::uint16_t(i * 4099);
    }
    // 7 marks elements never written, so a write into the gap would be caught.
    std::vector<std::uint8_t> out8(source8.size(), 7);
    std::vector<std::uint16_t> out16(source16.size(), 7), inv16(source16.size(), 7);
    ASSERT_EQ(c->apply8(source8.data(), out8.data(), pixels, gap), 0);
    ASSERT_EQ(c->apply16(source16.data(), out16.data(), pixels, gap), 0);
    ASSERT_EQ(c->applyInverse16(source16.data(), inv16.data(), pixels, gap), 0);
    for (int p = 0; p < pixels; ++p) {
        for (int j = 0; j < 4; ++j) {
            const int i = p * stride + j;
            ASSERT_EQ(out8[i], c->map8(source8[i], j)) << p << "/" << j;
            ASSERT_EQ(out16[i], c->map16(source16[i], j)) << p << "/" << j;
            ASSERT_EQ(inv16[i], c->inverseMap16(source16[i], j)) << p << "/" << j;
        }
        for (int j = 4; j < stride; ++j) // the gap is skipped, not written
            ASSERT_EQ(out8[p * stride + j], 7);
    }
    // In place gives the same.
    ASSERT_EQ(c->apply8(source8.data(), source8.data(), pixels, gap), 0);
    for (int p = 0; p < pixels; ++p)
        for (int j = 0; j < 4; ++j)
            ASSERT_EQ(source8[p * stride + j], out8[p * stride + j]);
    // A null source and a negative pixel count are both refused.
    EXPECT_EQ(c->apply8(nullptr, out8.data(), 1, 0), nxoErrBadArgument);
    EXPECT_EQ(c->apply16(source16.data(), out16.data(), -1, 0), nxoErrBadArgument);
}

TEST(NxoChannelToneCurves, EqualsLooksAtTheChosenChannels)
{
    auto c = newCurves();
    ASSERT_EQ(c->initLinear(cmyk, 4, -1), 0);
    setSCurve(*c, 1);
    ASSERT_EQ(c->update(-1), 0);
    auto copy = newCurves();
    // A byte copy, so every channel starts equal.
    std::memcpy(copy.get(), c.get(), sizeof(NxoToneCurves));
    for (int ch = -1; ch < nxoToneCurveChannels; ++ch)
        EXPECT_EQ(c->equals(*copy, ch), 1) << ch;

    // A change of 1e-9 in channel 3's base makes channel 3 and -1 unequal but leaves channel 2
    // equal: the comparison is exact and per channel.
    copy->base[3][17] += 1e-9;
    EXPECT_EQ(c->equals(*copy, 3), 0);
    EXPECT_EQ(c->equals(*copy, -1), 0);
    EXPECT_EQ(c->equals(*copy, 2), 1);

    std::memcpy(copy.get(), c.get(), sizeof(NxoToneCurves));
    // A different kind or signature makes even channel 0 unequal, so both are compared whatever
    // the channel.
    copy->kind = nxoToneCurveSpline;
    EXPECT_EQ(c->equals(*copy, 0), 0);
    copy->kind = c->kind;
    copy->signature = std::int32_t(gray);
    EXPECT_EQ(c->equals(*copy, 0), 0);
}

TEST(NxoChannelToneCurves, ParameterTreeRoundTrip)
{
    auto c = newCurves();
    ASSERT_EQ(c->initSpline(cmyk, 3, -1), 0);
    for (int ch = 0; ch < 4; ++ch)
        fillBase(*c, ch, [ch](double x) { return x / (ch + 1); });
    setSCurve(*c, 2);
    // One third has no short decimal form, so the exact equality after reading shows write keeps
    // full precision.
    c->x[0][1] = 1.0 / 3.0; // not a short decimal
    ASSERT_EQ(c->update(-1), 0);
    Tree tree = newTree();
    ASSERT_EQ(c->write(tree.get()), 0);
    EXPECT_EQ(nxoParamGetInt(tree.get(), "DataType", 0), std::int32_t(cmyk));
    // CMYK uses channels 0 to 3, so no group "4" is written.
    EXPECT_EQ(nxoParamTreeFindGroup(tree.get(), "4"), nullptr); // only the signature's channels
    const NxoParamTree* channel2 = nxoParamTreeFindGroup(tree.get(), "2");
    ASSERT_NE(channel2, nullptr);
    // Channel 2 has setSCurve's seven points; entry "3" of CurveY is its fourth y, 50.
    EXPECT_EQ(nxoParamGetInt(channel2, "nPoints", 0), 7);
    EXPECT_DOUBLE_EQ(nxoParamGetDouble(nxoParamTreeFindGroup(channel2, "CurveY"), "3", 0), 50.0);

    // Read into a block with the same base and kind but identity points.
    auto back = newCurves();
    ASSERT_EQ(back->initSpline(cmyk, 3, -1), 0);
    std::memcpy(back->base, c->base, sizeof c->base);
    ASSERT_EQ(back->read(tree.get(), 1), 0);
    EXPECT_EQ(back->equals(*c, -1), 1);

    // Writing again over the tree with fewer points leaves no stale entries.
    ASSERT_EQ(c->initSpline(cmyk, 2, 2), 0);
    ASSERT_EQ(c->write(tree.get()), 0);
    EXPECT_EQ(nxoParamExists(nxoParamTreeFindGroup(nxoParamTreeFindGroup(tree.get(), "2"), "CurveX"), "3"), 0);
}

TEST(NxoChannelToneCurves, ReadRefusesWithoutChangingTheBlock)
{
    auto c = newCurves();
    ASSERT_EQ(c->initSpline(cmyk, 2, -1), 0);
    setSCurve(*c, 1);
    ASSERT_EQ(c->update(-1), 0);
    Tree good = newTree();
    ASSERT_EQ(c->write(good.get()), 0);

    auto target = newCurves();
    ASSERT_EQ(target->initSpline(cmyk, 4, -1), 0);
    const auto before = *target;

    // Another colour space: refused under the check, read without it.
    Tree other = newTree();
    ASSERT_EQ(c->write(other.get()), 0);
    ASSERT_EQ(nxoParamSetInt(other.get(), "DataType", std::int32_t(nxoSigRGB)), 0);
    // With the check on, the RGB DataType is refused and the block is untouched.
    EXPECT_EQ(target->read(other.get(), 1), nxoErrWrongDataType);
    EXPECT_EQ(target->equals(before, -1), 1);

    struct Case {
        const char* what;
        const char* channel;
        const char* group; // null: "nPoints" itself
        const char* entry;
        const char* value;
        NxoErr expected;
    };
    // Each case copies the good tree and changes one entry of channel 1's S curve, whose x are 0,
    // 10, 25, 50, 75, 90, 100: x[2] = 10 repeats x[1], and x[4] = 20 falls below x[3] = 50.
    const Case cases[] = {
        {"too many points", "1", nullptr, "nPoints", "151", nxoErrBadArgument},
        {"one point", "1", nullptr, "nPoints", "1", nxoErrBadArgument},
        {"x repeated", "1", "CurveX", "2", "10", nxoErrMatrixOrder},
        {"x unsorted", "1", "CurveX", "4", "20", nxoErrMatrixOrder},
        {"y not a number", "1", "CurveY", "3", "nan", nxoErrBadArgument},
        {"x infinite", "1", "CurveX", "5", "inf", nxoErrBadArgument},
        {"y beyond the double range", "1", "CurveY", "2", "1e999", nxoErrBadArgument},
        {"y above 100", "1", "CurveY", "3", "100.5", nxoErrBadArgument},
        {"x below 0", "1", "CurveX", "0", "-1", nxoErrBadArgument},
    };
    for (const Case& k : cases) {
        Tree bad = newTree();
        ASSERT_EQ(nxoParamTreeCopy(good.get(), bad.get(), 1), 0);
        NxoParamTree* channel = nxoParamTreeFindGroup(bad.get(), k.channel);
        ASSERT_NE(channel, nullptr);
        if (k.group)
            channel = nxoParamTreeFindGroup(channel, k.group);
        ASSERT_EQ(nxoParamSetText(channel, k.entry, k.value), 0);
        // Each refusal leaves the block equal to its snapshot, so the tree is checked before
        // anything is copied into the block.
        EXPECT_EQ(target->read(bad.get(), 0), k.expected) << k.what;
        EXPECT_EQ(target->equals(before, -1), 1) << k.what;
    }
    // With the check off the RGB tree is read, yet signature stays CMYK, so reading without the
    // check does not take DataType.
    ASSERT_EQ(target->read(other.get(), 0), 0);
    EXPECT_EQ(target->pointCount[1], 7);
    EXPECT_EQ(target->signature, std::int32_t(cmyk));
}

TEST(NxoChannelToneCurves, UpdateRefusesBadPoints)
{
    auto c = newCurves();
    ASSERT_EQ(c->initSpline(cmyk, 2, -1), 0);
    setSCurve(*c, 0);
    setSCurve(*c, 2);
    ASSERT_EQ(c->update(-1), 0);
    const auto fitted = *c;
    // Channel 1 fails: it and the channels after it keep their residuals.
    setPoints(*c, 1, {0, 50, 50, 100}, {0, 40, 60, 100});
    c->y[2][3] = 30.0;
    EXPECT_EQ(c->update(-1), nxoErrMatrixOrder);
    // residual[k][1] and residual[k][2] match the fitted copy, so update stopped at channel 1
    // before writing.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(std::memcmp(c->residual[k][1], fitted.residual[k][1], sizeof c->residual[k][1]), 0);
        EXPECT_EQ(std::memcmp(c->residual[k][2], fitted.residual[k][2], sizeof c->residual[k][2]), 0);
    }
    c->x[1][2] = 70.0;
    c->y[1][1] = std::nan("");
    EXPECT_EQ(c->update(1), nxoErrBadArgument);
    c->y[1][1] = 40.0;
    // 200 points exceed the capacity and are refused.
    c->pointCount[1] = 200;
    EXPECT_EQ(c->update(1), nxoErrBadArgument);
    c->pointCount[1] = 4;
    EXPECT_EQ(c->update(-1), 0);
    // Once channel 1 is valid, the update reaches channel 2 and its new y of 30 at x = 50 holds.
    EXPECT_NEAR(c->evaluate(50.0, 2), 30.0, 1e-12);
    // Channel 11 is out of range.
    EXPECT_EQ(c->update(11), nxoErrBadArgument);
}

} // namespace
