// Curve sets: loading 'curv', 'para' and table curves with their presence
// rules, forward and inverse evaluation (LittleCMS's reverse curves beside
// the inverse of curves that turn), and refusal of elements that do not fit
// their data.
#include "foundation/numerics/NxoQuantize.h"
#include "profiles/NxoTagByteOrder.h"
#include "profiles/NxoToneCurves.h"
#include "profiles/tests/real_profiles_testutil.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes para(std::uint16_t type, const std::vector<double>& params)
{
    Bytes b(12 + 4 * params.size(), 0);
    nxoPoke32(b.data(), 0, nxoSig('p', 'a', 'r', 'a'));
    nxoPoke16(b.data(), 8, type);
    for (std::size_t i = 0; i < params.size(); ++i)
        nxoPoke32(b.data(), static_cast<std::uint32_t>(12 + 4 * i),
                  static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(params[i] * 65536))));
    return b;
}

Bytes element(const ToneCurveTag& curve)
{
    return curve.parametricType < 0 ? curvElement(curve.entries)
                                    : para(static_cast<std::uint16_t>(curve.parametricType), curve.params);
}

struct Loaded {
    NxoCurveSet set{};
    NxoErr err;
    Loaded(const Bytes& data, int channels)
    {
        set.present = 1;
        err = nxoLoadCurveSet(data.data(), static_cast<std::uint32_t>(data.size()), channels, &set);
    }
    ~Loaded() { nxoFreeCurveSet(&set); }
};

TEST(ToneCurves, PresenceOfSampledCurves)
{
    std::vector<std::uint16_t> ramp(256);
    for (int l = 0; l < 256; ++l)
        ramp[l] = static_cast<std::uint16_t>(l * 65535 / 255);
    struct Case {
        const char* what;
        Bytes data;
        int present;
    } cases[] = {{"no entries", curvElement({}), 0},
                 {"gamma 1.0", curvElement({0x0100}), 1},
                 {"gamma word 0", curvElement({0}), 0},
                 {"identity ramp", curvElement(ramp), 0},
                 {"bent ramp", curvElement({0, 30000, 65535}), 1}};
    for (const Case& c : cases) {
        Loaded l(c.data, 1);
        ASSERT_EQ(l.err, nxoNoErr) << c.what;
        EXPECT_EQ(l.set.present, c.present) << c.what;
    }
}

TEST(ToneCurves, ParametricFunctions)
{
    const double srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    double y = 0;
    nxoEvalParametricCurve(3, srgb, 0.02, &y);
    EXPECT_DOUBLE_EQ(y, 0.02 / 12.92);
    nxoEvalParametricCurve(3, srgb, 0.5, &y);
    EXPECT_NEAR(y, std::pow((0.5 + 0.055) / 1.055, 2.4), 1e-12);
    nxoEvalParametricCurve(3, srgb, 7.0, &y);
    EXPECT_DOUBLE_EQ(y, 1.0);
    const double flat[4] = {2.0, 0.0, 0.5, 0.25};
    nxoEvalParametricCurve(1, flat, 0.7, &y);
    EXPECT_EQ(y, 0.0);
    nxoEvalParametricCurve(2, flat, 0.7, &y);
    EXPECT_EQ(y, 0.25);
}

TEST(ToneCurves, InverseEvaluation)
{
    Loaded gamma(curvElement({0x0233}), 1); // 2.19921875
    double x = 0;
    nxoEvalCurveInverse(&gamma.set, 0.5, &x);
    EXPECT_NEAR(x, std::pow(0.5, 1 / (0x0233 / 256.0)), 1e-12);
    Loaded zero(curvElement({0}), 1);
    nxoEvalCurveInverse(&zero.set, 0.5, &x);
    EXPECT_EQ(x, 1.0);

    Loaded offset(para(2, {1.0, 1.0, 0.0, 0.2}), 1); // y = x + 0.2
    nxoEvalCurveInverse(&offset.set, 0.1, &x);
    EXPECT_EQ(x, 0.0);
    nxoEvalCurveInverse(&offset.set, 0.6, &x);
    EXPECT_NEAR(x, 0.4, 1e-4); // 0.2 is not exact in s15Fixed16

    Loaded table(curvElement({0, 16384, 65535}), 1);
    double y = 0;
    nxoEvalCurve(&table.set, 0.25, &y);
    nxoEvalCurveInverse(&table.set, y, &x);
    EXPECT_NEAR(x, 0.25, 1e-12);
}

