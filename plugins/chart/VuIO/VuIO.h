#pragma once

// The scanning table's device class: a motorised table that carries a
// spectrophotometer head over a printed chart. This file's operations connect
// the table, calibrate the head on the home position, keep the two modes and
// the published attributes, and answer the table's own commands
// (VuIOCommands.cpp); the chart scan runs on a worker thread (VuIOScan.cpp,
// VuIOChart.cpp).
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "CalvoraDevice/RemoteObjectPerformer.h"
#include "ChartDevicePlugin.h"

class VuIO : public ChartDevicePlugin {
public:
    VuIO(CVStringRef devicePath, CVStringRef pluginPath);
    ~VuIO() override;

    CalvoraDevice::Error sdkError2Error(int sdkError) override;
    const char* lastErrorText() override;
    CalvoraDevice::DevicePluginConnectResult connect() override;
    bool disconnect() override;
    CalvoraDevice::Error calibrate() override;
    CalvoraDevice::Error measure(CalvoraDevice::MutableMeasurementSet& set) override;
    CalvoraDevice::Error setMode(const std::string& mode) override;
    bool supportsAdvancedMeasure() override;
    void advancedMeasure(const CalvoraDevice::Command& command) override;
    bool canMeasureUncalibrated() override;
    bool processCommand(const CalvoraDevice::Command& command, CalvoraDevice::MutableResponse& response) override;
    bool shouldPoll() override;
    void pollHardware() override;

    // Called on the run loop when the head's button was pressed.
    void buttonPressed();

    // One Lab reading; absent when the head could not give it.
    using LabValues = std::optional<std::array<double, 3>>;

    // Appends sample i's 36 spectral values; the SDK's error unchanged.
    int readSpectrum(int sampleIndex, std::vector<double>& spectrum);
    // Reads the samples of the last scan: 7 when there are not exactly
    // `columns`, else each sample's spectrum and Lab (absent when the
    // tristimulus read failed); an SDK error unchanged.
    int getMeasurementData(int columns, std::vector<std::vector<double>>& spectra, std::vector<LabValues>& lab);
    void setRecognitionLimits(bool lowResolution);

private:
    friend class VuIOChartScan;

    int _connect();
    CalvoraDevice::Error applyMode(const std::string& mode);
    CalvoraDevice::Error calibrateHead();
    bool handleCommand(const CalvoraDevice::Command& command, CalvoraDevice::MutableResponse& response);
    bool _disconnect();
    CalvoraDevice::Error changeMode(const std::string& mode);
    void availableModes(std::vector<std::string>& modes);
    bool updateAttributes();
    bool updateAttributesInner();
    bool updateIlluminationMode();
    bool updateBeep();
    bool headIsMounted();
    // The software-measurement flag stays set, else follows canMeasureUncalibrated.
    void refresh();
    int setOption(const char* key, const std::string& value);
    // "VUTHoldPosition" off, home, off again; the homing result.
    int goHome();
    // Waits, turning the run loop, until no scan runs or the bound passes.
    void waitForScanToEnd(double seconds);

    // Device commands.
    void setAttribute(const CalvoraDevice::Command& command, CalvoraDevice::MutableResponse& response);
    void setDevicePosition(const CalvoraDevice::Command& command, CalvoraDevice::MutableResponse& response);
    void getDevicePosition(CalvoraDevice::MutableResponse& response);

    // The "SingleReflectance" answer to "Measure": where the visor is.
    void measureVisorPosition(const CalvoraDevice::Command& command);

    bool mLowResolutionScan = false;
    char mUsedSDKDeviceName[256] = {};
    bool mScanReversed = false;
    bool mVuIsConnected = false;
};

// The head's button, handed from the SDK's thread to the run loop.
class VuIOButtonPressPerformer : public CalvoraDevice::RemoteObjectPerformer {
public:
    void perform() override;
};
