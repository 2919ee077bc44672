#include "BrumoSDKWrapper.h"

#include "BrumoSettings.h"
#include "Utilities.h"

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
    return Utilities::productId();
}