// A negative device's curve, Y = (1 - X)^2.2, inverts as falling (both
// once gave 0 throughout), sampled and parametric; held at 0 above its
// start and at 1 below its end.
TEST(ToneCurves, FallingCurvesInvertAsFalling)
{
    std::vector<std::uint16_t> entries(1024);
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i] = static_cast<std::uint16_t>(std::lround(65535 * std::pow(1 - i / 1023.0, 2.2)));
    const struct {
        const char* what;
        Bytes data;
        double tolerance;
    } cases[] = {{"1024 entries", curvElement(entries), 1e-3}, {"parametric", para(3, {2.2, -1, 1, 0, 0}), 1e-2}};
    for (const auto& c : cases) {
        Loaded l(c.data, 1);
        ASSERT_EQ(l.err, nxoNoErr) << c.what;
        for (double y : {0.001, 0.05, 0.2, 0.5, 0.8, 0.999}) {
            double x = -1;
            nxoEvalCurveInverse(&l.set, y, &x);
            EXPECT_NEAR(x, 1 - std::pow(y, 1 / 2.2), c.tolerance) << c.what << " at " << y;
        }
        for (const auto& [y, end] : {std::pair<double, double>{1.5, 0.0}, {-0.5, 1.0}}) {
            double x = -1;
            nxoEvalCurveInverse(&l.set, y, &x);
            EXPECT_NEAR(x, end, 1e-12) << c.what << " at " << y;
        }
    }
}

// LittleCMS's reverse of a loaded curve: of its table's words, or of its
// parametric function (ICC type t is LittleCMS's t + 1).
cmsToneCurve* lcmsReverse(const NxoCurveSet& set)
{
    cmsToneCurve* curve = nullptr;
    if (set.parametricType > 0) {
        curve = cmsBuildParametricToneCurve(nullptr, set.parametricType, set.values);
    } else {
        std::vector<cmsUInt16Number> words(set.counts[0]);
        for (std::size_t i = 0; i < words.size(); ++i)
            words[i] = static_cast<cmsUInt16Number>(std::lround(set.values[i] * 65535.0));
        curve = cmsBuildTabulatedToneCurve16(nullptr, static_cast<cmsUInt32Number>(words.size()), words.data());
    }
    cmsToneCurve* reverse = curve != nullptr ? cmsReverseToneCurve(curve) : nullptr;
    cmsFreeToneCurve(curve);
    return reverse;
}

// Curves that turn (a droop before the end, a falling curve that rises
// again, a parametric bump), a steep falling parametric curve, a two-entry
// table and a falling parametric curve with a step: every value from -0.05
// to 1.05 inverts into 0..1, within 0.025 of an input that comes nearest to
// it (on a fine grid), and to an input whose value lies as near to it as
// that of LittleCMS's reverse curve, give or take 0.01: the values a droop's
// end does not reach go to its peak, not its end, and (1 - x)^3.5 sends 0
// to 1.
TEST(ToneCurves, InversesComeNearestToTheValue)
{
    constexpr int grid = 20000;
    for (const ToneCurveFixture& f : toneCurveFixtures()) {
        Loaded l(element(f.curve), 1);
        ASSERT_EQ(l.err, nxoNoErr) << f.name;
        const auto value = [&l](double x) {
            double y = 0;
            nxoEvalCurve(&l.set, x, &y);
            return y;
        };
        std::vector<double> forward(grid + 1);
        for (int k = 0; k <= grid; ++k)
            forward[k] = value(double(k) / grid);
        cmsToneCurve* reverse = lcmsReverse(l.set);
        ASSERT_NE(reverse, nullptr) << f.name;
        for (int j = -50; j <= 1050; ++j) {
            const double y = j / 1000.0;
            double x = -1;
            nxoEvalCurveInverse(&l.set, y, &x);
            ASSERT_TRUE(x >= 0 && x <= 1) << f.name << " at " << y << ": " << x;
            double best = HUGE_VAL;
            double near = HUGE_VAL;
            for (int k = 0; k <= grid; ++k) {
                const double miss = std::abs(forward[k] - y);
                best = std::min(best, miss);
                if (std::abs(double(k) / grid - x) <= 0.025)
                    near = std::min(near, miss);
            }
            EXPECT_LE(near, best + 1e-3) << f.name << " at " << y << ": " << x;
            const double theirs = std::abs(value(cmsEvalToneCurveFloat(reverse, static_cast<float>(y))) - y);
            EXPECT_LE(std::abs(value(x) - y), theirs + 0.01) << f.name << " at " << y << ": " << x;
        }
        cmsFreeToneCurve(reverse);
    }
}

