// The device command layer: finds a device by type, keeps one queue of
// framework commands per type and lets one command per type be in flight.
// A command is sent again with a new receipt when its answer does not come
// within the type's time-out, at most kMaximumResends times; then it is
// dropped with sgMeasurementError and the queue moves on. Answers whose
// receipt is not the one in flight (another client's, or a late answer to an
// earlier send) are ignored. Observers are registered for the device "vud3"
// and unregistered when the layer goes, so no callback reaches it afterwards.
//
// Callbacks run on the thread that dispatches the centre's client callbacks:
// registerObservers wires that to the Qt event loop of the calling thread.
#pragma once

#include "device/DeviceClock.h"
#include "device/IBrumoSDKWrapper.h"
#include "device/MeasurementDevice.h"

#include <QList>
#include <QMap>
#include <QObject>

#include <cvdevice/CVBase.h>

#include <map>
#include <memory>

inline namespace HuemaroTray {

class ICVMeasurementSetWrapper;

class BrumoSDKWrapperBase : public QObject, public IBrumoSDKWrapper {
    Q_OBJECT
public:
    static constexpr int kResponseTimeoutMilliseconds = 20000;
    // Sends of one command after its first, before it is given up.
    static constexpr int kMaximumResends = 3;
    // Commands waiting per type; a further one is refused.
    static constexpr int kMaximumQueueLength = 32;
    // sgMeasurementError codes of the layer itself (the instrument's are positive).
    static constexpr int kResponseTimedOut = -1001;
    static constexpr int kDeviceGone = -1002;
    static constexpr int kCommandNotSent = -1003;

    // centre: the framework centre to use; null for the process's distributed one.
    explicit BrumoSDKWrapperBase(CVDeviceCenterRef centre = nullptr);
    ~BrumoSDKWrapperBase() override;

    int registerObservers() override;
    void setResponseObserverOption(bool option) override;
    bool responseObserverOption() override;
    bool isAvailable(int type) override;
    bool isEnabled(int type) override;
    bool isConnected(int type) override;
    bool enable(int type) override;
    bool disable(int type) override;
    bool measure(int type) override;
    bool calibrate(int type) override;
    int calibrationStatus(int type) override;
    bool setMode(const QString& mode, int type) override;
    QString mode(int type) override;
    QStringList getModes(int type) override;
    bool setScreenType(int type) override;
    QString serialNumber(int type) override;

    // The type of a framework device name; -1 for other names.
    static int typeForDeviceName(const QString& name);
    // The type of the command sent last; -1 before the first.
    int currentType() const { return lastSentType; }

signals:
    void sgDeviceState();
    // The receiver deletes the set.
    void sgMeasurementSetReceived(ICVMeasurementSetWrapper* set, MeasurementDevice type);
    void sgMeasurementError(int code);

public slots:
    void setLEDMeasurement() override {}
    void flashLED() override {}
    void setLEDMeasurementDone() override {}
    void setLEDIdle() override {}
    void setLEDWrongPosition() override {}
    void setLEDOff() override {}

protected:
    // Takes over the caller's reference to the command. False (and the
    // command released) when the type's queue is full.
    virtual bool sendCommand(int type, CVDeviceCommandRef command);
    virtual void processQueue(int type);
    virtual void onDeviceCallbackImpl(CVDeviceRef device, int change);
    // True when the response answered the type's command in flight and was used.
    virtual bool onControlResponseCallbackImpl(CVDeviceCommandResponseRef response, const QString& deviceName);
    // The answer to the type's command in flight, after that command left the
    // queue and before the next one is sent; true when it was used. Here:
    // "Measure" answers become sgMeasurementSetReceived or sgMeasurementError.
    virtual bool answerReceived(int type, const QString& command, CVDeviceCommandResponseRef response);
    virtual void logError(const QString& location, const QString& text);
    virtual void logInfo(const QString& text);
    virtual bool useBrumoDevice() = 0;
    virtual int productId() = 0;

    // Lent; null before registerObservers or when the type has no device now.
    CVDeviceRef getDeviceByType(int type);
    // Releases every command waiting for the type; one in flight stays.
    void releaseQueuedCommands(int type);
    // A command named by a constant text; the caller hands it to sendCommand.
    static CVDeviceCommandRef createCommand(const char* name);

private:
    static void deviceObserverCallback(void* context, CVDeviceRef device, int change);
    static void commandResponseCallback(void* context, CVDeviceCommandResponseRef response);
    void registerWithCentre();
    // The response observer of every addressed name; the first failure's result.
    int registerResponseObservers();
    void unregisterFromCentre();
    // The types whose commands go to the device of that name.
    QList<int> typesOfDeviceName(const QString& name);
    void onDeviceResponseTimeout(int type);
    // Ends the type's command in flight: receipt, queue head, timer and resends.
    void finishInFlight(int type);
    DeviceTimer& responseTimer(int type);
    CVDeviceCenterRef frameworkCentre() const;

    CVDeviceCenterRef centre;
    bool registered = false;
    // Device callbacks reach the layer only while this is set: from its
    // construction until its destruction begins. Per layer rather than per
    // process, so that one layer's end does not silence another's.
    bool observerCallbacksEnabled = true;
    int lastSentType = -1;
    bool observerOption = false;
    QMap<int, CVReceiptRef> inFlight;            // retained receipts, null when none
    QMap<int, QList<CVDeviceCommandRef>> queues; // each command retained once
    std::map<int, std::unique_ptr<DeviceTimer>> responseTimers;
    QMap<int, int> resends;
};

} // namespace HuemaroTray
