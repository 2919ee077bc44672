#include "DeviceFactory.h"

#include "BrumoSettings.h"
#include "VuD3Driver.h"
#include "VuD3SDKWrapper.h"

DeviceFactory* DeviceFactory::instance()
{
    static DeviceFactory* factory = new DeviceFactory;
    return factory;
}

IBrumoDriver* DeviceFactory::createDriver(int, int, CVDeviceCenterRef centre)
{
    return new VuD3Driver(new VuD3SDKWrapper(settingsInstance(), nullptr, centre));
}
