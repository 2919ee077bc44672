// The display model built from a device characterisation of a simulated
// display, against the model the calibration builds from fourteen
// measured patches: both predict colours the fit never saw; the curves are
// normalised; bad sets are refused and leave the model as it was.
#include "colour/NxoDisplayCalibration.h"
#include "colour/NxoDisplayModel.h"

#include "charts/NxoChartData.h"
#include "colour_math.h"
#include "foundation/NxoMemory.h"
#include "print/NxoDeviceModel.h"
#include "sim/simulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Vec3 = huemaro::verify::Vec3;
using huemaro::verify::deltaE2000;
using huemaro::verify::labRelativeTo;

// Hands a chart set back to nxoDeleteChartData, so each set held in Readings is freed together
// with its owner.
struct ChartDeleter {
    void operator()(TestChartDataImplementation* set) const { nxoDeleteChartData(set); }
};
using ChartPtr = std::unique_ptr<TestChartDataImplementation, ChartDeleter>;

// Loads a simulation by file name from the source tree's simulations folder. Callers check the
// result for null.
std::shared_ptr<const huemaro::sim::Simulation> simulation(const char* name)
{
    return huemaro::sim::Simulation::load(std::string(HUEMARO_SOURCE_DIR) + "/platform/sim/simulations/" + name);
}

// Returns one pixel's XYZ through the identity ramp, with the simulation's noise only when noise
// is true.
Vec3 measure(const huemaro::sim::Simulation& sim, int display, int r, int g, int b, bool noise)
{
    const auto xyz = sim.xyzForPixel(display, r, g, b, huemaro::sim::identityRamp(), noise);
    return {xyz.X, xyz.Y, xyz.Z};
}

// Holds device RGB and measured XYZ chart sets, filled patch by patch in the same order so that
// index i pairs them.
struct Readings {
    ChartPtr device, measured;
};

// A 6 x 6 x 6 grid and a 17-step grey ramp, measured with noise, scaled so
// that the white reads Y = 100.
Readings characterisationReadings(const huemaro::sim::Simulation& sim, int display)
{
    // Steps of 51 span 0..255 in six levels per channel, giving 216 grid patches. The greys below
    // add levels 16 to 240 in steps of 16, for 231 patches in all.
    std::vector<std::array<int, 3>> patches;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                patches.push_back({51 * r, 51 * g, 51 * b});
    for (int s = 1; s < 16; ++s)
        patches.push_back({16 * s, 16 * s, 16 * s});
    // The scale comes from a noiseless white, and every noisy reading, the white's included, is
    // multiplied by that same factor.
    const double scale = 100.0 / measure(sim, display, 255, 255, 255, false)[1];
    Readings out{ChartPtr(nxoCreateChartData(nxoSigRGB, int(patches.size()), 0)),
                 ChartPtr(nxoCreateChartData(nxoSigXYZ, int(patches.size()), 0))};
    for (std::size_t i = 0; i < patches.size(); ++i) {
        const auto& p = patches[i];
        const Vec3 xyz = measure(sim, display, p[0], p[1], p[2], true);
        // Only the first three channels are filled. The remaining entries of each 16-entry buffer
        // are zero.
        const double device[16] = {double(p[0]), double(p[1]), double(p[2])};
        const double measured[16] = {xyz[0] * scale, xyz[1] * scale, xyz[2] * scale};
        out.device->setValues(std::int16_t(i), device);
        out.measured->setValues(std::int16_t(i), measured);
    }
    return out;
}

