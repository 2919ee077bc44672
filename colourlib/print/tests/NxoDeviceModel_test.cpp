/*
 * Tests the display device models: polynomial models built from term slices, the soft clip, the
 * weighted three-term fit and its patch weights, the build strategies for input curves, the
 * fall-back to fewer terms, and refusal of bad input. It also covers the matrix-and-gamma
 * estimate, relabelling a set with predictions and the crosstalk matrix. The paired device and
 * measured sets come from a simulated display whose channel gammas the gamma test expects to be
 * 2.0, 2.2 and 2.5. meanHeldOut scores a model by its mean Lab distance from that display on
 * colours the fit never saw.
 */
#include "device_model_testutil.h"

#include "colour/NxoWhitePoints.h"
#include "foundation/NxoMemory.h"
#include "print/NxoCrosstalkModel.h"
#include "print/NxoDeviceModel.h"
#include "print/NxoDisplayMatrixModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Models are released with nxoFreePtr, not delete.
struct ModelDeleter {
    void operator()(NxoDeviceModel* model) const { nxoFreePtr(model); }
};
using ModelPtr = std::unique_ptr<NxoDeviceModel, ModelDeleter>;

const double* const W = nxoWhiteD50;

// Mean Lab distance of the model from the display on random held-out
// colours. The three-term models cannot follow the display's black, and
// their curves are estimated from a coarse grid: the bounds below catch a
// model that is wrong, not one that is merely coarse.
double meanHeldOut(const NxoDeviceModel* model)
{
    double sum = 0.0;
    const Points held = randomPoints(3, 200, 99, 0.0, 255.0);
    for (const auto& rgb : held) {
        Vec3 lab{};
        // A return of 0 means success; the prediction is compared in Lab with the display's own
        // XYZ converted to Lab.
        EXPECT_EQ(nxoDeviceModelEvaluate(rgb.data(), nxoSigLab, lab.data(), model), 0);
        sum += labDistance(lab, xyzToLab(displayXYZ(rgb)));
    }
    return sum / held.size();
}

TEST(NxoDeviceModel, TermSlices)
{
    // A term range past both ends gives the full 19-term model; a first bound above the second
    // gives no model at all.
    ModelPtr full(nxoDeviceModelNew(-5, 30));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->termCount, 19);
    EXPECT_EQ(ModelPtr(nxoDeviceModelNew(5, 2)), nullptr);
    ModelPtr multilinear(nxoDeviceModelNewMultilinear());
    ASSERT_TRUE(multilinear);
    EXPECT_EQ(multilinear->termCount, 8);
    // The curves sit at the start of the model, so their address is the model's own.
    EXPECT_EQ(reinterpret_cast<void*>(nxoDeviceModelCurves(full.get())), reinterpret_cast<void*>(full.get()));
}

TEST(NxoDeviceModel, SoftClipPullsOutsidersTowardsTheBoxCentre)
{
    // Inside the box nothing moves.
    double inside[3] = {10.0, 140.0, 0.0};
    nxoDeviceModelSoftClip(inside);
    EXPECT_DOUBLE_EQ(inside[0], 10.0);
    EXPECT_DOUBLE_EQ(inside[1], 140.0);

    double outside[3] = {-10.0, 50.0, 40.0};
    nxoDeviceModelSoftClip(outside);
    // t = 10 / (0.75 W_X): a = 1 / (t + 1) of the prediction stays.
    const double t = 10.0 / (0.75 * W[0]), a = 1.0 / (t + 1.0);
    // Every channel moves towards 0.75 times the white by the same share a, which only X, the
    // channel outside the box, determines.
    const double expected[3] = {a * -10.0 + (1 - a) * 0.75 * W[0], a * 50.0 + (1 - a) * 0.75 * W[1],
                                a * 40.0 + (1 - a) * 0.75 * W[2]};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(outside[c], expected[c], 1e-12);
    EXPECT_GT(outside[0], -10.0);
}

