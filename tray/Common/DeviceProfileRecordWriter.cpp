/*
 * Implements the writer by passing each call to its ProfileRecordStore member. The store is opened
 * under the organisation and application names from SharedNames, and every problem it reports is
 * logged as an error into the tray log. The int, double, string and bool setters all go through
 * the store's plain setValue, while flags and date-times use the store's own encodings. Group
 * position lives inside the store, so each beginGroup needs a matching endGroup, and endAllGroups
 * returns to the top level.
 */
#include "Common/DeviceProfileRecordWriter.h"

#include "LogLine.h"
#include "Common/Logger.h"
#include "SharedNames.h"

inline namespace HuemaroTray {

namespace {

// The family store's application.
const char kFamilyApplication[] = "Huemaro";

} // namespace

DeviceProfileRecordWriter::DeviceProfileRecordWriter()
    : store(QLatin1String(SharedNames::kOrganizationName), QLatin1String(SharedNames::kApplicationName),
            [](const QString& message) {
                // The logger is looked up anew for each message the store reports, not held by the
                // writer.
                Logger::getLogger(QLatin1String(kTrayLoggerFileName))->error(HUEMARO_SOURCE_POSITION, message);
            })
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

void DeviceProfileRecordWriter::setFamilyStoreValue(const QString& key, const QString& value)
{
    // Written under the kFamilyApplication application instead of the store's own, at that store's
    // top level, so the groups opened here do not apply.
    store.setOtherStoreValue(QLatin1String(kFamilyApplication), key, value);
}

void DeviceProfileRecordWriter::setDateTime(const QString& key, const QDateTime& value)
{
    store.setDateTime(key, value);
}

void DeviceProfileRecordWriter::setString(const QString& key, const QString& value)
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

QString DeviceProfileRecordWriter::getString(const QString& key) const
{
    return store.text(key);
}

QDateTime DeviceProfileRecordWriter::getDateTime(const QString& key) const
{
    return store.dateTime(key);
}

bool DeviceProfileRecordWriter::getBool(const QString& key) const
{
    // A missing key reads as false, the same default as a value of the wrong type.
    return store.boolean(key, false);
}

int DeviceProfileRecordWriter::getInt(const QString& key) const
{
    // A missing key reads as 0; the two-argument overload lets the caller pick the default
    // instead.
    return store.integer(key, 0);
}

int DeviceProfileRecordWriter::getWholeNumber(const QString& key) const
{
    return store.wholeNumber(key);
}

bool DeviceProfileRecordWriter::hasNoChildGroups() const
{
    // Fetches the whole list of child groups only to test whether it is empty.
    return store.childGroups().isEmpty();
}

bool DeviceProfileRecordWriter::contains(const QString& key) const
{
    return store.contains(key);
}

bool DeviceProfileRecordWriter::getFlag(const QString& key, bool defaultValue) const
{
    return store.flag(key, defaultValue);
}

int DeviceProfileRecordWriter::getInt(const QString& key, int defaultValue) const
{
    return store.integer(key, defaultValue);
}

void DeviceProfileRecordWriter::endAllGroups()
{
    store.endAllGroups();
}

} // namespace HuemaroTray