// How much farther from each value than the best word could be (every
// word's value searched) the inverse of a table lands, at its worst over
// every word's value.
double worstBeyondBest(const std::vector<std::uint16_t>& entries)
{
    const Loaded l(curvElement(entries), 1);
    EXPECT_EQ(l.err, nxoNoErr);
    const WordValues words(entries);
    double worst = 0.0;
    for (int i = 0; i <= 65535; ++i) {
        const double y = i / 65535.0;
        double x = -1;
        nxoEvalCurveInverse(&l.set, y, &x);
        worst = std::max(worst, words.beyondBest(nxoQuantize16(x, 0.0, 1.0), y));
    }
    return worst;
}

// Measured tables -- a black that reads high, dips, droops, plateaus that
// fall a little, noise at black and noise of the value, whatever amount
// their noise or fall -- invert every value to a word whose value lies
// within 0.0005 of the nearest any word reaches: black to where the table
// reaches 0, not to its first entry. The fixtures' tables, which all turn,
// too.
TEST(ToneCurves, MeasuredTablesInvertToTheNearestValue)
{
    for (const ToneCurveFixture& f : measuredTableFamilies(true))
        EXPECT_LE(worstBeyondBest(f.curve.entries), 0.0005) << f.name;
    for (const ToneCurveFixture& f : toneCurveFixtures()) {
        if (f.curve.parametricType >= 0 || f.curve.entries.size() < 3)
            continue;
        Loaded l(curvElement(f.curve.entries), 1);
        ASSERT_EQ(l.err, nxoNoErr) << f.name;
        EXPECT_NE(l.set.turns, nullptr) << f.name;
        EXPECT_LE(worstBeyondBest(f.curve.entries), 0.0005) << f.name;
    }
}

// Of the segments of a table that turns which hold a value, the inverse
// takes the last where the table ends at or above its start, else the
// first (LittleCMS's reverse curve too), wherever the records it searches
// lie: small tables of levels, dips and turns, every value at a quarter
// word, beside that rule read off the table segment by segment.
TEST(ToneCurves, TurningTablesTakeThePreferredSegment)
{
    const std::vector<std::vector<std::uint16_t>> tables = {
        {3000, 1000, 1000, 5000, 4000, 65535, 60000},
        {65535, 20000, 20000, 30000, 10000, 10000, 0, 500},
        {100, 0, 0, 200, 100, 300, 300, 250, 65535},
        {40000, 40000, 10000, 50000, 40000},
        {0, 65535, 0, 65535, 0},
    };
    for (const auto& entries : tables) {
        Loaded l(curvElement(entries), 1);
        ASSERT_EQ(l.err, nxoNoErr);
        ASSERT_NE(l.set.turns, nullptr);
        const double* t = l.set.values;
        const int n = static_cast<int>(entries.size());
        const bool last = !(t[n - 1] < t[0]);
        const auto [low, high] = std::minmax_element(t, t + n);
        for (int q = -400; q <= 4 * 65535 + 400; ++q) {
            const double y = q / (4 * 65535.0);
            double expected = -1;
            for (int k = 0; k < n - 1 && expected < 0; ++k) {
                const int i = last ? n - 2 - k : k;
                if (std::min(t[i], t[i + 1]) <= y && y <= std::max(t[i], t[i + 1]))
                    expected = t[i] == t[i + 1] ? i + (last ? 1 : 0) : i + (y - t[i]) / (t[i + 1] - t[i]);
            }
            if (expected < 0) {
                const double* extreme = y < *low ? low : high;
                const auto firstOf = std::find(t, t + n, *extreme) - t;
                const auto lastOf =
                    n - 1
                    - (std::find(std::make_reverse_iterator(t + n), std::make_reverse_iterator(t), *extreme)
                       - std::make_reverse_iterator(t + n));
                expected = static_cast<double>(last ? lastOf : firstOf);
            }
            double x = -1;
            nxoEvalCurveInverse(&l.set, y, &x);
            ASSERT_NEAR(x * (n - 1), expected, 1e-9) << entries[0] << "..., y " << y;
        }
    }
}

