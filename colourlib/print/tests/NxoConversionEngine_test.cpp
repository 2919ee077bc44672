/*
 * Tests the conversion engine's C interface: creating an engine, attaching a source and
 * destination chart with an optional caller separation model, converting colours in both
 * directions, and the helpers for black addition, input refinement and conversion by signature.
 * Each test builds a synthetic chart and attaches it through `attached`, whose first chart is the
 * source and second the destination. It then compares the engine's output with the plain neighbour
 * interpolation, the global fit, the hue pre-adjustment or hand-worked numbers. FixedInks stands
 * in for a caller's model and records the colour the engine hands it. Calls must go create,
 * attach, convert: a conversion before any attach is refused.
 */
#include "print/NxoConversionEngine.h"

#include "print/NxoHuePreAdjust.h"
#include "print/NxoNeighbourInterpolation.h"
#include "synthetic_printer_testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Lets EnginePtr release the engine through nxoEngineFree rather than delete.
struct EngineDeleter {
    void operator()(NxoConversionEngine* e) const { nxoEngineFree(e); }
};
using EnginePtr = std::unique_ptr<NxoConversionEngine, EngineDeleter>;

// Uses EXPECT rather than ASSERT because ASSERT cannot return a value; a failed create or attach
// is still recorded, and the engine comes back unusable so later conversions in the test fail too.
// `model` null means no separation model is attached.
EnginePtr attached(TestChartDataInterface* a, TestChartDataInterface* b, NxoSeparationModel* model = nullptr)
{
    NxoConversionEngine* e = nullptr;
    EXPECT_EQ(nxoEngineCreate(&e), nxoNoErr);
    EXPECT_EQ(nxoEngineAttach(e, a, b, model), nxoNoErr);
    return EnginePtr(e);
}

// Value-initialising zeroes every channel, then the list fills the leading ones, so values({-1})
// gives a colour whose only non-zero channel is v[0] = -1. Tests use that as a sentinel to show a
// failing call wrote nothing. The list must not be longer than v.
NxoColorValues values(std::initializer_list<double> v)
{
    NxoColorValues c{};
    std::copy(v.begin(), v.end(), c.v);
    return c;
}

// A caller's separation model: hands back fixed inks and remembers what it saw.
class FixedInks : public NxoSeparationModel {
public:
    // kind and full are only handed back through kind() and separatesFully(); the tests vary them
    // to steer the engine's black addition, its pulls towards grey and whether it uses the model's
    // inks or interpolates.
    FixedInks(double kind, bool full, NxoColorValues inks)
        : kind_(kind)
        , full_(full)
        , inks_(inks)
    {
    }
    // Passes the colour through unchanged so any change the engine sees afterwards is its own;
    // failWith lets a test make preparation fail.
    NxoErr prepare(const NxoColorValues* in, NxoColorValues* out, NxoColorValues*) override
    {
        seen = *in;
        *out = *in;
        return failWith;
    }
    // Claims an exact reproduction with a fixed error of separationError and always returns the
    // same inks, so any ink change in the engine's output comes from the engine itself.
    NxoErr separate(const NxoColorValues* colour, NxoColorValues* reproduced, double* error,
                    const TestChartDataInterface*, NxoColorValues* device, int) override
    {
        seen = *colour;
        *reproduced = *colour;
        *error = separationError;
        *device = inks_;
        return failWith;
    }
    double kind() const override { return kind_; }
    bool separatesFully() const override { return full_; }

    // The last colour given to prepare or separate; each call overwrites it.
    NxoColorValues seen{};
    NxoErr failWith = nxoNoErr;
    double separationError = 0.5;

private:
    double kind_;
    bool full_;
    NxoColorValues inks_;
};

