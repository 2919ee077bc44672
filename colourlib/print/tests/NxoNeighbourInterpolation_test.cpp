#include "scattered_data_testutil.h"

#include "colour/NxoSignatures.h"
#include "print/NxoLocalRegression.h"
#include "print/NxoNeighbourInterpolation.h"
#include "print/NxoNeighbourSearch.h"

#include "foundation/numerics/NxoLeastSquares.h"
#include "foundation/numerics/NxoVector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace {

constexpr double pi = 3.14159265358979323846;

NxoColorValues record(const std::vector<double>& values)
{
    NxoColorValues r{};
    std::copy(values.begin(), values.end(), r.v);
    return r;
}

std::vector<int> search(NxoNeighbourSearch strategy, const TestChartDataInterface* set, const std::vector<double>& q)
{
    const NxoColorValues query = record(q);
    int count = -1;
    std::int32_t indices[nxoMaxNeighbours];
    EXPECT_EQ(strategy(set, &query, &count, indices), nxoNoErr);
    return std::vector<int>(indices, indices + std::max(count, 0));
}

std::vector<int> sorted(std::vector<int> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// Printer charts: CMY grids and the Lab the model prints them in.
struct Paired {
    ChartPtr device, measured;
};

Paired printerChart(int steps, NxoSignature deviceSignature = nxoSigCMY, double scale = 1.0)
{
    Points cmy = gridPoints(3, steps), lab, device;
    for (const auto& p : cmy) {
        lab.push_back(printerLab(p));
        device.push_back({p[0] * scale, p[1] * scale, p[2] * scale});
    }
    return {makeSet(deviceSignature, device), makeSet(nxoSigLab, lab)};
}

TEST(NxoNeighbourSearch, HandMadeSets)
{
    // A line: patches at 3, 4, 7 and 9 around the query 5; 3 lies behind 4
    // and 9 behind 7.
    const ChartPtr line = makeSet(nxoSigGray, {{3}, {4}, {7}, {9}});
    // A plane: s = (52, 53) lies exactly on the plane through j = (52, 50)
    // across its offset from the query (50, 50): a tie.
    const ChartPtr plane = makeSet(nxoNColorSignature(2), {{52, 50}, {52, 53}});
    struct Case {
        const char* what;
        NxoNeighbourSearch strategy;
        const TestChartDataInterface* set;
        std::vector<double> query;
        std::vector<int> expected;
        bool ordered;
    } cases[] = {
        {"visible", nxoNeighboursVisible, line.get(), {5}, {1, 2}, true},
        {"visible, all patches", nxoNeighboursVisibleAll, line.get(), {5}, {1, 2}, false},
        {"visible, lenient", nxoNeighboursVisibleLenient, line.get(), {5}, {1, 2}, false},
        {"influence", nxoNeighboursInfluence, line.get(), {5}, {1, 2}, true},
        {"nearest k", nxoNeighboursNearestK, line.get(), {5}, {0, 1, 2, 3}, false},
        {"orthants", nxoNeighboursByOrthant, line.get(), {5}, {1, 2}, true},
        {"hit, visible", nxoNeighboursVisible, line.get(), {7}, {2}, true},
        {"hit, all patches", nxoNeighboursVisibleAll, line.get(), {7 + 1e-4}, {2}, true},
        {"hit, lenient", nxoNeighboursVisibleLenient, line.get(), {7}, {2}, true},
        {"hit, influence", nxoNeighboursInfluence, line.get(), {7}, {2}, true},
        {"no hit rule, nearest k", nxoNeighboursNearestK, line.get(), {7}, {0, 1, 2, 3}, false},
        {"hit, orthants", nxoNeighboursByOrthant, line.get(), {7}, {2}, true},
        {"tie, all patches: behind", nxoNeighboursVisibleAll, plane.get(), {50, 50}, {0}, true},
        {"tie, lenient: both", nxoNeighboursVisibleLenient, plane.get(), {50, 50}, {0, 1}, false},
        {"tie, visible: both", nxoNeighboursVisible, plane.get(), {50, 50}, {0, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int> found = search(c.strategy, c.set, c.query);
        EXPECT_EQ(c.ordered ? found : sorted(found), c.expected);
    }
}

// 100 patches on a circle tie for the farthest; a later, nearer patch
// replaces the first of them (which then would lie behind it).
TEST(NxoNeighbourSearch, DefaultReplacesTheFirstFarthest)
{
    Points points;
    for (int i = 0; i < 100; ++i)
        points.push_back({50 + 10 * std::cos(2 * pi * i / 100), 50 + 10 * std::sin(2 * pi * i / 100)});
    points.push_back({50 + 9.99, 50});
    const ChartPtr set = makeSet(nxoNColorSignature(2), points);
    const std::vector<int> found = search(nxoNeighboursVisible, set.get(), {50, 50});
    ASSERT_EQ(found.size(), 100u);
    EXPECT_EQ(found[0], 100);
    EXPECT_EQ(std::count(found.begin(), found.end(), 0), 0);
    EXPECT_EQ(std::count(found.begin(), found.end(), 99), 1);
    // The same 100 patches alone are all taken.
    points.pop_back();
    const ChartPtr hundred = makeSet(nxoNColorSignature(2), points);
    EXPECT_EQ(search(nxoNeighboursVisible, hundred.get(), {50, 50}).size(), 100u);
}

// The default search (and its index) against a plain restatement of its rule (the 100
// nearest kept in slots, a nearer patch replacing the first slot at the
// farthest distance, then nearest first, dropping what lies behind): the
// same neighbours in the same order, on grids full of ties and on random
// sets.
std::vector<int> visibleByRule(const Points& points, const std::vector<double>& q)
{
    const int n = int(q.size());
    struct Kept {
        int index;
        std::vector<double> o;
        double lengthSq;
    };
    auto offset = [&](int i) {
        Kept k{i, std::vector<double>(n), 0.0};
        for (int c = 0; c < n; ++c)
            k.o[c] = points[i][c] - q[c];
        for (double v : k.o)
            k.lengthSq += v * v;
        return k;
    };
    std::vector<Kept> kept;
    double farthest = -1.0;
    for (int i = 0; i < int(points.size()); ++i) {
        const Kept k = offset(i);
        if (k.lengthSq < 1.2e-6)
            return {i};
        if (kept.size() < 100) {
            kept.push_back(k);
            farthest = std::max(farthest, k.lengthSq);
        } else if (k.lengthSq < farthest) {
            for (Kept& slot : kept)
                if (std::fabs(slot.lengthSq - farthest) <= 1.2e-6) {
                    slot = k;
                    break;
                }
            farthest = -1.0;
            for (const Kept& slot : kept)
                farthest = std::max(farthest, slot.lengthSq);
        }
    }
    std::vector<int> out;
    while (!kept.empty()) {
        std::size_t nearest = 0;
        for (std::size_t i = 1; i < kept.size(); ++i)
            if (kept[i].lengthSq < kept[nearest].lengthSq)
                nearest = i;
        const Kept chosen = kept[nearest];
        kept[nearest] = kept.back();
        kept.pop_back();
        out.push_back(chosen.index);
        for (std::size_t i = 0; i < kept.size();) {
            double dot = 0.0;
            for (int c = 0; c < n; ++c)
                dot += kept[i].o[c] * chosen.o[c];
            if (dot - 1.2e-6 > chosen.lengthSq) {
                kept[i] = kept.back();
                kept.pop_back();
            } else {
                ++i;
            }
        }
    }
    return out;
}

TEST(NxoNeighbourSearch, DefaultFollowsItsRuleExactly)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> percent(0.0, 100.0);
    Points scattered;
    for (int i = 0; i < 1500; ++i)
        scattered.push_back({percent(random), percent(random), percent(random), percent(random)});
    // Grid queries on grid planes tie many patches at one distance; the
    // grid moved by a few 1e-9 makes those distances differ by less than
    // the tie tolerance, so the slot replaced is often not the farthest.
    Points nearTies = gridPoints(4, 6);
    std::uniform_real_distribution<double> jitter(-4e-9, 4e-9);
    for (auto& p : nearTies)
        for (double& v : p)
            v += jitter(random);
    // One index over every set: rebuilt, it forgets the answers it
    // remembered for the other set (the first query repeats the last).
    NxoNeighbourIndex index;
    std::vector<double> q(4);
    for (const Points& points : {gridPoints(4, 6), scattered, nearTies}) {
        const ChartPtr set = makeSet(nxoSigCMYK, points);
        ASSERT_EQ(index.build(set.get()), nxoNoErr);
        for (int t = 0; t < 200; ++t) {
            for (double& v : q)
                v = t == 0 && points.size() == scattered.size() ? v
                    : t % 2                                     ? percent(random)
                            : 20.0 * std::floor(percent(random) / 20.0) + (t % 4 ? 10.0 : 0.0);
            // On the plane where channels 0 and 1 agree each grid patch ties
            // with its mirror image, among the neighbours chosen too.
            if (t % 3 == 1)
                q[1] = q[0];
            const std::vector<int> found = search(nxoNeighboursVisible, set.get(), q);
            EXPECT_EQ(found, visibleByRule(points, q)) << t;
            // The index finds the same, and again from memory.
            const NxoColorValues query = record(q);
            for (int again = 0; again < 2; ++again) {
                int count = -1;
                std::int32_t indices[nxoMaxNeighbours];
                ASSERT_EQ(index.search(&query, &count, indices), nxoNoErr);
                EXPECT_EQ(std::vector<int>(indices, indices + count), found) << t << " " << again;
            }
        }
    }
}

// The 100th and 101st nearest within the tie of each other: the rule keeps
// the farther one (the nearer was in the first slot within the tie of the
// farthest when a nearer patch came), and the index must too.
TEST(NxoNeighbourSearch, IndexKeepsTheRulesChoiceAtANearTie)
{
    Points points;
    for (int i = 0; i < 98; ++i) {
        const double r = 1.0 + 0.01 * i;
        points.push_back({50 + r * std::cos(pi / 3 * i / 98), 50 + r * std::sin(pi / 3 * i / 98)});
    }
    const double nearer = 10.0, farther = std::sqrt(100.0 + 5e-7);
    points.push_back({50 + nearer * std::cos(pi), 50 + nearer * std::sin(pi)});
    points.push_back({50 + farther * std::cos(1.1 * pi), 50 + farther * std::sin(1.1 * pi)});
    points.push_back({50, 50 + std::sqrt(50.0)});
    const ChartPtr set = makeSet(nxoNColorSignature(2), points);
    const std::vector<double> q = {50, 50};
    const std::vector<int> found = search(nxoNeighboursVisible, set.get(), q);
    EXPECT_EQ(found, visibleByRule(points, q));
    EXPECT_EQ(std::count(found.begin(), found.end(), 98), 0);
    EXPECT_EQ(std::count(found.begin(), found.end(), 99), 1);
    NxoNeighbourIndex index;
    ASSERT_EQ(index.build(set.get()), nxoNoErr);
    const NxoColorValues query = record(q);
    int count = -1;
    std::int32_t indices[nxoMaxNeighbours];
    ASSERT_EQ(index.search(&query, &count, indices), nxoNoErr);
    EXPECT_EQ(std::vector<int>(indices, indices + count), found);
}

TEST(NxoNeighbourSearch, ProcessWideChoice)
{
    EXPECT_TRUE(nxoNeighbourSearchIsDefault());
    EXPECT_EQ(nxoCurrentNeighbourSearch(), nxoNeighboursVisible);
    nxoSetNeighbourSearch(0);
    EXPECT_FALSE(nxoNeighbourSearchIsDefault());
    EXPECT_EQ(nxoCurrentNeighbourSearch(), nxoNeighboursVisibleAll);
    nxoSetNeighbourSearch(1);
    EXPECT_TRUE(nxoNeighbourSearchIsDefault());
}

TEST(NxoNeighbourInterpolation, BadInput)
{
    const Paired chart = printerChart(3);
    const ChartPtr shorter = makeSet(nxoSigLab, {{50, 0, 0}});
    const ChartPtr empty = makeSet(nxoSigCMY, {});
    const ChartPtr spectra = makeSet(nxoSigSpectrum, Points(5, std::vector<double>(36, 0.5)));
    const NxoColorValues query = record({20, 30, 40});
    const NxoColorValues nan = record({20, std::numeric_limits<double>::quiet_NaN(), 40});
    NxoColorValues out{};
    double residual = 0, values[16] = {};
    int flag = -1;
    EXPECT_EQ(nxoNeighbourInterpolate(chart.device.get(), shorter.get(), &query, &out, nullptr, nullptr),
              nxoErrChartIndex);
    EXPECT_EQ(nxoNeighbourInterpolate(empty.get(), empty.get(), &query, &out, nullptr, nullptr), nxoErrBadArgument);
    EXPECT_EQ(nxoNeighbourInterpolate(chart.device.get(), chart.measured.get(), &nan, &out, nullptr, nullptr),
              nxoErrBadArgument);
    EXPECT_EQ(nxoNeighbourInterpolate(spectra.get(), spectra.get(), &query, &out, nullptr, nullptr),
              nxoErrChartTooManyChannels);
    EXPECT_EQ(nxoNeighbourInterpolateWithin(chart.device.get(), nullptr, &query, &out, 1, &flag), nxoErrBadArgument);
    EXPECT_EQ(flag, -1);
    EXPECT_EQ(nxoNeighbourResidual(nullptr, &query, &residual), nxoErrBadArgument);
    EXPECT_EQ(nxoLocalRegression(chart.device.get(), shorter.get(), &query, values, 1, &flag), nxoErrChartIndex);
    EXPECT_EQ(nxoLocalRegression(chart.device.get(), chart.measured.get(), &nan, values, 1, &flag), nxoErrBadArgument);
    const ChartPtr three = makeSet(nxoSigCMY, {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}});
    const ChartPtr threeLab = makeSet(nxoSigLab, {{50, 0, 0}, {40, 0, 0}, {30, 0, 0}});
    EXPECT_EQ(nxoLocalRegression(three.get(), threeLab.get(), &query, values, 1, &flag), nxoErrTooFewPatches);
    const std::int32_t outside[] = {0, 27};
    EXPECT_EQ(nxoInterpolateFromNeighbours(chart.device.get(), chart.measured.get(), 2, outside, &query, &out, nullptr,
                                           nullptr, nullptr, nullptr),
              nxoErrBadArgument);
    EXPECT_EQ(nxoNeighbourUnsupported(&query, &out, &residual, &flag), 2002);
    EXPECT_EQ(nxoNeighbourUnsupported(&query, &out, nullptr, &flag), nxoErrBadArgument);
}

TEST(NxoNeighbourInterpolation, ExactHitsAndSpectra)
{
    const Paired chart = printerChart(5);
    for (int strategy : {1, 0}) {
        nxoSetNeighbourSearch(strategy);
        const NxoColorValues query = record({25, 50, 75});
        NxoColorValues out{};
        double reproduced[10] = {}, residual = -1;
        ASSERT_EQ(
            nxoNeighbourInterpolate(chart.device.get(), chart.measured.get(), &query, &out, reproduced, &residual),
            nxoNoErr);
        const std::vector<double> lab = printerLab({25, 50, 75});
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(out.v[c], lab[c]);
            EXPECT_EQ(reproduced[c], query.v[c]);
        }
        EXPECT_EQ(residual, 0.0);
    }
    nxoSetNeighbourSearch(1);
    // Spectra mixed band by band.
    const ChartPtr gray = makeSet(nxoSigGray, {{0}, {100}});
    const ChartPtr spectra = makeSet(nxoSigSpectrum, {std::vector<double>(36, 0.2), std::vector<double>(36, 0.8)});
    const NxoColorValues quarter = record({25});
    std::vector<double> mixed(36, -1);
    ASSERT_EQ(nxoNeighbourInterpolateAnySimple(gray.get(), spectra.get(), &quarter, mixed.data()), nxoNoErr);
    for (double v : mixed)
        EXPECT_NEAR(v, 0.35, 1e-12);
}

