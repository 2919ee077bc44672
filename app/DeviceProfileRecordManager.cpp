/*
 * Keeps one record per display under Devices/Displays in the shared record store, through a single
 * owned writer. Each public method holds a ProfileRecordStore::Operation on the writer's store for
 * its whole run and walks the group path with the private helpers. Display names are escaped on
 * the way in and unescaped in returned lists, so each name maps to exactly one group.
 */
#include "DeviceProfileRecordManager.h"

#include "Logger.h"
#include "ProfileRecordLayout.h"

inline namespace HuemaroApp {

namespace {

// The two top group names, built once as QStrings and used by every path walk.
const QString kDevices = QLatin1String(ProfileRecord::kDevicesGroup);
const QString kDisplays = QLatin1String(ProfileRecord::kDisplaysGroup);

} // namespace

DeviceProfileRecordManager* DeviceProfileRecordManager::instance()
{
    // Made on the first call; later calls return the same object.
    static DeviceProfileRecordManager* manager = new DeviceProfileRecordManager;
    return manager;
}

DeviceProfileRecordManager::DeviceProfileRecordManager()
    : writer(std::make_unique<DeviceProfileRecordWriter>())
{
}

bool DeviceProfileRecordManager::enterDisplay(const QString& displayName)
{
    // The writer enters a group whether or not it exists, so the answer reflects only the last,
    // per-display level.
    writer->beginGroup(kDevices);
    writer->beginGroup(kDisplays);
    return writer->beginGroup(ProfileRecord::escapeDeviceName(displayName));
}

QStringList DeviceProfileRecordManager::displayGroups()
{
    writer->beginGroup(kDevices);
    writer->beginGroup(kDisplays);
    // Both levels are left again, so callers such as updateConnectedDisplays stay in the group
    // they started in.
    const QStringList groups = writer->childGroups();
    writer->endGroup();
    writer->endGroup();
    return groups;
}

bool DeviceProfileRecordManager::setDisplayValue(const QString& key, const QVariant& value, const QString& displayName)
{
    if (displayName.isEmpty()) {
        appLog()->error(HUEMARO_SOURCE_POSITION,
                        QStringLiteral("No display name for the record value %1; nothing written.").arg(key));
        return true;
    }
    const ProfileRecordStore::Operation operation(writer->recordStore());
    enterDisplay(displayName);
    writer->setValue(key, value);
    return writer->recordStore().sync();
}

DeviceProfileRecord DeviceProfileRecordManager::displayRecord(const QString& displayName)
{
    DeviceProfileRecord record;
    if (displayName.isEmpty())
        return record;
    const ProfileRecordStore::Operation operation(writer->recordStore());
    // A missing group leaves the record at its defaults: an empty name and calibrationType -1.
    if (enterDisplay(displayName)) {
        record.displayName = displayName;
        record.calibrationType =
            writer->intValue(QLatin1String(ProfileRecord::kCalibrationType), ProfileRecord::kCalibrationTypeUnknown);
    }
    return record;
}

QStringList DeviceProfileRecordManager::profileFileNames()
{
    const ProfileRecordStore::Operation operation(writer->recordStore());
    QStringList names;
    writer->beginGroup(kDevices);
    writer->beginGroup(kDisplays);
    for (const QString& group : writer->childGroups()) {
        writer->beginGroup(group);
        // Each display group adds one entry, empty when it has no file name.
        names << writer->text(QLatin1String(ProfileRecord::kProfileFilename));
        writer->endGroup();
    }
    return names;
}

QStringList DeviceProfileRecordManager::displayNames()
{
    const ProfileRecordStore::Operation operation(writer->recordStore());
    QStringList names;
    for (const QString& group : displayGroups())
        names << ProfileRecord::unescapeDeviceName(group);
    return names;
}

void DeviceProfileRecordManager::updateConnectedDisplays(const QList<QObject*>& displays)
{
    const ProfileRecordStore::Operation operation(writer->recordStore());
    QStringList connected;
    for (const QObject* display : displays) {
        const QString name = display ? display->property("displayName").toString() : QString();
        if (name.isEmpty()) {
            appLog()->error(HUEMARO_SOURCE_POSITION, QStringLiteral("A display without a name has no record."));
            continue;
        }
        connected << name;
        // Setting the flag writes into the display's group, so a display seen for the first time
        // gets a record here.
        setDisplayFlag(name, true);
    }
    // Example: A and B connected, records A, B and C. A and B were set to "1" above, and this loop
    // sets C to "0". Names compare case-sensitively after unescaping.
    for (const QString& group : displayGroups()) {
        const QString name = ProfileRecord::unescapeDeviceName(group);
        if (!connected.contains(name, Qt::CaseSensitive))
            setDisplayFlag(name, false);
    }
}

void DeviceProfileRecordManager::setDisplayFlag(const QString& displayName, bool connected)
{
    enterDisplay(displayName);
    writer->setFlag(QLatin1String(ProfileRecord::kDisplayConnected), connected);
    // Three endGroup calls undo the three groups that enterDisplay entered, so this can be called
    // once per display in a loop.
    writer->endGroup();
    writer->endGroup();
    writer->endGroup();
}

} // namespace HuemaroApp
