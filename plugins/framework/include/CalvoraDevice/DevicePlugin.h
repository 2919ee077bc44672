#pragma once

#include <memory>
#include <string>

#include <cvdevice/CVHardware.h>
#include <cvdevice/CVRunLoop.h>

#include "CalvoraDevice/Command.h"
#include "CalvoraDevice/CommandObserver.h"
#include "CalvoraDevice/CommandVocabulary.h"
#include "CalvoraDevice/CriticalSection.h"
#include "CalvoraDevice/Device.h"
#include "CalvoraDevice/Measurement.h"
#include "CalvoraDevice/Response.h"

namespace CalvoraDevice {

// The base of every instrument plug-in's device class. One object per plug-in
// process: the entry point builds it, registers it with the device centre and
// opens the hardware manager; it then answers the clients' commands on the run
// loop, publishes the instrument's status, polls, and attaches and detaches the
// instrument. The device classes override the virtual operations below.
class DevicePlugin : public ICommandObserver {
public:
    // Either path may be null (then nothing is registered and no log is opened).
    DevicePlugin(CVStringRef devicePath, CVStringRef pluginPath);
    ~DevicePlugin() override;
    DevicePlugin(const DevicePlugin&) = delete;
    DevicePlugin& operator=(const DevicePlugin&) = delete;

    // ---- Virtual operations and their base behaviour ----

    // The command dispatcher.
    void didReceiveCommand(const Command& command) override;
    // The library's display name, when it has one.
    virtual void displayName(std::string& name);
    virtual void logIfError(const char* func, int err);
    // 14.
    virtual Error sdkError2Error(int sdkError);
    // "Unimplemented in DevicePlugin".
    virtual const char* lastErrorText();
    // 2 (failed).
    virtual DevicePluginConnectResult connect();
    // false; true means the instrument is disconnected and the process may end.
    virtual bool disconnect();
    // -1 (not implemented) for the three below.
    virtual Error calibrate();
    virtual Error measure(MutableMeasurementSet& set);
    virtual Error setMode(const std::string& mode);
    // false; true sends "Measure" to advancedMeasure, which answers by itself.
    virtual bool supportsAdvancedMeasure();
    virtual void advancedMeasure(const Command& command);
    // false; true lets "Measure" run while not calibrated.
    virtual bool canMeasureUncalibrated();
    virtual void clearCalibration();
    // false (not handled); a device class sets the response's code and message.
    virtual bool processCommand(const Command& command, MutableResponse& response);
    // false; true makes startWithoutRunLoop begin polling.
    virtual bool shouldPoll();
    // Called every 3 s while polling.
    virtual void pollHardware();
    virtual void didStart();
    virtual void didStop();
    // Seconds of the client lock: 30.
    virtual double lockTimeout();
    virtual void die_a_QuickDeath();
    virtual void hardwareWasMatched(const CVHardwareDeviceRef& hardware);
    virtual void hardwareWasRemoved(const CVHardwareDeviceRef& hardware);

    // ---- Lifecycle ----

    // Runs the run loop itself; returns when it has been stopped.
    void start();
    // Registers, opens the hardware manager and returns (the host runs the loop).
    void startWithoutRunLoop();
    void stop();
    // The published record, made on first use.
    MutableDevice* device();
    // The library's device name, when it has one.
    void deviceName(std::string& name);
    void registerIfNeeded();
    void didAttach(const CVHardwareDeviceRef& hardware);
    void didDetach(const CVHardwareDeviceRef& hardware);
    bool TestAndSetDying();
    void ResetDying();
    // Ends the process with the code.
    [[noreturn]] void exitDeviceService(int code);

    // ---- Commands and their arguments ----

    void registerCommand(const std::string& name);
    void registerCommandArgument(const std::string& command, const std::string& argument);
    void registerDefaultCommands();

    // ---- The client lock ----

    // True when the command must be refused because another client holds the lock.
    bool checkLockAndRespondAccordinglyForCommand(const Command& command);
    void startLockTimer();
    void killLockTimer();

    // ---- Status and polling ----