// The printer's chart on finer grids interpolates its colours ever closer:
// the mean Lab error between interpolated and printed colour over random
// CMY values at least halves with each halving of the grid step.
TEST(NxoNeighbourInterpolation, ReproducesASmoothMappingBetterOnFinerGrids)
{
    const Points queries = randomPoints(3, 300, 21);
    for (int strategy : {1, 0}) {
        nxoSetNeighbourSearch(strategy);
        double previousMean = 0;
        for (int steps : {5, 9, 17}) {
            SCOPED_TRACE(testing::Message() << "strategy " << strategy << ", " << steps << " steps");
            const Paired chart = printerChart(steps);
            double largest = 0, sum = 0;
            for (const auto& q : queries) {
                const NxoColorValues query = record(q);
                NxoColorValues out{};
                double residual = -1;
                ASSERT_EQ(
                    nxoNeighbourInterpolate(chart.device.get(), chart.measured.get(), &query, &out, nullptr, &residual),
                    nxoNoErr);
                // Within the convex weights' tolerance of the query.
                EXPECT_LT(residual, 0.1);
                const std::vector<double> lab = printerLab(q);
                const double e = std::sqrt(std::pow(out.v[0] - lab[0], 2) + std::pow(out.v[1] - lab[1], 2)
                                           + std::pow(out.v[2] - lab[2], 2));
                largest = std::max(largest, e);
                sum += e;
            }
            // Measured: mean 0.46, 0.14, 0.06 and largest 1.6, 1.1, 0.33 (the
            // largest also carries the convex weights' tolerance).
            const double mean = sum / queries.size();
            EXPECT_LT(mean, steps == 5 ? 0.6 : steps == 9 ? 0.2 : 0.08);
            EXPECT_LT(largest, steps == 5 ? 2.0 : steps == 9 ? 1.5 : 0.5);
            if (previousMean > 0) {
                EXPECT_LT(mean, previousMean / 2);
            }
            previousMean = mean;
            std::printf("strategy %d, %2d steps: mean dE %.3f, max dE %.3f\n", strategy, steps, mean, largest);
        }
    }
    nxoSetNeighbourSearch(1);
}

