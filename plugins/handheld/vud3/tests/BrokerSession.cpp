#include "BrokerSession.h"

#include <cstdlib>

#include "BrokerProcess.h"

namespace {

// The broker offers only the module under test.
::testing::Environment* const gBroker = ::testing::AddGlobalTestEnvironment(
    new BrokerEnvironment(modulePathFor(BROKER_DEVICE_NAME).substr(0, modulePathFor(BROKER_DEVICE_NAME).rfind('/'))));

} // namespace

std::string pluginLogFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    return std::string(data ? data : ".") + "/plugin-logs";
}

void BrokerEnvironment::SetUp()
{
    pointAtBroker(mPluginFolder);
    // The hosts' logs, kept apart so that a test can read them.
    setenv("CVDEVICE_LOG_DIR", pluginLogFolder().c_str(), 1);
}

void BrokerEnvironment::TearDown()
{
    stopBroker();
}

BrokerSession::BrokerSession(const std::string& deviceName, const std::string& hardwarePath)
    : ColorimeterClient(CVDeviceCenterGetDistributedCenter(), false, deviceName, hardwarePath)
{
    const CVDictionaryRef hardware = colorimeterHardware(path());
    CVDeviceBrokerAttachHardware(hardware); // busy when the simulation attached it already
    CVRelease(hardware);
    waitUntil([this] { return calibrationStatus() == 1 || launchErrorCode() != 0; }, 20.0);
}

BrokerSession::~BrokerSession()
{
    CVDeviceBrokerDetachHardware(Text(path()));
    waitUntil([this] { return device() == nullptr; }, 5.0);
}

bool BrokerSession::waitUntil(const std::function<bool()>& condition, double seconds)
{
    return dispatchUntil(centre(), condition, seconds);
}

long long BrokerSession::launchErrorCode() const
{
    return launchErrorCodeOf(device());
}

std::unique_ptr<ColorimeterClient> openColorimeter(const std::string& deviceName, const vud3sim::Device& instrument)
{
    vud3sim::addDevice(instrument);
    return std::make_unique<BrokerSession>(deviceName, instrument.path);
}

std::vector<std::string> deploymentsUnderTest()
{
    return {BROKER_DEVICE_NAME};
}
