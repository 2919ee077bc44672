/*
 * Thin checked calls into the engine's display-profile object: creating it from parameters,
 * handing it changed parameters and building the profile. Each call rejects null arguments before
 * reaching the engine and logs them to the display logger, and callers see only a null handle or
 * false.
 */
#include "VireonUtils/DisplayProfileWrapper.h"

#include "LogLine.h"
#include "Common/Logger.h"

inline namespace HuemaroTray {

namespace {

Logger* displayLog()
{
    return Logger::getLogger(QLatin1String(kDisplayLoggerFileName));
}

} // namespace

CVDisplayProfileObjectRef createDisplayProfileObject(CVProfileDisplayParamsRef params)
{
    if (!params) {
        displayLog()->error(HUEMARO_SOURCE_POSITION,
                            QStringLiteral("Cannot init display profile object with NULL params reference."));
        return nullptr;
    }
    int error = 0;
    CVDisplayProfileObjectRef object = CVDisplayProfileObjectRefCreate(params, &error);
    // Success needs both a handle and a zero error code; a handle returned together with an error
    // is released here, so it never reaches the caller.
    if (object && error == 0)
        return object;
    CVDisplayProfileObjectRefRelease(object);
    displayLog()->error(HUEMARO_SOURCE_POSITION,
                        QStringLiteral("Failed to init display profile object. Error Code: %1").arg(error));
    return nullptr;
}

bool modifyParameters(CVDisplayProfileObjectRef object, CVProfileDisplayParamsRef params)
{
    if (!object || !params) {
        displayLog()->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Bad Parameters."));
        return false;
    }
    // Any nonzero engine code counts as failure and, unlike the other two calls, is not logged.
    return CVDisplayProfileObjectModifyParameters(object, params) == 0;
}

bool buildProfile(CVDisplayProfileObjectRef object)
{
    if (!object) {
        displayLog()->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Bad Parameters."));
        return false;
    }
    if (const int error = CVDiplayProfileObjectBuildProfile(object)) {
        displayLog()->error(HUEMARO_SOURCE_POSITION,
                            QStringLiteral("CVDiplayProfileObjectBuildProfile returned Error Code: %1").arg(error));
        return false;
    }
    return true;
}

} // namespace HuemaroTray