NxoErr exactPrinter(void*, const double* a, double* b)
{
    const std::vector<double> lab = printerLab({a[0], a[1], a[2]});
    std::copy(lab.begin(), lab.end(), b);
    return nxoNoErr;
}

// A model that is the mapping itself leaves no residual to mix: the result
// is exact. An 'RGB ' set A mixes B plainly, model or not.
TEST(NxoNeighbourInterpolation, ModelCorrection)
{
    const NxoInterpolationModel model{exactPrinter, nullptr};
    const Paired cmy = printerChart(5);
    const Paired rgb = printerChart(5, nxoSigRGB, 2.55);
    for (const auto& q : randomPoints(3, 50, 22)) {
        const NxoColorValues query = record(q);
        int count = 0;
        std::int32_t indices[nxoMaxNeighbours];
        ASSERT_EQ(nxoNeighboursVisible(cmy.device.get(), &query, &count, indices), nxoNoErr);
        NxoColorValues out{};
        ASSERT_EQ(nxoInterpolateFromNeighbours(cmy.device.get(), cmy.measured.get(), count, indices, &query, &out,
                                               nullptr, nullptr, &model, nullptr),
                  nxoNoErr);
        const std::vector<double> lab = printerLab(q);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(out.v[c], lab[c], 1e-9);

        const NxoColorValues scaled = record({q[0] * 2.55, q[1] * 2.55, q[2] * 2.55});
        ASSERT_EQ(nxoNeighboursVisible(rgb.device.get(), &scaled, &count, indices), nxoNoErr);
        NxoColorValues withModel{}, plain{};
        ASSERT_EQ(nxoInterpolateFromNeighbours(rgb.device.get(), rgb.measured.get(), count, indices, &scaled,
                                               &withModel, nullptr, nullptr, &model, nullptr),
                  nxoNoErr);
        ASSERT_EQ(nxoInterpolateFromNeighbours(rgb.device.get(), rgb.measured.get(), count, indices, &scaled, &plain,
                                               nullptr, nullptr, nullptr, nullptr),
                  nxoNoErr);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(withModel.v[c], plain.v[c], 1e-9);
    }
}

