// The tray's one point of access to the per-device profile records:
// "Devices" / "Displays" / <display> and "Devices" / "Printers" / <printer> /
// <record>, with device and record names escaped so that "/" and "\" never
// make nested groups (as the calibration program does). An empty name has no
// record: writes are logged and dropped, reads give the not-found record.
//
// Every operation runs as one ProfileRecordStore::Operation, so the
// ambient-rebuild worker and the GUI thread can share the manager; each takes
// in what the calibration program wrote before it starts and writes its own
// changes out before it returns.
#pragma once

#include "Common/DeviceProfileRecord.h"
#include "Common/DeviceProfileRecordWriter.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <memory>

inline namespace HuemaroTray {

class DisplayBranchData;
class PrinterBranchData;

class IDeviceProfileRecordManager {
public:
    virtual ~IDeviceProfileRecordManager() = default;
    virtual void addPrinterRecord(const PrinterBranchData& branch) = 0;
    virtual void addDisplayRecord(const DisplayBranchData& branch) = 0;
    virtual void setDisplayValue(const QString& key, const QVariant& value, const QString& displayName) = 0;
    // "ProfileFilename" of the printer record, which is then removed.
    virtual QString takePrinterProfileFilename(const QString& printerName, const QString& recordName) = 0;
    virtual void setPrintProfile(const QString& profilePath, int colourKind) = 0;
    virtual void setPrintSimulation(bool softProof, bool simulation, const QString& printProfile,
                                    const QString& simulationProfile, const QString& printColourSpace) = 0;
    virtual QStringList printerRecordNames(const QString& printerName) = 0;
    virtual DeviceProfileRecord getRecord(int kind, const QString& name, const QString& recordName) = 0;
    virtual QStringList displayProfileFilenames() = 0;
    virtual QStringList displaysDueForReprofiling() = 0;
    virtual QStringList displayNames() = 0;
    virtual void markConnectedDisplays(const DisplayBranchData& branch) = 0;
    // Every printer record's "ProfileFilename" mapped to its "PrinterType".
    virtual QMap<QString, QString> printerProfileTypes() = 0;
    virtual bool isPrinterProfileOptimized(const QString& printerName, const QString& recordName) = 0;
    virtual void setShowWelcomeScreenOnStartUp(bool show) = 0;
    virtual bool showWelcomeScreenOnStartUp() = 0;
    virtual void setVelarinSettings(const QString& displayName, const QString& childName, int expiration,
                                    bool timerOff) = 0;
    virtual bool velarinDisableTimer(const QString& displayName, const QString& childName) = 0;
    virtual int velarinProfileExpiration(const QString& displayName, const QString& childName) = 0;
    // The stored mode; a missing key is stored as 1 and 1 returned.
    virtual int ambientMonitoringMode(const QString& displayName) = 0;
    virtual void setAmbientMonitoringMode(const QString& displayName, int mode) = 0;
    // As ambientMonitoringMode, for "PerformAmbientLightPeriod".
    virtual int performAmbientLightPeriod(const QString& displayName) = 0;
    virtual void setPerformAmbientLightPeriod(const QString& displayName, int period) = 0;
};

class DeviceProfileRecordManager : public QObject, public IDeviceProfileRecordManager {
    Q_OBJECT
public:
    DeviceProfileRecordManager();
    ~DeviceProfileRecordManager() override;

    void addPrinterRecord(const PrinterBranchData& branch) override;
    void addDisplayRecord(const DisplayBranchData& branch) override;
    void setDisplayValue(const QString& key, const QVariant& value, const QString& displayName) override;
    // The tray agent's name for setDisplayValue.
    void setDisplayRecordValue(const QString& key, const QVariant& value, const QString& displayName)
    {
        setDisplayValue(key, value, displayName);
    }
    QString takePrinterProfileFilename(const QString& printerName, const QString& recordName) override;
    void setPrintProfile(const QString& profilePath, int colourKind) override;
    void setPrintSimulation(bool softProof, bool simulation, const QString& printProfile,
                            const QString& simulationProfile, const QString& printColourSpace) override;
    QStringList printerRecordNames(const QString& printerName) override;
    DeviceProfileRecord getRecord(int kind, const QString& name, const QString& recordName) override;
    QStringList displayProfileFilenames() override;
    QStringList displaysDueForReprofiling() override;
    // The same at a given moment.
    QStringList displaysDueForReprofiling(const QDateTime& now);
    QStringList displayNames() override;
    void markConnectedDisplays(const DisplayBranchData& branch) override;
    QMap<QString, QString> printerProfileTypes() override;
    bool isPrinterProfileOptimized(const QString& printerName, const QString& recordName) override;
    void setShowWelcomeScreenOnStartUp(bool show) override;
    bool showWelcomeScreenOnStartUp() override;
    void setVelarinSettings(const QString& displayName, const QString& childName, int expiration,
                            bool timerOff) override;
    bool velarinDisableTimer(const QString& displayName, const QString& childName) override;
    int velarinProfileExpiration(const QString& displayName, const QString& childName) override;
    int ambientMonitoringMode(const QString& displayName) override;
    void setAmbientMonitoringMode(const QString& displayName, int mode) override;
    int performAmbientLightPeriod(const QString& displayName) override;
    void setPerformAmbientLightPeriod(const QString& displayName, int period) override;

private:
    // Enters "Devices" / "Displays" / <escaped name>; whether it existed.
    bool enterDisplay(const QString& displayName);
    bool enterPrinter(const QString& printerName);
    // Logs and answers true for a name that can have no record.
    bool refuseEmpty(const QString& name, const char* what);
    QStringList displayGroups();
    int storedOrDefaultOne(const QString& displayName, const char* key);
    void writeDisplayInt(const QString& displayName, const char* key, int value);

    std::unique_ptr<DeviceProfileRecordWriter> writer;
};

// The process's one manager, made on first call; never null.
DeviceProfileRecordManager* recordManagerInstance();

// The reminder test of the tray: 1 (current) or 3 (due), by the one rule of
// ProfileRecord::isProfileDue.
inline constexpr int kReminderCurrent = 1;
inline constexpr int kReminderDue = 3;
int reminderStatus(const QDateTime& created, int reminderDays, const QDateTime& now);

} // namespace HuemaroTray
