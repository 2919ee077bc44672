// The display model, its primary and gamma helpers, the calibration LUT and
// the refusal of measurements no calibration can stand on.
#include "colour/NxoDisplayCalibration.h"
#include "colour/NxoDisplayModel.h"
#include "colour/NxoDisplayPrimaries.h"
#include "colour/NxoWhitePoints.h"
#include "print/NxoGamutRegion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Frees each LUT from nxoCreateVideoLut through nxoDeleteVideoLut.
struct LutDeleter {
    void operator()(NxoVideoLut* lut) const { nxoDeleteVideoLut(lut); }
};
using LutPtr = std::unique_ptr<NxoVideoLut, LutDeleter>;

// XYZ of the test primaries. They add up to 96.4, 100, 82.5, so a model built on them has its
// white at Y = 100.
constexpr double red[3] = {43.6, 22.2, 1.4};
constexpr double green[3] = {38.5, 71.7, 9.7};
constexpr double blue[3] = {14.3, 6.1, 71.4};

// Builds a model with one power curve for all three channels over the test primaries. The
// expectation fails the calling test if the primaries are refused.
NxoDisplayModel gammaModel(double gamma)
{
    NxoDisplayModel model;
    model.setGammaCurves(gamma, gamma, gamma);
    EXPECT_EQ(model.setPrimaries(red, green, blue), 0);
    return model;
}

// Fourteen records of a display with the model's primaries and a pure
// power response: primaries, black, nine steps, white; luminance in cd/m².
std::vector<double> records(double gamma, double luminance)
{
    // Only the first three entries of each record get XYZ; the rest stay 0.
    const NxoDisplayModel model = gammaModel(gamma);
    std::vector<double> out(nxoDisplayRecordCount * nxoDisplayRecordSize, 0.0);
    // Writes the model's XYZ for r, g, b into a record and rescales it, so the white, at Y = 100
    // in the model, reads the given luminance.
    auto put = [&](int record, double r, double g, double b) {
        model.deviceToXYZ(r, g, b, &out[std::size_t(record * nxoDisplayRecordSize)]);
        for (int k = 0; k < 3; ++k)
            out[std::size_t(record * nxoDisplayRecordSize + k)] *= luminance / 100.0;
    };
    put(0, 255, 0, 0);
    put(1, 0, 255, 0);
    put(2, 0, 0, 255);
    // The ramp fills records 3 onward, from black at step 0 to full white at the last step. The
    // other tests take record 13 as the white.
    for (int step = 0; step < nxoDisplayRampSteps; ++step) {
        const double v = 255.0 * step / (nxoDisplayRampSteps - 1);
        put(3 + step, v, v, v);
    }
    return out;
}

TEST(NxoDisplayModel, ConvertsBothWaysThroughCurvesAndMatrix)
{
    const NxoDisplayModel model = gammaModel(2.2);
    double g[3];
    model.gammas(&g[0], &g[1], &g[2]);
    for (double v : g)
        EXPECT_NEAR(v, 2.2, 1e-12);
    double white[3];
    model.deviceToXYZ(255, 255, 255, white);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(white[k], red[k] + green[k] + blue[k], 1e-9);
    // A null output is accepted, and the call still returns 0.
    EXPECT_EQ(model.deviceToXYZ(1, 2, 3, nullptr), 0);
    for (const auto& device : {std::vector<double>{200, 30, 90}, std::vector<double>{12, 250, 128}}) {
        double xyz[3], back[3];
        model.deviceToXYZ(device[0], device[1], device[2], xyz);
        model.xyzToDevice(xyz, back);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(back[c], device[c], 0.05);
    }
    // Scaled: the largest response becomes the scale.
    double half[3], linear[3];
    // The model's own white needs linear 1 in each channel, so asking for it at scale 0.5 gives
    // 0.5 in each.
    model.xyzToDeviceScaled(white, 0.5, half);
    model.deviceToLinear(half[0], half[1], half[2], linear);
    for (double v : linear)
        EXPECT_NEAR(v, 0.5, 1e-3);

    // Singular primaries change nothing.
    NxoDisplayModel copy = model;
    // Giving red twice makes the matrix singular. The call fails with 20104, and the copy keeps
    // its old matrix entry for entry.
    EXPECT_EQ(copy.setPrimaries(red, red, blue), 20104);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(copy.matrix()[i], model.matrix()[i]);
    // A curve dark at its middle still has a gamma.
    copy.setGammaCurves(200, 1, 1);
    copy.gammas(&g[0], nullptr, nullptr);
    EXPECT_TRUE(std::isfinite(g[0]));
}

