/*
 * Holds the profile state of the display being worked on: the active, new, old and cached
 * profiles, the monitor index, the error and whether profiling is suspended. activeProfile() asks
 * the engine for the installed profile and replaces the held one when the path differs. The
 * setters install files through DisplayProfileUtil or reset the display to linear LUTs.
 * onStartNewProfile() begins a run: the active profile becomes the old one, its file is copied to
 * a private cache, and a new profile gets a path in the colour directory.
 */
#include "ProfileModelPrivate.h"

#include "ApplicationPaths.h"
#include "DisplayProfileUtil.h"
#include "EngineConversion.h"
#include "Logger.h"
#include "Utilities.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QQmlEngine>

#include "vireon/vireon.h"

inline namespace HuemaroApp {

ProfileModelPrivate* ProfileModelPrivate::instance()
{
    // Goes with the application object at exit.
    static QPointer<ProfileModelPrivate> state;
    // The QPointer turns null once the application object deletes the state, and a later call then
    // makes a new one.
    if (!state)
        state = new ProfileModelPrivate(QCoreApplication::instance());
    return state;
}

ProfileModelPrivate::ProfileModelPrivate(QObject* parent)
    : QObject(parent)
{
}

ProfileModelPrivate::~ProfileModelPrivate() = default;

QString ProfileModelPrivate::newProfilePath(const QString& displayName)
{
    // A display name is no path: separators in it must not lead elsewhere.
    QString fileName = QStringLiteral("%1_D65%2").arg(displayName, QStringLiteral(".icm"));
    fileName.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return colorDirectory() + fileName;
}

QString ProfileModelPrivate::cachedProfilePath()
{
    // A private folder of this user, not a fixed name in the shared temporary folder.
    const QString folder = ApplicationPaths::instance().runtimeFolder();
    // Without a runtime folder there is no cached path, and cacheBeforeProfile() caches nothing.
    if (folder.isEmpty())
        return QString();
    return QDir::toNativeSeparators(folder + QStringLiteral("beforeProfile.icm"));
}

Profile* ProfileModelPrivate::activeProfile()
{
    // While suspended, the engine is not asked, and the held profile stands.
    if (suspended)
        return active.get();

    int engineError = 0;
    const EngineString enginePath(CVGetActiveDisplayProfile(monitor, &engineError));
    // On an engine error the held profile is kept, and it may be null.
    if (engineError != 0) {
        setError(engineError);
        return active.get();
    }
    const QString path = fromEngineString(enginePath.get());
    const QString nativePath = QDir::toNativeSeparators(QDir::cleanPath(path));
    // The cleaned paths are compared without regard to case, so the same file reported in another
    // case keeps the held object and emits nothing.
    if (active && QString::compare(active->path(), nativePath, Qt::CaseInsensitive) == 0)
        return active.get();

    auto* profile = new Profile(this);
    // A new Profile has no file yet, so setPath() only records the path and copies nothing.
    profile->setPath(path);
    active.adopt(profile);
    emit sgActiveProfileChanged();
    return profile;
}

void ProfileModelPrivate::setActiveProfile(Profile* profile)
{
    if (!profile) {
        setError(ErrorNoProfile);
        return;
    }
    // Setting the same profile again still installs it, but emits nothing.
    const bool changed = profile != active.get();
    if (changed) {
        // Profiles handed in from the QML are counted here, not collected by its engine.
        QQmlEngine::setObjectOwnership(profile, QQmlEngine::CppOwnership);
        active.retain(profile);
    }
    // A failed installation keeps the new active profile but skips the signal.
    if (installActiveProfile() && changed)
        emit sgActiveProfileChanged();
}

void ProfileModelPrivate::setNewProfile(Profile* profile)
{
    if (profile == newOne.get())
        return;
    // Null is allowed and clears the new profile.
    if (profile)
        QQmlEngine::setObjectOwnership(profile, QQmlEngine::CppOwnership);
    newOne.retain(profile);
    emit sgNewProfileChanged();
}

void ProfileModelPrivate::setMonitorIndex(int index)
{
    if (index == monitor)
        return;
    monitor = index;
    // Re-reads the engine's profile for the new monitor before the index change is announced.
    activeProfile();
    emit sgMonitorIndexChanged();
}

void ProfileModelPrivate::setSuspendProfiling(bool suspend)
{
    // Without an active profile nothing changes, not even the suspended flag.
    Profile* profile = activeProfile();
    if (!profile)
        return;
    // Only a transition acts. Suspending sets linear LUTs on the display, resuming installs the
    // active profile's file again, and a repeated request does neither.
    if (!suspended && suspend) {
        int engineError = 0;
        CVSetLinearLUTs(monitor, &engineError);
        if (engineError != 0)
            setError(engineError);
    } else if (suspended && !suspend) {
        installFile(profile->path());
    }
    if (suspend != suspended) {
        suspended = suspend;
        emit sgSuspendProfilingChanged();
    }
}

void ProfileModelPrivate::removeCachedProfile()
{
    // removeFile lets go of the reference this state held.
    if (CachedProfile* profile = cached.take()) {
        profile->removeFile();
        emit sgCachedProfileChanged();
    }
}

void ProfileModelPrivate::onStartNewProfile(QString displayName)
{
    // All three are dropped first, so a missing before-profile leaves none of the previous run's
    // profiles behind.
    oldOne.reset();
    newOne.reset();
    cached.reset();

    // A display without a profile (or with a missing file) is profiled all
    // the same; only the before-profile is then missing.
    if (Profile* previous = activeProfile()) {
        oldOne.retain(previous);
        // oldOne must be set before this call, because cacheBeforeProfile() copies oldOne's file.
        cacheBeforeProfile();
    }

    auto* profile = new Profile(this);
    profile->setPath(newProfilePath(displayName));
    profile->setDisplayName(displayName);
    newOne.adopt(profile);

    emit sgNewProfileChanged();
    emit sgOldProfileChanged();
    emit sgCachedProfileChanged();
}

bool ProfileModelPrivate::installActiveProfile()
{
    // No active profile, or one without a file, puts the display on linear LUTs instead.
    if (!active || active->path().isEmpty()) {
        int engineError = 0;
        CVSetLinearLUTs(monitor, &engineError);
        if (engineError != 0) {
            setError(engineError);
            return false;
        }
        return true;
    }
    return installFile(active->path());
}

bool ProfileModelPrivate::installFile(const QString& path)
{
    QString errorText;
    if (DisplayProfileUtil::installProfile(path, monitor, errorText))
        return true;
    appLog()->error(HUEMARO_SOURCE_POSITION, errorText);
    setError(ErrorInstall);
    return false;
}

bool ProfileModelPrivate::cacheBeforeProfile()
{
    cached.reset();
    const QString oldPath = oldOne ? oldOne->path() : QString();
    // A missing or non-file before-profile leaves cached empty.
    if (oldPath.isEmpty() || !QFileInfo(oldPath).isFile()) {
        appLog()->info(QStringLiteral("No before profile to cache."));
        return false;
    }
    const QString cachedPath = cachedProfilePath();
    if (cachedPath.isEmpty()) {
        appLog()->error(HUEMARO_SOURCE_POSITION,
                        QStringLiteral("No private folder for the before profile; it is not cached."));
        return false;
    }
    // A failed remove or copy only goes to the debug log, and the cached profile is still made
    // with that path.
    if (QFile::exists(cachedPath) && !QFile::remove(cachedPath))
        qDebug().noquote() << QStringLiteral("Error removing cached profile at: %1").arg(cachedPath);
    if (!QFile::copy(oldPath, cachedPath))
        qDebug().noquote() << QStringLiteral("Could not copy the cached profile to temp dir: %1").arg(oldPath);

    auto* profile = new CachedProfile;
    profile->setPath(cachedPath);
    cached.adopt(profile);
    return true;
}

void ProfileModelPrivate::setError(int number)
{
    // Every call overwrites the number and emits, even when the number is unchanged.
    errorNumber = number;
    emit sgErrorChanged();
}

} // namespace HuemaroApp
