#include "CalvoraDevice/DevicePlugin.h"

#include <unistd.h>

#include <cvdevice/CVDeviceCenter.h>
#include <cvdevice/CVKeys.h>
#include <cvdevice/CVLibrary.h>
#include <cvdevice/CVLog.h>
#include <cvdevice/CVValues.h>

#include "CalvoraDevice/DeviceCenter.h"
#include "CalvoraDevice/FrameworkString.h"

namespace CalvoraDevice {

namespace {

// A new reference to the object when it is a framework string, else null.
CVStringRef retainedString(CVStringRef candidate)
{
    if (!candidate || !__CVDynamicCastHelper(candidate, "CVStringRef"))
        return nullptr;
    return CVRetain(candidate);
}

// The log file's name must stay a name: a '/' in a device name would make a path.
std::string logFileNameFor(const std::string& deviceName)
{
    std::string name = deviceName + "_" + std::to_string(getpid()) + ".log";
    for (char& c : name) {
        if (c == '/')
            c = '_';
    }
    return name;
}

} // namespace

DevicePlugin::DevicePlugin(CVStringRef hardwarePath, CVStringRef modulePath)
{
    CVLogRuntime("[DevicePlugin::DevicePlugin]\n");
    hardwareManager = CVHardwareManagerCreate();
    devicePath = retainedString(hardwarePath);
    pluginPath = retainedString(modulePath);
    if (pluginPath)
        pluginLibrary = CVLibraryCreateWithPath(pluginPath);
    deviceInfo = CVDictionaryCreate();

    if (!devicePath || !pluginPath)
        return;
    std::string name;
    deviceName(name);
    logFileName = logFileNameFor(name);
    CVLogSetOutputFile(logFileName.c_str());
    CVLogInfo("[DevicePlugin::DevicePlugin] - Plugin Device Path: %s\n", textOf(devicePath));
    CVLogInfo("[DevicePlugin::DevicePlugin] - Plugin: %s\n", textOf(pluginPath));
    CVLogBuildInformation();
    CVHardwareManagerSetMatchCallback(hardwareManager, &DevicePlugin::hardwareMatchCallback, this);
    CVHardwareManagerSetRemovalCallback(hardwareManager, &DevicePlugin::hardwareRemovalCallback, this);
    registerDefaultCommands();
}

DevicePlugin::~DevicePlugin()
{
    CVLogRuntime("[DevicePlugin::~DevicePlugin]\n");
    killLockTimer();
    if (registered) {
        std::string name;
        deviceName(name);
        DeviceCenter& center = DeviceCenter::distributedCenter();
        center.unregisterCommandObserver(this, name);
        center.unregisterSourceNameAsServer(devicePathText());
    }
    stop();
    CVHardwareManagerSetMatchCallback(hardwareManager, nullptr, nullptr);
    CVHardwareManagerSetRemovalCallback(hardwareManager, nullptr, nullptr);
    for (CVTypeRef held :
         {CVTypeRef(hardwareManager), CVTypeRef(commandDictionary), CVTypeRef(hardwareDevice), CVTypeRef(devicePath),
          CVTypeRef(pluginPath), CVTypeRef(pluginLibrary), CVTypeRef(deviceInfo)}) {
        if (held)
            CVRelease(held);
    }
}

// ---- Base behaviour of the virtual operations ----

void DevicePlugin::displayName(std::string& name)
{
    CVLogRuntime("[DevicePlugin::displayName]\n");
    stringLibraryProperty(Words::PluginDeviceDisplayName, name);
}

void DevicePlugin::logIfError(const char* func, int err)
{
    if (err == 0)
        return;
    const char* message = lastErrorText();
    CVLogError("[DevicePlugin::logIfError] - { func: %s, err: %d, msg: %s }\n", func ? func : "", err,
               message ? message : "");
}

Error DevicePlugin::sdkError2Error(int)
{
    return kCVResponseSdkError;
}

const char* DevicePlugin::lastErrorText()
{
    return "Unimplemented in DevicePlugin";
}

DevicePluginConnectResult DevicePlugin::connect()
{
    CVLogRuntime("[DevicePlugin::connect]\n");
    return kDevicePluginConnectFailed;
}

bool DevicePlugin::disconnect()
{
    CVLogRuntime("[DevicePlugin::disconnect]\n");
    return false;
}

Error DevicePlugin::calibrate()
{
    CVLogRuntime("[DevicePlugin::calibrate]\n");
    return kCVResponseNotImplemented;
}

Error DevicePlugin::measure(MutableMeasurementSet&)
{
    CVLogRuntime("[DevicePlugin::measure]\n");
    return kCVResponseNotImplemented;
}

Error DevicePlugin::setMode(const std::string&)
{
    CVLogRuntime("[DevicePlugin::setMode]\n");
    return kCVResponseNotImplemented;
}

bool DevicePlugin::supportsAdvancedMeasure()
{
    return false;
}

void DevicePlugin::advancedMeasure(const Command&)
{
}

bool DevicePlugin::canMeasureUncalibrated()
{
    return false;
}

void DevicePlugin::clearCalibration()
{
}

bool DevicePlugin::processCommand(const Command&, MutableResponse&)
{
    CVLogRuntime("[DevicePlugin::processCommand]\n");
    return false;
}

bool DevicePlugin::shouldPoll()
{
    return false;
}

void DevicePlugin::pollHardware()
{
}

void DevicePlugin::didStart()
{
}

void DevicePlugin::didStop()
{
}

double DevicePlugin::lockTimeout()
{
    return 30.0;
}

// ---- The record, the library and registration ----

MutableDevice* DevicePlugin::device()
{
    if (!deviceRecord)
        deviceRecord = std::make_unique<MutableDevice>();
    return deviceRecord.get();
}

std::string DevicePlugin::devicePathText() const
{
    return textOf(devicePath);
}

CVTypeRef DevicePlugin::copyLibraryProperty(const char* key) const
{
    if (!pluginLibrary)
        return nullptr;
    FrameworkString propertyKey(key);
    return CVLibraryCopyPropertyForKey(pluginLibrary, propertyKey);
}

bool DevicePlugin::stringLibraryProperty(const char* key, std::string& value) const
{
    const CVTypeRef property = copyLibraryProperty(key);
    const bool isString = property && CVGetTypeID(property) == kCVTypeIDString;
    if (isString)
        value = textOf(property);
    if (property)
        CVRelease(property);
    return isString;
}

void DevicePlugin::deviceName(std::string& name)
{
    stringLibraryProperty(Words::PluginDeviceName, name);
}

void DevicePlugin::turnRunLoopIfOwn()
{
    if (runsOwnRunLoop)
        DeviceCenter::distributedCenter().runLoopOnce();
}

} // namespace CalvoraDevice