TEST(NxoDeviceModel, WeightedThreeTermFitMapsLinearWhiteToTheWhite)
{
    const Points grid = gridPoints(3, 5, 0.0, 255.0);
    PairedSets sets = displaySets(grid);
    ModelPtr model(nxoDeviceModelNew(1, 3));
    // The gamma curves must be set up before the fit, which works on the linearised device values.
    ASSERT_EQ(nxoDeviceModelSetupGammas(sets.device.get(), sets.measured.get(), &model->curves), 0);
    ASSERT_EQ(nxoDeviceModelFit(sets.device.get(), sets.measured.get(), model.get(), 1, 0.0, nullptr), 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(model->coefficients[3 * k] + model->coefficients[3 * k + 1] + model->coefficients[3 * k + 2], W[k],
                    1e-9);
    const double white[3] = {255, 255, 255};
    double xyz[3];
    ASSERT_EQ(nxoDeviceModelEvaluate(white, nxoSigXYZ, xyz, model.get()), 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(xyz[k], W[k], 1e-6);
    // The fit leaves the model holding no pointer to the sets it was fitted on.
    EXPECT_EQ(model->deviceSet, nullptr);
}

TEST(NxoDeviceModel, PatchesBeyondTheWhiteCornerWeighNothing)
{
    // The chart's white corner stops at 200; the patch at 230 lies beyond it.
    Points rgb = gridPoints(3, 3, 0.0, 200.0);
    rgb.push_back({230, 10, 10});
    PairedSets sets = displaySets(rgb);
    ModelPtr model(nxoDeviceModelNew(1, 3));
    // The weight function reads the sets through the model, so they must be attached first.
    model->deviceSet = sets.device.get();
    model->measuredSet = sets.measured.get();
    const int beyond = int(rgb.size()) - 1;
    // The patch beyond the white corner gets weight 0, while an ordinary patch gets a positive
    // one.
    EXPECT_EQ(nxoDeviceModelWeightBase(beyond, 0, nullptr, nullptr, model.get()), 0.0);
    EXPECT_GT(nxoDeviceModelWeightBase(1, 0, nullptr, nullptr, model.get()), 0.0);
    // Dark values weigh more than light ones.
    EXPECT_GT(nxoDeviceModelWeightBase(0, 1, nullptr, nullptr, model.get()),
              nxoDeviceModelWeightBase(int(rgb.size()) - 2, 1, nullptr, nullptr, model.get()));
}

// Each input-curve strategy gives a model that predicts held-out colours of
// a display with different channel gammas.
TEST(NxoDeviceModel, BuiltModelsPredictHeldOutColours)
{
    PairedSets sets = displaySets(gridPoints(3, 6, 0.0, 255.0));
    struct Case {
        const char* name;
        int gamma, mode, smooth, residual, constant, extend, local, q1, q2, q3, q4;
        double limit;
    } cases[] = {
        // The power laws pass through an offset of 0.01 and miss the midtones.
        {"power laws", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7.0},
        {"inverse matrix", 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 2.0},
        {"inverse matrix, smoothed", 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2.0},
        {"grey axis", 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3.0},
        {"grey axis with residuals", 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1.2},
        {"local regression", 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2.5},
        {"local regression, strong and extended", 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NxoDeviceModel* built = nullptr;
        // The case flags are passed in the order of the struct; each strategy must stay under its
        // own mean distance, not one shared bound.
        ASSERT_EQ(nxoDeviceModelBuild(sets.device.get(), sets.measured.get(), &built, c.gamma, c.mode, c.smooth,
                                      c.residual, c.constant, c.extend, c.local, c.q1, c.q2, c.q3, c.q4, nullptr),
                  0);
        ModelPtr model(built);
        EXPECT_LT(meanHeldOut(model.get()), c.limit);
    }
}

TEST(NxoDeviceModel, FullModelFallsBackToFewerTermsOnFewPatches)
{
    PairedSets many = displaySets(gridPoints(3, 5, 0.0, 255.0));
    NxoDeviceModel* built = nullptr;
    // With enough patches the full build keeps all 19 terms.
    ASSERT_EQ(nxoDeviceModelBuildFull(many.device.get(), many.measured.get(), &built), 0);
    ModelPtr full(built);
    EXPECT_EQ(full->termCount, 19);
    EXPECT_LT(meanHeldOut(full.get()), 2.5);

    // 12 patches: 19, 16 and 13 terms are too many; 10 fit.
    PairedSets few = displaySets(randomPoints(3, 12, 5, 0.0, 255.0));
    ModelPtr model(nxoDeviceModelNew(0, 18));
    EXPECT_EQ(nxoDeviceModelFit(few.device.get(), few.measured.get(), model.get(), 0, 0.0, nullptr), 0);
    EXPECT_EQ(model->termCount, 10);
}

TEST(NxoDeviceModel, BadInputLeavesNoModel)
{
    PairedSets sets = displaySets(gridPoints(3, 4, 0.0, 255.0));
    PairedSets shorter = displaySets(gridPoints(3, 3, 0.0, 255.0));
    // A non-null pointer that is not a model, so the test can see each failure reset the output to
    // null.
    NxoDeviceModel* out = reinterpret_cast<NxoDeviceModel*>(&sets);
    EXPECT_EQ(
        nxoDeviceModelBuild(sets.device.get(), shorter.measured.get(), &out, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr),
        20703);
    EXPECT_EQ(out, nullptr);
    // A null device set gives 20003.
    EXPECT_EQ(nxoDeviceModelBuild(nullptr, sets.measured.get(), &out, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr), 20003);
    EXPECT_EQ(out, nullptr);
    // Two patches cannot carry three terms.
    PairedSets two = displaySets({{0, 0, 0}, {255, 255, 255}});
    EXPECT_EQ(nxoDeviceModelBuild(two.device.get(), two.measured.get(), &out, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr),
              20101);
    EXPECT_EQ(out, nullptr);
    // A reading that is not a number.
    sets.measured->setValues(3, std::vector<double>(16, NAN).data());
    EXPECT_NE(
        nxoDeviceModelBuild(sets.device.get(), sets.measured.get(), &out, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(out, nullptr);
}

TEST(NxoDisplayMatrixModel, GammasOfTheDisplay)
{
    PairedSets sets = displaySets(gridPoints(3, 9, 0.0, 255.0));
    double matrix[9], gammas[3];
    ASSERT_EQ(nxoEstimateMatrixAndGammas(sets.device.get(), sets.measured.get(), matrix, gammas, 0, 0, 0.0), 0);
    // The estimates must recover the simulated display's per-channel gammas within 0.1.
    EXPECT_NEAR(gammas[0], 2.0, 0.1);
    EXPECT_NEAR(gammas[1], 2.2, 0.1);
    EXPECT_NEAR(gammas[2], 2.5, 0.1);

    NxoDeviceModel* built = nullptr;
    ASSERT_EQ(nxoMatrixGammaModelFromData(sets.device.get(), sets.measured.get(), &built, 0), 0);
    ModelPtr model(built);
    EXPECT_LT(meanHeldOut(model.get()), 2.0);

    // No patch with device values strictly between 10% and 90%: gamma 1.
    PairedSets ends = displaySets(gridPoints(3, 2, 0.0, 255.0));
    // With only the 0 and 255 ends in the chart there is nothing to estimate from, and every gamma
    // must be exactly 1.
    ASSERT_EQ(nxoEstimateChannelGammas(ends.device.get(), ends.measured.get(), gammas, nxoDefaultDisplayInverse, 0), 0);
    for (double g : gammas)
        EXPECT_EQ(g, 1.0);
}

TEST(NxoDeviceModel, ApplyToSetRelabelsWithPredictions)
{
    PairedSets sets = displaySets(gridPoints(3, 5, 0.0, 255.0));
    NxoDeviceModel* built = nullptr;
    ASSERT_EQ(
        nxoDeviceModelBuild(sets.device.get(), sets.measured.get(), &built, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr),
        0);
    ModelPtr model(built);
    ChartPtr copy(nxoCloneChartData(sets.device.get()));
    // The clone starts as the device set; afterwards it carries the Lab signature and each patch
    // holds the model's prediction for its device values.
    ASSERT_EQ(nxoDeviceModelApplyToSet(copy.get(), nxoSigLab, model.get()), 0);
    EXPECT_EQ(copy->signature(), nxoSigLab);
    double device[16], lab[16], expected[3];
    sets.device->getValues(7, device);
    copy->getValues(7, lab);
    nxoDeviceModelEvaluate(device, nxoSigLab, expected, model.get());
    for (int c = 0; c < 3; ++c)
        EXPECT_DOUBLE_EQ(lab[c], expected[c]);
}

TEST(NxoCrosstalkModel, RowsAreThePrimariesSharesOfTheWhite)
{
    PairedSets sets = displaySets(gridPoints(3, 6, 0.0, 255.0));
    NxoCrosstalkModel* built = nullptr;
    ASSERT_EQ(nxoCrosstalkModelBuild(sets.device.get(), sets.measured.get(), &built, 1, 0, 0, 0), 0);
    // The crosstalk model is released through nxoFreePtr as a plain function.
    std::unique_ptr<NxoCrosstalkModel, void (*)(void*)> model(built, nxoFreePtr);
    double matrix[9];
    ASSERT_EQ(nxoCrosstalkModelMatrix(model.get(), matrix), 0);
    // The display's primaries (columns red, green, blue) as shares of the white.
    const double expected[9] = {43.6 / 96.42, 38.5 / 96.42, 14.3 / 96.42, 0.222,       0.717,
                                0.061,        1.4 / 82.49,  9.7 / 82.49,  71.4 / 82.49};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(matrix[i], expected[i], 0.04) << i;
    // Each row is divided by its white component, so it sums to 1 to within rounding.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(matrix[3 * k] + matrix[3 * k + 1] + matrix[3 * k + 2], 1.0, 1e-12);
}

} // namespace