TEST(NxoNeighbourInterpolation, Wrappers)
{
    const Paired chart = printerChart(5);
    const NxoColorValues inside = record({30, 60, 10});
    const NxoColorValues outside = record({130, 60, 10});
    NxoColorValues out{};
    int flag = -1;
    ASSERT_EQ(nxoNeighbourInterpolateWithin(chart.device.get(), chart.measured.get(), &inside, &out, 1e-6, &flag),
              nxoNoErr);
    EXPECT_EQ(flag, 1);
    ASSERT_EQ(nxoNeighbourInterpolateWithin(chart.device.get(), chart.measured.get(), &outside, &out, 1e-6, &flag),
              nxoNoErr);
    EXPECT_EQ(flag, 0);
    double residual = -1;
    ASSERT_EQ(nxoNeighbourResidual(chart.device.get(), &outside, &residual), nxoNoErr);
    EXPECT_NEAR(residual, 900, 1e-6);
    ASSERT_EQ(nxoNeighbourResidual(chart.device.get(), &inside, &residual), nxoNoErr);
    EXPECT_LT(residual, 1e-12);

    // An inner patch of the grid (step 25) is reproduced from the others; a
    // corner is not; both keep their values.
    for (int index : {31, 0}) {
        double before[16] = {}, after[16] = {}, nearest = -1;
        chart.device->getValues(static_cast<std::int16_t>(index), before);
        ASSERT_EQ(nxoPredictPatchFromOthers(chart.device.get(), index, &nearest, &residual), nxoNoErr);
        chart.device->getValues(static_cast<std::int16_t>(index), after);
        EXPECT_TRUE(std::equal(before, before + 3, after));
        EXPECT_NEAR(nearest, 625, 1e-9);
        if (index == 31) {
            EXPECT_LT(residual, 1e-12);
        } else {
            EXPECT_GT(residual, 1.0);
        }
    }
}

