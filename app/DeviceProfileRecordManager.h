// The per-display profile records that this program keeps for the tray agent:
// "Devices" / "Displays" / <display name>, with the display name escaped so
// that "/" and "\" never make nested groups. Records are never deleted.
#pragma once

#include "DeviceProfileRecordWriter.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <memory>

inline namespace HuemaroApp {

// What this program reads of a display's record.
struct DeviceProfileRecord {
    QString displayName;      // the display's name when its record exists
    QString profileFileName;  // not read by this program
    QDateTime createdDate;    // not read by this program
    int calibrationType = -1; // "CalibrationType"; -1 when the record or the key is missing
};

class DeviceProfileRecordManager : public QObject {
    Q_OBJECT
public:
    // The one manager, made on first use.
    static DeviceProfileRecordManager* instance();

    // Writes key = value into the display's record (made when missing); false
    // when the store could not write it out. A display without a name has no
    // record: nothing is written.
    virtual bool setDisplayValue(const QString& key, const QVariant& value, const QString& displayName);
    virtual DeviceProfileRecord displayRecord(const QString& displayName);
    // "ProfileFilename" of every display record, empty where missing.
    virtual QStringList profileFileNames();
    // The display names that have a record.
    virtual QStringList displayNames();
    // Marks the records of the given displays connected ("1") and every other
    // record not connected ("0"); each display's property "displayName" names it.
    virtual void updateConnectedDisplays(const QList<QObject*>& displays);

private:
    DeviceProfileRecordManager();

    // Each public operation runs as one ProfileRecordStore::Operation; these
    // helpers run inside one.
    // Enters "Devices", "Displays" and the display's group; whether that
    // group existed.
    bool enterDisplay(const QString& displayName);
    // The escaped names of the display records.
    QStringList displayGroups();
    // Leaves the groups it enters.
    void setDisplayFlag(const QString& displayName, bool connected);

    std::unique_ptr<DeviceProfileRecordWriter> writer;
};

} // namespace HuemaroApp
