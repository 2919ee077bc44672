// The measurement driver through the real broker and a plug-in host running
// the colorimeter's module deployed as "vud3", on the default simulation:
// the room's light in ambient mode, then the screen in emission mode.
// Waiting is real time (a host is another process); the bounds only stop a
// hung test, no verdict depends on them.
#include "device/DeviceAmbientLightAwareSensorManagerEvents.h"
#include "device/DeviceFactory.h"
#include "device/VuD3Driver.h"

#include "TestApplication.h"
#include "huemaro_test/EventuallyQt.h"
#include "sim/simulation.h"
#include "vud3sdk/vud3SimControl.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

constexpr char kInstrumentPath[] = "sim:usb-1-4"; // the default simulation's colorimeter

std::string runtimeFile(const char* name)
{
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    return std::string(folder ? folder : "") + "/" + name;
}

// This process and the broker it starts use the build's broker, host and the
// folder of the "vud3" deployment; the broker is stopped at the end.
class BrokerEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("HUEMARO_SIMULATION", HUEMARO_SOURCE_DIR "/platform/sim/simulations/default.json", 1);
        setenv("CVDEVICE_TRANSPORT", "broker", 1);
        setenv("CVDEVICE_BROKER_PROGRAM", CVDEVICED_PROGRAM, 1);
        setenv("CVDEVICE_HOST_PROGRAM", CVDEVICEHOST_PROGRAM, 1);
        setenv("CVDEVICE_PLUGIN_PATH", VUD3_PLUGIN_FOLDER, 1);
    }
    void TearDown() override
    {
        std::ifstream lock(runtimeFile("cvdeviced.lock"));
        long pid = 0;
        if (lock >> pid && pid > 0)
            kill(static_cast<pid_t>(pid), SIGTERM);
        unlink(runtimeFile("cvdeviced.socket").c_str());
    }
};

::testing::Environment* const gBroker = ::testing::AddGlobalTestEnvironment(new BrokerEnvironment);

TEST(DriverThroughTheBroker, MeasuresTheRoomInAmbientModeAndTheScreenInEmissionMode)
{
    ensureTestApplication();
    const auto simulation = huemaro::sim::Simulation::fromEnvironment();
    ASSERT_TRUE(simulation);
    std::unique_ptr<IBrumoDriver> driverInterface(DeviceFactory::instance()->createDriver(DisplayColorimeter, 0));
    auto* driver = dynamic_cast<VuD3Driver*>(driverInterface.get());
    ASSERT_NE(driver, nullptr);
    std::vector<QList<PatchMeasurementData>> sets;
    std::vector<int> errors;
    QObject::connect(
        driver, &BrumoDriver::sgMeasurementSetReceived,
        [&sets](const QList<PatchMeasurementData>& records, MeasurementDevice) { sets.push_back(records); });
    QObject::connect(driver, &BrumoDriver::sgMeasurementError, [&errors](int code) { errors.push_back(code); });

    EXPECT_EQ(driver->initialise(DisplayColorimeter), 0);
    driver->setResponseObserverOption(true);
    ASSERT_TRUE(huemaro_test::eventuallyQt([driver] { return driver->isReady(DisplayColorimeter); }, 30))
        << "the colorimeter did not come";
    EXPECT_EQ(driver->calibrationStatus(DisplayColorimeter), 1);
    QString serial;
    EXPECT_TRUE(driver->serialNumber(DisplayColorimeter, serial));
    EXPECT_EQ(serial, QStringLiteral("V3-104857"));

    // The diffuser over the sensor: ambient mode, lux.
    vud3sim::setDiffuser(kInstrumentPath, true);
    ASSERT_TRUE(huemaro_test::eventuallyQt([driver] { return driver->isInAmbientMode(DisplayColorimeter); }, 30));
    driver->beginAmbientPhase();
    ASSERT_TRUE(driver->startMeasurement(DisplayColorimeter));
    ASSERT_TRUE(huemaro_test::eventuallyQt([&sets] { return !sets.empty(); }, 30));
    ASSERT_EQ(sets[0].size(), 1);
    ASSERT_TRUE(sets[0][0].hasLux());
    EXPECT_NEAR(sets[0][0].lux, simulation->ambient().lux, 0.001);
    driver->endAmbientPhase();

    // The diffuser away: emission mode, the simulated screen's colour.
    const vud3sim::Rgb shown{90, 200, 160};
    vud3sim::setDisplayedRgb(kInstrumentPath, shown);
    vud3sim::setDiffuser(kInstrumentPath, false);
    ASSERT_TRUE(huemaro_test::eventuallyQt([driver] { return driver->isInEmissionMode(DisplayColorimeter); }, 30));
    EXPECT_TRUE(driver->isInPosition(DisplayColorimeter, 1));
    ASSERT_TRUE(driver->startMeasurement(DisplayColorimeter));
    ASSERT_TRUE(huemaro_test::eventuallyQt([&sets] { return sets.size() == 2; }, 30));
    ASSERT_EQ(sets[1].size(), 1);
    const PatchMeasurementData& patch = sets[1][0];
    ASSERT_TRUE(patch.hasXYZ());
    const huemaro::sim::Xyz predicted = simulation->xyzForPixelNoiseFree(0, shown.r, shown.g, shown.b);
    // Within the default display's measurement noise.
    EXPECT_NEAR(patch.X, predicted.X, 0.02 * predicted.X + 0.01);
    EXPECT_NEAR(patch.Y, predicted.Y, 0.02 * predicted.Y + 0.01);
    EXPECT_NEAR(patch.Z, predicted.Z, 0.02 * predicted.Z + 0.01);
    EXPECT_FALSE(patch.hasLux());
    EXPECT_TRUE(errors.empty());
}

TEST(DriverThroughTheBroker, TheColorimeterSourcePublishesTheRoomsLux)
{
    ensureTestApplication();
    const auto simulation = huemaro::sim::Simulation::fromEnvironment();
    ASSERT_TRUE(simulation);
    // The calibration program is taken as not running, whatever else runs on the machine.
    DeviceAmbientLightAwareSensorManagerEvents source(
        DisplayColorimeter, static_cast<BrumoDriver*>(DeviceFactory::instance()->createDriver(DisplayColorimeter, 0)),
        [] { return false; });
    std::vector<float> published;
    QObject::connect(&source, &IAmbientLightAwareSensorManagerEvents::sgMeasurementReceived,
                     [&published](float lux) { published.push_back(lux); });
    source.start();
    vud3sim::setDiffuser(kInstrumentPath, true);
    ASSERT_TRUE(huemaro_test::eventuallyQt([&source] { return source.isReady() && source.isInPosition(); }, 30));
    source.measure();
    ASSERT_TRUE(huemaro_test::eventuallyQt([&published] { return !published.empty(); }, 30));
    EXPECT_FLOAT_EQ(published[0], static_cast<float>(simulation->ambient().lux));
    source.stop();
}

} // namespace
