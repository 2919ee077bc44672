// Transfer curves of every type forwards and backwards on the channel ranges
// of their signatures, the curve builders, and the Lab grid placement.
#include "charts/NxoChartData.h"
#include "print/NxoCurveShapes.h"
#include "print/NxoTransferCurves.h"
#include "print/NxoTransferLabGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using Curves = std::unique_ptr<NxoTransferCurves>;

Curves newCurves()
{
    return Curves(new NxoTransferCurves{});
}

// A set of the given type on three channels, with a monotone table where
// the type reads one.
Curves curvesOfType(int type)
{
    Curves c = newCurves();
    const double shapes[3] = {2.2, 0.45, 0.8};
    EXPECT_EQ(nxoTransferCurvesSet(c.get(), type, 3, shapes), 0);
    for (int ch = 0; ch < 3; ++ch) {
        c->table.pointCount[ch] = 5;
        const double xs[5] = {0.0, 0.2, 0.5, 0.7, 1.0};
        const double ys[5] = {0.0, 0.1, 0.3, 0.75, 1.0};
        std::copy(xs, xs + 5, c->table.x[ch]);
        std::copy(ys, ys + 5, c->table.y[ch]);
        // Offsets as nxoTransferCurvesSetGammas makes them, so that the
        // ends of the range stay fixed.
        c->params.inLow[ch] = 0.05;
        c->params.outLow[ch] = std::pow(0.05, shapes[ch]);
        c->params.inHigh[ch] = c->params.outHigh[ch] = 1.0;
    }
    if (type == nxoTransferBend)
        c->params.shape[0] = -0.2; // both bend directions
    return c;
}

TEST(TransferCurves, NullSetIsTheIdentityInBothDirections)
{
    double out = 0.0;
    EXPECT_EQ(nxoTransferCurvesApply(nullptr, nxoSigRGB, 1, 77.5, &out), 0);
    EXPECT_EQ(out, 77.5);
    EXPECT_EQ(nxoTransferCurvesInverse(nullptr, nxoSigCMYK, 3, 12.0, &out), 0);
    EXPECT_EQ(out, 12.0);
    EXPECT_EQ(nxoTransferCurvesSet(nullptr, 1, 3, nullptr), 0);
    nxoTransferCurvesReset(nullptr);
    nxoTransferCurvesMarkLinearisation(nullptr);
}

TEST(TransferCurves, BadTypeOrChannelLeavesTheOutputUntouched)
{
    const struct {
        int type;
        int channel;
        NxoErr code;
    } cases[] = {{10, 0, nxoErrTransferType},
                 {-1, 0, nxoErrTransferType},
                 {nxoTransferTable, 10, nxoErrTransferChannel},
                 {nxoTransferTable, -1, nxoErrTransferChannel},
                 {nxoTransferLogCompress, 3, nxoErrTransferChannel}};
    for (const auto& k : cases) {
        Curves c = newCurves();
        c->type = static_cast<std::int16_t>(k.type);
        c->channelCount = 3;
        double out = -42.0;
        EXPECT_EQ(nxoTransferCurvesApply(c.get(), nxoSigCMYK, k.channel, 50.0, &out), k.code) << k.type;
        EXPECT_EQ(nxoTransferCurvesInverse(c.get(), nxoSigCMYK, k.channel, 50.0, &out), k.code) << k.type;
        EXPECT_EQ(out, -42.0);
    }
    Curves c = newCurves();
    EXPECT_EQ(nxoTransferCurvesApply(c.get(), nxoSigRGB, 0, 1.0, nullptr), nxoErrBadArgument);
}

// Every invertible type: the inverse undoes the forward curve on every
// channel of its range, and the range's ends stay where they are.
TEST(TransferCurves, InverseUndoesForwardForEveryInvertibleType)
{
    const NxoSignature signatures[] = {nxoSigRGB, nxoSigCMYK, nxoSigLab, nxoSigXYZ};
    for (int type : {0, 1, 2, 3, 4, 5, 6, 8, 9}) {
        Curves c = curvesOfType(type);
        for (NxoSignature sig : signatures) {
            if ((type == 5 || type == 6) && sig != nxoSigXYZ)
                continue; // defined for colorimetric data against the PCS white
            for (int ch = 0; ch < 3; ++ch) {
                const double lo = nxoChannelMinimum(sig, ch), hi = nxoChannelMaximum(sig, ch);
                for (double t : {0.0, 0.13, 0.5, 0.61, 0.98, 1.0}) {
                    const double x = lo + t * (hi - lo);
                    double y = 0.0, back = 0.0;
                    ASSERT_EQ(nxoTransferCurvesApply(c.get(), sig, ch, x, &y), 0);
                    ASSERT_EQ(nxoTransferCurvesInverse(c.get(), sig, ch, y, &back), 0);
                    EXPECT_NEAR(back, x, 1e-9 * (hi - lo)) << "type " << type << " channel " << ch << " t " << t;
                    if (type != 5 && type != 6 && (t == 0.0 || t == 1.0)) {
                        EXPECT_NEAR(y, x, 1e-9 * (hi - lo)) << "type " << type;
                    }
                }
            }
        }
    }
}

