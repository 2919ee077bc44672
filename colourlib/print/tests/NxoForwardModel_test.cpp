// The Neugebauer model built from a synthetic printer's chart and the
// dispatcher over callback, data and model paths.
#include "synthetic_printer_testutil.h"

#include "colour/NxoSignatures.h"
#include "colour/NxoSpectral.h"
#include "print/NxoCurveShapes.h"
#include "print/NxoForwardModel.h"
#include "print/NxoNeighbourSearch.h"
#include "print/NxoNeugebauerModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// Values from the list fill `r.v` from index 0, and every entry past them stays zero from the
// value-initialisation. So `record({10, 20, 30})` gives 10, 20, 30 followed by zeros.
NxoColorValues record(std::initializer_list<double> values)
{
    NxoColorValues r{};
    std::copy(values.begin(), values.end(), r.v);
    return r;
}

// The same chart is checked once with spectral measurements and once with tristimulus ones. Each
// build must succeed and yield one overprint per on/off combination of the four inks. It must also
// reproduce the paper, each solid and the full four-ink overprint from those overprints plus the
// floor.
TEST(NxoNeugebauerModel, PrimariesComeBackAndOverprintsStayInRange)
{
    const SyntheticChart chart = syntheticChart(4, 5);
    for (bool spectral : {true, false}) {
        SCOPED_TRACE(spectral ? "spectral" : "tristimulus");
        const NxoNeugebauerModel model(chart.device.get(), spectral ? chart.spectra.get() : chart.lab.get(), 0);
        ASSERT_EQ(model.buildError(), nxoNoErr);
        ASSERT_NE(model.overprints(), nullptr);
        EXPECT_EQ(model.isSpectral(), spectral);
        // Four inks give 2^4 = 16 combinations, from none to all four.
        EXPECT_EQ(model.overprints()->count(), 16);
        EXPECT_EQ(model.componentCount(), spectral ? 36 : 3);
        EXPECT_LE(model.floor(), 0.005);
        for (int k = 0; k < 16; ++k) {
            // Thirty-six entries hold either component count, so one buffer serves both passes.
            double v[36];
            model.overprints()->getValuesAny(std::int16_t(k), v);
            for (int c = 0; c < model.componentCount(); ++c) {
                EXPECT_GE(v[c], 1e-6);
                EXPECT_LE(v[c], 10.0);
            }
        }
        // The paper and each solid print as measured: the overprint of no
        // ink (or of one) plus the floor.
        for (int solid = -1; solid < 4; ++solid) {
            NxoColorValues device{};
            // The pass with `solid == -1` leaves all coverages at zero, so it checks the bare
            // paper.
            if (solid >= 0)
                device.v[solid] = 100.0;
            NxoColorValues predicted{};
            double spectrum[36];
            ASSERT_EQ(model.predictColour(device, &predicted, spectrum), nxoNoErr);
            double lab[3];
            syntheticLab(device.v, 4, lab);
            // The predicted colour is CIELAB; it is compared with the synthetic printer's own
            // CIELAB for the same coverages.
            EXPECT_LT(deltaE2000(predicted.v, lab), 1e-6) << "solid " << solid;
            if (spectral) {
                const std::vector<double> measured = syntheticSpectrum(device.v, 4);
                for (int c = 0; c < 36; ++c)
                    EXPECT_NEAR(spectrum[c], measured[c], 1e-9);
            }
        }
        // Full coverage of all four: the overprint of all inks plus the floor.
        double all[36], overprint[36];
        // Index 15 is read as the all-inks overprint, matching the full-coverage record passed to
        // `predict`.
        model.predict(record({100, 100, 100, 100}), all);
        model.overprints()->getValuesAny(15, overprint);
        // Only the Y entry of this white is used, to turn the predicted Y back into a relative
        // value.
        const double white[3] = {96.42, 100.0, 82.49};
        if (spectral) {
            // A single band stands in for the spectrum; band 20 must equal the stored overprint
            // plus the floor.
            EXPECT_NEAR(all[20], overprint[20] + model.floor(), 1e-12);
        } else {
            // The tristimulus model answers in CIELAB, so the value goes through XYZ to compare
            // with an overprint kept as relative XYZ.
            NxoColorValues lab = record({all[0], all[1], all[2]}), xyz{};
            nxoConvertColor(nxoSigLab, lab, nxoSigXYZ, &xyz);
            EXPECT_NEAR(xyz.v[1] / white[1], overprint[1] + model.floor(), 1e-9);
        }
    }
    // 50 % nominal prints as 64 % effective coverage.
    EXPECT_NEAR(nxoBendCurve(0.5, nxoNeugebauerDotGain), 0.64, 1e-15);
}

