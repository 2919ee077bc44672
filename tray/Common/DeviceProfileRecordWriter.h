// The tray's typed access to the per-user store of the profile records
// (organisation "Calvora", application "HuemaroBellun"): the tray's names over
// the store that both programs share (ProfileRecordStore). Every key is
// relative to the open group. Values of the wrong type read as the defaults
// and are logged into the tray log. The record manager runs each of its
// operations as one ProfileRecordStore::Operation.
#pragma once

#include "ProfileRecordStore.h"

#include <QDateTime>
#include <QStringList>
#include <QVariant>

inline namespace HuemaroTray {

class IDeviceProfileRecordWriter {
public:
    virtual ~IDeviceProfileRecordWriter() = default;
    // Whether the open group had a child group of exactly that name; enters it
    // either way, so the caller ends it whatever the answer.
    virtual bool beginGroup(const QString& name) = 0;
    virtual void endGroup() = 0;
    virtual QStringList childGroups() const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void setDouble(const QString& key, double value) = 0;
    virtual void setInt(const QString& key, int value) = 0;
    // "1" or "0".
    virtual void setFlag(const QString& key, bool value) = 0;
    // At the top level of the family store ("Calvora" / "Huemaro").
    virtual void setFamilyStoreValue(const QString& key, const QString& value) = 0;
    // ISO 8601 text.
    virtual void setDateTime(const QString& key, const QDateTime& value) = 0;
    virtual void setString(const QString& key, const QString& value) = 0;
    virtual void setBool(const QString& key, bool value) = 0;
    // The key, or the child group of that name.
    virtual void remove(const QString& key) = 0;
    virtual QString getString(const QString& key) const = 0;
    virtual QDateTime getDateTime(const QString& key) const = 0;
    virtual bool getBool(const QString& key) const = 0;
    virtual int getInt(const QString& key) const = 0;
    // The value as a double cut toward zero.
    virtual int getWholeNumber(const QString& key) const = 0;
    virtual bool hasNoChildGroups() const = 0;
    virtual bool contains(const QString& key) const = 0;
};

class DeviceProfileRecordWriter : public IDeviceProfileRecordWriter {
public:
    DeviceProfileRecordWriter();

    bool beginGroup(const QString& name) override;
    void endGroup() override;
    QStringList childGroups() const override;
    void setValue(const QString& key, const QVariant& value) override;
    void setDouble(const QString& key, double value) override;
    void setInt(const QString& key, int value) override;
    void setFlag(const QString& key, bool value) override;
    void setFamilyStoreValue(const QString& key, const QString& value) override;
    void setDateTime(const QString& key, const QDateTime& value) override;
    void setString(const QString& key, const QString& value) override;
    void setBool(const QString& key, bool value) override;
    void remove(const QString& key) override;
    QString getString(const QString& key) const override;
    QDateTime getDateTime(const QString& key) const override;
    bool getBool(const QString& key) const override;
    int getInt(const QString& key) const override;
    int getWholeNumber(const QString& key) const override;
    bool hasNoChildGroups() const override;
    bool contains(const QString& key) const override;

    // Typed reads with the defaults of the record layout.
    bool getFlag(const QString& key, bool defaultValue) const;
    int getInt(const QString& key, int defaultValue) const;
    void endAllGroups();

    // The store, for operations on it (ProfileRecordStore::Operation).
    ProfileRecordStore& recordStore() { return store; }

private:
    ProfileRecordStore store;
};

} // namespace HuemaroTray
