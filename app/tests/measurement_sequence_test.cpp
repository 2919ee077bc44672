// The measurement sequence up to the first batch of targets, on the real
// engine and the simulated display: states and their texts, the pauses, the
// instrument-on-screen test and measurements that no patch waits for.
#include "MeasurementModel.h"
#include "MeasurementModelDriver.h"
#include "SimulatedProfiling.h"
#include "TestSupport.h"
#include "Utilities.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

PatchMeasurementData withY(double Y)
{
    PatchMeasurementData measured;
    measured.X = Y * 0.95;
    measured.Y = Y;
    measured.Z = Y * 1.09;
    return measured;
}

class MeasurementSequence : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SimulatedProfiling::start(); }

    void SetUp() override
    {
        profile = new Profile;
        profile->setPath(colorDirectory() + QStringLiteral("Sequence_D65.icm"));
        profile->setDisplayName(QLatin1String(SimulatedProfiling::kDisplayName));
    }
    void TearDown() override { profile->release(); }

    static QString log() { return QString::fromUtf8(TestFiles::contents(TestFiles::programLogPath())); }

    Profile* profile = nullptr;
};

TEST_F(MeasurementSequence, AWaitingModelShowsNothingAndCountsTheRunAs173)
{
    MeasurementModel model;
    EXPECT_EQ(model.state(), QStringLiteral("waiting"));
    EXPECT_EQ(model.measureStep(), QStringLiteral("stepDeviceOnScreen"));
    EXPECT_EQ(model.colorPatch(), QColor(Qt::transparent));
    EXPECT_EQ(model.error(), 0);
    EXPECT_EQ(model.patchesCount(), 173);
}

TEST_F(MeasurementSequence, ANullProfileGives77AndChangesNothing)
{
    MeasurementModel model;
    QList<int> errors;
    QObject::connect(&model, &MeasurementModel::errorChanged, [&errors](int e) { errors << e; });
    int states = 0;
    QObject::connect(&model, &MeasurementModel::sgStateChange, [&states] { ++states; });
    int patches = 0;
    QObject::connect(&model, &MeasurementModel::sgShowPatch, [&patches] { ++patches; });
    model.onStartMeasuring(nullptr, 0);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0), 77);
    EXPECT_EQ(states, 0);
    EXPECT_EQ(patches, 0);
    EXPECT_EQ(model.state(), QStringLiteral("waiting"));
    EXPECT_EQ(model.profile(), nullptr);
}

TEST_F(MeasurementSequence, AStartShowsWhiteThenBlackAfterASecondThenWaits200ms)
{
    MeasurementModel model;
    MeasurementModelDriver driver(model);
    int states = 0;
    QObject::connect(&model, &MeasurementModel::sgStateChange, [&states] { ++states; });
    int steps = 0;
    QObject::connect(&model, &MeasurementModel::sgMeasureStepChange, [&steps] { ++steps; });

    model.onStartMeasuring(profile, SimulatedProfiling::kDisplay);
    EXPECT_EQ(profile->referenceCount(), 2);
    EXPECT_EQ(model.state(), QStringLiteral("measuring"));
    EXPECT_EQ(model.measureStep(), QStringLiteral("stepDeviceOnScreen"));
    EXPECT_EQ(states, 1);
    EXPECT_EQ(steps, 1);
    ASSERT_EQ(driver.shown, QList<QColor>{QColor(Qt::white)});
    EXPECT_EQ(model.colorPatch(), QColor(Qt::white));

    // Black follows white after a pause of 1000 ms, and not before it ends.
    driver.measureShown();
    EXPECT_EQ(driver.pendingDelay(), 1000);
    EXPECT_EQ(driver.shown.size(), 1);
    ASSERT_TRUE(driver.skipPause());
    ASSERT_EQ(driver.shown.size(), 2);
    EXPECT_EQ(driver.shown.last(), QColor(Qt::black));

    driver.measureShown();
    EXPECT_EQ(driver.pendingDelay(), 200);
}

// The program's own pause: a single-shot Qt timer that ends once, never early
// by more than a coarse timer may (5 %), and not at all once stopped.
TEST_F(MeasurementSequence, TheProgramsPauseIsASingleShotTimer)
{
    QObject owner;
    TimerPatchPause pause(&owner);
    int ended = 0;
    pause.ended = [&ended] { ++ended; };
    QElapsedTimer clock;
    clock.start();
    pause.start(200);
    EXPECT_TRUE(pause.isActive());
    ASSERT_TRUE(huemaro_test::eventuallyQt([&] { return ended == 1; }, 60));
    EXPECT_GE(clock.elapsed(), 190);
    EXPECT_FALSE(pause.isActive());
    EXPECT_EQ(owner.findChild<QTimer*>(QStringLiteral("nextPatchTimer"))->interval(), 200);

    pause.start(1);
    pause.stop();
    EXPECT_FALSE(huemaro_test::eventuallyQt([&] { return ended == 2; }, 0.05)) << "a stopped pause ended";
}

