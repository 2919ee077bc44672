#pragma once

// The dial spectrophotometer's device class. The instrument's rotary dial
// decides which modes are offered (the calibration tile, a surface, emitted
// light, ambient light) and turning it switches the instrument's mode at
// once; a calibration calibrates every mode the SDK offers and restores the
// mode that was set; the button calibrates or measures as the SDK's button
// code says; every measurement carries a spectrum and CIELAB values.
#include <string>
#include <vector>

#include "CalvoraDevice/DevicePlugin.h"
#include "CalvoraDevice/RemoteObjectPerformer.h"

class Huemaro : public CalvoraDevice::DevicePlugin {
public:
    Huemaro(CVStringRef devicePath, CVStringRef pluginPath);
    ~Huemaro() override;

    void displayName(std::string& name) override;
    CalvoraDevice::Error sdkError2Error(int sdkError) override;
    const char* lastErrorText() override;
    CalvoraDevice::DevicePluginConnectResult connect() override;
    bool disconnect() override;
    CalvoraDevice::Error calibrate() override;
    CalvoraDevice::Error measure(CalvoraDevice::MutableMeasurementSet& set) override;
    CalvoraDevice::Error setMode(const std::string& mode) override;
    bool processCommand(const CalvoraDevice::Command& command, CalvoraDevice::MutableResponse& response) override;

    // The modes the dial's position allows, of those the SDK offers.
    std::vector<std::string> modesForPosition();
    // Publishes the position's modes and switches to its first mode; the mode, or "".
    std::string applySensorPosition(const std::string& position);
    CalvoraDevice::Error setSdkMode(const std::string& mode);
    // The dial was turned; on the run loop.
    void sensorPositionChanged();
    // The button was pressed; on the run loop.
    void buttonPressed();

    // The SDK's event callback; runs on a thread of the SDK.
    static void huemaroEventCallback(int event, int detail, void* context);

private:
    // The option's text; "" when the instrument lacks it.
    static std::string option(const char* key);
    void resetSdk();
};

// The SDK's events, handed from its thread to the run loop: the button and
// the dial.
class HuemaroButtonPressPerformer : public CalvoraDevice::RemoteObjectPerformer {
public:
    explicit HuemaroButtonPressPerformer(Huemaro* device)
        : mDevice(device)
    {
    }
    void perform() override { mDevice->buttonPressed(); }

private:
    Huemaro* mDevice;
};

class HuemaroPositionChangePerformer : public CalvoraDevice::RemoteObjectPerformer {
public:
    explicit HuemaroPositionChangePerformer(Huemaro* device)
        : mDevice(device)
    {
    }
    void perform() override { mDevice->sensorPositionChanged(); }

private:
    Huemaro* mDevice;
};
