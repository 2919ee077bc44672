// The display colorimeter as the ambient-light source, through the
// measurement driver. While the calibration program runs it owns the
// instrument: the source then neither measures nor changes the LED, and
// looks again every 5 s.
#pragma once

#include "device/BrumoDriver.h"
#include "device/DeviceClock.h"
#include "device/IAmbientLightAwareSensorManagerEvents.h"

#include <functional>
#include <memory>

inline namespace HuemaroTray {

class DeviceAmbientLightAwareSensorManagerEvents : public IAmbientLightAwareSensorManagerEvents {
    Q_OBJECT
public:
    static constexpr int kStatusRecheckMilliseconds = 5000;

    // The driver from the device factory, initialised for the device type.
    DeviceAmbientLightAwareSensorManagerEvents(MeasurementDevice type, int unused);
    // Takes the driver; mainProgramRuns tells whether the calibration
    // program runs now.
    DeviceAmbientLightAwareSensorManagerEvents(MeasurementDevice type, BrumoDriver* driver,
                                               std::function<bool()> mainProgramRuns);
    ~DeviceAmbientLightAwareSensorManagerEvents() override;

    void start() override;
    void stop() override;
    bool isSupported() override;
    bool isReady() override;
    bool isInPosition() override;
    bool hasSensors() override { return false; }
    void measure() override;

signals:
    void sgMeasurementStarted();
    void sgMainAppFinished();

public slots:
    void onMeasurementSetReceived(const QList<PatchMeasurementData>& measurements, MeasurementDevice device);
    void onDeviceStatusChanged();

private:
    MeasurementDevice deviceType;
    std::unique_ptr<BrumoDriver> driver;
    std::function<bool()> mainProgramRuns;
    std::unique_ptr<DeviceTimer> statusTimer;
    bool mainAppWasRunning = false;
};

} // namespace HuemaroTray