TEST_F(MeasurementSequence, ResetLeavesTheRunAndItsPendingPatch)
{
    MeasurementModel model;
    MeasurementModelDriver driver(model);
    model.onStartMeasuring(profile, SimulatedProfiling::kDisplay);
    driver.measureShown();
    int states = 0;
    QObject::connect(&model, &MeasurementModel::sgStateChange, [&states] { ++states; });
    int steps = 0;
    QObject::connect(&model, &MeasurementModel::sgMeasureStepChange, [&steps] { ++steps; });

    model.reset();
    EXPECT_EQ(states, 1);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(model.state(), QStringLiteral("waiting"));
    EXPECT_EQ(model.patchIndex(), -1);
    EXPECT_EQ(model.displayIndex(), -1);
    EXPECT_EQ(driver.pendingDelay(), -1);
    // The patches and the profile stay for a later look.
    EXPECT_EQ(model.patches().size(), 2);
    EXPECT_EQ(model.profile(), profile);
}

struct PuckCase {
    const char* name;
    double whiteY;
    double blackY;
    bool whiteMeasured;
    bool onScreen;
};

class PuckOnScreen : public MeasurementSequence, public ::testing::WithParamInterface<PuckCase> {};

TEST_P(PuckOnScreen, WhiteAndBlackMustDifferByMoreThan10)
{
    const PuckCase& c = GetParam();
    MeasurementModel model;
    MeasurementModelDriver driver(model);
    QList<int> errors;
    QObject::connect(&model, &MeasurementModel::errorChanged, [&errors](int e) { errors << e; });
    model.onStartMeasuring(profile, SimulatedProfiling::kDisplay);

    PatchMeasurementData white = withY(c.whiteY);
    if (!c.whiteMeasured)
        white = PatchMeasurementData();
    handReading(model, white);
    ASSERT_TRUE(driver.skipPause());
    handReading(model, withY(c.blackY));
    ASSERT_TRUE(driver.skipPause());

    if (c.onScreen) {
        EXPECT_TRUE(errors.isEmpty());
        EXPECT_EQ(model.state(), QStringLiteral("measuring"));
        EXPECT_EQ(model.measureStep(), QStringLiteral("stepProfilePatches"));
        // White and black are dropped; the first batch of targets is shown.
        EXPECT_GT(model.patches().size(), 2);
        EXPECT_EQ(model.patchIndex(), 0);
        EXPECT_EQ(driver.shown.last(), model.patches().first().color);
        EXPECT_FALSE(model.patches().first().measurement.isMeasured());
    } else {
        ASSERT_EQ(errors.count(), 1);
        EXPECT_EQ(errors.at(0), 9999);
        EXPECT_EQ(model.state(), QStringLiteral("waiting"));
        EXPECT_EQ(model.measureStep(), QStringLiteral("stepDeviceOnScreen"));
        EXPECT_EQ(model.error(), 0);
        EXPECT_EQ(driver.pendingDelay(), -1);
        EXPECT_FALSE(QFileInfo::exists(profile->path()));
        EXPECT_FALSE(profile->isSaved());
    }
    if (c.whiteMeasured) {
        EXPECT_TRUE(log().contains(QStringLiteral("Puck on screen test: Black Y = %1, White Y = %2, Delta = %3")
                                       .arg(QString::number(c.blackY), QString::number(c.whiteY),
                                            QString::number(std::fabs(c.blackY - c.whiteY)))));
    } else {
        EXPECT_TRUE(log().contains(QStringLiteral("Did not find XYZ measurements for white and black patches")));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PuckOnScreen,
                         ::testing::Values(PuckCase{"DeltaOfExactly10", 110.0, 100.0, true, false},
                                           PuckCase{"DeltaAbove10", 110.5, 100.0, true, true},
                                           PuckCase{"BlackBrighterByMoreThan10", 5.0, 30.0, true, true},
                                           PuckCase{"InstrumentOffTheScreen", 0.3, 0.25, true, false},
                                           PuckCase{"WhiteNotMeasured", 110.0, 0.2, false, false}),
                         [](const ::testing::TestParamInfo<PuckCase>& param) { return param.param.name; });

TEST_F(MeasurementSequence, MeasurementsThatNoPatchWaitsForAreLoggedAndIgnored)
{
    MeasurementModel model;
    MeasurementModelDriver driver(model);
    int states = 0;
    QObject::connect(&model, &MeasurementModel::sgStateChange, [&states] { ++states; });

    // Before any run.
    handReading(model, withY(100.0));
    EXPECT_EQ(driver.pendingDelay(), -1);
    EXPECT_EQ(states, 0);
    EXPECT_TRUE(driver.shown.isEmpty());
    EXPECT_TRUE(
        log().contains(QStringLiteral("Measurement ignored: no patch waits for one (state waiting, patch -1 of 0)")));

    // A second reading of the white patch while black is still to come.
    model.onStartMeasuring(profile, SimulatedProfiling::kDisplay);
    handReading(model, withY(120.0));
    handReading(model, withY(0.5));
    EXPECT_EQ(model.patches().at(0).measurement.Y, 120.0);
    EXPECT_FALSE(model.patches().at(1).measurement.isMeasured());
    ASSERT_TRUE(driver.skipPause());
    EXPECT_EQ(driver.pendingDelay(), -1);
    EXPECT_EQ(driver.shown.size(), 2);

    // After a failed on-screen test the model waits again and takes nothing.
    handReading(model, withY(115.0));
    ASSERT_TRUE(driver.skipPause());
    ASSERT_EQ(model.state(), QStringLiteral("waiting"));
    handReading(model, withY(100.0));
    EXPECT_EQ(driver.pendingDelay(), -1);
    EXPECT_EQ(driver.shown.size(), 2);
}

// The instrument model hands on only answers to its commands; the model takes
// one only when its command went out after the patch was shown.
TEST_F(MeasurementSequence, AReadingOfACommandSentBeforeThePatchWasShownIsIgnored)
{
    MeasurementModel model;
    MeasurementModelDriver driver(model);
    MeasureRequests& requests = MeasureRequests::instance();

    // A command of a run that was left; its answer comes during the next run.
    model.onStartMeasuring(profile, SimulatedProfiling::kDisplay);
    requests.sent();
    model.reset();
    model.onStartMeasuring(profile, SimulatedProfiling::kDisplay);
    ASSERT_NE(requests.answered(), 0u);
    model.measurementRecieved(withY(3.0));
    EXPECT_FALSE(model.patches().at(0).measurement.isMeasured());
    EXPECT_EQ(driver.pendingDelay(), -1);
    EXPECT_TRUE(log().contains(QStringLiteral("Measurement ignored: it answers no measure command sent for patch 0")));

    // The white patch's own command.
    requests.sent();
    requests.answered();
    model.measurementRecieved(withY(120.0));
    EXPECT_EQ(model.patches().at(0).measurement.Y, 120.0);
    ASSERT_TRUE(driver.skipPause());

    // Black is on the screen; white's answer, handed on again, does not measure it.
    model.measurementRecieved(withY(120.0));
    EXPECT_FALSE(model.patches().at(1).measurement.isMeasured());
    EXPECT_EQ(driver.pendingDelay(), -1);
}

TEST_F(MeasurementSequence, AFailedHandOverLeavesTheRunWithoutProfileAndTakesNothingBeyondTheBatch)
{
    // A profile that failed before (its file could not be copied) refuses the patches.
    const QString original = TestFiles::runtimeDir() + QStringLiteral("/sequence_original.icm");
    TestFiles::write(original, "not yet a profile");
    profile->release();
    profile = new Profile;
    profile->setPath(original);
    profile->setPath(TestFiles::runtimeDir() + QStringLiteral("/no such folder/copy.icm"));
    ASSERT_EQ(profile->error(), int(Profile::ErrorCopy));

    MeasurementModel model;
    MeasurementModelDriver driver(model);
    QList<int> errors;
    QObject::connect(&model, &MeasurementModel::errorChanged, [&errors](int e) { errors << e; });
    model.onStartMeasuring(profile, SimulatedProfiling::kDisplay);
    while (errors.isEmpty() && driver.measureAndAdvance()) {
    }
    ASSERT_EQ(errors, QList<int>{int(Profile::ErrorCopy)});
    EXPECT_EQ(model.measureStepNumber(), int(MeasurementModel::StepFirstBatch));
    EXPECT_EQ(model.state(), QStringLiteral("measuring"));
    EXPECT_EQ(model.profile(), nullptr);
    EXPECT_EQ(profile->referenceCount(), 1);
    EXPECT_TRUE(log().contains(QStringLiteral("Error setting measurement: [38]")));

    // Nothing is shown any more: a measurement now is beyond the batch.
    const int batch = model.patches().size();
    EXPECT_EQ(model.patchIndex(), batch);
    EXPECT_EQ(model.colorPatch(), QColor(Qt::transparent));
    handReading(model, withY(50.0));
    EXPECT_EQ(driver.pendingDelay(), -1);
    EXPECT_EQ(model.patches().size(), batch);
    EXPECT_TRUE(log().contains(
        QStringLiteral("Measurement ignored: no patch waits for one (state measuring, patch %1 of %1)").arg(batch)));
}

} // namespace