TEST(ToneCurves, CachedPiecesInvertLikeFreshOnes)
{
    // sRGB's rising curve, a falling one, one that turns and one that steps.
    const Bytes curves[] = {para(3, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}),
                            para(4, {1.0, 1.0, 0.0, -1.0, 1.0, 0.0, 1.0}),
                            para(4, {2.2, 0.4348, 0.4688, 1.5, 0.6, 0, 0}), para(3, {1.0, 1.0, 0.0, 0.9, 1.0})};
    for (const Bytes& data : curves) {
        Loaded cached(data, 1);
        ASSERT_EQ(cached.err, nxoNoErr);
        ASSERT_NE(cached.set.inversePieces, nullptr);
        NxoCurveSet fresh = cached.set;
        fresh.inversePieces = nullptr;
        EXPECT_EQ(nxoCurveTurns(&fresh), nxoCurveTurns(&cached.set));
        for (int k = -10; k <= 1010; ++k) {
            double a = 0;
            double b = 0;
            nxoEvalCurveInverse(&cached.set, k / 1000.0, &a);
            nxoEvalCurveInverse(&fresh, k / 1000.0, &b);
            ASSERT_EQ(a, b) << k;
        }
        double x = 1.0;
        nxoEvalCurveInverse(&cached.set, std::nan(""), &x);
        EXPECT_EQ(x, 0.0);
    }
}

// Parametric curves of every type, concave, steep, clipped, stepping up
// (0.9 x below 1, 1 at 1) and stepping down and turning, Rec. 709 and sRGB:
// every value from -0.05 to 1.05 inverts to an input whose word (as the
// stages round it) gives the value nearest to it of all 65 536 words', or
// within 1 / 65535 of it where the curve turns; a value in a step's gap to
// the nearer side, not to the line below the step. Gamma 0.45 and type 1 of
// a = 1000 are where an inverse interpolated from samples misses most.
TEST(ToneCurves, ParametricInversesReachTheNearestValue)
{
    const std::pair<const char*, Bytes> curves[] = {
        {"gamma 0.45", para(0, {0.45})},
        {"type 1, gamma 0.5", para(1, {0.5, 1.0, 0.0})},
        {"type 1, a = 1000", para(1, {1.0, 1000.0, 0.0})},
        {"type 1, from x = 0.2", para(1, {2.2, 1.25, -0.25})},
        {"type 2, offset to 0.1", para(2, {2.2, 1.0, 0.0, 0.1})},
        {"type 3, a step up at 1", para(3, {1.0, 1.0, 0.0, 0.9, 1.0})},
        {"type 3, Rec. 709", para(3, {1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081})},
        {"type 3, sRGB", para(3, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045})},
        {"type 4, a step down that turns", para(4, {2.2, 1.0, 0.0, 1.0, 0.1, 0.0, -0.02})},
        {"type 4, falling with a step", para(4, {2.2, -1.0, 1.0, -1.0, 0.5, 0.0, 1.0})},
    };
    for (const auto& [what, data] : curves) {
        Loaded l(data, 1);
        ASSERT_EQ(l.err, nxoNoErr) << what;
        std::vector<double> words(65536);
        for (int w = 0; w < 65536; ++w)
            nxoEvalCurve(&l.set, w / 65535.0, &words[static_cast<std::size_t>(w)]);
        std::vector<double> sorted = words;
        std::sort(sorted.begin(), sorted.end());
        for (int j = -50; j <= 1050; ++j) {
            const double y = j / 1000.0;
            const auto above = std::lower_bound(sorted.begin(), sorted.end(), y);
            double best = above != sorted.end() ? *above - y : HUGE_VAL;
            if (above != sorted.begin())
                best = std::min(best, y - *(above - 1));
            double x = -1;
            nxoEvalCurveInverse(&l.set, y, &x);
            ASSERT_TRUE(x >= 0 && x <= 1) << what << " at " << y << ": " << x;
            const double miss = std::abs(words[static_cast<std::size_t>(std::lround(x * 65535))] - y);
            EXPECT_LE(miss, best + 1.0 / 65535) << what << " at " << y << ": " << x;
        }
    }
}

