/*
 * A QML-facing front over the shared ProfileModelPrivate: each getter and setter forwards to it,
 * and each of its change signals is relayed. Several models on one state therefore all announce
 * the same changes.
 */
#include "ProfileModel.h"

#include "ProfileModelPrivate.h"

inline namespace HuemaroApp {

// The default constructor uses the process-wide instance.
ProfileModel::ProfileModel(QObject* parent)
    : ProfileModel(ProfileModelPrivate::instance(), parent)
{
}

ProfileModel::ProfileModel(ProfileModelPrivate* shared, QObject* parent)
    : QObject(parent)
    , state(shared)
{
    // Every change of the shared state reaches the QML through each model,
    // the monitor index and the error included.
    connect(state, &ProfileModelPrivate::sgMonitorIndexChanged, this, &ProfileModel::sgMonitorIndexChanged);
    connect(state, &ProfileModelPrivate::sgActiveProfileChanged, this, &ProfileModel::sgActiveProfileChanged);
    connect(state, &ProfileModelPrivate::sgNewProfileChanged, this, &ProfileModel::sgNewProfileChanged);
    connect(state, &ProfileModelPrivate::sgOldProfileChanged, this, &ProfileModel::sgOldProfileChanged);
    connect(state, &ProfileModelPrivate::sgCachedProfileChanged, this, &ProfileModel::sgCachedProfileChanged);
    connect(state, &ProfileModelPrivate::sgErrorChanged, this, &ProfileModel::sgErrorChanged);
    connect(state, &ProfileModelPrivate::sgSuspendProfilingChanged, this, &ProfileModel::sgSuspendProfilingChanged);
    // Reads the active profile from the engine (unless profiling is suspended), so a new model
    // starts with the installed profile adopted; the returned pointer is not needed.
    state->activeProfile();
}

int ProfileModel::monitorIndex() const
{
    return state->monitorIndex();
}

void ProfileModel::setMonitorIndex(int index)
{
    state->setMonitorIndex(index);
}

// Not const: reading can replace the active profile and emit sgActiveProfileChanged.
Profile* ProfileModel::activeProfile()
{
    return state->activeProfile();
}

void ProfileModel::setActiveProfile(Profile* profile)
{
    state->setActiveProfile(profile);
}

Profile* ProfileModel::newProfile() const
{
    return state->newProfile();
}

void ProfileModel::setNewProfile(Profile* profile)
{
    state->setNewProfile(profile);
}

Profile* ProfileModel::oldProfile() const
{
    return state->oldProfile();
}

Profile* ProfileModel::cachedProfile() const
{
    return state->cachedProfile();
}

int ProfileModel::error() const
{
    return state->error();
}

bool ProfileModel::suspendProfiling() const
{
    return state->suspendProfiling();
}

void ProfileModel::setSuspendProfiling(bool suspend)
{
    state->setSuspendProfiling(suspend);
}

void ProfileModel::onStartNewProfile(QString displayName)
{
    state->onStartNewProfile(displayName);
}

} // namespace HuemaroApp