TEST(NxoLocalRegression, AffineMappingsAndClipping)
{
    // An affine mapping of A is what every local fit reproduces.
    Points a = randomPoints(3, 200, 23), b;
    for (const auto& p : a)
        b.push_back({20 + 0.5 * p[0] - 0.1 * p[1], 10 - 0.3 * p[2] + 0.2 * p[0], 0.4 * p[1]});
    const ChartPtr setA = makeSet(nxoSigCMY, a);
    const ChartPtr setB = makeSet(nxoSigLab, b);
    const NxoColorValues query = record({40, 55, 62});
    double out[16] = {};
    int flag = -1;
    ASSERT_EQ(nxoLocalRegression(setA.get(), setB.get(), &query, out, 0, &flag), nxoNoErr);
    EXPECT_NEAR(out[0], 20 + 20 - 5.5, 1e-9);
    EXPECT_NEAR(out[1], 10 - 18.6 + 8, 1e-9);
    EXPECT_NEAR(out[2], 22, 1e-9);
    EXPECT_EQ(flag, 0); // 3 x 0 is not above a clip error of 0

    // Patches with a negative position take no part: too few are left.
    for (int i = 3; i < 200; ++i)
        nxoSetChartPatchPosition(setA.get(), i, -1);
    EXPECT_EQ(nxoLocalRegression(setA.get(), setB.get(), &query, out, 0, &flag), nxoErrTooFewPatches);

    // A device-space B beyond its range is clipped; the flag compares the
    // clip error (25 here) with three times the limit.
    Points identity = randomPoints(3, 100, 24);
    const ChartPtr device = makeSet(nxoSigCMY, identity);
    const NxoColorValues beyond = record({105, 50, 50});
    for (const auto& [limit, expected] : {std::pair<double, int>{10, 1}, {5, 0}}) {
        ASSERT_EQ(nxoLocalRegression(device.get(), device.get(), &beyond, out, limit, &flag), nxoNoErr);
        EXPECT_EQ(out[0], 100);
        EXPECT_NEAR(out[1], 50, 1e-9);
        EXPECT_EQ(flag, expected);
    }
}