// The calibration's model from its fourteen patches, measured with noise.
NxoDisplayModel fourteenPatchModel(const huemaro::sim::Simulation& sim, int display)
{
    // nxoMeasureDisplayRecords calls the lambda once for each patch it needs and collects the
    // noisy XYZ into its records.
    const std::vector<double> records = nxoMeasureDisplayRecords([&](int r, int g, int b, double* out) {
        const Vec3 xyz = measure(sim, display, r, g, b, true);
        std::copy(xyz.begin(), xyz.end(), out);
    });
    NxoVideoLut* lut = nxoCreateVideoLut();
    nxo::nxoColor target, reached;
    // Record 13 holds the white, so aiming at it asks the calibration for no change of white.
    target.setXYZ(records[13 * nxoDisplayRecordSize], records[13 * nxoDisplayRecordSize + 1],
                  records[13 * nxoDisplayRecordSize + 2]);
    NxoDisplayModel model;
    // The fitted model comes back through the last argument. The LUT is needed only by this call
    // and is deleted right after.
    EXPECT_EQ(nxoCalibrateDisplay(lut, records.data(), target, 2.2, 1.0, &reached, nullptr, false, &model), 0);
    nxoDeleteVideoLut(lut);
    return model;
}

// Mean CIEDE2000 over held-out colours, the prediction relative to its own
// white, the display relative to its.
template <typename Predict>
double heldOutError(const huemaro::sim::Simulation& sim, int display, Predict predict)
{
    // Each side is taken relative to its own white: the display's noiseless white and the
    // prediction for 255, 255, 255. An overall scale difference between them therefore does not
    // count as error.
    const Vec3 trueWhite = measure(sim, display, 255, 255, 255, false);
    const Vec3 predictedWhite = predict(255, 255, 255);
    // A fixed seed gives the same 300 colours on every run and for every model compared.
    std::mt19937 random(4711);
    std::uniform_int_distribution<int> level(0, 255);
    double sum = 0;
    constexpr int samples = 300;
    for (int i = 0; i < samples; ++i) {
        const int r = level(random), g = level(random), b = level(random);
        sum += deltaE2000(labRelativeTo(predict(r, g, b), predictedWhite),
                          labRelativeTo(measure(sim, display, r, g, b, false), trueWhite));
    }
    return sum / samples;
}

// Adapts a display model to the predictor form, using its deviceToXYZ to give XYZ for a device
// triple.
double heldOutError(const huemaro::sim::Simulation& sim, int display, const NxoDisplayModel& model)
{
    return heldOutError(sim, display, [&model](int r, int g, int b) {
        Vec3 xyz{};
        model.deviceToXYZ(r, g, b, xyz.data());
        return xyz;
    });
}

