/*
 * Tests the regression model behind the device transform and the greedy device fit that builds it.
 * The model keeps a pool of fits, each a set of basis terms with a Gaussian kernel around its
 * centre; evaluation blends them so that each later fit takes its share of the weight of all
 * earlier ones. nxoDeviceFit makes a global fit and then adds local fits at the worst-reproduced
 * patch until the difference falls below 1 or the fit count reaches its maximum. fitStepByStep
 * redoes that loop with the public steps, and the fit must match it bit for bit. The progress
 * callback writes to the global progressLog, which each test must point at a live log before
 * fitting with it.
 */
#include "device_model_testutil.h"

#include "charts/NxoChartComparison.h"
#include "print/NxoBasisTerms.h"
#include "print/NxoDeviceTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

namespace {

struct TransformDeleter {
    void operator()(NxoDeviceTransform* t) const { nxoDeviceTransformFree(t); }
};
using TransformPtr = std::unique_ptr<NxoDeviceTransform, TransformDeleter>;

struct ModelDeleter {
    void operator()(NxoRegressionModel* m) const { nxoRegressionModelFree(m); }
};
using ModelPtr = std::unique_ptr<NxoRegressionModel, ModelDeleter>;

// Progress calls recorded; the answer stops the fit from call stopAt on.
struct ProgressLog {
    // Each progress value the fit reported, in order.
    std::vector<int> values;
    // SIZE_MAX: the callback never stops the fit.
    std::size_t stopAt = SIZE_MAX;
    std::int16_t answer = 0;
};
// Global because the callback is a plain function with no user data.
ProgressLog* progressLog = nullptr;
std::int16_t recordProgress(int, int value)
{
    progressLog->values.push_back(value);
    // From the stopAt-th call on the callback returns `answer`; a non-zero answer stops the fit,
    // which then returns it as its own result.
    return progressLog->values.size() >= progressLog->stopAt ? progressLog->answer : 0;
}

// Mean Lab distance from the device on held-out colours.
double meanLab(const NxoDeviceTransform* transform, NxoSignature device, const Points& held,
               Vec3 (*truth)(const std::vector<double>&), bool truthIsXYZ)
{
    double sum = 0.0;
    for (const auto& p : held) {
        NxoColorValues colour{};
        std::copy(p.begin(), p.end(), colour.v);
        Vec3 lab{};
        EXPECT_EQ(nxoDeviceTransformColor(device, colour, nxoSigLab, lab.data(), transform), 0);
        // Display truth is in XYZ and must be converted to Lab first; the printer's truth is
        // already Lab.
        const Vec3 expected = truthIsXYZ ? xyzToLab(truth(p)) : truth(p);
        sum += labDistance(lab, expected);
    }
    return sum / held.size();
}

TEST(NxoRegressionModel, PoolsAndBlendWeights)
{
    ModelPtr model(nxoRegressionModelNew());
    // Three inputs, three outputs, room for three fits of at most seven terms each; the fourth add
    // below fails with 20108.
    ASSERT_EQ(nxoRegressionModelInit(model.get(), 3, 3, 3, 7), 0);
    EXPECT_EQ(nxoRegressionModelAdd(3, nxoSignedSquareTerms, model.get()), 0);
    EXPECT_EQ(nxoRegressionModelAdd(7, nxoAffineSignedSquareTerms, model.get()), 0);
    EXPECT_EQ(nxoRegressionModelAdd(7, nxoAffineSignedSquareTerms, model.get()), 0);
    EXPECT_EQ(nxoRegressionModelAdd(3, nxoSignedSquareTerms, model.get()), 20108);
    EXPECT_EQ(nxoRegressionModelCount(model.get()), 3);
    EXPECT_EQ(nxoRegressionModelCoefs(model.get(), 3), nullptr);
    // Coefficients are packed by the terms each fit uses: fit 0 has 3 terms × 3 outputs = 9, so
    // fit 1's start at pool + 9.
    EXPECT_EQ(nxoRegressionModelCoefs(model.get(), 1), model->coefPool + 9);

    // Fit 1 centred at 0, fit 2 at 10, both of width 0.01.
    model->fits[1].width = model->fits[2].width = 0.01;
    model->fits[2].centre[0] = 10.0;
    const double input[3] = {4.0, 0.0, 0.0};
    double w[3];
    nxoRegressionModelWeights(input, w, model.get());
    // Kernel g = exp(-1.1 · width · d²); the input at 4 is d² = 16 from fit 1 and 36 from fit 2.
    // Fit 2, the last, keeps g2; fit 1 keeps g1 (1 - g2); fit 0, whose kernel is 1, keeps (1 -
    // g1)(1 - g2), so the three add up to 1.
    const double g1 = std::exp(-1.1 * 0.01 * 16), g2 = std::exp(-1.1 * 0.01 * 36);
    EXPECT_NEAR(w[2], g2, 1e-12);
    EXPECT_NEAR(w[1], g1 * (1 - g2), 1e-12);
    EXPECT_NEAR(w[0] + w[1] + w[2], 1.0, 1e-12);

    // A fit whose weight is negligible contributes nothing, whatever its coefficients.
    model->fits[2].width = 1.0;
    model->fits[2].centre[0] = 1000.0;
    std::fill(model->fits[2].coefs, model->fits[2].coefs + 21, NAN);
    double out[3];
    ASSERT_EQ(nxoRegressionModelEval(input, out, model.get()), 0);
    EXPECT_FALSE(std::isnan(out[0]));
    // nxoGaussWidth(4, 0.01) gives the width at which the kernel falls to 0.01 at a distance of 4,
    // the input's distance from fit 0's centre.
    EXPECT_DOUBLE_EQ(nxoGaussKernel(3, input, model->fits[0].centre, nxoGaussWidth(4.0, 0.01)), 0.01);
}

// Evaluation skips far fits and gathers the shares in one pass; the model
// it evaluates is the blend as defined: every fit's kernel, each later fit
// taking its share of all earlier ones, every fit above the negligible
// weight summed. 400 CMYK fits of the widths a device fit tries, with
// outputs on the scale of Lab.
TEST(NxoRegressionModel, EvaluationMatchesTheBlendAsDefined)
{
    constexpr int fits = 400;
    ModelPtr model(nxoRegressionModelNew());
    ASSERT_EQ(nxoRegressionModelInit(model.get(), 4, 3, fits, nxoCmykGlobalTermCount), 0);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> place(0.0, 100.0), coef(-40.0, 40.0), share(0.0, 1.0);
    const double broad = nxoGaussWidth(100.0, 0.01), narrow = nxoGaussWidth(5.0, 0.01);
    for (int i = 0; i < fits; ++i) {
        ASSERT_EQ(nxoRegressionModelAdd(nxoCmykGlobalTermCount, nxoCmykGlobalTerms, model.get()), 0);
        NxoLocalFit& fit = model->fits[i];
        for (int k = 0; k < 4; ++k)
            fit.centre[k] = place(random);
        // Fit 0 gets width 0, a kernel of 1 everywhere, as the base; the others get widths spread
        // log-uniformly between broad and narrow.
        fit.width = i == 0 ? 0.0 : broad * std::pow(narrow / broad, share(random));
        // Each term's part of the Lab-like outputs stays within +-40.
        const double full[4] = {100.0, 100.0, 100.0, 100.0};
        // Dividing by the term's value at full ink keeps each term's share within ±40.
        for (int j = 0; j < 3 * nxoCmykGlobalTermCount; ++j)
            fit.coefs[j] =
                coef(random) / std::max(1.0, std::fabs(nxoCmykGlobalTerms[j % nxoCmykGlobalTermCount](full)));
    }
    // Inputs run 10 beyond each end of 0 to 100, so the terms are also tried outside the fitted
    // box.
    std::uniform_real_distribution<double> input(-10.0, 110.0);
    double worst = 0.0;
    for (int n = 0; n < 2000; ++n) {
        double x[4];
        for (double& v : x)
            v = input(random);
        std::vector<double> w(fits);
        // The reference blend: every fit's kernel, then each later fit i scales all earlier
        // weights by 1 - w[i]. It takes O(n²) steps, where the model's own evaluation takes one
        // pass.
        for (int i = 0; i < fits; ++i)
            w[i] = nxoRegressionModelKernel(model.get(), i, x);
        for (int i = 1; i < fits; ++i)
            for (int j = 0; j < i; ++j)
                w[j] *= 1.0 - w[i];
        double expected[3] = {};
        for (int i = 0; i < fits; ++i) {
            // Written as a negated comparison so that a NaN weight is skipped as well.
            if (!(std::fabs(w[i]) > nxoRegressionNegligibleWeight))
                continue;
            double part[3];
            const NxoLocalFit& fit = model->fits[i];
            ASSERT_EQ(nxoEvalBasisModel(fit.termCount, fit.terms, fit.coefs, 4, x, 3, part), 0);
            for (int k = 0; k < 3; ++k)
                expected[k] += w[i] * part[k];
        }
        double out[3];
        ASSERT_EQ(nxoRegressionModelEval(x, out, model.get()), 0);
        for (int k = 0; k < 3; ++k)
            worst = std::max(worst, std::fabs(out[k] - expected[k]));
    }
    char figure[32];
    std::snprintf(figure, sizeof figure, "%.3g", worst);
    RecordProperty("worstDifference", figure);
    // The two must agree to 1e-9 although the model skips far fits and this reference does not.
    EXPECT_LT(worst, 1e-9);
}

TEST(NxoRegressionModel, PercentTerms)
{
    const double zero[4] = {0, 0, 0, 0}, full[4] = {100, 100, 100, 100};
    EXPECT_EQ(nxoTermSatAPctX0(zero), 0.0);
    EXPECT_EQ(nxoTermSatBPctX3(zero), 0.0);
    EXPECT_NEAR(nxoTermSatAPctX0(full), 1.0, 1e-12);
    EXPECT_NEAR(nxoTermSatBPctX0(full), 1.0, 1e-12);
    EXPECT_NEAR(nxoTermSatAPctSum12(full), 1.1 - 0.11 / 2.1, 1e-12);
}

TEST(NxoDeviceTransform, GlobalRowsLoseNegativeContributionsButKeepTheirSum)
{
    double coefs[9] = {60, -10, 30, 20, 50, 10, -5, -1, 0};
    // Row (60, -10, 30) sums to 80: the -10 becomes 0 and 60 and 30 are scaled by 80 / 90, giving
    // 53.33 and 26.67. Row (20, 50, 10) has nothing negative and is unchanged.
    nxoClampGlobalRows(coefs);
    EXPECT_DOUBLE_EQ(coefs[0] + coefs[1] + coefs[2], 80.0);
    EXPECT_EQ(coefs[1], 0.0);
    EXPECT_DOUBLE_EQ(coefs[0], 60.0 * 80.0 / 90.0);
    EXPECT_DOUBLE_EQ(coefs[4], 50.0);
    // Nothing positive is left: the row stays zero instead of dividing by zero.
    for (int j = 6; j < 9; ++j)
        EXPECT_EQ(coefs[j], 0.0);
}

TEST(NxoDeviceTransform, RgbFitPredictsHeldOutColours)
{
    PairedSets sets = displaySets(gridPoints(3, 6, 0.0, 255.0));
    const Points held = randomPoints(3, 150, 7, 0.0, 255.0);

    TransformPtr global(nxoDeviceTransformNew());
    ProgressLog log;
    progressLog = &log;
    // The two floats are where the fit's progress starts and ends; with a single fit the only
    // value reported is the start, scaled to 65535.
    ASSERT_EQ(nxoDeviceFit(sets.device.get(), sets.measured.get(), 0.0, 1, global.get(), recordProgress, 0, 0.25f,
                           0.75f, 0, 0, 0, 0, 0),
              0);
    // A display set fits from RGB to XYZ.
    EXPECT_EQ(global->inputSignature, nxoSigRGB);
    EXPECT_EQ(global->outputSignature, nxoSigXYZ);
    EXPECT_EQ(nxoRegressionModelCount(global->model), 1);
    EXPECT_EQ(log.values, std::vector<int>{int(0.25f * 65535.0f)});
    const double globalMean = meanLab(global.get(), nxoSigRGB, held, displayXYZ, true);

    TransformPtr local(nxoDeviceTransformNew());
    ASSERT_EQ(
        nxoDeviceFit(sets.device.get(), sets.measured.get(), 0.0, 20, local.get(), nullptr, 0, 0, 1, 0, 0, 0, 0, 0), 0);
    EXPECT_GT(nxoRegressionModelCount(local->model), 1);
    const double localMean = meanLab(local.get(), nxoSigRGB, held, displayXYZ, true);
    EXPECT_LT(localMean, globalMean);
    EXPECT_LT(localMean, 1.0);
    // A patch the model reproduces well needs no local fit: with the worst
    // difference already below 1 none is added.
    std::int16_t worst = -1;
    double difference = 0.0;
    ASSERT_EQ(
        nxoDeviceTransformError(sets.device.get(), sets.measured.get(), local.get(), &worst, &difference, nullptr), 0);
    // Fewer than 20 fits means the loop stopped on the difference, not on the count, so the worst
    // difference must already be under 1.
    if (nxoRegressionModelCount(local->model) < 20) {
        EXPECT_LT(difference, 1.0);
    }
}

TEST(NxoDeviceTransform, CmykFitPredictsHeldOutColours)
{
    PairedSets sets = printerSets(gridPoints(4, 5, 0.0, 100.0));
    const Points held = randomPoints(4, 150, 3, 0.0, 100.0);
    double mean[2];
    const int maxFits[2] = {1, 8};
    for (int k = 0; k < 2; ++k) {
        TransformPtr transform(nxoDeviceTransformNew());
        ASSERT_EQ(nxoDeviceFit(sets.device.get(), sets.measured.get(), 0.0, maxFits[k], transform.get(), nullptr, 0, 0,
                               1, 0, 0, 0, 0, 0),
                  0);
        // A printer set fits to Lab, unlike the display's XYZ.
        EXPECT_EQ(transform->outputSignature, nxoSigLab);
        // On this chart the fit uses every fit it is allowed.
        EXPECT_EQ(nxoRegressionModelCount(transform->model), maxFits[k]);
        mean[k] = meanLab(transform.get(), nxoSigCMYK, held, printerCmykLab, false);
    }
    EXPECT_LT(mean[1], mean[0]);
    EXPECT_LT(mean[1], 3.5);
}

// Each patch's difference (as nxoCompareDataSets weighs it) between its
// reading and the transform's prediction.
std::vector<double> patchDifferences(TestChartDataInterface* device, TestChartDataInterface* measured,
                                     const NxoDeviceTransform* transform)
{
    // The clone is transformed in place into predictions, which are then converted to the
    // readings' signature before they are weighed.
    ChartPtr predicted(nxoCloneChartData(device));
    EXPECT_EQ(nxoDeviceTransformDataSet(predicted.get(), transform), 0);
    std::vector<double> out;
    for (int i = 0; i < device->count(); ++i) {
        NxoColorValues reading{}, prediction{}, converted{};
        measured->getValues(std::int16_t(i), reading.v);
        predicted->getValues(std::int16_t(i), prediction.v);
        nxoConvertColor(predicted->signature(), prediction, measured->signature(), &converted);
        out.push_back(nxoWeightedLabDifference(measured->signature(), reading, converted));
    }
    return out;
}

// The greedy fit done step by step with the public steps, on clones
// linearised here: what the fit gives must be this, bit for bit. With
// passOver false it is the plain loop, which keeps choosing a patch that
// its own fit left no better.
void fitStepByStep(TestChartDataInterface* device, TestChartDataInterface* measured, int maxFits,
                   const NxoBasisFunction* localTerms, int localCount, double range, double radius,
                   NxoDeviceTransform* transform, bool passOver = true)
{
    // The curves, signatures and global fit of a one-fit model, in a model
    // with room for the local fits.
    ASSERT_EQ(nxoDeviceFit(device, measured, 0.0, 1, transform, nullptr, 0, 0, 1, 0, 0, 0, 0, 0), 0);
    // The one-fit transform supplies the curves, signatures and global fit; the global fit is
    // copied out because the Init below starts the model's pool afresh.
    NxoRegressionModel* model = transform->model;
    const NxoLocalFit global = model->fits[0];
    const std::vector<NxoBasisFunction> globalTerms(global.terms, global.terms + global.termCount);
    const std::vector<double> globalCoefs(global.coefs, global.coefs + 3 * global.termCount);
    // The pool must be wide enough for whichever has more terms, the global fit or a local one.
    ASSERT_EQ(nxoRegressionModelInit(model, model->inputCount, 3, maxFits, std::max(localCount, global.termCount)), 0);
    ASSERT_EQ(nxoRegressionModelAdd(global.termCount, globalTerms.data(), model), 0);
    std::copy(globalCoefs.begin(), globalCoefs.end(), model->fits[0].coefs);

    ChartPtr fitDevice(nxoCloneChartData(device));
    ChartPtr fitMeasured(nxoCloneChartData(measured));
    // The width search fits in the transform's own space: device values converted to its input
    // signature and passed through its curves, readings converted to its output signature.
    // Differences are still judged on the original sets.
    for (int i = 0; i < device->count(); ++i) {
        NxoColorValues record{}, converted{};
        double linear[nxoTransferMaxChannels] = {};
        fitDevice->getValues(std::int16_t(i), record.v);
        ASSERT_EQ(nxoConvertColor(device->signature(), record, transform->inputSignature, &converted), 0);
        ASSERT_EQ(nxoTransferCurvesApplyColor(&transform->curves, transform->inputSignature, converted, linear), 0);
        fitDevice->setValues(std::int16_t(i), linear);
        fitMeasured->getValues(std::int16_t(i), record.v);
        ASSERT_EQ(nxoConvertColor(measured->signature(), record, transform->outputSignature, &converted), 0);
        fitMeasured->setValues(std::int16_t(i), converted.v);
    }
    const double startWidth = nxoGaussWidth(range, 0.01);
    // The search starts with the kernel at 0.01 a full range away and ends at radius × range; for
    // the display that is 0.04 × 255 = 10.2.
    const double endWidth = nxoGaussWidth(radius * range, 0.01);
    std::vector<bool> passedOver(std::size_t(device->count()), false);
    while (model->fitCount < maxFits) {
        const std::vector<double> before = patchDifferences(device, measured, transform);
        std::int16_t worst = -1;
        double difference = 0.0;
        // Starting from 0 with a strict comparison, the first of equal maxima wins, a zero
        // difference is never chosen, and passed-over patches are not candidates.
        for (std::size_t p = 0; p < before.size(); ++p)
            if (!passedOver[p] && before[p] > difference) {
                difference = before[p];
                worst = std::int16_t(p);
            }
        // Stops when no patch is left to choose or the worst difference is below 1.
        if (worst < 0 || difference < 1.0)
            break;
        NxoColorValues centre{};
        // The centre is taken from the linearised clone, the space the fits live in.
        fitDevice->getValues(worst, centre.v);
        ASSERT_EQ(nxoRegressionModelAdd(localCount, localTerms, model), 0);
        ASSERT_EQ(nxoDeviceTransformWidthSearch(transform, centre.v, startWidth, endWidth, device, measured,
                                                fitDevice.get(), fitMeasured.get(), nullptr, 0, 0.0f),
                  0);
        // A patch whose own fit did not lower its difference is not chosen again; the negated
        // comparison also passes over a NaN difference.
        if (passOver && !(patchDifferences(device, measured, transform)[std::size_t(worst)] < difference))
            passedOver[std::size_t(worst)] = true;
    }
}

// The display chart with a patch printed twice and read differently (as
// noise leaves neighbours): no fit reproduces both readings, and the one
// chosen keeps the difference a fit at it leaves.
PairedSets displaySetsWithRepeat(int repeated)
{
    // Appends a second copy of patch `repeated` and reads it with X 10 % higher and Z 10 % lower,
    // so no single fit can match both readings.
    Points points = gridPoints(3, 6, 0.0, 255.0);
    points.push_back(points[std::size_t(repeated)]);
    PairedSets sets = displaySets(points);
    const std::int16_t last = std::int16_t(points.size() - 1);
    NxoColorValues reading{};
    sets.measured->getValues(last, reading.v);
    reading.v[0] *= 1.1;
    reading.v[2] *= 0.9;
    sets.measured->setValues(last, reading.v);
    return sets;
}

TEST(NxoDeviceTransform, FitIsTheStepByStepFitExactly)
{
    struct Case {
        PairedSets sets;
        int maxFits;
        const NxoBasisFunction* localTerms;
        int localCount;
        double range, radius;
    };
    Case cases[] = {
        {displaySets(gridPoints(3, 6, 0.0, 255.0)), 14, nxoAffineSignedSquareTerms, nxoAffineSignedSquareTermCount,
         255.0, 0.04},
        {printerSets(gridPoints(4, 5, 0.0, 100.0)), 8, nxoMultilinearFourTerms, nxoMultilinearFourTermCount, 100.0,
         0.2},
        {displaySetsWithRepeat(100), 14, nxoAffineSignedSquareTerms, nxoAffineSignedSquareTermCount, 255.0, 0.04},
    };
    for (const Case& c : cases) {
        TransformPtr fitted(nxoDeviceTransformNew());
        ASSERT_EQ(nxoDeviceFit(c.sets.device.get(), c.sets.measured.get(), 0.0, c.maxFits, fitted.get(), nullptr, 0, 0,
                               1, 0, 0, 0, 0, 0),
                  0);
        TransformPtr plain(nxoDeviceTransformNew());
        fitStepByStep(c.sets.device.get(), c.sets.measured.get(), c.maxFits, c.localTerms, c.localCount, c.range,
                      c.radius, plain.get());
        const NxoRegressionModel* a = fitted->model;
        const NxoRegressionModel* b = plain->model;
        ASSERT_EQ(a->fitCount, b->fitCount);
        EXPECT_GT(a->fitCount, 2);
        for (int i = 0; i < a->fitCount; ++i) {
            const NxoLocalFit& x = a->fits[i];
            const NxoLocalFit& y = b->fits[i];
            ASSERT_EQ(x.termCount, y.termCount);
            // Exact equality: the fit must take the same steps, not merely reach a similar model.
            EXPECT_EQ(x.width, y.width) << "fit " << i;
            EXPECT_TRUE(std::equal(x.centre, x.centre + 4, y.centre)) << "fit " << i;
            EXPECT_TRUE(std::equal(x.coefs, x.coefs + 3 * x.termCount, y.coefs)) << "fit " << i;
        }
    }
}

// The most fits that share one centre.
int mostFitsAtOneCentre(const NxoRegressionModel* model)
{
    int most = 0;
    // Fit 0, the global fit, is skipped; a fit counts itself, so any local fit gives at least 1.
    for (int i = 1; i < model->fitCount; ++i) {
        int same = 0;
        for (int j = 1; j < model->fitCount; ++j)
            same += std::equal(model->fits[i].centre, model->fits[i].centre + 4, model->fits[j].centre) ? 1 : 0;
        most = std::max(most, same);
    }
    return most;
}

TEST(NxoDeviceTransform, PatchItsOwnFitLeftNoBetterIsNotChosenAgain)
{
    PairedSets sets = displaySetsWithRepeat(100);
    const int maxFits = 14;
    // The plain loop returns to the repeated patch fit after fit, each the same.
    TransformPtr plain(nxoDeviceTransformNew());
    fitStepByStep(sets.device.get(), sets.measured.get(), maxFits, nxoAffineSignedSquareTerms,
                  nxoAffineSignedSquareTermCount, 255.0, 0.04, plain.get(), false);
    ASSERT_EQ(nxoRegressionModelCount(plain->model), maxFits);
    // The plain loop's fits pile up on one centre, at least half of all of them.
    EXPECT_GE(mostFitsAtOneCentre(plain->model), maxFits / 2);

    TransformPtr fitted(nxoDeviceTransformNew());
    ASSERT_EQ(nxoDeviceFit(sets.device.get(), sets.measured.get(), 0.0, maxFits, fitted.get(), nullptr, 0, 0, 1, 0, 0,
                           0, 0, 0),
              0);
    // The real fit puts at most two fits at any one centre.
    EXPECT_LE(mostFitsAtOneCentre(fitted->model), 2);
    // The fits go to the other patches instead, and reproduce them better.
    const std::vector<double> plainDifferences = patchDifferences(sets.device.get(), sets.measured.get(), plain.get());
    const std::vector<double> fittedDifferences =
        patchDifferences(sets.device.get(), sets.measured.get(), fitted.get());
    EXPECT_LT(std::accumulate(fittedDifferences.begin(), fittedDifferences.end(), 0.0),
              0.8 * std::accumulate(plainDifferences.begin(), plainDifferences.end(), 0.0));
}

TEST(NxoDeviceTransform, StoppedByProgressKeepsWholeFitsOnly)
{
    PairedSets sets = displaySets(gridPoints(3, 5, 0.0, 255.0));
    TransformPtr transform(nxoDeviceTransformNew());
    ProgressLog log;
    // The third progress call answers 77, and the fit must return that code as its own result.
    log.stopAt = 3;
    log.answer = 77;
    progressLog = &log;
    EXPECT_EQ(nxoDeviceFit(sets.device.get(), sets.measured.get(), 0.0, 10, transform.get(), recordProgress, 0, 0, 1, 0,
                           0, 0, 0, 0),
              77);
    // The global fit stays; the local fit whose width search was stopped does not.
    const int count = nxoRegressionModelCount(transform->model);
    // Only the global fit and at most one finished local fit may remain; the one whose width
    // search was stopped is dropped.
    EXPECT_GE(count, 1);
    EXPECT_LE(count, 2);
    NxoColorValues grey{};
    grey.v[0] = grey.v[1] = grey.v[2] = 128;
    double lab[3];
    EXPECT_EQ(nxoDeviceTransformColor(nxoSigRGB, grey, nxoSigLab, lab, transform.get()), 0);
    // The fit that remains must still be usable: mid grey's lightness lies within 3 of the
    // display's.
    EXPECT_NEAR(lab[0], xyzToLab(displayXYZ({128, 128, 128}))[0], 3.0);
}

TEST(NxoDeviceTransform, PatchFailuresPropagateAndLeaveTheSet)
{
    PairedSets sets = displaySets(gridPoints(3, 4, 0.0, 255.0));
    TransformPtr transform(nxoDeviceTransformNew());
    ASSERT_EQ(
        nxoDeviceFit(sets.device.get(), sets.measured.get(), 0.0, 1, transform.get(), nullptr, 0, 0, 1, 0, 0, 0, 0, 0),
        0);
    transform->curves.type = 42; // no such curve type
    ChartPtr copy(nxoCloneChartData(sets.device.get()));
    // The curve failure comes back from the whole-set transform as 20707.
    EXPECT_EQ(nxoDeviceTransformDataSet(copy.get(), transform.get()), 20707);
    // The failed call leaves the set's signature and values as they were.
    EXPECT_EQ(copy->signature(), nxoSigRGB);
    double before[16], after[16];
    sets.device->getValues(5, before);
    copy->getValues(5, after);
    EXPECT_EQ(before[0], after[0]);
    std::int16_t worst = 0;
    // The error routine fails with the same code.
    EXPECT_EQ(
        nxoDeviceTransformError(sets.device.get(), sets.measured.get(), transform.get(), &worst, nullptr, nullptr),
        20707);
}

TEST(NxoDeviceTransform, BadInputIsRefusedAndTheTransformKept)
{
    PairedSets sets = displaySets(gridPoints(3, 4, 0.0, 255.0));
    TransformPtr transform(nxoDeviceTransformNew());
    ASSERT_EQ(
        nxoDeviceFit(sets.device.get(), sets.measured.get(), 0.0, 3, transform.get(), nullptr, 0, 0, 1, 0, 0, 0, 0, 0),
        0);
    // Each refused fit below must leave this fit count and the RGB input signature in place.
    const int fits = nxoRegressionModelCount(transform->model);

    PairedSets shorter = displaySets(gridPoints(3, 3, 0.0, 255.0));
    PairedSets few = displaySets(randomPoints(3, 5, 1, 0.0, 255.0));
    Points flatPoints = gridPoints(3, 4, 0.0, 255.0);
    // Green is held at 80 in every patch, which gives 20104 for a channel that never varies.
    for (auto& p : flatPoints)
        p[1] = 80;
    PairedSets flat = displaySets(flatPoints);
    PairedSets withNan = displaySets(gridPoints(3, 4, 0.0, 255.0));
    withNan.measured->setValues(6, std::vector<double>(16, NAN).data());
    PairedSets cmyk = printerSets(gridPoints(4, 3, 0.0, 100.0));

    struct Case {
        const char* what;
        TestChartDataInterface* device;
        TestChartDataInterface* pcs;
        bool cmykBuilder;
        NxoErr code;
    } cases[] = {
        {"different lengths", sets.device.get(), shorter.measured.get(), false, 20703},
        {"too few patches for the terms", few.device.get(), few.measured.get(), false, 20101},
        {"a channel that never varies", flat.device.get(), flat.measured.get(), false, 20104},
        {"a reading that is not a number", withNan.device.get(), withNan.measured.get(), false, 20003},
        {"an RGB set for the CMYK builder", sets.device.get(), sets.measured.get(), true, 20704},
        {"a CMYK set against device values", cmyk.device.get(), sets.device.get(), false, 20704},
        {"no PCS set", sets.device.get(), nullptr, false, 20003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The CMYK builder takes fewer arguments and must refuse an RGB set with 20704.
        const NxoErr err =
            c.cmykBuilder ? nxoDeviceFitCMYK(c.device, c.pcs, 0.0, 3, transform.get(), nullptr, 0, 0, 1)
                          : nxoDeviceFit(c.device, c.pcs, 0.0, 3, transform.get(), nullptr, 0, 0, 1, 0, 0, 0, 0, 0);
        EXPECT_EQ(err, c.code);
        EXPECT_EQ(nxoRegressionModelCount(transform->model), fits);
        EXPECT_EQ(transform->inputSignature, nxoSigRGB);
    }

    // The same device colour measured twice, differently: the fit averages.
    Points twice = gridPoints(3, 4, 0.0, 255.0);
    // Patch 10 appears twice, and the second reading's Y is raised by 5; the fit must succeed and
    // give a finite prediction at that colour.
    twice.push_back(twice[10]);
    PairedSets duplicated = displaySets(twice);
    double shifted[16] = {};
    duplicated.measured->getValues(std::int16_t(twice.size() - 1), shifted);
    shifted[1] += 5.0;
    duplicated.measured->setValues(std::int16_t(twice.size() - 1), shifted);
    EXPECT_EQ(nxoDeviceFit(duplicated.device.get(), duplicated.measured.get(), 0.0, 5, transform.get(), nullptr, 0, 0,
                           1, 0, 0, 0, 0, 0),
              0);
    NxoColorValues colour{};
    std::copy(twice[10].begin(), twice[10].end(), colour.v);
    double xyz[3];
    ASSERT_EQ(nxoDeviceTransformColor(nxoSigRGB, colour, nxoSigXYZ, xyz, transform.get()), 0);
    EXPECT_TRUE(std::isfinite(xyz[1]));
}

} // namespace
