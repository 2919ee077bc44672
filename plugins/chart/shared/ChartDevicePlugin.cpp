#include "ChartDevicePlugin.h"

#include <cvdevice/CVLog.h>

#include "CalvoraDevice/DeviceCenter.h"

using namespace CalvoraDevice;

ChartDevicePlugin::ChartDevicePlugin(CVStringRef devicePath, CVStringRef pluginPath, SdkOptionReader readOption)
    : DevicePlugin(devicePath, pluginPath)
    , mReadOption(readOption)
{
}

std::string ChartDevicePlugin::option(const char* key)
{
    const ScopedLock guard(sdkLock);
    const char* text = mReadOption(key);
    return text ? text : "";
}

ChartDevicePlugin::PollingPause::PollingPause(ChartDevicePlugin& plugin)
    : mPlugin(plugin)
{
    const ScopedLock guard(mPlugin.pollingLock);
    mWasPolling = mPlugin.pollingCount > 0;
    mPlugin.stopPolling();
}

ChartDevicePlugin::PollingPause::~PollingPause()
{
    if (mWasPolling)
        mPlugin.beginPolling();
}

void ChartDevicePlugin::waitForMeasurementToEnd(double seconds, const char* what)
{
    // The worker hands its responses to the run loop and waits for them, so
    // the wait turns the run loop instead of blocking it.
    CVRunLoopRunUntil(
        DeviceCenter::distributedCenter().runLoop(),
        [](void* context) { return !static_cast<ChartDevicePlugin*>(context)->isMeasuring(); }, this, seconds);
    if (isMeasuring())
        CVLogError("%s did not end within %.0f s\n", what, seconds);
}

void ChartDevicePlugin::answerLibraryResult(MutableResponse& response, int result)
{
    const Error code = sdkError2Error(result);
    response.setCode(code);
    response.setMessage(code == kCVResponseSuccess ? std::string() : option("LastError"));
}

bool ChartDevicePlugin::answerSdkException(const Command& command, MutableResponse& response, const char* sdkName,
                                           const std::exception& error)
{
    CVLogError("%s: SDK exception in %s: %s\n", sdkName, command.name(), error.what());
    response.setCode(kCVResponseSdkError);
    response.setMessage(std::string(sdkName) + " SDK exception: " + error.what());
    return true;
}
