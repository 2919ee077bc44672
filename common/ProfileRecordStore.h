// Typed access to a per-user settings store that holds profile records, with
// the encodings of ProfileRecordLayout.h. Both programs' record writers are
// thin names over this one implementation.
//
// Reads never fail: a missing key gives the caller's default, and a value of
// the wrong type gives the default too and is reported (with its group and
// key) through the reporter, so a hand-edited or foreign store cannot turn
// into silently wrong records. Not thread-safe by itself: its owner runs each
// operation under an Operation, which serialises them.
#pragma once

#include "FileStamp.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <functional>

class ProfileRecordStore {
public:
    // Receives one line of text per problem found in the store.
    using Reporter = std::function<void(const QString& message)>;

    // The native per-user store of that organisation and application.
    ProfileRecordStore(const QString& organization, const QString& application, Reporter reporter);

    ProfileRecordStore(const ProfileRecordStore&) = delete;
    ProfileRecordStore& operator=(const ProfileRecordStore&) = delete;

    // One operation on the store, from its start to its end: holds the
    // store's lock (so threads may share the store), starts from what is
    // stored now (the other program may have written since), and on leaving
    // closes every group it opened and writes its changes out.
    class Operation {
    public:
        explicit Operation(ProfileRecordStore& store);
        ~Operation();
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;

    private:
        QMutexLocker locker;
        ProfileRecordStore& store;
    };

    // Whether the open group has a child group of exactly that name; enters
    // it either way.
    bool beginGroup(const QString& name);
    // Leaves the innermost group; at the top level it does nothing.
    void endGroup();
    // Leaves every open group.
    void endAllGroups();
    QStringList childGroups() const;
    bool contains(const QString& key) const;

    void setValue(const QString& key, const QVariant& value);
    void setFlag(const QString& key, bool value);
    void setDateTime(const QString& key, const QDateTime& value);
    // Removes the key, or the child group of that name.
    void remove(const QString& key);
    // Writes the values into the group ("" for the top level) as one
    // operation of their own; false when they could not be written.
    bool setValues(const QString& group, const QVariantMap& values);

    QString text(const QString& key) const;
    // Invalid when missing, empty or unparsable (only the last is reported).
    QDateTime dateTime(const QString& key) const;
    // A stored boolean ("true"/"false", or "1"/"0").
    bool boolean(const QString& key, bool defaultValue) const;
    // A flag: "1" or "0"; the empty text reads false.
    bool flag(const QString& key, bool defaultValue) const;
    int integer(const QString& key, int defaultValue) const;
    double number(const QString& key, double defaultValue) const;
    // The value as a double cut toward zero (120.7 gives 120); 0 when missing.
    int wholeNumber(const QString& key) const;

    // Writes this process's changes and takes in what other processes wrote
    // (the store merges both under its file lock). Reports a store that
    // cannot be read or written; a damaged file is kept aside before it is
    // written over (DamagedStoreCopy.h), and while it cannot be kept, changes
    // are refused and the file is left as it is. A file that could not be
    // checked is not called damaged: where the check could make no file
    // beside it, it is written all the same, with one line that says so;
    // where the check ran out of room, it waits like a damaged one. Without
    // changes on either side it costs a stat, not a reading of every record. False while
    // changes of this process could not be written (those that were not
    // refused are tried again with the next).
    bool sync();

    // Writes one text at the top level of another application's store of the
    // same organisation, and writes it out at once.
    void setOtherStoreValue(const QString& application, const QString& key, const QString& value);

private:
    // The stored value as parse reads it; the default when the key is
    // missing, and when parse refuses the value (reported as not expected).
    template <typename T, typename Parse>
    T typed(const QString& key, T defaultValue, const char* expected, Parse parse) const;
    QString where(const QString& key) const;
    // The log names the default that stands in for the value, where it has one.
    void reportWrongType(const QString& key, const QVariant& stored, const char* expected,
                         const QVariant& used = QVariant()) const;
    void reportStatus(const QSettings& store) const;
    void reportUnwritten(const QString& fileName) const;
    // Whether a change may be made now (refused while a damaged file cannot
    // be kept aside); marks the store changed when it may.
    bool mayChange();

    QMutex operationLock;
    QSettings settings;
    Reporter report;
    int depth = 0;
    bool changed = false;   // set since the last sync
    bool unwritten = false; // changes that the last sync could not write
    bool refused = false;   // changes refused since the last sync
    FileStamp synced;       // the file as the last sync left it
    bool hasSynced = false;
    QHash<QString, QSet<QString>> childGroupsOf; // by group path, since the last change
};
