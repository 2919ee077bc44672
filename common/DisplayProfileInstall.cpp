/*
 * Runs a profile install as a fixed sequence: file check, engine string, the caller's pre-install
 * curve step, the engine install and activation, then the post-install curve step. The first
 * failure stops the sequence and leaves a translated reason in errorText.
 */
#include "DisplayProfileInstall.h"

#include "EngineStrings.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace DisplayProfileInstall {

// The texts keep the context that the programs' DisplayProfileUtil gave them.
bool install(const QString& profilePath, int displayIndex, QString& errorText, const CurveStep& beforeInstall,
             const CurveStep& afterInstall)
{
    errorText.clear();
    // errorText is cleared up front, so an empty path returns true with no text.
    if (profilePath.isEmpty())
        return true;
    if (!QFileInfo(profilePath).isFile()) {
        errorText = QCoreApplication::translate("DisplayProfileUtil",
                                                "Error trying to install profile %1. File does not exist.")
                        .arg(profilePath);
        return false;
    }
    const EngineString path(toEngineString(profilePath));
    if (!path) {
        errorText =
            QCoreApplication::translate("DisplayProfileUtil", "Failed to create string ref for : %1.").arg(profilePath);
        return false;
    }
    // Both curve steps share this one message, so errorText cannot tell which side failed.
    const QString curvesFailed =
        QCoreApplication::translate("DisplayProfileUtil", "Failed to set Luts from profile: %1").arg(profilePath);
    if (!beforeInstall()) {
        errorText = curvesFailed;
        return false;
    }
    int error = 0;
    CVInstallActivateDisplayProfile(path.get(), displayIndex, &error);
    if (error != 0) {
        errorText = QCoreApplication::translate("DisplayProfileUtil",
                                                "Failed to install profile: %1 on display index: %2. Error Code: %3")
                        .arg(profilePath)
                        .arg(displayIndex)
                        .arg(error);
        return false;
    }
    // When this step fails, the profile has already been installed and activated for the display.
    if (!afterInstall()) {
        errorText = curvesFailed;
        return false;
    }
    return true;
}

} // namespace DisplayProfileInstall
