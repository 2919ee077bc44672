/*
 * Fills in the command layer's two abstract hooks from the tray: the settings choose the
 * DialSpectrophotometer device (the "Huemaro" one when no settings service is given), and the
 * product id comes from the shared utilities.
 */
#include "device/BrumoSDKWrapper.h"

#include "Common/BrumoSettings.h"
#include "Common/Utilities.h"

inline namespace HuemaroTray {

BrumoSDKWrapper::BrumoSDKWrapper(IBrumoSettings* settingsService, CVDeviceCenterRef centre)
    : BrumoSDKWrapperBase(centre)
    , settings(settingsService)
{
}

bool BrumoSDKWrapper::useBrumoDevice()
{
    return settings ? settings->useBrumoDevice() : true;
}

int BrumoSDKWrapper::productId()
{
    return utilitiesInstance()->productId();
}

} // namespace HuemaroTray
