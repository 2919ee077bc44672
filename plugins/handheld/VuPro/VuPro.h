#pragma once

// The handheld spectrophotometer's device class: finds the instrument at the
// plug-in's hardware path among the SDK's devices, translates between the
// framework's mode names and the SDK's, calibrates every mode in turn (or
// only the light modes, for a black calibration), measures a spectrum and
// CIELAB values per sample and illumination condition, publishes the
// instrument's options as attributes and turns its button into commands.
#include <map>
#include <string>
#include <vector>

#include "CalvoraDevice/DevicePlugin.h"
#include "CalvoraDevice/RemoteObjectPerformer.h"
#include "vuprosdk/VuProSDK.h"

class VuPro : public CalvoraDevice::DevicePlugin {
public:
    VuPro(CVStringRef devicePath, CVStringRef pluginPath);
    ~VuPro() override;

    void displayName(std::string& name) override;
    void logIfError(const char* func, int err) override;
    CalvoraDevice::Error sdkError2Error(int sdkError) override;
    const char* lastErrorText() override;
    CalvoraDevice::DevicePluginConnectResult connect() override;
    bool disconnect() override;
    CalvoraDevice::Error calibrate() override;
    CalvoraDevice::Error measure(CalvoraDevice::MutableMeasurementSet& set) override;
    CalvoraDevice::Error setMode(const std::string& mode) override;
    bool canMeasureUncalibrated() override;
    void clearCalibration() override;
    bool processCommand(const CalvoraDevice::Command& command, CalvoraDevice::MutableResponse& response) override;

    void calibrateBlack(CalvoraDevice::MutableResponse& response);
    // The instrument's button, on the run loop.
    void buttonPressed();
    CalvoraDevice::Error changeMode(const std::string& mode);
    void availableModes(std::vector<std::string>& modes);
    // Republishes every attribute from the instrument's options; announces nothing.
    void updateAttributes();
    // "Emissive", "Reflective", "Ambient", "OBC" or "Unknown".
    std::string measurementModeName(const std::string& mode);
    std::string sdkModeToMode(const std::string& sdkMode);
    void setFeatureFlag(CVMutableDictionaryRef features, const char* key);

    // The SDK's event handler; runs on a thread of the SDK.
    static void onDeviceEvent(VU_DeviceHandle device, int event, void* context);

private:
    // The option's text; "" when the instrument lacks it.
    std::string option(const char* key);
    // The software-measurement flag stays set, or becomes canMeasureUncalibrated.
    void refreshSoftwareMeasurement();
    // Calibrates each mode in turn; 0 or the first failure's code.
    CalvoraDevice::Error calibrateModes(const std::vector<std::string>& modes);
    bool pollingIsOn();
    void setColorimetricSettings();
    void setIsBlackCalibratedAttribute();

    bool mIsBlackCalibrated = false;
    VU_DeviceHandle mDeviceHandle = 0;
    std::map<std::string, std::string> mModeToSdkMode;
    std::map<std::string, std::string> mSdkModeToMode;
};

// The instrument's button, handed from the SDK's thread to the run loop.
class VuButtonPressPerformer : public CalvoraDevice::RemoteObjectPerformer {
public:
    explicit VuButtonPressPerformer(VuPro* device)
        : mDevice(device)
    {
    }
    void perform() override;

private:
    VuPro* mDevice;
};
