// The QML's view of the profiles of the display being worked on. Every
// ProfileModel reads and writes the one shared ProfileModelPrivate and
// forwards its signals.
#pragma once

#include "Profile.h"

#include <QObject>
#include <QString>

inline namespace HuemaroApp {

class ProfileModelPrivate;

class ProfileModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int monitorIndex READ monitorIndex WRITE setMonitorIndex NOTIFY sgMonitorIndexChanged)
    Q_PROPERTY(Profile* activeProfile READ activeProfile WRITE setActiveProfile NOTIFY sgActiveProfileChanged)
    Q_PROPERTY(Profile* newProfile READ newProfile WRITE setNewProfile NOTIFY sgNewProfileChanged)
    Q_PROPERTY(Profile* oldProfile READ oldProfile NOTIFY sgOldProfileChanged)
    Q_PROPERTY(Profile* cachedProfile READ cachedProfile NOTIFY sgCachedProfileChanged)
    Q_PROPERTY(int error READ error NOTIFY sgErrorChanged)
    Q_PROPERTY(bool suspendProfiling READ suspendProfiling WRITE setSuspendProfiling NOTIFY sgSuspendProfilingChanged)
public:
    // On the process's shared state.
    explicit ProfileModel(QObject* parent = nullptr);
    // On a given shared state (tests).
    ProfileModel(ProfileModelPrivate* state, QObject* parent);

    int monitorIndex() const;
    void setMonitorIndex(int index);
    Profile* activeProfile();
    void setActiveProfile(Profile* profile);
    Profile* newProfile() const;
    void setNewProfile(Profile* profile);
    Profile* oldProfile() const;
    Profile* cachedProfile() const;
    int error() const;
    bool suspendProfiling() const;
    void setSuspendProfiling(bool suspend);

signals:
    void sgMonitorIndexChanged();
    void sgActiveProfileChanged();
    void sgNewProfileChanged();
    void sgOldProfileChanged();
    void sgCachedProfileChanged();
    void sgErrorChanged();
    void sgSuspendProfilingChanged();

public slots:
    void onStartNewProfile(QString displayName);

private:
    ProfileModelPrivate* state;
};

} // namespace HuemaroApp
