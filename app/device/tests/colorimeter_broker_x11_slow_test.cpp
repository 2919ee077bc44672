// The program's measuring road across processes: the device broker runs the
// display colorimeter plug-in in a host process of its own for the default
// simulation's colorimeter; the instrument model measures a patch on the X
// screen through it.
#include "DeviceModel.h"
#include "DeviceModelFactory.h"
#include "ScreenRoad.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Only the "HuemaroDisplayLite" deployment serves the simulated colorimeter here.
void deployPlugin()
{
    const fs::path folder = TestFiles::dataHome().toStdString() + "/plugins";
    fs::create_directories(folder);
    for (const char* file : {DISPLAY_LITE_MODULE, DISPLAY_LITE_MODULE ".json"})
        fs::copy_file(file, folder / fs::path(file).filename(), fs::copy_options::overwrite_existing);
    setenv("CVDEVICE_PLUGIN_PATH", folder.c_str(), 1);
}

// The broker the test's first framework call started (its id is in its lock
// file); without its socket, a broker that a reconnect starts stops on its own.
struct BrokerStopper {
    ~BrokerStopper()
    {
        const std::string runtime = TestFiles::runtimeDir().toStdString();
        std::ifstream lock(runtime + "/cvdeviced.lock");
        long pid = 0;
        lock >> pid;
        if (pid > 0)
            kill(static_cast<pid_t>(pid), SIGTERM);
        unlink((runtime + "/cvdeviced.socket").c_str());
    }
};

} // namespace

TEST(ColorimeterThroughTheBroker, AMeasureOfTheInstrumentModelReadsThePatchOnTheScreen)
{
    setenv("HUEMARO_SIMULATION", ScreenRoad::kSimulation, 1);
    setenv("CVDEVICE_TRANSPORT", "broker", 1);
    deployPlugin();
    TestSupport::application<QApplication>();
    huemaro::sim::Simulation::fromEnvironment()->card().setRamp(0, huemaro::sim::identityRamp());
    const QColor colour(200, 120, 40);
    const std::unique_ptr<QWidget> patch = ScreenRoad::showPatch(colour);

    const BrokerStopper stopper;
    DeviceModelFactory::instance()->setDevice("HuemaroDisplayLite");
    DeviceModel* model = DeviceModelFactory::instance()->currentModel();
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(TestDevice::turnUntil(
        nullptr, [&] { return model->connected(); }, 30))
        << "no colorimeter host came up";
    EXPECT_EQ(model->serialNumber(), QStringLiteral("V3-104857"));
    ScreenRoad::expectPatchMeasured(model, nullptr, colour);
}
