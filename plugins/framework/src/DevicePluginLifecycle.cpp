#include "CalvoraDevice/DevicePlugin.h"

#include <cvdevice/CVDeviceCenter.h>
#include <cvdevice/CVKeys.h>
#include <cvdevice/CVLog.h>
#include <cvdevice/CVRunLoop.h>
#include <cvdevice/CVValues.h>

#include "CalvoraDevice/DeviceCenter.h"
#include "CalvoraDevice/FrameworkString.h"
#include "CalvoraDevice/GlobalLock.h"

namespace CalvoraDevice {

namespace {

// On the framework clock, so that tests in virtual time need not wait it out.
constexpr double kBusyRetryDelaySeconds = 5.0;

#if defined(__i386__)
constexpr const char* kNativeDeviceClassProperty = Words::PluginDeviceClassX86;
#else
constexpr const char* kNativeDeviceClassProperty = Words::PluginDeviceClassX64;
#endif

// Runs connect or disconnect under the connection lock; an exception from the
// plug-in's own code is logged and answered with fallback.
template <class Result, class Step>
Result underConnectionLock(CriticalSection& connectionLock, Step step, const char* exceptionText, Result fallback)
{
    const ScopedLock connecting(connectionLock);
    try {
        return step();
    } catch (...) {
        CVLogError("%s\n", exceptionText);
        return fallback;
    }
}

} // namespace

// ---- Registration with the device centre and the hardware manager ----

void DevicePlugin::registerIfNeeded()
{
    if (registered)
        return;
    registered = true;
    CVLogRuntime("[DevicePlugin::registerIfNeeded]\n");

    std::string name;
    deviceName(name);
    MutableDevice* record = device();
    record->setName(name);
    record->setPath(devicePathText());
    record->setSerialNumber("");
    record->setCalibrationStatus(0);
    record->setSoftwareMeasurementAvailable(false);

    DeviceCenter& center = DeviceCenter::distributedCenter();
    const CVResult served = center.registerSourceNameAsServer(devicePathText());
    if (served != kCVSuccess)
        CVLogError("[DevicePlugin::registerIfNeeded] - cannot serve %s: %d\n", devicePathText().c_str(), served);
    center.registerCommandObserver(static_cast<ICommandObserver*>(this), name, &commandObserverCallback);

    const CVTypeRef handlesDisconnection = copyLibraryProperty(textOf(kCVHardwareHandlesDisconnection));
    if (handlesDisconnection) {
        if (CVGetTypeID(handlesDisconnection) == kCVTypeIDNumber)
            hardwareHandlesDisconnection = CVNumberGetBoolean(handlesDisconnection);
        CVRelease(handlesDisconnection);
    }

    const CVMutableDictionaryRef criteria = CVDictionaryCreate();
    const std::pair<const char*, CVStringRef> numbers[] = {{Words::PluginVendorID, kCVHardwareVendorID},
                                                           {Words::PluginProductID, kCVHardwareProductID}};
    for (const auto& [property, key] : numbers) {
        const CVTypeRef value = copyLibraryProperty(property);
        if (value && CVGetTypeID(value) == kCVTypeIDNumber)
            CVDictionarySetObjectForKey(criteria, key, value);
        if (value)
            CVRelease(value);
    }
    const CVTypeRef deviceClass = copyLibraryProperty(kNativeDeviceClassProperty);
    if (deviceClass && CVGetTypeID(deviceClass) == kCVTypeIDString)
        CVDictionarySetObjectForKey(criteria, kCVHardwareDeviceClass, deviceClass);
    if (deviceClass)
        CVRelease(deviceClass);
    CVHardwareManagerSetDeviceMatchingCriteria(hardwareManager, criteria);
    CVRelease(criteria);
}

// ---- Start and stop ----

void DevicePlugin::start()
{
    CVLogRuntime("[DevicePlugin::start]\n");
    runsOwnRunLoop = true;
    startWithoutRunLoop();
    DeviceCenter::distributedCenter().runLoopUntilStopped();
}

void DevicePlugin::startWithoutRunLoop()
{
    CVLogRuntime("[DevicePlugin::startWithoutRunLoop]\n");
    registerIfNeeded();
    CVHardwareManagerOpen(hardwareManager);
    didStart();
    announceStatus();
    if (shouldPoll())
        beginPolling();
}

void DevicePlugin::stop()
{
    CVLogRuntime("[DevicePlugin::stop]\n");
    endPolling();
    CVHardwareManagerClose(hardwareManager);
    didStop();
    announceStatusNoRunLoop();
    if (runsOwnRunLoop) {
        DeviceCenter& center = DeviceCenter::distributedCenter();
        center.runLoopOnce();
        center.stopRunLoop();
    }
}

// ---- Attach and detach ----

void DevicePlugin::hardwareMatchCallback(CVHardwareManagerRef, CVHardwareDeviceRef hardware, void* context)
{
    if (context)
        static_cast<DevicePlugin*>(context)->hardwareWasMatched(hardware);
}

void DevicePlugin::hardwareRemovalCallback(CVHardwareManagerRef, CVHardwareDeviceRef hardware, void* context)
{
    if (context)
        static_cast<DevicePlugin*>(context)->hardwareWasRemoved(hardware);
}

void DevicePlugin::hardwareWasMatched(const CVHardwareDeviceRef& hardware)
{
    CVLogInfo("[DevicePlugin::hardwareWasMatched]\n");
    if (isOwnHardware(hardware))
        didAttach(hardware);
}

void DevicePlugin::hardwareWasRemoved(const CVHardwareDeviceRef& hardware)
{
    CVLogInfo("[DevicePlugin::hardwareWasRemoved]\n");
    if (isOwnHardware(hardware))
        didDetach(hardware);
}

bool DevicePlugin::isOwnHardware(CVHardwareDeviceRef hardware) const
{
    const CVStringRef path = CVHardwareDeviceCopyPath(hardware);
    const bool own = path && devicePath && CVStringCompare(path, devicePath, kCVCompareCaseInsensitive) == 0;
    if (path)
        CVRelease(path);
    return own;
}

DevicePluginConnectResult DevicePlugin::connectUnderFamilyLock(const char* exceptionText)
{
    std::string familyName;
    deviceName(familyName);
    stringLibraryProperty(Words::PluginSharedFamilyLockName, familyName);
    const GlobalLock familyLock(familyName, GlobalLock::Logging::Family);
    if (!familyLock.obtained()) {
        CVLogError("[DevicePlugin::didAttach] - Failed to aquire connection lock {%s}\n", familyName.c_str());
        return kDevicePluginConnectFailed;
    }
    return underConnectionLock(
        connectionLock, [this] { return connect(); }, exceptionText, kDevicePluginConnectFailed);
}

void DevicePlugin::didAttach(const CVHardwareDeviceRef& hardware)
{
    const CVStringRef path = CVHardwareDeviceCopyPath(hardware);
    CVLogDebug("[DevicePlugin::didAttach] - %s\n", path ? textOf(path) : "no path");
    const GlobalLock pathLock(path ? textOf(path) : "", GlobalLock::Logging::Path);
    if (path)
        CVRelease(path);

    attached = false;
    if (hardwareDevice)
        CVRelease(hardwareDevice);
    hardwareDevice = CVRetain(hardware);

    DevicePluginConnectResult result = connectUnderFamilyLock("[DevicePlugin::didAttach] - connect 1st try excetion");
    if (result == kDevicePluginBusyTryAgain) {
        CVLogWarning("[DevicePlugin::didAttach] - Sleeping a bit then trying to connect again in 5 seconds\n");
        CVClockSleep(kBusyRetryDelaySeconds);
        result = connectUnderFamilyLock("[DevicePlugin::didAttach] - connect 2nd try excetion");
    }

    if (result == kDevicePluginConnected) {
        device()->setAvailable(true);
        attached = true;
        announceStatus();
        return;
    }
    if (TestAndSetDying()) {
        CVLogError("[DevicePlugin::didAttach] - Failed to connect to device, killing with restart error code\n");
        CVHardwareManagerClose(hardwareManager);
        stopPolling();
        exitDeviceService(kDevicePluginRestartExitCode);
    }
}

bool DevicePlugin::disconnectCatchingExceptions(const char* exceptionText)
{
    return underConnectionLock(
        connectionLock, [this] { return disconnect(); }, exceptionText, true);
}

void DevicePlugin::didDetach(const CVHardwareDeviceRef&)
{
    CVLogInfo("[DevicePlugin::didDetach]\n");
    if (!TestAndSetDying())
        return;
    attached = false;
    if (disconnectCatchingExceptions("[DevicePlugin::didDetach] - disconnect excetion")) {
        stop();
        exitDeviceService(0);
    }
    attached = true;
    ResetDying();
}

// ---- Ending the process ----

bool DevicePlugin::TestAndSetDying()
{
    const ScopedLock guard(dyingLock);
    CVLogInfo("[DevicePlugin::TestAndSetDying] - {%s}\n", devicePathText().c_str());
    if (dying || hardwareHandlesDisconnection)
        return false;
    CVLogInfo("[DevicePlugin::TestAndSetDying] - device was not dying, setting it up to die now\n");
    dying = true;
    return true;
}

void DevicePlugin::ResetDying()
{
    CVLogInfo("[DevicePlugin::ResetDying] {%s}\n", devicePathText().c_str());
    const ScopedLock guard(dyingLock);
    dying = false;
}

void DevicePlugin::die_a_QuickDeath()
{
    CVLogInfo("[DevicePlugin::die_a_QuickDeath]\n");
    if (!TestAndSetDying())
        return;
    attached = false;
    disconnectCatchingExceptions("[DevicePlugin::die_a_QuickDeath()] - disconnect excetion");
    exitDeviceService(0);
}

void DevicePlugin::exitDeviceService(int code)
{
    CVLogDebug("[DevicePlugin::exitDeviceService] - error code: %d\n", code);
    exitCode = code;
    DeviceCenter& center = DeviceCenter::distributedCenter();
    if (runsOwnRunLoop)
        center.runLoopOnce();
    center.stopRunLoop();
    // The framework hands the full code to the broker; an exit status would keep 8 bits.
    CVDeviceCenterExitProcess(code);
}

} // namespace CalvoraDevice