// Checks that bad arguments are refused in a set order: converting before attaching, a null engine
// or source, empty sets, sets of different lengths, a NaN in a patch, and a NaN in the colour to
// convert.
TEST(ConversionEngine, RefusesBadSetsAndColours)
{
    NxoConversionEngine* raw = nullptr;
    EXPECT_EQ(nxoEngineCreate(nullptr), nxoErrBadArgument);
    ASSERT_EQ(nxoEngineCreate(&raw), nxoNoErr);
    EnginePtr engine(raw);
    SyntheticChart chart = syntheticChart(3, 3);
    ChartPtr empty(nxoCreateChartData(nxoSigLab, 0, 0));
    ChartPtr emptyDevice(nxoCreateChartData(nxoSigCMY, 0, 0));
    ChartPtr shorter(nxoCreateChartData(nxoSigLab, 5, 0));
    NxoColorValues colour = values({50, 50, 50});
    NxoColorValues out = values({-1});
    EXPECT_EQ(nxoEngineConvert(engine.get(), &colour, &out, nullptr, nullptr), nxoErrBadArgument); // nothing attached
    EXPECT_EQ(nxoEngineAttach(nullptr, chart.device.get(), chart.lab.get(), nullptr), nxoErrBadArgument);
    EXPECT_EQ(nxoEngineAttach(engine.get(), nullptr, chart.lab.get(), nullptr), nxoErrBadArgument);
    // Both sets have no patches, which is refused as a bad argument rather than a length mismatch.
    EXPECT_EQ(nxoEngineAttach(engine.get(), emptyDevice.get(), empty.get(), nullptr), nxoErrBadArgument);
    // Five Lab patches against the nine-patch device set: different lengths give nxoErrChartIndex.
    EXPECT_EQ(nxoEngineAttach(engine.get(), chart.device.get(), shorter.get(), nullptr), nxoErrChartIndex);
    ChartPtr withNaN(nxoCloneChartData(chart.lab.get()));
    // Only the first three channels are set, so patch 3 becomes Lab (50, NaN, 0) with the rest
    // zero.
    const double nanLab[10] = {50, NAN, 0};
    ASSERT_EQ(withNaN->setValues(3, nanLab), nxoNoErr);
    EXPECT_EQ(nxoEngineAttach(engine.get(), chart.device.get(), withNaN.get(), nullptr), nxoErrBadArgument);
    // None of the refused attaches may leave a source behind.
    EXPECT_EQ(engine->source, nullptr);
    ASSERT_EQ(nxoEngineAttach(engine.get(), chart.device.get(), chart.lab.get(), nullptr), nxoNoErr);
    colour.v[1] = NAN;
    EXPECT_EQ(nxoEngineConvert(engine.get(), &colour, &out, nullptr, nullptr), nxoErrBadArgument);
    // The failed conversion must leave the output untouched.
    EXPECT_EQ(out.v[0], -1.0);
    // Freeing a null engine must be a no-op.
    nxoEngineFree(nullptr);
}

TEST(ConversionEngine, WithoutAFitMixesNeighboursPlainly)
{
    // Lab to CMYK has no global fit: the engine is the plain neighbour mix.
    SyntheticChart chart = syntheticChart(4, 4);
    EnginePtr engine = attached(chart.lab.get(), chart.device.get());
    // A Lab source gets no global fit, so the engine's result must equal nxoNeighbourInterpolate's
    // bit for bit, including the reported error.
    EXPECT_EQ(engine->transform, nullptr);
    for (const NxoColorValues& lab : {values({50, 10, -20}), values({70, -30, 40}), values({30, 0, 0})}) {
        NxoColorValues viaEngine{}, plain{}, reproducedEngine{}, reproducedPlain{};
        double errorEngine = 0, errorPlain = 0;
        ASSERT_EQ(nxoEngineConvert(engine.get(), &lab, &viaEngine, &reproducedEngine, &errorEngine), nxoNoErr);
        ASSERT_EQ(
            nxoNeighbourInterpolate(chart.lab.get(), chart.device.get(), &lab, &plain, reproducedPlain.v, &errorPlain),
            nxoNoErr);
        for (int c = 0; c < 4; ++c)
            EXPECT_DOUBLE_EQ(viaEngine.v[c], plain.v[c]);
        EXPECT_DOUBLE_EQ(errorEngine, errorPlain);
    }
}