    void announceStatus();
    void announceStatusNoRunLoop();
    void serviceVersion(std::string& version);
    void setAutoCalibrateOnButtonPress(bool autoCalibrate);
    void beginPolling();
    void stopPolling();
    // The instrument's button asked for a calibration or a measurement; both
    // pass through the dispatcher like a client's command. Run-loop thread only.
    void hardwareInitiatedCalibrateCommand();
    void hardwareInitiatedMeasurementCommand();

    // The process's exit code once it ends.
    int exitCodeValue() const { return exitCode; }
    // The device information (empty; the caller copies it).
    CVDictionaryRef deviceInfoDictionary() const { return deviceInfo; }
    // The hardware path as text ("" when none).
    std::string devicePathText() const;

protected:
    CriticalSection sdkLock;   // for the device classes; the base never takes it
    CriticalSection dyingLock; // guards dying
    bool dying = false;
    CVHardwareManagerRef hardwareManager = nullptr;
    bool hardwareHandlesDisconnection = false;
    bool autoCalibrateOnButtonPress = true;
    bool registered = false;
    CVMutableDictionaryRef commandDictionary = nullptr; // command name -> argument names
    int pollingCount = 0;
    CFRunLoopTimerRef pollingTimer = nullptr;
    CriticalSection pollingLock; // guards the two polling members
    CFRunLoopTimerRef lockTimer = nullptr;
    std::string lockHolder; // the lock holder's process identifier; "" when free
    std::unique_ptr<MutableDevice> deviceRecord;
    bool attached = false;
    CVStringRef devicePath = nullptr;
    CVStringRef pluginPath = nullptr;
    CVLibraryRef pluginLibrary = nullptr;
    CVHardwareDeviceRef hardwareDevice = nullptr;
    std::string logFileName;
    int exitCode = 0;
    CriticalSection connectionLock; // held around connect and disconnect
    CVMutableDictionaryRef deviceInfo = nullptr;
    bool runsOwnRunLoop = false;

    // A library property: a new reference, null when absent.
    CVTypeRef copyLibraryProperty(const char* key) const;
    bool stringLibraryProperty(const char* key, std::string& value) const;
    // One turn of the run loop when the plug-in runs its own, so posts go out now.
    void turnRunLoopIfOwn();

private:
    // The instrument is the one at this plug-in's hardware path (ASCII case ignored).
    bool isOwnHardware(CVHardwareDeviceRef hardware) const;
    // Attach: connect under the family lock; 2 when the lock cannot be had.
    DevicePluginConnectResult connectUnderFamilyLock(const char* exceptionText);
    bool disconnectCatchingExceptions(const char* exceptionText);
    void endPolling();
    // Posts a notification ("BeginCalibrate", "BeginMeasure") answered 0 at once.
    void postNotification(const char* name, bool fromHardware);
    // A command stamped with this plug-in's device name and path.
    void stampCommand(Command& command);
    void dispatch(Command& command, MutableResponse& response, bool& post);
    // What a failed response without a message of its own says: the library's
    // last error for a device error, else the code's description.
    std::string failureText(Error code);
    void handleSetAttribute(const Command& command, MutableResponse& response);
    void handleCalibrate(const Command& command, MutableResponse& response);
    void handleMeasure(const Command& command, MutableResponse& response, bool& post);
    void sendHardwareCommand(const char* name);

    static void hardwareMatchCallback(CVHardwareManagerRef, CVHardwareDeviceRef hardware, void* context);
    static void hardwareRemovalCallback(CVHardwareManagerRef, CVHardwareDeviceRef hardware, void* context);
    static void pollingTimerCallback(CFRunLoopTimerRef, void* context);
    static void deviceLockTimerCallback(CFRunLoopTimerRef, void* context);
};

// Runs a constructed plug-in as the entry point does (start, or startWithoutRunLoop
// for "-norunloop") and returns its exit code.
int __InternalDevicePluginRunWithInstance(DevicePlugin* plugin, int argc, const wchar_t* argv[]);

} // namespace CalvoraDevice