// The regression with its radius grown one step of 400 at a time, as the
// neighbours are defined: the oracle for queries near enough to walk to. B
// is Lab, so a neighbour's weight is its nearness alone.
std::vector<double> steppedRegression(const Points& a, const Points& b, const double* q)
{
    const int n = static_cast<int>(a.size());
    const int wanted = std::min(20, n);
    double r2 = 0, farthest = 10000;
    double result[3] = {};
    for (;;) {
        r2 *= 2;
        std::vector<int> chosen;
        std::vector<double> weight;
        do {
            r2 += 400;
            chosen.clear();
            weight.clear();
            for (int i = 0; i < n; ++i) {
                const double d = nxoVecDistSq(3, a[i].data(), q);
                farthest = std::max(farthest, d);
                if (d < r2) {
                    chosen.push_back(i);
                    weight.push_back(1.0 / (std::sqrt(d) + 1.0));
                }
            }
        } while (farthest >= r2 && static_cast<int>(chosen.size()) < wanted);
        const int k = static_cast<int>(chosen.size());
        double sum = 0;
        for (double w : weight)
            sum += w;
        for (double& w : weight)
            w /= sum;
        std::vector<double> basis(4 * static_cast<std::size_t>(k), 1.0), data(static_cast<std::size_t>(k));
        for (int c = 0; c < 3; ++c)
            for (int j = 0; j < k; ++j)
                basis[static_cast<std::size_t>(c * k + j)] = a[chosen[j]][c];
        bool inRange = true;
        for (int c = 0; c < 3; ++c) {
            for (int j = 0; j < k; ++j)
                data[j] = b[chosen[j]][c];
            double coef[4] = {};
            EXPECT_EQ(nxoLeastSquaresSubset(4, k, basis.data(), data.data(), weight.data(), coef), 0);
            result[c] = coef[3] + nxoVecDot(3, coef, q);
            const double lo = nxoChannelMinimum(nxoSigLab, c), hi = nxoChannelMaximum(nxoSigLab, c);
            inRange = inRange && result[c] >= lo - 0.1 * (hi - lo) && result[c] <= hi + 0.1 * (hi - lo);
        }
        if (inRange || farthest < r2)
            break;
    }
    std::vector<double> out(3);
    for (int c = 0; c < 3; ++c)
        out[c] = std::clamp(result[c], nxoChannelMinimum(nxoSigLab, c), nxoChannelMaximum(nxoSigLab, c));
    return out;
}