TEST(ConversionEngine, NeighboursCorrectTheGlobalFit)
{
    SyntheticChart chart = syntheticChart(4, 5);
    EnginePtr engine = attached(chart.device.get(), chart.lab.get());
    // A device source with Lab destination builds a global fit; the engine adds the neighbours'
    // residuals to it.
    ASSERT_NE(engine->transform, nullptr);
    // A patch comes back exactly: its own measurement, whatever the model says.
    double patch[10] = {}, patchLab[10] = {};
    chart.device->getValues(37, patch);
    chart.lab->getValues(37, patchLab);
    NxoColorValues out{};
    const NxoColorValues atPatch = values({patch[0], patch[1], patch[2], patch[3]});
    ASSERT_EQ(nxoEngineConvert(engine.get(), &atPatch, &out, nullptr, nullptr), nxoNoErr);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(out.v[c], patchLab[c], 1e-9);
    // Between the patches the neighbours' residuals improve on the global fit
    // alone, and the result is as good as the plain mix of the neighbours.
    double engineSum = 0, plainSum = 0, globalSum = 0;
    // Each sample is scored against the synthetic printer's true Lab rather than the chart
    // readings.
    for (const auto& device : syntheticSamples(4, 60, 7, 400)) {
        const NxoColorValues query = values({device[0], device[1], device[2], device[3]});
        double truth[3];
        syntheticLab(query.v, 4, truth);
        NxoColorValues plain{}, global{};
        ASSERT_EQ(nxoEngineConvert(engine.get(), &query, &out, nullptr, nullptr), nxoNoErr);
        ASSERT_EQ(nxoNeighbourInterpolateSimple(chart.device.get(), chart.lab.get(), &query, &plain), nxoNoErr);
        // The global fit alone, for the comparison below.
        ASSERT_EQ(nxoDeviceTransformColor(nxoSigCMYK, query, nxoSigLab, global.v, engine->transform), nxoNoErr);
        engineSum += deltaE2000(out.v, truth);
        plainSum += deltaE2000(plain.v, truth);
        globalSum += deltaE2000(global.v, truth);
    }
    // The engine must beat the global fit by at least 15 % in summed ΔE2000 and stay within 5 % of
    // the plain neighbour mix.
    EXPECT_LT(engineSum, 0.85 * globalSum);
    EXPECT_LT(engineSum, 1.05 * plainSum);
}

TEST(ConversionEngine, ChromaEmphasisOfTheDestinationRecord)
{
    SyntheticChart chart = syntheticChart(3, 3);
    TestChartDataParameters* record = chart.lab->parameters();
    // Turns on chroma emphasis in the destination record: the ramp runs from first[0] = 50 to
    // first[1] = 80 with a peak gain of first[3] = 0.2, as the expected value below uses.
    record->mode = 1;
    record->firstBlockOn = 1;
    record->first[0] = 50, record->first[1] = 80, record->first[2] = 1, record->first[3] = 0.2;
    const double lab[10] = {50, 65, 0};
    // Patch 4 is set to chroma 65 at hue 0, and the query below is that patch's own device colour,
    // so the neighbour mix returns (50, 65, 0) exactly and any change comes from the emphasis
    // alone.
    ASSERT_EQ(chart.lab->setValues(4, lab), nxoNoErr);
    EnginePtr engine = attached(chart.device.get(), chart.lab.get());
    double device[10] = {};
    chart.device->getValues(4, device);
    const NxoColorValues query = values({device[0], device[1], device[2]});
    NxoColorValues out{};
    ASSERT_EQ(nxoEngineConvert(engine.get(), &query, &out, nullptr, nullptr), nxoNoErr);
    // Chroma 65 half way up the ramp: 1 + 0.2 sin(pi / 2).
    EXPECT_NEAR(out.v[1], 65 * 1.2, 1e-9);
    // Emphasis scales chroma only; lightness stays at 50.
    EXPECT_NEAR(out.v[0], 50, 1e-9);
}

