// The profiles of the display being worked on, shared by every ProfileModel
// of the process: its active profile as the engine reports it, the profile
// made in a run ("new"), the active one when that run started ("old"), and a
// copy of the old profile's file ("cached", the "before" profile) that lives
// until the program quits. It also installs the active profile and can
// suspend it (linear curves) and bring it back.
#pragma once

#include "CachedProfile.h"
#include "Profile.h"
#include "ProfileModelReference.h"

#include <QObject>
#include <QString>

inline namespace HuemaroApp {

class ProfileModelPrivate : public QObject {
    Q_OBJECT
public:
    enum Error {
        ErrorNoProfile = 27, // a missing profile was written into activeProfile
        ErrorInstall = 76    // installing the active profile failed
    };

    // The process's one shared state, made on first use.
    static ProfileModelPrivate* instance();

    // A state of its own (tests); the program uses instance().
    explicit ProfileModelPrivate(QObject* parent = nullptr);
    ~ProfileModelPrivate() override;

    // Refreshes from the engine unless profiling is suspended.
    Profile* activeProfile();
    void setActiveProfile(Profile* profile);
    Profile* newProfile() const { return newOne.get(); }
    void setNewProfile(Profile* profile);
    Profile* oldProfile() const { return oldOne.get(); }
    CachedProfile* cachedProfile() const { return cached.get(); }
    int monitorIndex() const { return monitor; }
    void setMonitorIndex(int index);
    int error() const { return errorNumber; }
    bool suspendProfiling() const { return suspended; }
    void setSuspendProfiling(bool suspend);

    // Deletes the cached before-profile's file and lets it go (on quit).
    void removeCachedProfile();

    // Where a new profile for the display is saved, and where the before-profile is cached.
    static QString newProfilePath(const QString& displayName);
    static QString cachedProfilePath();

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
    bool installActiveProfile();
    bool cacheBeforeProfile();
    void setError(int number);
    // Installs the file and loads its curves; on failure logs why and sets error 76.
    bool installFile(const QString& path);

    ProfileReference<Profile> active;
    ProfileReference<Profile> newOne;
    ProfileReference<Profile> oldOne;
    ProfileReference<CachedProfile> cached;
    int monitor = 0;
    int errorNumber = 0;
    bool suspended = false;
};

} // namespace HuemaroApp