TEST(TransferCurves, KnownValuesOfTheShapes)
{
    double out = 0.0;
    // Type 1 reads x -> y, type 9 the same tables y -> x.
    Curves table = curvesOfType(nxoTransferTable);
    ASSERT_EQ(nxoTransferCurvesApply(table.get(), nxoSigCMYK, 1, 60.0, &out), 0);
    EXPECT_NEAR(out, 52.5, 1e-12);
    Curves lin = curvesOfType(nxoTransferLinearisation);
    ASSERT_EQ(nxoTransferCurvesApply(lin.get(), nxoSigCMYK, 1, 52.5, &out), 0);
    EXPECT_NEAR(out, 60.0, 1e-12);
    // A pure power law on the RGB range.
    Curves gamma = newCurves();
    const double g[3] = {2.2, 2.2, 2.2};
    ASSERT_EQ(nxoTransferCurvesSetGammas(gamma.get(), 3, g, 0.0), 0);
    ASSERT_EQ(nxoTransferCurvesApply(gamma.get(), nxoSigRGB, 2, 127.5, &out), 0);
    EXPECT_NEAR(out, 255.0 * std::pow(0.5, 2.2), 1e-9);
    // Types 3 and 4 leave channel 0 alone and keep the centre of the others.
    for (int type : {nxoTransferSymmetricLog, nxoTransferSymmetricExp}) {
        Curves c = curvesOfType(type);
        ASSERT_EQ(nxoTransferCurvesApply(c.get(), nxoSigLab, 0, 37.0, &out), 0);
        EXPECT_EQ(out, 37.0);
        ASSERT_EQ(nxoTransferCurvesApply(c.get(), nxoSigLab, 1, 0.0, &out), 0);
        EXPECT_NEAR(out, 0.0, 1e-12);
        ASSERT_EQ(nxoTransferCurvesApply(c.get(), nxoSigLab, 2, 64.0, &out), 0);
        EXPECT_NEAR(out, type == 3 ? 128.0 * std::log(2.5) / std::log(4.0) : 128.0 * (2.0 - 1.0) / 3.0, 1e-9);
    }
    // Type 5 on XYZ: W log-compress(x / W) with the PCS white.
    Curves log = curvesOfType(nxoTransferLogCompress);
    ASSERT_EQ(nxoTransferCurvesApply(log.get(), nxoSigXYZ, 2, 82.49, &out), 0);
    EXPECT_NEAR(out, 82.49, 1e-6);
    ASSERT_EQ(nxoTransferCurvesApply(log.get(), nxoSigXYZ, 0, 96.42 / 12.0, &out), 0);
    EXPECT_NEAR(out, 96.42 * std::log(2.0) / std::log(13.0), 1e-6);
}

TEST(TransferCurves, ThresholdGivesTheEndsInBothDirections)
{
    Curves c = curvesOfType(nxoTransferThreshold); // threshold 0.45 on channel 1
    const struct {
        double x;
        double expected;
    } cases[] = {{0.0, 0.0}, {44.99, 0.0}, {45.0, 100.0}, {100.0, 100.0}};
    for (const auto& k : cases) {
        double forward = -1.0, inverse = -1.0;
        ASSERT_EQ(nxoTransferCurvesApply(c.get(), nxoSigCMYK, 1, k.x, &forward), 0);
        ASSERT_EQ(nxoTransferCurvesInverse(c.get(), nxoSigCMYK, 1, k.x, &inverse), 0);
        EXPECT_EQ(forward, k.expected) << k.x;
        EXPECT_EQ(inverse, k.expected) << k.x;
    }
}

