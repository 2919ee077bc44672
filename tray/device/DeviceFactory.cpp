/*
 * Gives the process's single factory and builds the display colorimeter's driver.
 */
#include "device/DeviceFactory.h"

#include "Common/BrumoSettings.h"
#include "device/VuD3Driver.h"
#include "device/VuD3SDKWrapper.h"

inline namespace HuemaroTray {

DeviceFactory* DeviceFactory::instance()
{
    static DeviceFactory* factory = new DeviceFactory;
    return factory;
}

IBrumoDriver* DeviceFactory::createDriver(int, int, CVDeviceCenterRef centre)
{
    // A null display context makes VuD3SDKWrapper::measure skip the calibration-matrix check.
    return new VuD3Driver(new VuD3SDKWrapper(settingsInstance(), nullptr, centre));
}

} // namespace HuemaroTray
