// The measurement driver: positions, the LED phases in virtual time, and
// measurement sets turned into records.
#include "device/DeviceClock.h"
#include "device/ICVMeasurementSetWrapper.h"
#include "TestInstrument.h"
#include "device/VuD3Driver.h"

#include "TestApplication.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Names = std::vector<std::string>;

// Each test builds a driver over a new command layer on the virtual clock; the fixture keeps no
// pointer to that layer and sees only the driver's records and their types.
class MeasurementDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureTestApplication();
        setDeviceClock(&clock);
        driver = std::make_unique<VuD3Driver>(new VuD3SDKWrapper(nullptr, nullptr, clientCentre()));
        QObject::connect(driver.get(), &BrumoDriver::sgMeasurementSetReceived,
                         [this](const QList<PatchMeasurementData>& records, MeasurementDevice type) {
                             received.push_back(records);
                             types.push_back(type);
                         });
    }
    void TearDown() override
    {
        driver.reset();
        pumpFramework();
        setDeviceClock(nullptr);
    }

    // Pumping after `initialise` lets the commands it queued reach the instrument.
    void initialise(MeasurementDevice type = DisplayColorimeter)
    {
        driver->initialise(type);
        pumpFramework();
    }

    void advance(qint64 milliseconds)
    {
        clock.advance(milliseconds);
        pumpFramework();
    }

    // Answers every command still unanswered, in order, until none is left.
    void answerAll()
    {
        while (answered < colorimeter.received().size())
            colorimeter.answer(answered++, 0);
    }

    // Replacing each `SetLed` by its LED config and every other command by its name gives one list
    // where the LED patterns and the `Measure` commands keep their relative order.
    std::vector<std::string> ledConfigs() const
    {
        std::vector<std::string> configs;
        for (const ReceivedCommand& command : colorimeter.received())
            configs.push_back(command.name == "SetLed" ? command.arguments.at("LEDConfig") : command.name);
        return configs;
    }

    VirtualDeviceClock clock;
    TestInstrument colorimeter{"vud3", "sim:tray-driver-7"};
    std::unique_ptr<VuD3Driver> driver;
    std::size_t answered = 0;
    std::vector<QList<PatchMeasurementData>> received;
    std::vector<MeasurementDevice> types;
};

TEST_F(MeasurementDriver, PositionsFollowTheColorimetersMode)
{
    initialise();
    struct Case {
        const char* mode;
        bool ready, emission, ambient, patchPosition, ambientPosition;
    };
    // The third row keeps ambient mode but is not ready; every check must then be false, which
    // shows readiness gates the mode and position checks.
    for (const Case& c : std::vector<Case>{{"SingleEmission", true, true, false, true, false},
                                           {"SingleAmbientLight", true, false, true, false, true},
                                           {"SingleAmbientLight", false, false, false, false, false}}) {
        colorimeter.setReady(c.ready);
        colorimeter.setMode(c.mode);
        EXPECT_EQ(driver->isReady(DisplayColorimeter), c.ready) << c.mode;
        EXPECT_EQ(driver->isInEmissionMode(DisplayColorimeter), c.emission) << c.mode;
        EXPECT_EQ(driver->isInAmbientMode(DisplayColorimeter), c.ambient) << c.mode;
        EXPECT_EQ(driver->isInPosition(DisplayColorimeter, 1), c.patchPosition) << c.mode;
        EXPECT_EQ(driver->isInPosition(DisplayColorimeter, 4), c.ambientPosition) << c.mode;
    }
    // This type was never initialised and has no positions, so any position counts as reached.
    EXPECT_TRUE(driver->isInPosition(HandheldSpectrophotometer, 4)) << "an instrument without positions";
    // The loop leaves the instrument not ready, so the driver refuses to start.
    EXPECT_FALSE(driver->startMeasurement(DisplayColorimeter)) << "not ready";
}

TEST_F(MeasurementDriver, AMeasurementInTheAmbientPhaseFlashesAndThenShowsThePhaseAgain)
{
    initialise();
    colorimeter.setMode("SingleAmbientLight");
    driver->beginAmbientPhase();
    pumpFramework();
    answerAll();
    ASSERT_EQ(ledConfigs(), (Names{"PULSE", "OFF"})) << "idle once ready, off in the ambient phase";

    int measuring = 0;
    QObject::connect(driver.get(), &BrumoDriver::sgDeviceMeasuring, [&measuring] { ++measuring; });
    ASSERT_TRUE(driver->startMeasurement(DisplayColorimeter));
    // `sgDeviceMeasuring` is emitted inside `startMeasurement`, before any pumping.
    EXPECT_EQ(measuring, 1);
    pumpFramework();
    answerAll();
    EXPECT_EQ(ledConfigs(), (Names{"PULSE", "OFF", "FLASH", "Measure"}));
    // After `kFlashMilliseconds` the flash ends and the ambient phase's "OFF" is sent again.
    advance(BrumoDriver::kFlashMilliseconds);
    answerAll();
    EXPECT_EQ(ledConfigs(), (Names{"PULSE", "OFF", "FLASH", "Measure", "OFF"}));
}