// Lab that bends with CMY, for the 27-patch regression charts.
Points curvedLab(const Points& a)
{
    Points b;
    for (const auto& p : a)
        b.push_back({100 - 0.5 * p[0] - 0.003 * p[1] * p[2], 0.6 * p[1] - 0.002 * p[0] * p[0],
                     0.5 * p[2] - 0.4 * p[0] + 0.001 * p[1] * p[1]});
    return b;
}

// A 27-patch chart and a curved B. Queries the step-by-step growth reaches
// get its neighbours and weights bit for bit; far ones answer in bounded
// time (a finite query at 1e150 never returned) and clipped to B's ranges;
// one whose squared distance overflows is refused.
TEST(NxoLocalRegression, FarQueriesAnswerAsTheStepwiseGrowth)
{
    const Points a = gridPoints(3, 3);
    const Points b = curvedLab(a);
    const ChartPtr setA = makeSet(nxoSigCMY, a);
    const ChartPtr setB = makeSet(nxoSigLab, b);
    double out[16] = {};
    int flag = -1;
    for (const std::vector<double>& q : std::vector<std::vector<double>>{
             {50, 50, 50}, {150, -40, 90}, {400, 400, -300}, {2000, 0, 0}, {-5000, 3000, 100}}) {
        const NxoColorValues query = record(q);
        ASSERT_EQ(nxoLocalRegression(setA.get(), setB.get(), &query, out, 0, &flag), nxoNoErr);
        const std::vector<double> expected = steppedRegression(a, b, query.v);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(out[c], expected[c]) << q[0] << " " << q[1] << " " << q[2] << " channel " << c;
    }
    const double huge = std::numeric_limits<double>::max();
    const struct {
        std::vector<double> query;
        NxoErr err;
    } cases[] = {{{1e5, 1e5, 1e5}, nxoNoErr},
                 {{-1e5, 0, 1e5}, nxoNoErr},
                 {{1e150, 0, -1e150}, nxoNoErr},
                 {{1e308, 0, 0}, nxoErrBadArgument},
                 {{0, -1e308, 0}, nxoErrBadArgument},
                 {{huge, huge, huge}, nxoErrBadArgument},
                 {{1e200, 1e200, 1e200}, nxoErrBadArgument}};
    for (const auto& c : cases) {
        const NxoColorValues query = record(c.query);
        std::fill(out, out + 16, -7.0);
        EXPECT_EQ(nxoLocalRegression(setA.get(), setB.get(), &query, out, 0, &flag), c.err) << c.query[0];
        for (int k = 0; k < 3; ++k) {
            if (c.err != nxoNoErr) {
                EXPECT_EQ(out[k], -7.0) << c.query[0];
            } else {
                EXPECT_TRUE(out[k] >= nxoChannelMinimum(nxoSigLab, k) && out[k] <= nxoChannelMaximum(nxoSigLab, k))
                    << c.query[0] << " channel " << k << ": " << out[k];
            }
        }
    }
}

// Where a test adds a patch: mid-chart, so that the others keep their order.
constexpr int kAddedPatch = 13;

Points withPatch(Points points, const std::vector<double>& patch)
{
    points.insert(points.begin() + kAddedPatch, patch);
    return points;
}

