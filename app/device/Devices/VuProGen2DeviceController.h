// The controller the factory makes for the handheld spectrophotometer: the
// handheld controller plus what the later instruments need. A plug-in that
// failed to start keeps it in the error step; on connection it turns off the
// success LED of revisions E and later; a failed dual-reflectance scan resets
// the scanning direction; attribute changes reach the handheld listeners.
#pragma once

#include "device/Devices/VuProDeviceController.h"

namespace CalvoraDevice {
inline namespace Client {

class VuProGen2DeviceController : public VuProDeviceController {
public:
    VuProGen2DeviceController();

    // Restarts the cycle at 201 (clearing the calibration with all); with all
    // also resets every instrument setting.
    virtual void reset(bool all);

    void ensureNoLedIndicationOnSuccess();
    void setScanningDirection(int direction);

protected:
    void measureResponse(const Command& command, const std::vector<Measurement>& measurements, int error) override;
    void listenerAddedWhileConnected(IDeviceControllerListener* listener) override;
    void deviceConnected() override;
    void attributesChanged(const std::map<std::string, std::string>& changed) override;
};

} // namespace Client
} // namespace CalvoraDevice