TEST(ConversionEngine, BlackAdditionFollowsKindAndMarkers)
{
    SyntheticChart chart = syntheticChart(4, 3);
    // A dark, colourful red: chroma above 60, lightness above 30.
    const NxoColorValues red = values({40, 60, 40});
    const NxoColorValues inks = values({30, 40, 50, 0});
    // Sets the record's strong-red primary (channels 6 to 8) and its marker (channel 27), then
    // converts the red through a FixedInks model of the given kind. The model always returns (30,
    // 40, 50, 0), so the returned black is what the engine's black addition moved there.
    auto blackAdded = [&](double kind, double strongRedCyanBlack) {
        TestChartDataParameters* record = chart.lab->parameters();
        const double strongRed[3] = {50, 60, 20};
        for (int j = 0; j < 3; ++j)
            record->primaryColorValues[6 + j] = strongRed[j];
        record->primaryColorValues[27] = strongRedCyanBlack;
        FixedInks model(kind, true, inks);
        EnginePtr engine = attached(chart.lab.get(), chart.device.get(), &model);
        NxoColorValues out{};
        EXPECT_EQ(nxoEngineConvert(engine.get(), &red, &out, nullptr, nullptr), nxoNoErr);
        EXPECT_NEAR(out.v[0] + out.v[1] + out.v[2] + out.v[3], 120, 1e-9); // ink moves, none is added
        return out.v[3];
    };
    // Kind 3 with no marker must move more than one unit into black.
    const double kind3 = blackAdded(3, 0);
    EXPECT_GT(kind3, 1.0);
    // Kind 4 moves 70 % of what kind 3 moves.
    EXPECT_NEAR(blackAdded(4, 0), 0.7 * kind3, 1e-9);
    EXPECT_EQ(blackAdded(3, 30), 0.0); // the strong-red marker keeps the inks
}

TEST(ConversionEngine, TheModelSeesThePreAdjustedColour)
{
    SyntheticChart chart = syntheticChart(4, 3);
    FixedInks model(3, true, values({10, 10, 10, 0}));
    EnginePtr engine = attached(chart.lab.get(), chart.device.get(), &model);
    NxoColorValues dark = values({4, 20, -10});
    dark.v[9] = 5; // reset at entry
    NxoColorValues out{};
    ASSERT_EQ(nxoEngineConvert(engine.get(), &dark, &out, nullptr, nullptr), nxoNoErr);
    // The expected colour is the input with v[9] zeroed, as the engine does on entry, run through
    // nxoHuePreAdjust with the source record, four device channels and 3.0, the same value as the
    // model's kind.
    NxoColorValues expected = dark;
    expected.v[9] = 0;
    NxoHuePreAdjustResult adjusted;
    ASSERT_EQ(nxoHuePreAdjust(&expected, nxoSigLab, chart.lab->parameters(), 4, 3.0, &adjusted), nxoNoErr);
    // Channels 8 and 9 carry the pre-adjustment's markers alongside the Lab channels, and the
    // model must see them too.
    for (int c : {0, 1, 2, 8, 9})
        EXPECT_DOUBLE_EQ(model.seen.v[c], expected.v[c]) << c;
    EXPECT_EQ(out.v[9], -2.0); // the dark marker travels into the device colour
}

TEST(ConversionEngine, PaperWhiteTakesNoInk)
{
    SyntheticChart chart = syntheticChart(4, 3);
    // White is only cleared with this flag on; the model's inks are not zero, so zeros in the
    // output come from the engine.
    chart.lab->parameters()->firstBlockOn = 1; // the emphasis flag
    FixedInks model(3, true, values({1, 0, 0.5, 0}));
    EnginePtr engine = attached(chart.lab.get(), chart.device.get(), &model);
    const NxoColorValues white = values({100, 0, 0});
    NxoColorValues out{};
    double error = 0;
    ASSERT_EQ(nxoEngineConvert(engine.get(), &white, &out, nullptr, &error), nxoNoErr);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(out.v[c], 0.0);
    // Without an error asked for the model's inks stand.
    ASSERT_EQ(nxoEngineConvert(engine.get(), &white, &out, nullptr, nullptr), nxoNoErr);
    EXPECT_EQ(out.v[0], 1.0);
}

TEST(ConversionEngine, PreparedColoursAreInterpolated)
{
    SyntheticChart chart = syntheticChart(4, 4);
    // A kind-2 model that does not separate fully and whose inks are all zero: device values that
    // match the patch must come from interpolating the prepared colour, not from the model.
    FixedInks model(2, false, {});
    EnginePtr engine = attached(chart.lab.get(), chart.device.get(), &model);
    // A patch's own colour (light and neutral: the pre-adjustment leaves it)
    // comes back as its device values, with a colour difference of 0.
    double lab[10] = {}, device[10] = {};
    chart.lab->getValues(0, lab);
    chart.device->getValues(0, device);
    const NxoColorValues colour = values({lab[0], lab[1], lab[2]});
    NxoColorValues out{};
    double error = -1;
    ASSERT_EQ(nxoEngineConvert(engine.get(), &colour, &out, nullptr, &error), nxoNoErr);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(out.v[c], device[c], 1e-6);
    EXPECT_NEAR(error, 0.0, 1e-6);
}

