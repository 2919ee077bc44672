/*
 * Reads the ambient level and the CIECAM02 flag from the display parameters the profile holds. It
 * also makes those parameters, filling them from the embedded CxF3 document when one is loaded or
 * can be loaded. Each getter logs and returns false when the parameters are missing or the engine
 * reports an error.
 */
#include "VireonUtils/DisplayProfile.h"

#include "LogLine.h"
#include "Common/Logger.h"

inline namespace HuemaroTray {

namespace {

const QString kNoParameters = QStringLiteral("updateProfileWithAmbient Displayobject or profile params is NULL!!!!");

} // namespace

bool DisplayProfile::usesCIECAM02()
{
    if (!displayParams()) {
        log()->error(HUEMARO_SOURCE_POSITION, kNoParameters);
        return false;
    }
    double lux = -1.0;
    // The flag is only answered when a non-negative ambient level can be read; otherwise the
    // result is false.
    if (!ambientLux(lux))
        return false;
    int error = 0;
    const int use = CVProfileDisplayParamsGetUseCIECAM02(displayParams(), &error);
    if (error != 0) {
        log()->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Could not get CIECAM02 from current profile"));
        return false;
    }
    return use != 0;
}

bool DisplayProfile::ambientLux(double& lux)
{
    lux = -1.0;
    if (!displayParams()) {
        log()->error(HUEMARO_SOURCE_POSITION, kNoParameters);
        return false;
    }
    int error = 0;
    lux = CVProfileDisplayParamsGetAmbient(displayParams(), &error);
    if (lux < 0.0 || error != 0) {
        log()->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Could not get ambient Lux from current profile"));
        return false;
    }
    return true;
}

bool DisplayProfile::initDisplayParams()
{
    int error = 0;
    CVProfileDisplayParamsRef params = CVProfileDisplayParamsCreate(&error);
    // Nothing to fill is a failure, not a null handed on to the engine.
    if (!params || error != 0) {
        CVProfileDisplayParamsRelease(params);
        setDisplayParams(nullptr);
        return false;
    }
    setDisplayParams(params);
    // With no document to read, the empty parameters are kept and the call still succeeds.
    if (isCxfLoaded() || loadCxf())
        return cxf().getDisplayProfileParams(params);
    return true;
}

} // namespace HuemaroTray