TEST_F(MeasurementDriver, TheMeasurementDonePatternReturnsToIdleUnlessANewMeasurementBegins)
{
    initialise();
    driver->beginMeasurementPhase();
    driver->endMeasurementPhase();
    EXPECT_EQ(driver->phase(), BrumoDriver::MeasurementFinishedPhase);
    // The finished phase lasts exactly `kMeasurementDoneMilliseconds`: it is still set 1 ms before
    // that and cleared at it.
    advance(BrumoDriver::kMeasurementDoneMilliseconds - 1);
    EXPECT_EQ(driver->phase(), BrumoDriver::MeasurementFinishedPhase);
    advance(1);
    EXPECT_EQ(driver->phase(), BrumoDriver::NoPhase);
    answerAll();
    // Beginning the phase sends "OFF", ending it sends "FLASH", and the end of the timer returns
    // to "PULSE".
    EXPECT_EQ(ledConfigs(), (Names{"PULSE", "OFF", "FLASH", "PULSE"}));

    driver->beginMeasurementPhase();
    driver->endMeasurementPhase();
    // Beginning a new measurement inside the finished window keeps `MeasurementPhase` after the
    // window ends.
    driver->beginMeasurementPhase();
    advance(BrumoDriver::kMeasurementDoneMilliseconds);
    EXPECT_EQ(driver->phase(), BrumoDriver::MeasurementPhase);
}

TEST_F(MeasurementDriver, TheWrongPositionPatternWinsUntilItEnds)
{
    initialise();
    driver->beginAmbientIdlePhase();
    driver->beginWrongPosition();
    driver->beginWrongPosition();
    driver->endAmbientIdlePhase();
    pumpFramework();
    answerAll();
    // Idle when ready, idle for the phase, wrong position once, then the
    // phase's pattern on leaving the wrong position and idle on leaving the phase.
    EXPECT_EQ(ledConfigs(), (Names{"PULSE", "PULSE", "FLASH", "PULSE", "PULSE"}));
    // No end call was made for the wrong position, so ending the phase also cleared it.
    EXPECT_FALSE(driver->isWrongPosition());
    EXPECT_EQ(driver->phase(), BrumoDriver::NoPhase);
}

// Scripted measurement sets, without the framework.
class ScriptedSet : public ICVMeasurementSetWrapper {
public:
    // `lux` defaults to -1.0, the value used for measurements where no lux is expected in the
    // record.
    struct Measurement {
        QList<double> lab, xyz, spectrum;
        double lux = -1.0;
    };
    explicit ScriptedSet(std::vector<Measurement> measurements)
        : items(std::move(measurements))
    {
    }
    int count() override { return static_cast<int>(items.size()); }
    QList<double> labValues(int i) override { return items[i].lab; }
    QList<double> xyzValues(int i) override { return items[i].xyz; }
    QList<double> spectralValues(int i) override { return items[i].spectrum; }
    double luxWithSpectralFallback(int i) override { return items[i].lux; }
    double luxValue(int i) override { return items[i].lux; }

private:
    std::vector<Measurement> items;
};

TEST_F(MeasurementDriver, EveryMeasurementOfASpectrophotometerSetIsReadOnItsOwn)
{
    initialise(DialSpectrophotometer);
    // The first measurement is empty and the second is full; each record must be read on its own.
    driver->onMeasurementSetReceived(new ScriptedSet({{{}, {}, {}, -1.0}, {{50.0, 1.0, 2.0}, {}, {0.1, 0.2}, 80.0}}),
                                     DialSpectrophotometer);
    ASSERT_EQ(received.size(), 1u);
    ASSERT_EQ(received[0].size(), 2);
    EXPECT_EQ(received[0][0].L, -1.0);
    EXPECT_FALSE(received[0][0].hasLux());
    EXPECT_EQ(received[0][1].L, 50.0) << "the first measurement's gap must not cost the second its Lab";
    EXPECT_EQ(received[0][1].spectrum, (QList<double>{0.1, 0.2}));
    EXPECT_EQ(received[0][1].lux, 80.0);
}

TEST_F(MeasurementDriver, SetsOfOtherTypesAreDropped)
{
    initialise(VuDisplayColorimeterType3);
    // The driver is initialised as `Type3`, yet it accepts a set reported as
    // `VuDisplayColorimeter`; `Y` is the second XYZ value, 2.0.
    driver->onMeasurementSetReceived(new ScriptedSet({{{}, {1.0, 2.0, 3.0}, {}, 12.0}}), VuDisplayColorimeter);
    ASSERT_EQ(received.size(), 1u) << "the shared colorimeter device answers as type 1";
    EXPECT_EQ(received[0][0].Y, 2.0);
    EXPECT_EQ(received[0][0].lux, 12.0);
    // A set reported for `DisplayColorimeter` does not match and adds no record.
    driver->onMeasurementSetReceived(new ScriptedSet({{{}, {1.0, 2.0, 3.0}, {}, 12.0}}), DisplayColorimeter);
    EXPECT_EQ(received.size(), 1u);
}

} // namespace