// The regression of A and B answers each query as that of the clean sets,
// bit for bit (three channels of B).
void expectAnswersAsOn(const ChartPtr& cleanA, const ChartPtr& cleanB, const ChartPtr& setA, const ChartPtr& setB,
                       const Points& queries)
{
    for (const std::vector<double>& q : queries) {
        const NxoColorValues query = record(q);
        double expected[16] = {}, out[16] = {};
        int expectedFlag = -1, flag = -2;
        ASSERT_EQ(nxoLocalRegression(cleanA.get(), cleanB.get(), &query, expected, 1, &expectedFlag), nxoNoErr);
        ASSERT_EQ(nxoLocalRegression(setA.get(), setB.get(), &query, out, 1, &flag), nxoNoErr) << q[0];
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(out[c], expected[c]) << q[0] << " channel " << c;
        EXPECT_EQ(flag, expectedFlag) << q[0];
    }
}

// A patch with a value that is no finite number, in A or in B, takes no
// part: near and far queries answer as on the chart without it, bit for
// bit. A query that is no finite number is refused.
TEST(NxoLocalRegression, PatchesThatAreNotFiniteArePassedOver)
{
    const Points a = gridPoints(3, 3);
    const Points b = curvedLab(a);
    const ChartPtr cleanA = makeSet(nxoSigCMY, a);
    const ChartPtr cleanB = makeSet(nxoSigLab, b);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        std::vector<double> a, b;
    } patches[] = {{"NaN in A", {50, nan, 50}, {50, 0, 0}},
                   {"infinite A", {inf, 50, 50}, {50, 0, 0}},
                   {"A at minus infinity", {50, 50, -inf}, {50, 0, 0}},
                   {"NaN in B", {50, 50, 50}, {nan, 0, 0}},
                   {"infinite B", {40, 60, 50}, {50, 0, inf}}};
    const Points queries = {{50, 50, 50}, {150, -40, 90}, {1e5, 1e5, 1e5}, {1e150, 0, -1e150}};
    for (const auto& patch : patches) {
        SCOPED_TRACE(patch.what);
        const ChartPtr setA = makeSet(nxoSigCMY, withPatch(a, patch.a));
        const ChartPtr setB = makeSet(nxoSigLab, withPatch(b, patch.b));
        expectAnswersAsOn(cleanA, cleanB, setA, setB, queries);
        for (const std::vector<double>& q : Points{{nan, 50, 50}, {50, inf, 50}, {50, 50, -inf}}) {
            const NxoColorValues query = record(q);
            double out[16] = {};
            EXPECT_EQ(nxoLocalRegression(setA.get(), setB.get(), &query, out, 1, nullptr), nxoErrBadArgument);
        }
    }
}

// A device-space B weighs the patches by their distance from its white and
// black: those are picked among the usable patches only. A patch that would
// be picked (no finite number in B, or a B beyond the others with A not
// finite or the patch off the chart) leaves the answers as on the chart
// without it, bit for bit.
TEST(NxoLocalRegression, AnUnusablePatchIsNoWhiteOrBlackOfADeviceSpaceB)
{
    const Points cmy = gridPoints(3, 4);
    Points lab;
    for (const auto& p : cmy)
        lab.push_back(printerLab(p));
    const ChartPtr cleanA = makeSet(nxoSigLab, lab);
    const ChartPtr cleanB = makeSet(nxoSigCMY, cmy);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        std::vector<double> a, b;
        std::int16_t position;
    } patches[] = {{"NaN in A, B whiter than white", {nan, 0, 0}, {-5, -5, -5}, 0},
                   {"infinite A, B blacker than black", {50, inf, 0}, {105, 105, 105}, 0},
                   {"B at minus infinity", {60, 0, 0}, {-inf, 0, 0}, 0},
                   {"B at infinity", {30, 0, 0}, {50, inf, 50}, 0},
                   {"off the chart, B whiter than white", {95, 0, 0}, {-5, -5, -5}, -1}};
    const Points queries = {{50, 0, 0}, {90, -5, 5}, {25, 20, -30}};
    for (const auto& patch : patches) {
        SCOPED_TRACE(patch.what);
        const ChartPtr setA = makeSet(nxoSigLab, withPatch(lab, patch.a));
        const ChartPtr setB = makeSet(nxoSigCMY, withPatch(cmy, patch.b));
        ASSERT_EQ(nxoSetChartPatchPosition(setA.get(), kAddedPatch, patch.position), nxoNoErr);
        expectAnswersAsOn(cleanA, cleanB, setA, setB, queries);
    }
}

} // namespace