TEST(ConversionEngine, ColoursOutsideArePulledTowardsGreyFromKindThree)
{
    SyntheticChart chart = syntheticChart(4, 4);
    const NxoColorValues outside = values({50, 90, -90});
    double errors[2] = {};
    // The same out-of-gamut colour with a kind-2 and then a kind-3 model; each error is the
    // reproduction error the engine reports.
    for (int i = 0; i < 2; ++i) {
        FixedInks model(i == 0 ? 2 : 3, false, {});
        EnginePtr engine = attached(chart.lab.get(), chart.device.get(), &model);
        NxoColorValues out{};
        ASSERT_EQ(nxoEngineConvert(engine.get(), &outside, &out, nullptr, &errors[i]), nxoNoErr);
    }
    // Five pulls by 5 % bring the colour nearer what the chart reproduces.
    EXPECT_GT(errors[0], 4.0);
    EXPECT_LT(errors[1], errors[0] - 1.0);
}

TEST(ConversionEngine, AFailingModelFailsTheConversion)
{
    SyntheticChart chart = syntheticChart(4, 3);
    for (bool full : {true, false}) {
        FixedInks model(3, full, values({10, 10, 10, 0}));
        // A code of the model's own, which the engine must return unchanged from either path, full
        // separation or not.
        model.failWith = 20701;
        EnginePtr engine = attached(chart.lab.get(), chart.device.get(), &model);
        const NxoColorValues colour = values({50, 10, 10});
        // Sentinels: a failed conversion writes neither the colour nor the error.
        NxoColorValues out = values({-1});
        double error = -1;
        EXPECT_EQ(nxoEngineConvert(engine.get(), &colour, &out, nullptr, &error), 20701) << full;
        EXPECT_EQ(out.v[0], -1.0);
        EXPECT_EQ(error, -1.0);
    }
    // A model attached to a device-valued source is not used.
    FixedInks model(3, true, values({10, 10, 10, 0}));
    model.failWith = 20701;
    // The model fails on every call, so success here shows the engine never called it.
    EnginePtr engine = attached(chart.device.get(), chart.lab.get(), &model);
    const NxoColorValues device = values({50, 50, 50, 0});
    NxoColorValues out{};
    EXPECT_EQ(nxoEngineConvert(engine.get(), &device, &out, nullptr, nullptr), nxoNoErr);
}

TEST(ConversionEngine, AddBlackForDarkChroma)
{
    // Working of the cases: at full effect the smallest of C, M and Y (the first when two tie)
    // loses 85 % of itself, and that amount goes to K, capped at 100. Chroma ramps the effect from
    // none at 60 to full at 80, so 70 gives half (17 of 34). Lightness 0, weight -1 or strength
    // 0.0001 leave the inks exactly as they were.
    const struct {
        const char* what;
        double cmyk[4], strength, chroma, lightness, weight;
        double expected[4];
    } cases[] = {
        {"full effect", {40, 60, 50, 10}, 1, 80, 30, 1, {40 - 34, 60, 50, 44}},
        {"half chroma ramp", {40, 60, 50, 10}, 1, 70, 30, 1, {40 - 17, 60, 50, 27}},
        {"first of equal minima", {30, 30, 50, 0}, 1, 80, 60, 1, {30 - 25.5, 30, 50, 25.5}},
        {"black capped", {90, 95, 92, 90}, 1, 80, 30, 1, {90 - 76.5, 95, 92, 100}},
        {"no lightness", {40, 60, 50, 10}, 1, 80, 0, 1, {40, 60, 50, 10}},
        {"chroma 60", {40, 60, 50, 10}, 1, 60, 30, 1, {40, 60, 50, 10}},
        {"weight -1", {40, 60, 50, 10}, 1, 80, 30, -1, {40, 60, 50, 10}},
        {"no strength", {40, 60, 50, 10}, 0.0001, 80, 30, 1, {40, 60, 50, 10}},
    };
    for (const auto& c : cases) {
        double cmyk[4] = {c.cmyk[0], c.cmyk[1], c.cmyk[2], c.cmyk[3]};
        nxoAddBlackForDarkChroma(cmyk, c.strength, c.chroma, c.lightness, c.weight);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(cmyk[i], c.expected[i], 1e-9) << c.what << " " << i;
    }
}