// The display model keeps what the device characterisation model it comes
// from predicts (the calibration's options: three terms over estimated
// curves). The calibration's own fourteen-patch model is printed beside it.
TEST(DisplayModelCharacterisation, PredictsAsWellAsTheDeviceModel)
{
    for (const char* file : {"default.json", "wide-gamut.json", "interacting-channels.json"}) {
        const auto sim = simulation(file);
        ASSERT_TRUE(sim);
        for (int display = 0; display < int(sim->displays().size()); ++display) {
            SCOPED_TRACE(std::string(file) + " display " + std::to_string(display));
            const Readings readings = characterisationReadings(*sim, display);
            NxoDeviceModel* deviceModel = nullptr;
            // The device model is built with every option argument zero and a null last argument.
            ASSERT_EQ(nxoDeviceModelBuild(readings.device.get(), readings.measured.get(), &deviceModel, 0, 0, 0, 0, 0,
                                          0, 0, 0, 0, 0, 0, nullptr),
                      0);
            NxoDisplayModel fromDeviceModel, fromCharacterisation;
            ASSERT_EQ(fromDeviceModel.setFromDeviceModel(deviceModel), 0);
            ASSERT_EQ(fromCharacterisation.setFromCharacterisation(readings.device.get(), readings.measured.get()), 0);
            // Byte equality shows that setFromCharacterisation and setFromDeviceModel, given the
            // same readings, produce the same model.
            EXPECT_EQ(std::memcmp(&fromDeviceModel, &fromCharacterisation, sizeof fromDeviceModel), 0);

            const double device = heldOutError(*sim, display, [deviceModel](int r, int g, int b) {
                const double rgb[3] = {double(r), double(g), double(b)};
                Vec3 xyz{};
                nxoDeviceModelEvaluate(rgb, nxoSigXYZ, xyz.data(), deviceModel);
                return xyz;
            });
            // The device model is freed as soon as its own error is taken, because nothing uses it
            // afterwards.
            nxoFreePtr(deviceModel);
            const double characterised = heldOutError(*sim, display, fromCharacterisation);
            const double fourteen = heldOutError(*sim, display, fourteenPatchModel(*sim, display));
            std::printf("%s display %d: held-out mean CIEDE2000 %.3f display model from the characterisation, %.3f "
                        "device model, %.3f calibration's 14-patch model\n",
                        file, display, characterised, device, fourteen);
            // The display model may be worse than the device model it comes from by at most 0.05
            // ΔE, and on its own must stay under 2.0.
            EXPECT_LE(characterised, device + 0.05);
            EXPECT_LT(characterised, 2.0);

            // Normalised curves: black 0, the full channels add up to D50.
            double xyz[3];
            // Full white must read 96.42, 100, 82.49 to within 1e-6, whichever display was
            // characterised.
            fromCharacterisation.deviceToXYZ(255, 255, 255, xyz);
            EXPECT_NEAR(xyz[0], 96.42, 1e-6);
            EXPECT_NEAR(xyz[1], 100.0, 1e-6);
            EXPECT_NEAR(xyz[2], 82.49, 1e-6);
            double linear[3];
            fromCharacterisation.deviceToLinear(0, 0, 0, linear);
            // Device black maps to zero linear response, summed over the three channels.
            EXPECT_NEAR(linear[0] + linear[1] + linear[2], 0, 1e-9);
        }
    }
}

TEST(DisplayModelCharacterisation, RefusesBadSetsAndStaysAsItWas)
{
    const auto sim = simulation("default.json");
    ASSERT_TRUE(sim);
    const Readings readings = characterisationReadings(*sim, 0);
    NxoDisplayModel model;
    // Gamma 2.2 curves and the matrix's middle entry form a state that every refused call below
    // must leave alone.
    model.setGammaCurves(2.2, 2.2, 2.2);
    const double before = model.matrix()[4];
    EXPECT_EQ(model.setFromCharacterisation(nullptr, readings.measured.get()), nxoErrBadArgument);
    ChartPtr shorter(nxoCloneChartData(readings.measured.get()));
    ASSERT_EQ(shorter->removeAt(0), 0);
    // One measured patch fewer than there are device patches gives 20703.
    EXPECT_EQ(model.setFromCharacterisation(readings.device.get(), shorter.get()), 20703);
    // Device values where measured colours belong, and the other way round.
    EXPECT_EQ(model.setFromCharacterisation(readings.device.get(), readings.device.get()), 20704);
    EXPECT_EQ(model.setFromCharacterisation(readings.measured.get(), readings.measured.get()), 20704);
    ChartPtr broken(nxoCloneChartData(readings.measured.get()));
    // Index 215 is grid patch 5·36 + 5·6 + 5, the white at 255, 255, 255, so its X reading becomes
    // NaN.
    const double nan[16] = {std::numeric_limits<double>::quiet_NaN(), 50, 50};
    ASSERT_EQ(broken->setValues(215, nan), 0);
    // Only a nonzero code is required for the set holding the NaN; the code itself is not fixed
    // here.
    EXPECT_NE(model.setFromCharacterisation(readings.device.get(), broken.get()), 0);
    EXPECT_EQ(model.setFromDeviceModel(nullptr), nxoErrBadArgument);
    // After every refusal, the matrix's middle entry and the red gamma are still what they were.
    EXPECT_EQ(model.matrix()[4], before);
    double g = 0;
    model.gammas(&g, nullptr, nullptr);
    EXPECT_NEAR(g, 2.2, 1e-9);
}

} // namespace
