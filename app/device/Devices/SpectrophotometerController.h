// The step machine and response handling the spectrophotometer controllers
// share: ready (1), the two steps of a measuring cycle (201, 200), then
// calibration needed (2), measuring single spots (3) or scans (4), error (6).
// A connection from no device or an error makes the controller ready and
// sends the concrete controller's connection settings. Which mode counts as a
// single spot, and whether step 2 asks again for a calibration, is the
// concrete controller's.
#pragma once

#include "device/DeviceController.h"

namespace CalvoraDevice {
inline namespace Client {

class SpectrophotometerController : public DeviceController {
public:
    static constexpr int kStepCalibrationNeeded = 2;
    static constexpr int kStepMeasuringSpots = 3;
    static constexpr int kStepMeasuringScans = 4;
    static constexpr int kStepCycleBegins = 201;
    static constexpr int kStepCycleChecks = 200;

    // False without a device; otherwise the device's calibration status is not 1.
    bool needsCalibration() const;
    // The mode the controller was made for; nothing changes it.
    const std::string& configuredMode() const { return mConfiguredMode; }

protected:
    SpectrophotometerController(const std::string& identifier, std::string configuredMode);

    void beginCalibrateResponse(const Command& command) override;
    void calibrateResponse(const Command& command, int error) override;
    void measureResponse(const Command& command, const std::vector<Measurement>& measurements, int error) override;
    void setModeResponse(const Command& command, int error) override;
    void calibrationStatusChanged(int status) override;
    void listenerAddedWhileConnected(IDeviceControllerListener* listener) override;
    void deviceConnected() override;
    void performStep() override;
    int nextStep() override;

    // The command came from the instrument's button.
    static bool fromButton(const Command& command);
    // A failed answer: the listeners hear the code, the step becomes 6.
    void fail(int error);
    // Sends "SetAttribute" straight to the device; no answer is awaited.
    void sendAttribute(const std::string& key, const std::string& value);
    // Asks the instrument to calibrate on a button press when it does not.
    void sendCalibratesOnButtonPress();
    // Tells the listeners of the concrete controller's kind that a measurement
    // began, and whether from the button.
    template <class Listener>
    void notifyBeginMeasure(const Command& command)
    {
        const bool button = fromButton(command);
        forEachListener([&](IDeviceControllerListener* l) {
            if (auto* listener = dynamic_cast<Listener*>(l))
                listener->deviceControllerDidBeginMeasure(this, button);
        });
    }
    // The settings sent once a device connects from step 0 or 6.
    virtual void sendConnectionSettings() = 0;
    // The device's mode is one of the single-spot modes.
    virtual bool isSpotMode(const std::string& mode) const = 0;
    // Step 2 stays while a calibration is needed (else it moves on by mode).
    virtual bool recheckCalibrationInStep2() const = 0;

private:
    int stepByMode() const;

    const std::string mConfiguredMode;
};

} // namespace Client
} // namespace CalvoraDevice
