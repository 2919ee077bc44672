/*
 * Forwards each call to one ProfileRecordStore opened under the organisation and application names
 * shared with the other program. Typed setters that need no special encoding all go through
 * setValue, while flags and dates use the store's own forms. The current group lives in the store,
 * so each beginGroup needs a matching endGroup.
 */
#include "DeviceProfileRecordWriter.h"

#include "Logger.h"
#include "SharedNames.h"

inline namespace HuemaroApp {

DeviceProfileRecordWriter::DeviceProfileRecordWriter()
    : store(QLatin1String(SharedNames::kOrganizationName), QLatin1String(SharedNames::kApplicationName),
            [](const QString& message) { appLog()->error(HUEMARO_SOURCE_POSITION, message); })
{
}

bool DeviceProfileRecordWriter::beginGroup(const QString& name)
{
    return store.beginGroup(name);
}

void DeviceProfileRecordWriter::endGroup()
{
    store.endGroup();
}

QStringList DeviceProfileRecordWriter::childGroups() const
{
    return store.childGroups();
}

void DeviceProfileRecordWriter::setValue(const QString& key, const QVariant& value)
{
    store.setValue(key, value);
}

void DeviceProfileRecordWriter::setDouble(const QString& key, double value)
{
    store.setValue(key, value);
}

void DeviceProfileRecordWriter::setInt(const QString& key, int value)
{
    store.setValue(key, value);
}

void DeviceProfileRecordWriter::setFlag(const QString& key, bool value)
{
    store.setFlag(key, value);
}

void DeviceProfileRecordWriter::setDateTime(const QString& key, const QDateTime& value)
{
    store.setDateTime(key, value);
}

void DeviceProfileRecordWriter::setText(const QString& key, const QString& value)
{
    store.setValue(key, value);
}

void DeviceProfileRecordWriter::setBool(const QString& key, bool value)
{
    store.setValue(key, value);
}

void DeviceProfileRecordWriter::remove(const QString& key)
{
    store.remove(key);
}

QString DeviceProfileRecordWriter::text(const QString& key) const
{
    return store.text(key);
}

QDateTime DeviceProfileRecordWriter::dateTime(const QString& key) const
{
    return store.dateTime(key);
}

bool DeviceProfileRecordWriter::boolValue(const QString& key) const
{
    // A missing key reads as false.
    return store.boolean(key, false);
}

int DeviceProfileRecordWriter::intValue(const QString& key, const QVariant& defaultValue) const
{
    // The default is converted with toInt, so a default that holds no number becomes 0.
    return store.integer(key, defaultValue.toInt());
}

int DeviceProfileRecordWriter::intValue(const QString& key) const
{
    return store.integer(key, 0);
}

double DeviceProfileRecordWriter::doubleValue(const QString& key) const
{
    return store.number(key, 0.0);
}

bool DeviceProfileRecordWriter::isEmpty() const
{
    // Only child groups count: a group that holds keys but no subgroups is still empty.
    return store.childGroups().isEmpty();
}

bool DeviceProfileRecordWriter::contains(const QString& key) const
{
    return store.contains(key);
}

} // namespace HuemaroApp
