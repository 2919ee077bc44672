// The step machine the two display-colorimeter controllers share: ready (1),
// measuring (3), error (6). A measurement reaches the listeners only while
// measuring; a measurement can wait for the instrument to take a calibration
// ("SetAttribute") first.
#pragma once

#include "device/DeviceController.h"

namespace CalvoraDevice {
inline namespace Client {

class ColorimeterController : public DeviceController {
public:
    static constexpr int kStepMeasuring = 3;

protected:
    using DeviceController::DeviceController;

    void calibrateResponse(const Command& command, int error) override;
    void measureResponse(const Command& command, const std::vector<Measurement>& measurements, int error) override;
    void otherResponse(const Command& command, int error) override;
    // Handles the answer to "SetAttribute": on success the waiting measurement
    // follows; a failure drops it.
    bool handleResponse(const CommandResponse& response) override;
    void listenerAddedWhileConnected(IDeviceControllerListener* listener) override;
    void deviceConnected() override;
    void performStep() override;
    int nextStep() override;

    // After a failed response the controller waits in step 6; a new
    // measurement moves it back to measuring (through ready, so the listeners
    // hear both steps) instead of dropping its result.
    void leaveErrorStep();
    // Sends "SetAttribute" with the key and value; the next successful answer
    // measures when measureAfter is set.
    void selectAttribute(const std::string& key, const std::string& value, bool measureAfter);

private:
    void reportFailure(int error);

    bool measureWhenAttributeSet = false;
};

} // namespace Client
} // namespace CalvoraDevice
