// The application helper's rebuild of display profiles for a new ambient
// light level.
#include "Common/BrumoTrayAppHelper.h"

#include "Common/BrumoTrayLogger.h"
#include "Common/DeviceProfileRecordManager.h"
#include "VireonUtils/DisplayProfile.h"
#include "VireonUtils/DisplayProfileObject.h"
#include "VireonUtils/DisplayProfileObjectFactory.h"
#include "VireonUtils/DisplayProfileUtil.h"
#include "Common/EngineText.h"
#include "LogLine.h"
#include "Common/Logger.h"
#include "Common/ProductVariant.h"
#include "ProfileRecordLayout.h"

#include <QDateTime>

inline namespace HuemaroTray {

// Reads the display's current profile through currentProfileOfDisplay, held by EngineProfile for
// the rest of the call, and looks up the "MeasuredAmbient" entry of its metadata. A missing
// profile, map or entry returns false without a log line; only text that does not parse as a
// number is logged. Example: "250.5" sets lux to 250.5, while "bright" leaves lux unchanged and
// returns false.
bool BrumoTrayAppHelper::measuredAmbient(int displayNumber, double& lux)
{
    const EngineProfile profile(currentProfileOfDisplay(displayNumber));
    if (!profile)
        return false;
    int error = 0;
    const CVNameValueMapRef map = CVProfileGetMetaDataMap(profile.get(), &error);
    if (error != 0 || !map) {
        // The map is released on this failure path too, since a non-null map can come back with an
        // error.
        CVNameValueMapRelease(map);
        return false;
    }
    const QMap<QString, QString> values = cvNameValueMapToQMap(map);
    // Released as soon as it is copied into the QMap; the lookup below works on the copy.
    CVNameValueMapRelease(map);
    const auto found = values.constFind(QStringLiteral("MeasuredAmbient"));
    if (found == values.constEnd())
        return false;
    bool number = false;
    const double level = found.value().toDouble(&number);
    if (!number) {
        trayLog->error(HUEMARO_SOURCE_POSITION, QStringLiteral("The profile of display %1 names no light level: \"%2\"")
                                                    .arg(displayNumber)
                                                    .arg(found.value()));
        return false;
    }
    lux = level;
    return true;
}

bool BrumoTrayAppHelper::updateProfileWithAmbient(double lux, int displayIndex)
{
    CVDisplayInfoRef* displays = nullptr;
    int count = 0;
    if (!displayList(displays, count))
        return false;
    bool rebuilt = true;
    // With -1 each display in the list is rebuilt. The call comes before && so a failure on one
    // display does not skip the rest, though the result stays false. Any other index outside
    // 0..count-1 is logged and fails.
    if (displayIndex == -1) {
        for (int i = 0; i < count; ++i)
            rebuilt = rebuildDisplayWithAmbient(displays[i], i, lux) && rebuilt;
    } else if (displayIndex >= 0 && displayIndex < count) {
        rebuilt = rebuildDisplayWithAmbient(displays[displayIndex], displayIndex, lux);
    } else {
        trayLog->error(HUEMARO_SOURCE_POSITION,
                       QStringLiteral("No display with index %1 to regenerate.").arg(displayIndex));
        rebuilt = false;
    }
    CVDisplayInfoListRelease(displays, count);
    return rebuilt;
}

bool BrumoTrayAppHelper::rebuildDisplayWithAmbient(CVDisplayInfoRef display, int entry, double lux)
{
    int error = 0;
    // entry is the position in the engine's list and is used only in messages. displayNumber is
    // the engine's id, used for the path, the log line and installation.
    const int displayNumber = CVDisplayInfoGetDisplayId(display, &error);
    const QString path = error == 0 ? activeProfilePath(displayNumber) : QString();
    if (path.isEmpty())
        return false;

    DisplayProfile profile(Logger::getLogger(QLatin1String(kProfileLoggerFileName)));
    if (!profile.load(path)) {
        trayLog->error(HUEMARO_SOURCE_POSITION,
                       QStringLiteral("Error opening profile.\t[Display ID -> %1] ---[Display Profile Name -> %2]")
                           .arg(entry)
                           .arg(path));
        return false;
    }
    const QString creator = ProductVariant::productFolderName();
    // Only profiles whose "CreatorApp" metadata names this product's folder are rebuilt. Others
    // are logged and left untouched.
    if (!profile.metaDataEquals(QStringLiteral("CreatorApp"), creator)) {
        trayLog->error(HUEMARO_SOURCE_POSITION,
                       QStringLiteral("Profile does not contain correct creator : [Display ID -> %1] --- [Display "
                                      "Profile Name -> %2] --- [Checkfing for Application creator => %3]")
                           .arg(entry)
                           .arg(path, creator));
        return false;
    }
    // Uses six significant digits, so 1234.5678 lux becomes "1234.57" in the metadata and the log
    // line.
    const QString luxText = QString::number(lux, 'g', 6);
    // The new level goes into the profile's metadata, which setDictTags below copies into the
    // rebuilt profile, so measuredAmbient can read it back later.
    profile.setMetaData({{QStringLiteral("MeasuredAmbient"), luxText}});

    const QString regenerationFailed =
        QStringLiteral("Failed to regenerate display profile with Ambient.\t[Display ID %1] ---[Display Profile Name "
                       "%2] -- [Error Code: %3]")
            .arg(entry)
            .arg(path)
            .arg(0);
    DisplayProfileObject* object = displayProfileObjectFactoryInstance()->getDisplayProfileObject();
    if (!object->initFromProfile(path)) {
        trayLog->error(HUEMARO_SOURCE_POSITION, regenerationFailed);
        return false;
    }
    // A profile with neither CIECAM02 nor flare data is refused before any tags are written.
    if (!object->usesCIECAM02() && !object->hasFlare()) {
        trayLog->error(HUEMARO_SOURCE_POSITION,
                       QStringLiteral("The profile %1 has neither ALSC nor flare. Will not regenerate.").arg(path));
        return false;
    }
    if (!object->setDictTags(profile.metaData())) {
        trayLog->error(HUEMARO_SOURCE_POSITION,
                       QStringLiteral("Failed to regenerate display profile with Ambient. Could not add profile "
                                      "dictionary into profile object"));
        return false;
    }
    // The level is truncated to whole lux here: 250.9 builds for 250, while the metadata keeps
    // "250.9".
    if (!object->updateProfileWithAmbient(path, int(lux))) {
        trayLog->error(HUEMARO_SOURCE_POSITION, regenerationFailed);
        return false;
    }

    const EngineText name(CVDisplayInfoGetDisplayName(display, &error));
    const QString displayName = error == 0 ? qStringFromUniString(name.get()) : QString();
    // The creation date is recorded under the display's name. Without a readable name the record
    // is left alone, but the rebuild still counts.
    if (!displayName.isEmpty())
        recordManagerInstance()->setDisplayRecordValue(QLatin1String(ProfileRecord::kProfileCreatedDate),
                                                       ProfileRecord::dateText(QDateTime::currentDateTime()),
                                                       displayName);
    trayLog->writeLine(QStringLiteral("Profile created successfully at: %1 with ambient luminance of %2 for display "
                                      "index %3")
                           .arg(path, luxText)
                           .arg(displayNumber));

    QString installError;
    const bool installed = DisplayProfileUtil::installAndActivateDisplayProfile(path, displayNumber, installError);
    // Any error text from installation is logged even when installation reports success. The
    // method's result is the installation result alone.
    if (!installError.isEmpty())
        trayLog->error(HUEMARO_SOURCE_POSITION, installError);
    return installed;
}

} // namespace HuemaroTray
