// Display calibration on the simulated displays: fourteen patches measured
// through the simulation, the calibration LUT loaded into the virtual card,
// the calibrated display measured again and its profile written; LittleCMS
// opens the profile, whose 'vcgt' is the monitor's own ramp.
#include "NxoColourTestSupport.h"

#include "colour/NxoDisplayCalibration.h"
#include "colour/NxoDisplayPrimaries.h"
#include "colour/NxoWhitePoints.h"
#include "colour_math.h"
#include "sim/simulation.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using huemaro::verify::deltaE2000;
using huemaro::verify::labRelativeTo;
using nxotest::LutPtr;

namespace {

using Vec3 = huemaro::verify::Vec3;

std::vector<double> measure(const huemaro::sim::Simulation& sim, int display, const huemaro::sim::Ramp& ramp)
{
    return nxoMeasureDisplayRecords([&](int r, int g, int b, double* out) {
        const auto xyz = sim.xyzForPixel(display, r, g, b, ramp, true);
        out[0] = xyz.X;
        out[1] = xyz.Y;
        out[2] = xyz.Z;
    });
}

huemaro::sim::Ramp rampOf(const NxoVideoLut& lut)
{
    huemaro::sim::Ramp ramp{};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            ramp[std::size_t(c)][std::size_t(i)] = lut.words[c * 256 + i];
    return ramp;
}

Vec3 toVec(const huemaro::sim::Xyz& xyz)
{
    return {xyz.X, xyz.Y, xyz.Z};
}

class NxoDisplayCalibrationSimulation : public testing::Test {
protected:
    static void SetUpTestSuite() { nxotest::useShippedSimulation("two-displays.json"); }
};

TEST_F(NxoDisplayCalibrationSimulation, FourteenPatchesGiveALutAndAProfileThatLittleCmsOpens)
{
    const auto sim =
        huemaro::sim::Simulation::load(std::string(HUEMARO_SOURCE_DIR) + "/platform/sim/simulations/two-displays.json");
    const fs::path folder = fs::path(testing::TempDir()) / "display_calibration";
    fs::create_directories(folder);
    ASSERT_EQ(sim->displays().size(), 2u);
    for (int display = 0; display < 2; ++display) {
        SCOPED_TRACE("display " + std::to_string(display));
        // Calibrate towards D65 at the display's own white luminance, gamma 2.2.
        const std::vector<double> raw = measure(*sim, display, huemaro::sim::identityRamp());
        ASSERT_EQ(nxoCheckDisplayMeasurements(raw.data()), 0);
        const double whiteY = raw[13 * nxoDisplayRecordSize + 1];
        nxo::nxoColor target;
        target.setXYZ(0.9504 * whiteY, whiteY, 1.0889 * whiteY);
        nxo::nxoColor reached;
        double meanGamma = 0;
        LutPtr lut(nxoCreateVideoLut());
        ASSERT_EQ(nxoCalibrateDisplay(lut.get(), raw.data(), target, 2.2, 1.0, &reached, &meanGamma, true), 0);
        EXPECT_GT(meanGamma, 1.5);
        EXPECT_LT(meanGamma, 3.0);

        // Through the LUT the display's white is D65 and its greys follow 2.2.
        const huemaro::sim::Ramp ramp = rampOf(*lut);
        const Vec3 calibratedWhite = toVec(sim->xyzForPixel(display, 255, 255, 255, ramp, false));
        const Vec3 d65 = {0.9504 * calibratedWhite[1], calibratedWhite[1], 1.0889 * calibratedWhite[1]};
        EXPECT_LT(deltaE2000(labRelativeTo(calibratedWhite, d65), {100, 0, 0}), 1.0);
        const Vec3 reachedWhite = {reached.constValues()[0], reached.constValues()[1], reached.constValues()[2]};
        EXPECT_LT(deltaE2000(labRelativeTo(reachedWhite, calibratedWhite), {100, 0, 0}), 1.0);
        const Vec3 black = toVec(sim->xyzForPixel(display, 0, 0, 0, ramp, false));
        for (int v : {64, 128, 192}) {
            const Vec3 grey = toVec(sim->xyzForPixel(display, v, v, v, ramp, false));
            const double gamma = std::log((grey[1] - black[1]) / (calibratedWhite[1] - black[1])) / std::log(v / 255.0);
            EXPECT_NEAR(gamma, 2.2, 0.1) << "grey " << v;
        }

        // The LUT goes into the monitor's card; the calibrated display is
        // measured again and profiled with that ramp as its 'vcgt'.
        ASSERT_EQ(nxoSetMonitorVideoLut(lut.get(), display), nxoNoErr);
        const std::vector<double> calibrated = measure(*sim, display, ramp);
        LutPtr scratch(nxoCreateVideoLut());
        NxoDisplayModel model;
        ASSERT_EQ(
            nxoCalibrateDisplay(scratch.get(), calibrated.data(), target, 2.2, 1.0, &reached, nullptr, false, &model),
            0);
        // A UTF-8 file name: the description holds its characters, not its bytes.
        const std::string number = std::to_string(display);
        const fs::path path = folder / (u8"\u00E9cran " + number + ".icc");
        NxoFileSpec spec;
        ASSERT_EQ(nxoFileSpecFromPath(&spec, path.c_str()), 0);
        ASSERT_EQ(model.saveProfile(spec, nullptr, display), 0);

        cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(cmsGetDeviceClass(profile), cmsSigDisplayClass);
        EXPECT_EQ(cmsGetColorSpace(profile), cmsSigRgbData);
        EXPECT_TRUE(cmsIsMatrixShaper(profile));
        // One Windows-1252 byte per character in the description's 8-bit part
        // (LittleCMS widens those bytes with their sign, so only the low byte counts).
        wchar_t description[256];
        cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", description, 256);
        std::string bytes;
        for (const wchar_t* c = description; *c != 0; ++c)
            bytes.push_back(static_cast<char>(*c & 0xFF));
        EXPECT_EQ(bytes, "\351cran " + number + ".icc");
        char text[256];
        cmsGetProfileInfoASCII(profile, cmsInfoCopyright, "en", "US", text, sizeof text);
        EXPECT_NE(std::string(text), "");
        auto** vcgt = static_cast<cmsToneCurve**>(cmsReadTag(profile, cmsSigVcgtTag));
        ASSERT_NE(vcgt, nullptr);
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; i += 15)
                EXPECT_EQ(cmsEvalToneCurve16(vcgt[c], cmsUInt16Number(i * 257)), lut->words[c * 256 + i]);

        // The profile predicts the calibrated display on colours it never saw.
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        cmsHTRANSFORM transform = cmsCreateTransform(profile, TYPE_RGB_DBL, lab, TYPE_Lab_DBL,
                                                     INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
        ASSERT_NE(transform, nullptr);
        std::mt19937 random(20261211);
        std::uniform_int_distribution<int> level(0, 255);
        double sum = 0;
        constexpr int samples = 200;
        for (int i = 0; i < samples; ++i) {
            const int r = level(random), g = level(random), b = level(random);
            const double rgb[3] = {r / 255.0, g / 255.0, b / 255.0};
            cmsCIELab predicted;
            cmsDoTransform(transform, rgb, &predicted, 1);
            const Vec3 truth = labRelativeTo(toVec(sim->xyzForPixel(display, r, g, b, ramp, false)), calibratedWhite);
            sum += deltaE2000({predicted.L, predicted.a, predicted.b}, truth);
        }
        EXPECT_LT(sum / samples, 3.0);
        cmsDeleteTransform(transform);
        cmsCloseProfile(lab);
        cmsCloseProfile(profile);
    }
    fs::remove_all(folder);
}

// The display's own primaries lie inside the surface colours, so setting
// them through the clamp and the gamut clip writes the same profile as
// setting them directly (header date and ID aside).
TEST_F(NxoDisplayCalibrationSimulation, PrimariesInsideTheGamutWriteTheSameProfile)
{
    const auto sim =
        huemaro::sim::Simulation::load(std::string(HUEMARO_SOURCE_DIR) + "/platform/sim/simulations/two-displays.json");
    const std::vector<double> raw = measure(*sim, 0, huemaro::sim::identityRamp());
    const double* white = &raw[13 * nxoDisplayRecordSize];
    nxo::nxoColor target, reached;
    target.setXYZ(white[0], white[1], white[2]);
    LutPtr lut(nxoCreateVideoLut());
    NxoDisplayModel calibrated;
    ASSERT_EQ(nxoCalibrateDisplay(lut.get(), raw.data(), target, 2.2, 1.0, &reached, nullptr, false, &calibrated), 0);

    const double device[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    double measured[3][3];
    for (int c = 0; c < 3; ++c)
        calibrated.deviceToXYZ(device[c][0], device[c][1], device[c][2], measured[c]);
    // On the D50 scale the primaries are given in (the clamp box is D50's:
    // a D65 blue reads Z above 80 until scaled).
    nxoScalePrimariesToWhite(nxoWhiteD50, measured[0], measured[1], measured[2]);
    NxoDisplayModel clipped = calibrated, direct = calibrated;
    ASSERT_EQ(clipped.setPrimariesFromThreeColours(device, measured), 0);
    double r[3], g[3], b[3];
    ASSERT_EQ(direct.primariesFromThreeColours(device, measured, r, g, b), 0);
    nxoScalePrimariesToWhite(nxoWhiteD50, r, g, b);
    ASSERT_EQ(direct.setPrimaries(r, g, b), 0);

    const fs::path folder = fs::path(testing::TempDir()) / "display_primaries";
    fs::create_directories(folder);
    auto save = [&](const NxoDisplayModel& model, const char* name) {
        const fs::path path = folder / name;
        NxoFileSpec spec;
        EXPECT_EQ(nxoFileSpecFromPath(&spec, path.c_str()), 0);
        EXPECT_EQ(model.saveProfile(spec, nullptr, 0), 0);
        std::ifstream file(path, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(file), {});
    };
    std::vector<char> a = save(clipped, "display.icc"), bytes = save(direct, "display.icc");
    ASSERT_EQ(a.size(), bytes.size());
    ASSERT_GT(a.size(), 128u);
    for (std::vector<char>* p : {&a, &bytes}) {
        std::fill(p->begin() + 24, p->begin() + 36, 0);  // creation date
        std::fill(p->begin() + 84, p->begin() + 100, 0); // profile ID
    }
    EXPECT_TRUE(a == bytes);
    fs::remove_all(folder);
}

} // namespace
