// The ambient-light sources without a bus: the mean over sensors, the
// colorimeter as a source (in virtual time), and the interval labels.
#include "device/AmbientMonitorIntervals.h"
#include "device/CAmbientLightAwareSensorEvents.h"
#include "device/DeviceAmbientLightAwareSensorManagerEvents.h"
#include "device/DeviceClock.h"
#include "TestInstrument.h"
#include "device/VuD3Driver.h"

#include "TestApplication.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

TEST(AmbientSensorMean, PublishesTheMeanOfValidValuesAndNothingWithoutOne)
{
    ensureTestApplication();
    CAmbientLightAwareSensorEvents sink;
    std::vector<float> published;
    QObject::connect(&sink, &CAmbientLightAwareSensorEvents::sgMeasurementReceived,
                     [&published](float lux) { published.push_back(lux); });
    // a=100 publishes 100; b=300 publishes the mean 200; invalidating a leaves b alone, 300; NaN,
    // -4 and infinity for a are not valid, so each publishes b's 300 again.
    sink.setLux(QStringLiteral("a"), 100.0);
    sink.setLux(QStringLiteral("b"), 300.0);
    sink.invalidate(QStringLiteral("a")); // left the ready state
    sink.setLux(QStringLiteral("a"), std::nan(""));
    sink.setLux(QStringLiteral("a"), -4.0);
    sink.setLux(QStringLiteral("a"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(published, (std::vector<float>{100.0f, 200.0f, 300.0f, 300.0f, 300.0f, 300.0f}));

    published.clear();
    // Removing b leaves only an invalid a; invalidating it again and removing an unknown name
    // publish nothing.
    sink.remove(QStringLiteral("b"));
    sink.invalidate(QStringLiteral("a"));
    sink.remove(QStringLiteral("unknown"));
    EXPECT_TRUE(published.empty()) << "no valid value is no reading, not 0 lux";
    // 0 is valid, unlike a negative level.
    sink.setLux(QStringLiteral("a"), 0.0);
    EXPECT_EQ(published, std::vector<float>{0.0f}) << "a dark room is a valid reading";
}

TEST(AmbientIntervals, TheFullTableAndTheOneWithoutFiveMinutes)
{
    // Keys 1 to 4 run from the 5-minute to the 60-minute label; the second table lacks key 1.
    const AmbientMonitorIntervals full = ambientMonitorIntervalLabels();
    EXPECT_EQ(full.keys(), (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(full.value(1), QStringLiteral("5 minutes"));
    EXPECT_EQ(full.value(4), QStringLiteral("60 minutes"));
    EXPECT_EQ(ambientMonitorIntervalLabelsNoFiveMinutes().keys(), (QList<int>{2, 3, 4}));
    // The table type must be known to Qt's meta-type system.
    EXPECT_NE(QMetaType::type("AmbientMonitorIntervals"), QMetaType::UnknownType);
}

class ColorimeterSource : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureTestApplication();
        // The virtual clock replaces the device clock so advance moves time without waiting;
        // TearDown sets it back to null.
        setDeviceClock(&clock);
        // No settings and no display context; the client centre carries its commands to the served
        // instrument.
        driver = new VuD3Driver(new VuD3SDKWrapper(nullptr, nullptr, clientCentre()));
        // The callback says whether the calibration program runs; tests flip mainProgramRuns to
        // change its answer.
        source = std::make_unique<DeviceAmbientLightAwareSensorManagerEvents>(DisplayColorimeter, driver,
                                                                              [this] { return mainProgramRuns; });
        QObject::connect(source.get(), &IAmbientLightAwareSensorManagerEvents::sgMeasurementReceived,
                         [this](float lux) { published.push_back(lux); });
        QObject::connect(source.get(), &DeviceAmbientLightAwareSensorManagerEvents::sgMainAppFinished,
                         [this] { ++mainAppFinished; });
        QObject::connect(source.get(), &DeviceAmbientLightAwareSensorManagerEvents::sgMeasurementStarted,
                         [this] { ++measurementsStarted; });
    }
    void TearDown() override
    {
        // The source is destroyed first, and the pump then delivers what it left queued while the
        // virtual clock is still set.
        source.reset();
        pumpFramework();
        setDeviceClock(nullptr);
    }

    void advance(qint64 milliseconds)
    {
        clock.advance(milliseconds);
        pumpFramework();
    }

    // Counts received commands with this name, wherever they are in the list.
    std::size_t count(const std::string& name) const
    {
        const std::vector<std::string> names = colorimeter.names();
        return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
    }

    VirtualDeviceClock clock;
    // Built with the fixture, before SetUp, so the device is already served and ready when the
    // layer is made.
    TestInstrument colorimeter{"vud3", "sim:tray-source-7"};
    BrumoDriver* driver = nullptr; // the source's
    std::unique_ptr<DeviceAmbientLightAwareSensorManagerEvents> source;
    bool mainProgramRuns = true;
    std::vector<float> published;
    int mainAppFinished = 0;
    int measurementsStarted = 0;
};

TEST_F(ColorimeterSource, WaitsForTheCalibrationProgramThenWatchesThePositionAndMeasures)
{
    source->start();
    // In SingleEmission mode the source is ready but not in position.
    colorimeter.setMode("SingleEmission");
    EXPECT_TRUE(source->isReady());
    EXPECT_FALSE(source->isInPosition());
    // While the calibration program runs, measure sends nothing and the driver stays in no phase.
    source->measure();
    pumpFramework();
    EXPECT_EQ(count("Measure"), 0u) << "the calibration program has the instrument";
    EXPECT_EQ(driver->phase(), BrumoDriver::NoPhase);
    // One recheck interval later the program still runs, so nothing changes.
    advance(DeviceAmbientLightAwareSensorManagerEvents::kStatusRecheckMilliseconds);
    EXPECT_FALSE(driver->isWrongPosition());
    EXPECT_EQ(mainAppFinished, 0);

    mainProgramRuns = false;
    // With the program gone, the next recheck reports it once, puts the driver in its ambient idle
    // phase and flags the wrong position.
    advance(DeviceAmbientLightAwareSensorManagerEvents::kStatusRecheckMilliseconds);
    EXPECT_EQ(mainAppFinished, 1);
    EXPECT_EQ(driver->phase(), BrumoDriver::AmbientIdlePhase);
    EXPECT_TRUE(driver->isWrongPosition()) << "the diffuser is not over the sensor";
    // Ten more intervals show that rechecks stopped after the first report.
    advance(10 * DeviceAmbientLightAwareSensorManagerEvents::kStatusRecheckMilliseconds);
    EXPECT_EQ(mainAppFinished, 1) << "no more re-checks once the program ended";

    // SingleAmbientLight is the in-position mode; the change clears the wrong-position flag.
    colorimeter.setMode("SingleAmbientLight");
    EXPECT_FALSE(driver->isWrongPosition());
    EXPECT_TRUE(source->isInPosition());
    source->measure();
    EXPECT_EQ(measurementsStarted, 1);
    // Answers every command but the measurement with success, leaving it the only one open.
    for (std::size_t i = 0; i < colorimeter.received().size(); ++i)
        if (colorimeter.received()[i].name != "Measure")
            colorimeter.answer(i, 0);
    ASSERT_EQ(count("Measure"), 1u);
    std::size_t measureIndex = 0;
    // The measurement's index depends on how many commands came before it.
    while (colorimeter.received()[measureIndex].name != "Measure")
        ++measureIndex;
    // Only the LUX colour's 180 is published; the yxY values are not.
    const CVMeasurementSetRef set = makeMeasurementSet({{"yxY", {0.45, 0.41, 57.3}}, {"LUX", {180.0}}});
    colorimeter.answer(measureIndex, 0, set);
    CVRelease(set);
    EXPECT_EQ(published, std::vector<float>{180.0f});
}

TEST_F(ColorimeterSource, SetsOfAnotherInstrumentOrWithoutLuxPublishNothing)
{
    mainProgramRuns = false;
    source->start();
    PatchMeasurementData withLux;
    withLux.lux = 50.0;
    // A set from VuDisplayColorimeter, a set whose first entry has no lux even though a later one
    // has, and an empty set all publish nothing.
    source->onMeasurementSetReceived({withLux}, VuDisplayColorimeter);
    source->onMeasurementSetReceived({PatchMeasurementData(), withLux}, DisplayColorimeter);
    source->onMeasurementSetReceived({}, DisplayColorimeter);
    EXPECT_TRUE(published.empty());
    source->onMeasurementSetReceived({withLux}, DisplayColorimeter);
    EXPECT_EQ(published, std::vector<float>{50.0f});
}

} // namespace