// A type 3 or 4 function steps where its pieces meet further apart than a
// word and than a thousandth of each parameter can move them (Rec. 709's
// constants leave 3.6 words, sRGB's 0.06); it turns where it rises in one
// place or step and falls in another.
TEST(ToneCurves, ParametricStepsAndTurns)
{
    const struct {
        const char* what;
        Bytes data;
        bool steps;
        bool turns;
    } cases[] = {
        {"sRGB", para(3, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}), false, false},
        {"Rec. 709", para(3, {1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081}), false, false},
        {"Rec. 709, its line 1 % steeper", para(3, {1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1.01 / 4.5, 0.081}), true,
         true},
        {"a step up at 1", para(3, {1.0, 1.0, 0.0, 0.9, 1.0}), true, false},
        {"a step down that turns", para(4, {2.2, 1.0, 0.0, 1.0, 0.1, 0.0, -0.02}), true, true},
        {"falling with a step down", para(4, {2.2, -1.0, 1.0, -1.0, 0.5, 0.0, 1.0}), true, false},
        {"a bump", para(4, {2.2, 0.4348, 0.4688, 1.5, 0.6, 0, 0}), true, true},
        {"gamma 2.2", para(0, {2.2}), false, false},
    };
    for (const auto& c : cases) {
        Loaded l(c.data, 1);
        ASSERT_EQ(l.err, nxoNoErr) << c.what;
        EXPECT_EQ(nxoParametricCurveSteps(l.set.parametricType - 1, l.set.values), c.steps) << c.what;
        EXPECT_EQ(nxoCurveTurns(&l.set), c.turns) << c.what;
    }
}

TEST(ToneCurves, TablesOfLookupTableTags)
{
    std::vector<std::uint8_t> words(2 * 4096);
    for (int k = 0; k < 4096; ++k)
        nxoPoke16(words.data(), static_cast<std::uint32_t>(2 * k), static_cast<std::uint16_t>(k * 65535ull / 4095));
    NxoCurveSet set{};
    set.counts[0] = 4096;
    ASSERT_EQ(nxoLoadLut16Curves(words.data(), 1, &set), nxoNoErr);
    EXPECT_EQ(set.present, 0);
    nxoFreeCurveSet(&set);
}

TEST(ToneCurves, RefusesElementsThatDoNotFit)
{
    Bytes longCount = curvElement({1, 2});
    nxoPoke32(longCount.data(), 8, 1000000); // more entries than the data holds
    Bytes huge = curvElement({1, 2});
    nxoPoke32(huge.data(), 8, 70000); // beyond 16-bit counts
    Bytes badType = para(9, {1.0});
    Bytes mixed = curvElement({0x0100});
    const Bytes second = para(0, {2.2});
    mixed.insert(mixed.end(), second.begin(), second.end());
    Bytes unknown = curvElement({0x0100});
    nxoPoke32(unknown.data(), 0, nxoSig('s', 'f', '3', '2'));
    struct Case {
        const char* what;
        const Bytes& data;
        int channels;
        NxoErr expected;
    } cases[] = {{"a count that does not fit the tag", longCount, 1, nxoErrUnexpectedTagType},
                 {"a count beyond 65535", huge, 1, nxoErrUnexpectedTagType},
                 {"a parametric type of 9", badType, 1, nxoErrUnexpectedTagType},
                 {"mixed element types", mixed, 2, nxoErrUnexpectedTagType},
                 {"more channels than elements", second, 2, nxoErrUnexpectedTagType},
                 {"eleven channels", second, 11, nxoErrUnexpectedTagType},
                 {"an unknown type", unknown, 1, nxoErrBadArgument}};
    for (const Case& c : cases) {
        Loaded l(c.data, c.channels);
        EXPECT_EQ(l.err, c.expected) << c.what;
    }
}

} // namespace
