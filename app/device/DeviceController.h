// Base of the per-instrument controllers. A controller follows the device of
// its name in the device centre, decides whether it counts as connected,
// sends it one command at a time, routes each response (matched by device
// path and receipt) to a per-command hook, runs the small step machine its
// subclass defines, and tells its listeners about steps, measurements, errors
// and device changes.
//
// There is one controller per identifier, handed out by
// controllerForIdentifier and kept until the process ends.
#pragma once

#include "device/Command.h"
#include "device/CommandResponse.h"
#include "device/Device.h"
#include "device/DeviceObservers.h"
#include "device/IDeviceControllerListener.h"
#include "device/Measurement.h"
#include "device/Receipt.h"

#include <map>
#include <string>
#include <vector>

namespace CalvoraDevice {
inline namespace Client {

class DeviceController : public IDeviceObserver, public ICommandResponseObserver {
public:
    // Step codes shared by every controller.
    static constexpr int kStepNoDevice = 0;
    static constexpr int kStepReady = 1;
    static constexpr int kStepError = 6;

    // The one controller of the identifier, made and registered with the
    // device centre on the first request; null for identifiers not served.
    static DeviceController* controllerForIdentifier(const std::string& identifier);
    static bool isSupportedIdentifier(const std::string& identifier);
    // The same for every identifier the controller factory knows, the
    // instruments the program itself does not request included (the
    // spectrophotometers); null for an identifier it does not know.
    static DeviceController* controllerFromFactory(const std::string& identifier);

    void deviceDidChange(const Device& device, int change) override;
    void didReceiveCommandResponse(const CommandResponse& response) override;

    // Commands and queries; without a device nothing is sent and the queries
    // give their empty values.
    virtual void measure();
    virtual void enable();
    virtual bool isEnabled();
    virtual void disable();
    virtual void calibrate();
    virtual void calibrateBlack();
    virtual int calibrationStatus();
    virtual bool isBlackCalibrated();
    virtual int sensorPosition();
    virtual std::string mode();
    virtual void setMode(const std::string& mode);
    virtual bool supportsMode(const std::string& mode);
    virtual std::vector<std::string> modes();
    virtual int illuminationMode();
    virtual int lastLaunchErrorCode();
    virtual std::string serialNumber();
    virtual std::string calibrationMatrix();

    // Controllers live to the end of the process; this only leaves the centre.
    virtual ~DeviceController();

    int step() const { return currentStep; }
    std::string name() const { return identifier; }
    // Adds a listener once and tells it the current step at once.
    void addListener(IDeviceControllerListener* listener);
    void setStep(int step, bool notify);
    // step := nextStep(), performStep(), notifyStepChanged(); nothing while
    // the device reports a launch error.
    void advanceStep();
    void notifyError(int code);
    void notifyDeviceChanged();
    // The device this controller drives, as the centre last reported it; null when none.
    const Device* device() const;

    // Keys of before whose value changed (a removed key with an empty value),
    // then the keys new in after.
    static std::map<std::string, std::string> changedAttributes(const std::map<std::string, std::string>& before,
                                                                const std::map<std::string, std::string>& after);

protected:
    explicit DeviceController(const std::string& identifier);

    // Marks a response as awaited and keeps the receipt; a later send replaces it.
    void sendCommand(const Command& command);
    // The device is there and counts as connected.
    bool deviceUsable() const;
    // The command came from the instrument's button.
    static bool fromButton(const Command& command);
    // A chart scan answers its one Measure with one response per row.
    virtual bool answersMeasureRowByRow() const { return false; }
    // Calls visit on every listener of a copy of the list, so that a listener
    // may add listeners meanwhile.
    template <typename Visit>
    void forEachListener(Visit visit) const
    {
        const std::vector<IDeviceControllerListener*> copy = listeners;
        for (IDeviceControllerListener* listener : copy)
            visit(listener);
    }

    // Per-command response hooks.
    virtual void beginCalibrateResponse(const Command& command);
    virtual void calibrateResponse(const Command& command, int error) = 0;
    virtual void beginMeasureResponse(const Command& command);
    virtual void measureResponse(const Command& command, const std::vector<Measurement>& measurements, int error) = 0;
    virtual void setModeResponse(const Command& command, int error);
    virtual void otherResponse(const Command& command, int error);
    virtual void cancelMeasureResponse(const Command& command);
    virtual void prescanResponse(const Command& command, int error);
    // Responses to other commands; false when not handled.
    virtual bool handleResponse(const CommandResponse& response);

    // Connection.
    // Step Ready without notice; the new listener alone hears it.
    virtual void listenerAddedWhileConnected(IDeviceControllerListener* listener);
    // setStep(kStepReady, true): a connected device starts over.
    virtual void deviceConnected();
    // For instruments that keep their step over a reconnection: Ready after no
    // device or an error, else the step it was at; true when it started at Ready.
    bool resumeOrStartReady(bool notify);
    // Step 0 without notice; the new listener alone hears it.
    virtual void listenerAddedWhileDisconnected(IDeviceControllerListener* listener);
    // setStep(0, true).
    virtual void deviceDisconnected();

    // Changes of the device's state.
    virtual void calibrationStatusChanged(int status);
    virtual void modeChanged(const std::string& mode);
    virtual void modesChanged(const std::vector<std::string>& modes);
    virtual void softwareMeasurementAvailableChanged(bool available);
    virtual void attributesChanged(const std::map<std::string, std::string>& changed);

    // The step machine.
    virtual void performStep() = 0;
    virtual int nextStep() = 0;
    // Every listener hears the current step.
    virtual void notifyStepChanged();

private:
    void registerObservers();
    void sendNamed(const std::string& commandName);
    void updateConnectionState();
    void deviceAttributesChanged(unsigned flags);
    bool isCurrentDevice(const Device& device);
    bool findDevices(std::vector<Device>& list) const;
    bool switchToDevice(const std::string& path);
    // The command is the one whose answer this controller awaits.
    bool isAwaitedAnswer(const Command& command) const;

    int currentStep = kStepNoDevice;
    bool connected = false;
    std::vector<IDeviceControllerListener*> listeners;
    std::string devicePath;
    std::string identifier;
    std::map<std::string, std::string> knownAttributes;
    bool awaitingResponse = false;
    Receipt pendingReceipt;
    int reportedLaunchError = 0;
};

} // namespace Client
} // namespace CalvoraDevice