// The chart has six steps per ink, and the samples are other coverages. Accuracy is judged by mean
// and worst CIEDE2000 against the synthetic printer.
TEST(NxoNeugebauerModel, PredictsHeldOutPatchesOfTheSyntheticPrinter)
{
    const SyntheticChart chart = syntheticChart(4, 6);
    const NxoNeugebauerModel model(chart.device.get(), chart.spectra.get(), 0);
    double sum = 0, worst = 0;
    const auto samples = syntheticSamples(4, 300, 7, 400);
    for (const auto& device : samples) {
        NxoColorValues d{}, predicted{};
        std::copy(device.begin(), device.end(), d.v);
        ASSERT_EQ(model.predictColour(d, &predicted, nullptr), nxoNoErr);
        double lab[3];
        syntheticLab(d.v, 4, lab);
        const double e = deltaE2000(predicted.v, lab);
        sum += e;
        worst = std::max(worst, e);
    }
    // The model is not the printer's physics: a few units on average.
    EXPECT_LT(sum / samples.size(), 6.0);
    // Single samples may miss by much more than the mean does.
    EXPECT_LT(worst, 20.0);
}

// Two ways of failing are checked: measurements in a device space, and a null device set. Both
// leave no overprints, report a build error and are not spectral. Every later prediction returns
// `nxoErrBadArgument`.
TEST(NxoNeugebauerModel, AModelThatCannotBeBuiltAnswersEveryPrediction)
{
    const SyntheticChart chart = syntheticChart(3, 3);
    // Measurements in a device space have no relative values.
    const NxoNeugebauerModel deviceMeasured(chart.device.get(), chart.device.get(), 0);
    const NxoNeugebauerModel noSets(nullptr, chart.lab.get(), 0);
    for (const NxoNeugebauerModel* model : {&deviceMeasured, &noSets}) {
        EXPECT_EQ(model->overprints(), nullptr);
        EXPECT_NE(model->buildError(), nxoNoErr);
        EXPECT_FALSE(model->isSpectral());
        double out[36];
        NxoColorValues colour{};
        EXPECT_EQ(model->predict(record({10, 20, 30}), out), nxoErrBadArgument);
        EXPECT_EQ(model->predictColour(record({10, 20, 30}), &colour, nullptr), nxoErrBadArgument);
    }
}

// `calls` counts invocations of the printer callback, and `answer` is the code it returns, so a
// test can see whether and how the callback path ran.
struct CallbackLog {
    int calls = 0;
    NxoErr answer = nxoNoErr;
};

// The forward model hands over its `data` pointer unchanged, which is why it can be cast back to
// `CallbackLog`. The CMY and Lab signatures are checked because the chart has three inks measured
// in CIELAB.
NxoErr loggingPrinter(NxoSignature device, NxoColorValues colour, NxoSignature pcs, NxoColorValues* out, void* data)
{
    auto* log = static_cast<CallbackLog*>(data);
    ++log->calls;
    EXPECT_EQ(device, nxoSigCMY);
    EXPECT_EQ(pcs, nxoSigLab);
    syntheticLab(colour.v, 3, out->v);
    return log->answer;
}