TEST(NxoDisplayModel, BuildsFromGreyRampQuarterTonesAndThreeColours)
{
    // The truth has gamma 2.4 while each fitted model starts at 1.0, so only a working fit can
    // match it.
    const NxoDisplayModel truth = gammaModel(2.4);
    double ramp[11][3], quarters[5][3];
    for (int i = 0; i < 11; ++i)
        truth.deviceToXYZ(25.5 * i, 25.5 * i, 25.5 * i, ramp[i]);
    for (int i = 0; i < 5; ++i)
        truth.deviceToXYZ(63.75 * i, 63.75 * i, 63.75 * i, quarters[i]);
    // The three ways fit the curves from an 11-step ramp, from a spline through the same ramp, and
    // from five quarter-tone readings at 0, 63.75, 127.5, 191.25 and 255.
    for (int way = 0; way < 3; ++way) {
        NxoDisplayModel model = gammaModel(1.0);
        const NxoErr err = way == 0   ? model.setCurvesFromRamp(11, ramp)
                           : way == 1 ? model.setCurvesFromRampSpline(11, ramp)
                                      : model.setCurvesFromQuarterTones(quarters);
        ASSERT_EQ(err, 0) << way;
        // Red linear responses are compared at 16 levels, 0 to 255 in steps of 17, within 0.01.
        for (int v = 0; v <= 255; v += 17) {
            double a[3], b[3];
            model.deviceToLinear(v, v, v, a);
            truth.deviceToLinear(v, v, v, b);
            EXPECT_NEAR(a[0], b[0], 0.01) << way << " at " << v;
        }
    }
    NxoDisplayModel model;
    // A single ramp reading has no curve to fit and is refused.
    EXPECT_EQ(model.setCurvesFromRamp(1, ramp), nxoErrBadArgument);

    // The primaries that take three colours to their XYZ are the true ones.
    const double device[3][3] = {{200, 40, 10}, {30, 180, 60}, {90, 20, 230}};
    double measured[3][3];
    for (int j = 0; j < 3; ++j)
        truth.deviceToXYZ(device[j][0], device[j][1], device[j][2], measured[j]);
    double r[3], g[3], b[3];
    // Three colours give three equations per component, enough to solve exactly for the primaries.
    // Red and blue are checked.
    ASSERT_EQ(truth.primariesFromThreeColours(device, measured, r, g, b), 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(r[k], red[k], 1e-9);
        EXPECT_NEAR(b[k], blue[k], 1e-9);
    }
    double error = -1;
    // With the true primaries, the squared error over the three colours is zero.
    ASSERT_EQ(truth.squaredError(device, measured, &error), 0);
    EXPECT_NEAR(error, 0, 1e-12);
    const double dependent[3][3] = {{100, 100, 100}, {200, 200, 200}, {90, 20, 230}};
    // The first two device triples are proportional, so the system is singular and the call
    // reports 20104.
    EXPECT_EQ(truth.primariesFromThreeColours(dependent, measured, r, nullptr, nullptr), 20104);
}

