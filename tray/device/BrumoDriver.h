// The measurement driver over the command layer: instrument vocabulary,
// "Measure" answers as PatchMeasurementData records, and the phase machine
// that picks the instrument's LED pattern. Owns the command layer.
#pragma once

#include "device/BrumoSDKWrapperBase.h"
#include "device/DeviceClock.h"
#include "device/IBrumoDriver.h"
#include "PatchMeasurementData.h"

#include <QObject>

#include <memory>

inline namespace HuemaroTray {

class BrumoDriver : public QObject, public IBrumoDriver {
    Q_OBJECT
public:
    // Phases of the LED machine.
    enum Phase {
        NoPhase = 0,
        MeasurementPhase = 1,
        MeasurementFinishedPhase = 2,
        AmbientPhase = 3,
        AmbientIdlePhase = 4
    };
    static constexpr int kMeasurementDoneMilliseconds = 4000;
    static constexpr int kFlashMilliseconds = 300;

    // Takes the command layer as a QObject child.
    explicit BrumoDriver(BrumoSDKWrapperBase* wrapper);
    ~BrumoDriver() override;

    int initialise(MeasurementDevice type) override;
    bool isInitialised() override;
    bool setResponseObserverOption(bool option) override;
    bool responseObserverOption() override;
    bool isReady(MeasurementDevice type) override;
    bool isAvailable(MeasurementDevice type) override;
    bool isEnabled(MeasurementDevice type) override;
    bool enableDevice(MeasurementDevice type) override;
    bool isSupported() override;
    bool needsCalibration(MeasurementDevice type) override;
    int calibrationStatus(MeasurementDevice type) override;
    bool isInPatchPosition(MeasurementDevice type) override;
    bool isInPatchMode(MeasurementDevice type) override;
    bool isInStripMode(MeasurementDevice type) override;
    bool isEmissionReady(MeasurementDevice type) override;
    bool isInEmissionMode(MeasurementDevice type) override;
    bool isInAmbientMode(MeasurementDevice type) override;
    bool isInAnyPosition(MeasurementDevice type, const QList<int>& positions) override;
    bool isInPosition(MeasurementDevice type, int position) override;
    bool requestCalibrationMatrices() override;
    bool serialNumber(MeasurementDevice type, QString& serial) override;

    int phase() const { return currentPhase; }
    bool isWrongPosition() const { return wrongPosition; }

public slots:
    bool startDeviceCalibration(MeasurementDevice type) override;
    bool setDeviceToMeasurePatch() override;
    bool setDeviceToMeasureStrip() override;
    bool setDeviceToMeasureEmissivePatch(MeasurementDevice type) override;
    bool setDeviceToMeasureAmbient(MeasurementDevice type) override;
    bool startMeasurement(MeasurementDevice type) override;
    bool setCalibrationMatrix(MeasurementDevice type) override;
    bool beginMeasurementPhase() override;
    bool endMeasurementPhase() override;
    bool beginAmbientPhase() override;
    bool endAmbientPhase() override;
    bool beginAmbientIdlePhase() override;
    bool endAmbientIdlePhase() override;
    bool beginWrongPosition() override;
    bool endWrongPosition() override;
    bool terminatePhase() override;
    // Shows the LED pattern of the phase (or of the wrong position).
    void enterMeasurementPhase();
    void onDeviceState();
    // Deletes the set.
    void onMeasurementSetReceived(ICVMeasurementSetWrapper* set, MeasurementDevice type);
    void onMeasurementPhaseTimeout();

signals:
    void sgDeviceState();
    void sgMeasurementSetReceived(QList<PatchMeasurementData> measurements, MeasurementDevice type);
    void sgDeviceMeasuring();
    void sgMeasurementError(int code);

protected:
    virtual void connectWrapperSignals();
    BrumoSDKWrapperBase* commandLayer() const { return wrapper; }

private:
    bool isInMode(const QString& mode, MeasurementDevice type);
    bool setModeWhenReady(const QString& mode, MeasurementDevice type);
    void setPhase(Phase phase);
    // Enters the phase unless already in it.
    bool beginPhase(Phase phase);
    // Leaves the phase (and a wrong position) for no phase.
    bool endPhase(Phase phase);
    // Shows or ends the wrong-position pattern on a change.
    bool showWrongPosition(bool wrong);

    BrumoSDKWrapperBase* wrapper;
    bool initialised = false;
    MeasurementDevice deviceType = NoMeasurementDevice;
    Phase currentPhase = NoPhase;
    bool wrongPosition = false;
    std::unique_ptr<DeviceTimer> phaseTimer;
    std::unique_ptr<DeviceTimer> flashTimer;
    bool deviceReady = false;
};

} // namespace HuemaroTray