TEST(TransferCurves, BendIsLimitedAndItsInverseTakesTheRootInRange)
{
    EXPECT_DOUBLE_EQ(nxoBendCurve(0.5, 0.25), 0.75);
    EXPECT_DOUBLE_EQ(nxoBendCurve(0.5, 3.0), 0.75);
    EXPECT_DOUBLE_EQ(nxoBendCurve(0.5, -3.0), 0.25);
    EXPECT_EQ(nxoBendCurveInverse(0.3, 1e-7), 0.3);
    // Negative bends too: the inverse lands on the same t.
    for (double b : {-0.25, -0.1, 0.05, 0.25, 0.7})
        for (double t : {0.0, 0.2, 0.5, 0.9, 1.0})
            EXPECT_NEAR(nxoBendCurveInverse(nxoBendCurve(t, b), b), t, 1e-12) << b << " " << t;
}

TEST(TransferCurves, SetTableCopiesShortTablesAndResamplesLongOnes)
{
    Curves c = newCurves();
    ASSERT_EQ(nxoTransferCurvesSet(c.get(), nxoTransferTable, 2, nullptr), 0);
    std::vector<double> xs(80), ys(80);
    for (int i = 0; i < 80; ++i) {
        xs[i] = i / 79.0;
        ys[i] = xs[i] * xs[i];
    }
    ASSERT_EQ(nxoTransferCurvesSetTable(c.get(), 1, 80, xs.data(), ys.data()), 0);
    EXPECT_EQ(c->table.pointCount[1], 51);
    for (int j = 0; j < 51; ++j) {
        EXPECT_NEAR(c->table.x[1][j], j / 50.0, 1e-12);
        EXPECT_NEAR(c->table.y[1][j], (j / 50.0) * (j / 50.0), 1e-3);
    }
    ASSERT_EQ(nxoTransferCurvesSetTable(c.get(), 0, 51, xs.data(), ys.data()), 0);
    EXPECT_EQ(c->table.pointCount[0], 51);
    EXPECT_EQ(c->table.y[0][50], ys[50]);

    EXPECT_EQ(nxoTransferCurvesSetTable(c.get(), 2, 10, xs.data(), ys.data()), nxoErrTransferChannel);
    EXPECT_EQ(nxoTransferCurvesSetTable(c.get(), -1, 10, xs.data(), ys.data()), nxoErrTransferChannel);
    for (int n : {0, 1, -5})
        EXPECT_EQ(nxoTransferCurvesSetTable(c.get(), 0, n, xs.data(), ys.data()), nxoErrBadArgument) << n;
    EXPECT_EQ(nxoTransferCurvesSetTable(nullptr, 0, 10, xs.data(), ys.data()), nxoErrBadArgument);
    c->type = nxoTransferPower;
    EXPECT_EQ(nxoTransferCurvesSetTable(c.get(), 0, 10, xs.data(), ys.data()), nxoErrTransferNotTable);
}

TEST(TransferCurves, BuildersAndTheirLimits)
{
    Curves c = newCurves();
    const double g[4] = {2.0, 0.5, 1.0, 3.0};
    ASSERT_EQ(nxoTransferCurvesSetGammas(c.get(), 4, g, 0.0), 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c->params.inLow[i], 0.0);
        EXPECT_EQ(c->params.outLow[i], 0.0);
    }
    ASSERT_EQ(nxoTransferCurvesSetGammas(c.get(), 2, g, 0.04), 0);
    EXPECT_NEAR(c->params.inLow[0], 0.2, 1e-12); // 0.04^(1/2)
    EXPECT_EQ(c->params.outLow[0], 0.04);
    EXPECT_EQ(c->params.inLow[1], 0.04);
    EXPECT_NEAR(c->params.outLow[1], 0.2, 1e-12); // 0.04^0.5
    EXPECT_EQ(nxoTransferCurvesSetGammas(c.get(), 11, g, 0.0), nxoErrBadArgument);

    std::vector<double> values(3 * 4);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = double(i);
    ASSERT_EQ(nxoTransferCurvesSetTables3(c.get(), 4, values.data()), 0);
    EXPECT_EQ(c->type, nxoTransferTable);
    EXPECT_DOUBLE_EQ(c->table.x[2][1], 1.0 / 3.0);
    EXPECT_EQ(c->table.y[2][3], 11.0);
    for (int n : {0, 1, 257})
        EXPECT_EQ(nxoTransferCurvesSetTables3(c.get(), n, values.data()), nxoErrBadArgument) << n;

    ASSERT_EQ(nxoTransferCurvesDefault3(c.get()), 0);
    EXPECT_EQ(c->table.pointCount[0], 51);
    EXPECT_DOUBLE_EQ(c->table.y[0][25], std::pow(0.5, 1.5));
    EXPECT_DOUBLE_EQ(c->table.y[1][25], 0.5);
    EXPECT_DOUBLE_EQ(c->table.y[2][5], 0.5 - 0.5 * std::pow(0.8, 1.5));
    EXPECT_EQ(nxoTransferCurvesDefault3(nullptr), nxoErrBadArgument);

    EXPECT_EQ(nxoTransferCurvesSet(c.get(), 10, 3, nullptr), nxoErrTransferType);
    EXPECT_EQ(nxoTransferCurvesSet(c.get(), 1, 11, nullptr), nxoErrBadArgument);
    nxoTransferCurvesMarkLinearisation(&c->type);
    EXPECT_EQ(c->type, nxoTransferLinearisation);
    nxoTransferCurvesReset(c.get());
    EXPECT_EQ(c->type, nxoTransferIdentity);
}

