// The program's measuring road with the real display colorimeter plug-in:
// the plug-in module is loaded into the test process for the default
// simulation's colorimeter, which reads the X screen under it; the instrument
// model measures a patch through the "HuemaroDisplayLite" controller.
#include "DeviceModel.h"
#include "DeviceModelFactory.h"
#include "ScreenRoad.h"

#include <cvdevice/CVDeviceFramework.h>

#include <QApplication>
#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

constexpr char kModule[] = DISPLAY_LITE_MODULE;
constexpr char kInstrumentPath[] = "sim:usb-1-4"; // the default simulation's colorimeter

// Runs the plug-in's entry point without a run loop of its own: its work runs
// when the test turns the distributed centre.
int startPlugin()
{
    void* module = dlopen(kModule, RTLD_NOW | RTLD_LOCAL);
    const auto entry =
        module ? reinterpret_cast<int (*)(int, const wchar_t*[])>(dlsym(module, "DevicePluginEntry")) : nullptr;
    if (!entry)
        return -1;
    const std::string path = kInstrumentPath;
    const std::string modulePath = kModule;
    const std::wstring pathWide(path.begin(), path.end());
    const std::wstring moduleWide(modulePath.begin(), modulePath.end());
    const wchar_t* argv[] = {pathWide.c_str(), moduleWide.c_str(), L"-norunloop"};
    return entry(3, argv);
}

} // namespace

TEST(ColorimeterPlugin, AMeasureOfTheInstrumentModelReadsThePatchOnTheScreen)
{
    setenv("HUEMARO_SIMULATION", ScreenRoad::kSimulation, 1);
    TestSupport::application<QApplication>();
    huemaro::sim::Simulation::fromEnvironment()->card().setRamp(0, huemaro::sim::identityRamp());
    const QColor colour(90, 200, 160);
    const std::unique_ptr<QWidget> patch = ScreenRoad::showPatch(colour);

    DeviceModelFactory::instance()->setDevice("HuemaroDisplayLite");
    DeviceModel* model = DeviceModelFactory::instance()->currentModel();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(startPlugin(), 0) << "the plug-in module " << kModule << " did not start (is it built?)";
    const CVDeviceCenterRef centre = CVDeviceCenterGetDistributedCenter();
    ASSERT_TRUE(TestDevice::turnUntil(
        centre, [&] { return model->connected(); }, 20));
    EXPECT_EQ(model->serialNumber(), QStringLiteral("V3-104857"));
    ScreenRoad::expectPatchMeasured(model, centre, colour);
}
