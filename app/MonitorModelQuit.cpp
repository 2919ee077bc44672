#include "MonitorModelQuit.h"

#include "DisplayProfileUtil.h"
#include "Logger.h"
#include "ProfileModelPrivate.h"

inline namespace HuemaroApp {

namespace MonitorModelQuit {

void restoreDisplayProfile(ProfileModelPrivate& profiles)
{
    profiles.removeCachedProfile();
    const Profile* oldProfile = profiles.oldProfile();
    if (!oldProfile || oldProfile->path().isEmpty())
        return;
    const Profile* newProfile = profiles.newProfile();
    const QString path = newProfile && newProfile->isSaved() ? newProfile->path() : oldProfile->path();
    QString errorText;
    // The profile model's display is the one the run was made on, whichever
    // screen shows the main view now.
    const bool installed = DisplayProfileUtil::installProfile(path, profiles.monitorIndex(), errorText);
    appLog()->info(QStringLiteral("Installing and Loading profile with name [ %1 ] with result [%2]")
                       .arg(path)
                       .arg(installed ? 1 : 0));
}

} // namespace MonitorModelQuit

} // namespace HuemaroApp