TEST(NxoForwardModel, DispatchesCallbackDataAndModelInTurn)
{
    const SyntheticChart chart = syntheticChart(3, 6);
    NxoNeugebauerModel model(chart.device.get(), chart.spectra.get(), 0);
    CallbackLog log;
    NxoForwardModel forward;
    // Giving both a callback and chart sets switches both the callback and the data flags on.
    forward.init(&model, chart.device.get(), chart.lab.get(), chart.spectra.get(), 0, loggingPrinter, &log);
    EXPECT_EQ(forward.useCallback, 1);
    EXPECT_EQ(forward.useData, 1);

    const NxoColorValues device = record({30, 50, 70});
    double truth[3];
    syntheticLab(device.v, 3, truth);
    NxoColorValues out{};
    int found = -1;

    // Callback first; its code is the answer.
    log.answer = 7;
    // The callback's code (7 here) comes back from `evaluate` unchanged, and `found` is still set
    // to 1.
    EXPECT_EQ(forward.evaluate(device, &out, nullptr, 1.0, &found, 0), 7);
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(found, 1);

    // Data: interpolation in the chart, with the spectrum.
    forward.useCallback = 0;
    double spectrum[36] = {};
    // With the callback off, the chart is interpolated; the spectrum buffer is filled because
    // spectral sets were given to `init`.
    ASSERT_EQ(forward.evaluate(device, &out, spectrum, 1.0, &found, 0), nxoNoErr);
    EXPECT_LT(deltaE2000(out.v, truth), 1.5);
    EXPECT_GT(spectrum[20], 0.0);
    // The count still being 1 shows the callback was skipped once its flag was cleared.
    EXPECT_EQ(log.calls, 1);

    // Model.
    forward.useData = 0;
    NxoColorValues predicted{};
    // With data off as well, the result must equal the model's own prediction bit for bit.
    ASSERT_EQ(forward.evaluate(device, &out, nullptr, 1.0, nullptr, 0), nxoNoErr);
    model.predictColour(device, &predicted, nullptr);
    EXPECT_EQ(std::vector<double>(out.v, out.v + 3), std::vector<double>(predicted.v, predicted.v + 3));

    // Nothing left: success with out untouched.
    forward.neugebauer = nullptr;
    NxoColorValues untouched = record({1, 2, 3});
    EXPECT_EQ(forward.evaluate(device, &untouched, nullptr, 1.0, nullptr, 0), nxoNoErr);
    EXPECT_EQ(untouched.v[0], 1.0);
    EXPECT_EQ(forward.evaluate(device, nullptr, nullptr, 1.0, &found, 0), nxoNoErr);
}

// A forward model with chart data only, and later with a broken model, must pass each path's
// failure code back.
TEST(NxoForwardModel, FailuresOfEveryPathAreReported)
{
    const SyntheticChart chart = syntheticChart(3, 4);
    NxoForwardModel forward;
    forward.init(nullptr, chart.device.get(), chart.lab.get(), nullptr, 0, nullptr, nullptr);
    NxoColorValues out{};
    // The data path passes the interpolation's failure on.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(forward.evaluate(record({nan, 10, 10}), &out, nullptr, 1.0, nullptr, 0), nxoErrBadArgument);
    // Regression mode must fail on the NaN in the same way as plain interpolation.
    forward.regression = 1;
    EXPECT_EQ(forward.evaluate(record({nan, 10, 10}), &out, nullptr, 1.0, nullptr, 0), nxoErrBadArgument);
    // A model without overprints answers instead of predicting.
    NxoNeugebauerModel broken(chart.device.get(), chart.device.get(), 0);
    forward.useData = 0;
    // Data is off, so the broken model is reached; it returns `nxoErrBadArgument` rather than a
    // colour.
    forward.neugebauer = &broken;
    EXPECT_EQ(forward.evaluate(record({10, 10, 10}), &out, nullptr, 1.0, nullptr, 0), nxoErrBadArgument);
}

TEST(NxoForwardModel, NoPathOffersADerivative)
{
    const SyntheticChart chart = syntheticChart(3, 3);
    NxoForwardModel forward;
    forward.init(nullptr, chart.device.get(), chart.lab.get(), nullptr, 0, nullptr, nullptr);
    NxoColorValues out{};
    double matrix[30];
    // With `out` given, the code is 2002 as it stands. A null `out`, or regression mode, yields
    // `nxoErrBadArgument` instead.
    EXPECT_EQ(forward.derivative(record({1, 2, 3}), &out, matrix), 2002);
    EXPECT_EQ(forward.derivative(record({1, 2, 3}), nullptr, matrix), nxoErrBadArgument);
    forward.regression = 1;
    EXPECT_EQ(forward.derivative(record({1, 2, 3}), &out, matrix), nxoErrBadArgument);
}