TEST(NxoDisplayPrimaries, ClampAndClipBringPrimariesIntoSurfaceColours)
{
    // X = 90 becomes 70 and Y = 2 becomes 5 before the clip; the clip then
    // pulls what still lies beyond the locus towards its anchor.
    double r[3] = {90, 40, 5}, b[3] = {20, 2, 60};
    double clampedR[3] = {70, 40, 5}, clampedB[3] = {20, 5, 60};
    // The expected results clip the already clamped values, so the check below compares
    // clamp-then-clip bit for bit.
    ASSERT_EQ(nxoClipToGamut(nxoSigXYZ, clampedR, clampedR, 0.0), 0);
    ASSERT_EQ(nxoClipToGamut(nxoSigXYZ, clampedB, clampedB, 0.0), 0);
    ASSERT_EQ(nxoClampAndClipPrimaries(r, nullptr, b), 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(r[k], clampedR[k]);
        EXPECT_EQ(b[k], clampedB[k]);
    }
    // Primaries already within the box and the locus stay bit for bit.
    double g[3] = {green[0], green[1], green[2]};
    // Null red and blue are skipped. Green lies within the box and the locus, so it must not move
    // at all.
    ASSERT_EQ(nxoClampAndClipPrimaries(nullptr, g, nullptr), 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(g[k], green[k]);
    // A primary that is not finite stops the walk before the next.
    double bad[3] = {NAN, 20, 20}, next[3] = {90, 40, 5};
    // The walk stops at the NaN red with nxoErrBadArgument, so the colour after it keeps its X of
    // 90, unclamped.
    EXPECT_EQ(nxoClampAndClipPrimaries(bad, next, nullptr), nxoErrBadArgument);
    EXPECT_EQ(next[0], 90);
}

TEST(NxoDisplayModel, PrimariesFromThreeColoursAreClippedScaledAndSet)
{
    NxoDisplayModel curves;
    // Different gammas per channel show that the curves are kept while the primaries change.
    curves.setGammaCurves(2.2, 2.0, 2.4);
    const double device[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // Colours a surface can have: the model is the one set from the derived
    // primaries scaled to D50, exactly (the clip changes nothing).
    const double inside[3][3] = {{red[0], red[1], red[2]}, {green[0], green[1], green[2]}, {blue[0], blue[1], blue[2]}};
    NxoDisplayModel clipped = curves, direct = curves;
    ASSERT_EQ(clipped.setPrimariesFromThreeColours(device, inside), 0);
    double r[3], g[3], b[3];
    ASSERT_EQ(direct.primariesFromThreeColours(device, inside, r, g, b), 0);
    nxoScalePrimariesToWhite(nxoWhiteD50, r, g, b);
    ASSERT_EQ(direct.setPrimaries(r, g, b), 0);
    // Byte equality shows that, for colours already inside, the single call equals deriving the
    // primaries, scaling them to D50 and setting them.
    EXPECT_EQ(std::memcmp(&clipped, &direct, sizeof clipped), 0);

    // A red beyond the spectral locus: its column comes out inside.
    const double beyond[3][3] = {{60, 15, 0}, {green[0], green[1], green[2]}, {blue[0], blue[1], blue[2]}};
    const double* m = clipped.matrix();
    ASSERT_EQ(clipped.setPrimariesFromThreeColours(device, beyond), 0);
    // m is read after the call, so these entries are the new matrix's red column, times 100 to
    // match the XYZ scale used here.
    const double redColumn[3] = {100 * m[0], 100 * m[3], 100 * m[6]};
    EXPECT_EQ(nxoInValidColourRegion(nxoSigXYZ, redColumn, 0.0, false), 1);
    const double unclipped[3] = {60, 15, 0};
    // The raw red lies outside the valid region, so only the clip can have brought the column in.
    EXPECT_EQ(nxoInValidColourRegion(nxoSigXYZ, unclipped, 0.0, false), 0);

    // Dependent colours: the inversion's code, the model as it was.
    const NxoDisplayModel before = clipped;
    const double dependent[3][3] = {{100, 100, 100}, {100, 100, 100}, {90, 20, 230}};
    // The dependent device triples fail with the inversion's 20104, and the model is left byte for
    // byte as before.
    EXPECT_EQ(clipped.setPrimariesFromThreeColours(dependent, inside), 20104);
    EXPECT_EQ(std::memcmp(&clipped, &before, sizeof clipped), 0);
}

TEST(NxoDisplayPrimaries, ScaleBalanceAndGammas)
{
    const double white[3] = {95.04, 100, 108.89};
    double r[3] = {45, 20, 2}, g[3] = {30, 70, 250}, b[3] = {15, 6, 80};
    // After scaling, each component of the three primaries sums to the white's.
    nxoScalePrimariesToWhite(white, r, g, b);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(r[k] + g[k] + b[k], white[k], 1e-9);

    double r2[3] = {41.24, 21.26, 1.93}, g2[3] = {35.76, 71.52, 11.92}, b2[3] = {18.05, 7.22, 95.05};
    // Scaling by amounts returns a code and likewise makes the primaries sum to the white.
    ASSERT_EQ(nxoScalePrimariesByAmounts(white, r2, g2, b2), 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(r2[k] + g2[k] + b2[k], white[k], 1e-9);
    // Already neutral: balancing only rescales to the white.
    const double before[3] = {r2[0], r2[1], r2[2]};
    // These primaries already sum close to the white, so balancing may move red by no more than
    // 0.05.
    ASSERT_EQ(nxoBalancePrimaries(white, r2, g2, b2), 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(r2[k], before[k], 0.05);

    // Level 186 of 255 reading 0.5 gives gamma = ln 0.5 / ln(186/255) = -0.693 / -0.316 ≈ 2.197.
    EXPECT_NEAR(nxoGammaFromPoint(0, 255, 186, 0, 1, 0.5), 2.197, 0.001);
    // A level of 0 gives exactly 2.2.
    EXPECT_EQ(nxoGammaFromPoint(0, 255, 0, 0, 1, 0.5), 2.2);
    // A response of 0 has no finite logarithm and gives 4.0. Level 250 reading 0.001 would give
    // about 349 and comes out as the same 4.0.
    EXPECT_EQ(nxoGammaFromPoint(0, 255, 186, 0, 1, 0), 4.0);
    EXPECT_EQ(nxoGammaFromPoint(0, 255, 250, 0, 1, 0.001), 4.0);
    // From 0 to 1 with gamma 2, the midpoint gives 0.5² = 0.25.
    EXPECT_NEAR(nxoGammaCurvePoint(0, 1, 2, 0.5), 0.25, 1e-12);
    double gr, gg, gb;
    // Mid levels of 186 give each channel the same 2.197 as the single point above.
    nxoGammasFromMidLevels(186, 186, 186, &gr, &gg, &gb);
    EXPECT_NEAR(gb, 2.197, 0.001);

    double total, lightness, chroma, hue;
    const double a[3] = {50, 10, 0}, c[3] = {55, 0, 10};
    // For (50, 10, 0) against (55, 0, 10), ΔL = 5 and both chromas are 10, so ΔC = 0. The whole of
    // Δa² + Δb² = 200 goes to hue, and the total is √(25 + 200) = 15.
    ASSERT_EQ(nxoDifferenceComponents(nxoSigLab, a, c, &total, &lightness, &chroma, &hue), 0);
    EXPECT_NEAR(total, std::sqrt(225.0), 1e-9);
    EXPECT_NEAR(lightness, 5, 1e-9);
    EXPECT_NEAR(chroma, 0, 1e-9);
    EXPECT_NEAR(hue, std::sqrt(200.0), 1e-9);
}

TEST(NxoDisplayCalibration, LutRunsFromBlackToTheTargetWhite)
{
    const NxoDisplayModel model = gammaModel(2.2);
    double white[3];
    model.deviceToXYZ(255, 255, 255, white);
    const double black[3] = {0, 0, 0};
    LutPtr lut(nxoCreateVideoLut());
    // Target gamma 1.0 at white scale 1 asks for a linear response up to the display's own white,
    // so each entry inverts the 2.2 curve.
    ASSERT_EQ(nxoBuildCalibrationLut(lut.get(), &model, black, white, 1.0, 1.0), 0);
    // Gamma 1 to the display's own white: the inverse tone curves.
    for (int i = 0; i < 256; i += 51)
        EXPECT_NEAR(lut->words[i], 65535.0 * std::pow(i / 255.0, 1 / 2.2), 2.0) << i;
    // The last entry reaches full scale, 65535.
    EXPECT_EQ(lut->words[255], 65535);

    // The white scale is kept within 0.1..1, the white within 5..200.
    LutPtr low(nxoCreateVideoLut()), lowest(nxoCreateVideoLut());
    // A white scale of 0.05 is raised to 0.1, so both LUTs come out identical.
    ASSERT_EQ(nxoBuildCalibrationLut(low.get(), &model, black, white, 1.0, 0.05), 0);
    ASSERT_EQ(nxoBuildCalibrationLut(lowest.get(), &model, black, white, 1.0, 0.1), 0);
    EXPECT_EQ(std::vector<std::uint16_t>(low->words, low->words + 768),
              std::vector<std::uint16_t>(lowest->words, lowest->words + 768));
    const double huge[3] = {300, 300, 300}, capped[3] = {200, 200, 200};
    // A white of 300 is capped at 200 and a scale of 1.5 at 1, matching the LUT built from those
    // capped values.
    ASSERT_EQ(nxoBuildCalibrationLut(low.get(), &model, black, huge, 1.0, 1.5), 0);
    ASSERT_EQ(nxoBuildCalibrationLut(lowest.get(), &model, black, capped, 1.0, 1.0), 0);
    EXPECT_EQ(std::vector<std::uint16_t>(low->words, low->words + 768),
              std::vector<std::uint16_t>(lowest->words, lowest->words + 768));

    // One entry has no ramp to run along.
    lut->count = 1;
    EXPECT_EQ(nxoBuildCalibrationLut(lut.get(), &model, black, white, 1.0, 1.0), nxoErrBadArgument);
    // A null LUT is refused the same way.
    EXPECT_EQ(nxoBuildCalibrationLut(nullptr, &model, black, white, 1.0, 1.0), nxoErrBadArgument);
}

TEST(NxoDisplayCalibration, CalibratesAGammaDisplayToItsOwnWhite)
{
    // A gamma 2.4 display with a white of 120 cd/m² is calibrated to its own white.
    const std::vector<double> measured = records(2.4, 120);
    nxo::nxoColor target;
    const double* white = &measured[13 * nxoDisplayRecordSize];
    target.setXYZ(white[0], white[1], white[2]);
    LutPtr lut(nxoCreateVideoLut());
    nxo::nxoColor reached;
    double meanGamma = 0;
    ASSERT_EQ(nxoCalibrateDisplay(lut.get(), measured.data(), target, 2.2, 1.0, &reached, &meanGamma, true), 0);
    // The mean gamma reported is the display's measured 2.4, not the 2.2 target.
    EXPECT_NEAR(meanGamma, 2.4, 0.02);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(reached.constValues()[k], white[k], 0.05 * white[k]);
    // Entry i gives the response (i / 255)^2.2 on a display of gamma 2.4.
    for (int i = 51; i < 256; i += 51) {
        // Raising the entry to the display's 2.4 must give the 2.2 target response at i/255.
        const double device = lut->words[i] / 65535.0;
        EXPECT_NEAR(std::pow(device, 2.4), std::pow(i / 255.0, 2.2), 0.01) << i;
    }
}

// Measurements no calibration can stand on fail with their code and leave
// the LUT as it was.
TEST(NxoDisplayCalibration, RefusesImplausibleMeasurements)
{
    // Each case spoils good records and gives two codes: the one calibration must return and the
    // one the check alone returns.
    struct Case {
        const char* what;
        void (*spoil)(std::vector<double>&);
        NxoErr calibrate;
        NxoErr check;
    };
    // Cases whose check code is 0 pass nxoCheckDisplayMeasurements, yet calibration still refuses
    // them with 20703.
    const Case cases[] = {
        {"white below Y = 1", [](std::vector<double>& m) { m[13 * nxoDisplayRecordSize + 1] = 0.5; }, 20703, 0},
        {"one ramp step darker", [](std::vector<double>& m) { m[8 * nxoDisplayRecordSize + 1] = 0.1; }, 20703, 0},
        {"three steps darker",
         [](std::vector<double>& m) {
             for (int r : {5, 8, 11})
                 m[std::size_t(r * nxoDisplayRecordSize + 1)] = 0.1;
         },
         20703, 0},
        {"four steps darker",
         [](std::vector<double>& m) {
             // Four darker steps are also refused by the check, with -1.
             for (int r : {5, 7, 9, 11})
                 m[std::size_t(r * nxoDisplayRecordSize + 1)] = 0.1;
         },
         20703, -1},
        {"white darker than the green primary",
         [](std::vector<double>& m) { m[1 * nxoDisplayRecordSize + 1] = m[13 * nxoDisplayRecordSize + 1] + 1; }, 20703,
         0},
        {"red and green alike",
         [](std::vector<double>& m) {
             // Copying red's XYZ into green makes the primaries singular, so calibration reports
             // 20104 and the check -1.
             for (int k = 0; k < 3; ++k)
                 m[std::size_t(nxoDisplayRecordSize + k)] = m[std::size_t(k)];
         },
         20104, -1},
    };
    for (const Case& c : cases) {
        // Each case starts from fresh gamma 2.2 records at 100 cd/m².
        std::vector<double> measured = records(2.2, 100);
        c.spoil(measured);
        EXPECT_EQ(nxoCheckDisplayMeasurements(measured.data()), c.check) << c.what;
        LutPtr lut(nxoCreateVideoLut());
        // Snapshots all 768 words, three channels of 256, to show that a refused calibration
        // writes nothing.
        const std::vector<std::uint16_t> before(lut->words, lut->words + 768);
        nxo::nxoColor target, reached;
        target.setXYZ(95, 100, 108);
        const NxoErr err = nxoCalibrateDisplay(lut.get(), measured.data(), target, 2.2, 1.0, &reached, nullptr, true);
        EXPECT_EQ(err, c.calibrate) << c.what;
        EXPECT_EQ(std::vector<std::uint16_t>(lut->words, lut->words + 768), before) << c.what;
    }
    nxo::nxoColor target, reached;
    LutPtr lut(nxoCreateVideoLut());
    // Null measurements are refused by both calls with nxoErrBadArgument.
    EXPECT_EQ(nxoCalibrateDisplay(lut.get(), nullptr, target, 2.2, 1.0, &reached, nullptr, true), nxoErrBadArgument);
    EXPECT_EQ(nxoCheckDisplayMeasurements(nullptr), nxoErrBadArgument);
}

} // namespace
