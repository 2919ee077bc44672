// The controller of the handheld spectrophotometer ("Vu Pro"): the shared
// spectrophotometer cycle, in which step 2 holds while a calibration is
// needed; the instrument's features and hardware revision; and the settings
// it sends on connection (calibrate on the button, the older revisions'
// setting).
#pragma once

#include "device/Devices/SpectrophotometerController.h"

namespace CalvoraDevice {
inline namespace Client {

class VUProDeviceControllerListener : public IDeviceControllerListener {
public:
    virtual void deviceControllerDidBeginMeasure(DeviceController* controller, bool fromButton) = 0;
};

class VuProDeviceController : public SpectrophotometerController {
public:
    VuProDeviceController();

    // -1 without a device; the attribute "IlluminationMode" 0 -> 2, 1 -> 0, else -1.
    int illuminationMode() override;

    // The revision text begins with a capital letter from E to Z.
    virtual bool isHardwareRevisionEOrLater(const Device& device);
    virtual bool hasHardwareRevisionEOrLater();
    virtual void setBasicRecognition();
    virtual bool featureHasUVCutFilter();
    virtual bool featureHasZebraRulerSensor();
    virtual bool featureHasIndicatorLed();
    virtual bool featureHasAmbientLight();
    virtual bool featureHasLowResolution();
    virtual bool featureHasUVLed();
    virtual bool featureHasWavelengthLed();
    virtual bool hasUVLed();
    virtual void ensureCalibratesOnButtonPress();
    virtual void applyLegacyHardwareSetting();
    virtual void setRecognition(const std::string& value);

    // False without a device or when the feature is missing.
    bool hasFeature(const std::string& key);
    // Step 201 without notice; then advances, or clears the calibration first
    // (its answer advances).
    void resetSteps(bool clearCalibration);

protected:
    void beginMeasureResponse(const Command& command) override;
    void otherResponse(const Command& command, int error) override;
    bool isSpotMode(const std::string& mode) const override;
    bool recheckCalibrationInStep2() const override { return true; }

    void sendConnectionSettings() override;
};

} // namespace Client
} // namespace CalvoraDevice