// For each regression setting, device to CIELAB and back must round-trip within 6 device units.
TEST(NxoForwardModel, InterpolatesAcrossSetsBothWays)
{
    const SyntheticChart chart = syntheticChart(3, 6);
    const NxoColorValues device = record({20, 40, 60});
    NxoColorValues lab{}, back{};
    int found = 0;
    for (int regression : {0, 1}) {
        ASSERT_EQ(nxoInterpolateAcrossSets(chart.device.get(), chart.lab.get(), nullptr, &device, &lab, nullptr, 100.0,
                                           &found, regression),
                  nxoNoErr);
        // `found` is reset to 1 by the call, having started at 0.
        EXPECT_EQ(found, 1);
        // And back: the device values for that colour.
        ASSERT_EQ(nxoInterpolateAcrossSets(chart.lab.get(), chart.device.get(), nullptr, &lab, &back, nullptr, 100.0,
                                           &found, regression),
                  nxoNoErr);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(back.v[i], device.v[i], 6.0) << regression;
    }
}

// The indexed data path gives what the plain one gives, colour, spectrum,
// found flag and failure alike; init drops the index, and another installed
// search is searched as installed.
TEST(NxoForwardModel, IndexedDataPathGivesTheSameColours)
{
    // Both models share the same four-ink chart; only `indexed` builds an index, so any difference
    // comes from the index.
    const SyntheticChart chart = syntheticChart(4, 5);
    NxoForwardModel plain, indexed;
    for (NxoForwardModel* f : {&plain, &indexed})
        f->init(nullptr, chart.device.get(), chart.lab.get(), chart.spectra.get(), 0, nullptr, nullptr);
    ASSERT_EQ(indexed.indexData(), nxoNoErr);
    const auto samples = syntheticSamples(4, 60, 21, 400.0);
    // Both neighbour-search settings are tried, and each must give identical results on the
    // indexed and plain models.
    for (int search : {1, 0}) {
        nxoSetNeighbourSearch(search);
        // The loop runs one step past the samples; that last pass uses an exact chart patch.
        for (std::size_t i = 0; i <= samples.size(); ++i) {
            NxoColorValues device = record({25, 50, 75, 0}); // a chart patch
            if (i < samples.size())
                std::copy(samples[i].begin(), samples[i].end(), device.v);
            NxoColorValues a{}, b{};
            double spectrumA[nxoSpectrumBands] = {}, spectrumB[nxoSpectrumBands] = {};
            int foundA = -1, foundB = -1;
            ASSERT_EQ(plain.evaluate(device, &a, spectrumA, 2.0, &foundA, 0), nxoNoErr);
            ASSERT_EQ(indexed.evaluate(device, &b, spectrumB, 2.0, &foundB, 0), nxoNoErr);
            // Ten entries are compared so that any value written beyond the three CIELAB entries
            // must match too.
            EXPECT_EQ(std::vector<double>(a.v, a.v + 10), std::vector<double>(b.v, b.v + 10)) << i;
            EXPECT_EQ(std::vector<double>(spectrumA, spectrumA + nxoSpectrumBands),
                      std::vector<double>(spectrumB, spectrumB + nxoSpectrumBands));
            EXPECT_EQ(foundA, foundB);
        }
    }
    // Restores search setting 1 after the loop ends with 0, so the code that follows runs under
    // setting 1 again.
    nxoSetNeighbourSearch(1);
    NxoColorValues bad = record({std::numeric_limits<double>::quiet_NaN()}), out{};
    // A NaN device value must fail with the same code on both models.
    EXPECT_EQ(indexed.evaluate(bad, &out, nullptr, 2.0, nullptr, 0),
              plain.evaluate(bad, &out, nullptr, 2.0, nullptr, 0));
    // Re-running `init` discards the index built earlier.
    indexed.init(nullptr, chart.device.get(), chart.lab.get(), nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(indexed.dataIndex, nullptr);
    NxoForwardModel empty;
    // A model never given chart sets cannot build an index and keeps `dataIndex` null.
    EXPECT_EQ(empty.indexData(), nxoErrBadArgument);
    EXPECT_EQ(empty.dataIndex, nullptr);
}

} // namespace