TEST(ConversionEngine, CoordinateSearchFindsTheSourceAndKeepsFixedChannels)
{
    SyntheticChart chart = syntheticChart(4, 5);
    EnginePtr engine = attached(chart.device.get(), chart.lab.get());
    const NxoColorValues truth = values({35, 55, 20, 30});
    NxoColorValues target{};
    ASSERT_EQ(nxoEngineConvert(engine.get(), &truth, &target, nullptr, nullptr), nxoNoErr);
    // A polish near the answer (the bounds close in fast, so not a search
    // from afar); black is held by its equal bounds.
    const NxoColorValues start = values({39, 52, 25, 30});
    // Each bound sits 10 from the start, except black, whose equal bounds hold it at 30.
    const double lower[4] = {29, 42, 15, 30}, upper[4] = {49, 62, 35, 30};
    NxoColorValues atStart{};
    ASSERT_EQ(nxoEngineConvert(engine.get(), &start, &atStart, nullptr, nullptr), nxoNoErr);
    double startError = 0;
    for (int c = 0; c < 3; ++c)
        startError += (atStart.v[c] - target.v[c]) * (atStart.v[c] - target.v[c]);
    NxoColorValues best{};
    double error = -1;
    // `error` receives the squared Lab distance between the conversion of `best` and the target.
    ASSERT_EQ(nxoEngineRefineInput(engine.get(), &start, &target, lower, upper, &best, &error), nxoNoErr);
    EXPECT_EQ(best.v[3], 30.0);
    // The search must cut the starting squared error to under 5 %.
    EXPECT_LT(error, 0.05 * startError);
    NxoColorValues reached{};
    ASSERT_EQ(nxoEngineConvert(engine.get(), &best, &reached, nullptr, nullptr), nxoNoErr);
    double sq = 0;
    for (int c = 0; c < 3; ++c)
        sq += (reached.v[c] - target.v[c]) * (reached.v[c] - target.v[c]);
    // The reported error must be exactly what converting `best` gives, not an estimate kept during
    // the search.
    EXPECT_DOUBLE_EQ(sq, error);
}

TEST(ConversionEngine, ConvertColorGoesThroughTheSetsSignatures)
{
    SyntheticChart chart = syntheticChart(4, 4);
    EnginePtr engine = attached(chart.device.get(), chart.lab.get());
    const NxoColorValues device = values({20, 30, 40, 10});
    NxoColorValues lab{}, xyz{}, xyzDirect{};
    ASSERT_EQ(nxoEngineConvert(engine.get(), &device, &lab, nullptr, nullptr), nxoNoErr);
    // Going from CMYK to XYZ through the engine must equal the engine's Lab output converted to
    // XYZ directly.
    ASSERT_EQ(nxoEngineConvertColor(&device, nxoSigCMYK, &xyz, nxoSigXYZ, engine.get()), nxoNoErr);
    ASSERT_EQ(nxoConvertColor(nxoSigLab, lab, nxoSigXYZ, &xyzDirect), nxoNoErr);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(xyz.v[c], xyzDirect.v[c], 1e-9);
    double last[2] = {-1, -1};
    // After the conversions the engine must have a non-negative value to report in last[1].
    nxoEngineLastError(engine.get(), last, 1);
    EXPECT_GE(last[1], 0.0);
    // The reproduction distance of a colour the chart holds is 0.
    NxoColorValues distance{};
    // The all-zero device colour is one of the synthetic chart's patches.
    const NxoColorValues patch = values({0, 0, 0, 0});
    ASSERT_EQ(nxoEngineReproductionDistance(&patch, nxoSigCMYK, &distance, engine.get()), nxoNoErr);
    EXPECT_NEAR(distance.v[0], 0.0, 1e-9);
}

} // namespace
