#include "DeviceProfileRecordManager.h"

#include "Logger.h"
#include "ProfileRecordLayout.h"

inline namespace HuemaroApp {

namespace {

const QString kDevices = QLatin1String(ProfileRecord::kDevicesGroup);
const QString kDisplays = QLatin1String(ProfileRecord::kDisplaysGroup);

} // namespace

DeviceProfileRecordManager* DeviceProfileRecordManager::instance()
{
    static DeviceProfileRecordManager* manager = new DeviceProfileRecordManager;
    return manager;
}

DeviceProfileRecordManager::DeviceProfileRecordManager()
    : writer(std::make_unique<DeviceProfileRecordWriter>())
{
}

bool DeviceProfileRecordManager::enterDisplay(const QString& displayName)
{
    writer->beginGroup(kDevices);
    writer->beginGroup(kDisplays);
    return writer->beginGroup(ProfileRecord::escapeDeviceName(displayName));
}

void DeviceProfileRecordManager::leaveDisplay()
{
    writer->endGroup();
    writer->endGroup();
    writer->endGroup();
}

void DeviceProfileRecordManager::setDisplayValue(const QString& key, const QVariant& value, const QString& displayName)
{
    if (displayName.isEmpty()) {
        appLog()->error(HUEMARO_SOURCE_POSITION,
                        QStringLiteral("No display name for the record value %1; nothing written.").arg(key));
        return;
    }
    enterDisplay(displayName);
    writer->setValue(key, value);
    leaveDisplay();
    writer->sync();
}

DeviceProfileRecord DeviceProfileRecordManager::displayRecord(const QString& displayName)
{
    DeviceProfileRecord record;
    if (displayName.isEmpty())
        return record;
    if (enterDisplay(displayName)) {
        record.displayName = displayName;
        record.calibrationType =
            writer->intValue(QLatin1String(ProfileRecord::kCalibrationType), ProfileRecord::kCalibrationTypeUnknown);
    }
    leaveDisplay();
    return record;
}

QStringList DeviceProfileRecordManager::profileFileNames()
{
    QStringList names;
    writer->beginGroup(kDevices);
    writer->beginGroup(kDisplays);
    for (const QString& group : writer->childGroups()) {
        writer->beginGroup(group);
        names << writer->text(QLatin1String(ProfileRecord::kProfileFilename));
        writer->endGroup();
    }
    writer->endGroup();
    writer->endGroup();
    return names;
}

QStringList DeviceProfileRecordManager::displayNames()
{
    writer->beginGroup(kDevices);
    writer->beginGroup(kDisplays);
    const QStringList groups = writer->childGroups();
    writer->endGroup();
    writer->endGroup();
    QStringList names;
    for (const QString& group : groups)
        names << ProfileRecord::unescapeDeviceName(group);
    return names;
}

void DeviceProfileRecordManager::updateConnectedDisplays(const QList<QObject*>& displays)
{
    QStringList connected;
    for (const QObject* display : displays) {
        const QString name = display ? display->property("displayName").toString() : QString();
        if (name.isEmpty()) {
            appLog()->error(HUEMARO_SOURCE_POSITION, QStringLiteral("A display without a name has no record."));
            continue;
        }
        connected << name;
        setDisplayFlag(name, true);
    }
    for (const QString& name : displayNames()) {
        if (!connected.contains(name, Qt::CaseSensitive))
            setDisplayFlag(name, false);
    }
    writer->sync();
}

void DeviceProfileRecordManager::setDisplayFlag(const QString& displayName, bool connected)
{
    enterDisplay(displayName);
    writer->setFlag(QLatin1String(ProfileRecord::kDisplayConnected), connected);
    leaveDisplay();
}

} // namespace HuemaroApp
