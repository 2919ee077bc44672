// Typed access to the per-user settings store that holds the per-device
// profile records (organisation "Calvora", application "HuemaroBellun"):
// this program's names over the store that both programs share. Keys are
// relative to the current group, which the caller moves with beginGroup()
// and endGroup(); group names are used as they are given. Values of the
// wrong type read as the defaults and are logged.
#pragma once

#include "ProfileRecordStore.h"

#include <QDateTime>
#include <QStringList>
#include <QVariant>

inline namespace HuemaroApp {

class DeviceProfileRecordWriter {
public:
    DeviceProfileRecordWriter();
    virtual ~DeviceProfileRecordWriter() = default;

    DeviceProfileRecordWriter(const DeviceProfileRecordWriter&) = delete;
    DeviceProfileRecordWriter& operator=(const DeviceProfileRecordWriter&) = delete;

    // Whether a child group of that exact name exists; enters it either way.
    virtual bool beginGroup(const QString& name);
    virtual void endGroup();
    virtual QStringList childGroups() const;
    virtual void setValue(const QString& key, const QVariant& value);
    virtual void setDouble(const QString& key, double value);
    virtual void setInt(const QString& key, int value);
    // The text "1" or "0".
    virtual void setFlag(const QString& key, bool value);
    // ISO 8601 text of the local date and time.
    virtual void setDateTime(const QString& key, const QDateTime& value);
    virtual void setText(const QString& key, const QString& value);
    virtual void setBool(const QString& key, bool value);
    virtual void remove(const QString& key);
    virtual QString text(const QString& key) const;
    // Invalid when the key is missing or its text is no ISO 8601 date.
    virtual QDateTime dateTime(const QString& key) const;
    virtual bool boolValue(const QString& key) const;
    virtual int intValue(const QString& key, const QVariant& defaultValue) const;
    virtual int intValue(const QString& key) const;
    virtual double doubleValue(const QString& key) const;
    // True when the current group has no child groups.
    virtual bool isEmpty() const;
    virtual bool contains(const QString& key) const;

    // The store, for operations on it (ProfileRecordStore::Operation).
    ProfileRecordStore& recordStore() { return store; }

private:
    ProfileRecordStore store;
};

} // namespace HuemaroApp
