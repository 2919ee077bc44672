#pragma once

// The chart reader's device class: an instrument that takes a printed chart,
// recognises it in a pre-scan and measures it two rows at a time, under one
// illumination (M0) or two (M0, then M2). This file's operations connect the
// reader, keep its attributes and chart presence, and answer its commands
// ("Prescan", "CancelMeasure", "SetAttributes", "SetAttribute"); the chart
// measurement runs on a worker thread (VuKadraMeasure.cpp).
#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ChartDevicePlugin.h"
#include "LockedValue.h"

class VuKadra : public ChartDevicePlugin {
public:
    VuKadra(CVStringRef devicePath, CVStringRef pluginPath);

    CalvoraDevice::Error sdkError2Error(int sdkError) override;
    const char* lastErrorText() override;
    CalvoraDevice::DevicePluginConnectResult connect() override;
    bool disconnect() override;
    CalvoraDevice::Error calibrate() override;
    CalvoraDevice::Error setMode(const std::string& mode) override;
    bool supportsAdvancedMeasure() override;
    void advancedMeasure(const CalvoraDevice::Command& command) override;
    bool processCommand(const CalvoraDevice::Command& command, CalvoraDevice::MutableResponse& response) override;
    void pollHardware() override;

    // Publishes the reader's attributes and the chart geometry; does not announce.
    void updateAttributes();

    // One Lab reading; absent when the instrument could not give it.
    using LabValues = std::optional<std::array<double, 3>>;

private:
    friend class VuKadraMeasurement;

    int connectReader();
    bool handleCommand(const CalvoraDevice::Command& command, CalvoraDevice::MutableResponse& response);
    void prescan(CalvoraDevice::MutableResponse& response);
    void cancelMeasure();
    void setAttributes(const CalvoraDevice::Command& command, CalvoraDevice::MutableResponse& response);
    void setAttribute(const CalvoraDevice::Command& command, CalvoraDevice::MutableResponse& response);
    // The refusal of a command while a measurement runs: the code with
    // kMeasuringText, posted at once without asking the SDK.
    void refuseWhileMeasuring(CalvoraDevice::MutableResponse& response, CalvoraDevice::Error code);
    // "YES" when a chart is loaded or lies in the instrument.
    std::string chartInDevice();
    int setOption(const char* key, const std::string& value);

    bool isChartLoaded()
    {
        const CalvoraDevice::ScopedLock guard(mChartLoadedLock);
        return mChartLoaded;
    }
    void setChartLoaded(bool loaded)
    {
        const CalvoraDevice::ScopedLock guard(mChartLoadedLock);
        mChartLoaded = loaded;
    }
    std::string illuminationMode() { return mIlluminationMode.get(); }
    void setIlluminationMode(const std::string& value);

    CalvoraDevice::CriticalSection mChartLoadedLock;
    bool mChartLoaded = false;
    LockedValue<std::string> mIlluminationMode{"0"};
};