TEST(TransferCurves, ColourRecordsGoChannelByChannel)
{
    Curves c = curvesOfType(nxoTransferTable);
    c->channelCount = 4;
    NxoColorValues cmyk{{60.0, 60.0, 20.0, 70.0}};
    double out[4] = {};
    ASSERT_EQ(nxoTransferCurvesApplyColor(c.get(), nxoSigCMYK, cmyk, out), 0);
    EXPECT_NEAR(out[0], 52.5, 1e-12);
    double back[4] = {};
    NxoColorValues forward{{out[0], out[1], out[2], out[3]}};
    ASSERT_EQ(nxoTransferCurvesInverseColor(c.get(), nxoSigCMYK, forward, back), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(back[i], cmyk.v[i], 1e-9);
    // A space wider than a set: 20107, nothing written.
    double wide[36] = {};
    EXPECT_EQ(nxoTransferCurvesApplyColor(nullptr, nxoSigSpectrum, NxoColorValues{{1.0}}, wide), nxoErrTransferChannel);
    EXPECT_EQ(wide[0], 0.0);
    // Types 5 and 6 stop at channel 3 of a CMYK colour.
    c->type = nxoTransferLogExpand;
    EXPECT_EQ(nxoTransferCurvesApplyColor(c.get(), nxoSigCMYK, cmyk, out), nxoErrTransferChannel);
}

TEST(GridPlace, SamplesTakeTheirNodesOrAFreeNeighbour)
{
    // Nodes at 0, 0.25, 0.5, 0.75, 1 on a grid of 5. 0.3 takes node 1; 0.2
    // finds it taken and the node below is the fixed end: dropped; 0.33
    // goes up to node 2 and keeps 0.3 / 4 from node 1; 0.9 would take the
    // end node and goes down to node 3; 0.97 finds node 3 taken: dropped;
    // samples beyond the grid are skipped.
    double nodes[5];
    const double samples[] = {0.3, 0.2, 0.33, 0.9, 0.97, 1.7, -0.3};
    ASSERT_EQ(nxoGridPlace(5, nodes, 7, samples), 0);
    const double expected[5] = {0.0, 0.3, 0.375, 0.9, 1.0};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(nodes[i], expected[i], 1e-12) << i;
    // Unset runs are filled between their set neighbours.
    const double one[] = {0.6};
    ASSERT_EQ(nxoGridPlace(5, nodes, 1, one), 0);
    const double filled[5] = {0.0, 0.3, 0.6, 0.8, 1.0};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(nodes[i], filled[i], 1e-12) << i;
    EXPECT_EQ(nxoGridPlace(1, nodes, 0, nullptr), nxoErrBadArgument);
    EXPECT_EQ(nxoGridPlace(0, nodes, 0, nullptr), nxoErrBadArgument);
    EXPECT_EQ(nxoGridPlace(4, nodes, 2, nullptr), nxoErrBadArgument);
}

struct SetDeleter {
    void operator()(TestChartDataInterface* set) const { nxoDeleteChartData(set); }
};
using SetPtr = std::unique_ptr<TestChartDataImplementation, SetDeleter>;

// Sampling a grid of n points through the curves puts a node on each chosen
// colour: the forward curve of a chosen a or b value is a node position.
TEST(LabGrid, ChosenColoursLandOnGridNodes)
{
    const double patches[][3] = {{50.0, 60.0, -40.0}, {80.0, -30.0, 70.0}, {30.0, 10.0, 25.0}};
    SetPtr set(nxoCreateChartData(nxoSigLab, 0, 1));
    ASSERT_EQ(set->enlarge(3), 0);
    for (const auto& p : patches)
        ASSERT_EQ(set->appendValues(p), 0);
    const int n = 17;
    Curves c = newCurves();
    ASSERT_EQ(nxoTransferCurvesLabGridAll(n, set.get(), c.get(), 1), 0);
    EXPECT_EQ(c->type, nxoTransferTable);
    EXPECT_EQ(c->channelCount, 3);
    for (const auto& p : patches) {
        for (int ch = 1; ch < 3; ++ch) {
            double y = 0.0;
            ASSERT_EQ(nxoTransferCurvesApply(c.get(), nxoSigLab, ch, p[ch], &y), 0);
            const double node = (y + 128.0) / 256.0 * (n - 1);
            EXPECT_NEAR(node, std::round(node), 1e-9) << "channel " << ch << " value " << p[ch];
        }
    }
    // a = b = 0 is a node, and so is the black with the flag.
    double y = 0.0;
    ASSERT_EQ(nxoTransferCurvesApply(c.get(), nxoSigLab, 1, 0.0, &y), 0);
    EXPECT_NEAR(y, 0.0, 1e-9);
    // The L table: the ends drawn in, everything monotone.
    const double* l = c->table.x[0];
    EXPECT_EQ(l[0], 0.0);
    EXPECT_DOUBLE_EQ(l[1], 0.6 * l[2]);
    EXPECT_DOUBLE_EQ(l[n - 2], 0.6 * l[n - 3] + 0.4);
    EXPECT_EQ(l[n - 1], 1.0);
    for (int ch = 0; ch < 3; ++ch)
        for (int j = 1; j < n; ++j)
            EXPECT_LT(c->table.x[ch][j - 1], c->table.x[ch][j]) << ch << " " << j;

    // The chosen-patch form: a bad index is reported, too small a grid refused.
    const int bad[] = {0, 7};
    EXPECT_NE(nxoTransferCurvesLabGrid(n, set.get(), c.get(), 2, bad, 0), 0);
    for (int small : {0, 1, 3})
        EXPECT_EQ(nxoTransferCurvesLabGridAll(small, set.get(), c.get(), 0), nxoErrBadArgument) << small;
    EXPECT_EQ(nxoTransferCurvesLabGrid(n, set.get(), c.get(), 2, nullptr, 0), nxoErrBadArgument);
}

// Without chosen patches the six chromatic corners of an RGB set are placed:
// yellow's b and magenta's a come first on their far sides and take their
// nodes exactly.
TEST(LabGrid, CornersOfAnRgbSet)
{
    SetPtr set(nxoCreateChartData(nxoSigRGB, 0, 1));
    ASSERT_EQ(set->enlarge(64), 0);
    for (int r = 0; r <= 255; r += 85)
        for (int g = 0; g <= 255; g += 85)
            for (int b = 0; b <= 255; b += 85) {
                const double v[3] = {double(r), double(g), double(b)};
                ASSERT_EQ(set->appendValues(v), 0);
            }
    const int n = 33;
    Curves c = newCurves();
    ASSERT_EQ(nxoTransferCurvesLabGrid(n, set.get(), c.get(), 0, nullptr, 0), 0);
    const struct {
        double rgb[3];
        int channel;
    } firsts[] = {{{255, 255, 0}, 2}, {{255, 0, 255}, 1}};
    for (const auto& f : firsts) {
        NxoColorValues in{{f.rgb[0], f.rgb[1], f.rgb[2]}}, lab{};
        ASSERT_EQ(nxoConvertColor(nxoSigRGB, in, nxoSigLab, &lab), 0);
        double y = 0.0;
        ASSERT_EQ(nxoTransferCurvesApply(c.get(), nxoSigLab, f.channel, lab.v[f.channel], &y), 0);
        const double node = (y + 128.0) / 256.0 * (n - 1);
        EXPECT_NEAR(node, std::round(node), 1e-9) << lab.v[f.channel];
        EXPECT_GT(std::fabs(lab.v[f.channel]), 20.0);
    }
}

} // namespace
