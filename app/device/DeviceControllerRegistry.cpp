// The registry of controllers: one per identifier, for the life of the process.
#include "device/ChartClientKeys.h"
#include "device/ClientKeys.h"
#include "device/DeviceController.h"
#include "device/Devices/VUIODeviceController.h"
#include "device/Devices/VuD3DeviceController.h"
#include "device/Devices/VuDisplayDeviceController.h"
#include "device/Devices/VuKadraDeviceController.h"

#include <map>
#include <memory>
#include <mutex>

namespace CalvoraDevice {

namespace {

// The only lock of the client layer; ready before main.
std::mutex registryLock;

std::unique_ptr<DeviceController> createController(const std::string& identifier)
{
    if (identifier == kDeviceIdentifierVuD3)
        return std::make_unique<VuD3DeviceController>();
    if (identifier == kDeviceIdentifierHuemaroDisplayLite)
        return std::make_unique<VuDisplayDeviceController>();
    return nullptr;
}

std::unique_ptr<DeviceController> createChartController(const std::string& identifier)
{
    if (identifier == kCVDeviceIdentifierVuKadra)
        return std::make_unique<VuKadraDeviceController>();
    if (identifier == kCVDeviceIdentifierVuiO)
        return std::make_unique<VUIODeviceController>();
    return nullptr;
}

} // namespace

bool DeviceController::isSupportedIdentifier(const std::string& identifier)
{
    return identifier == kDeviceIdentifierHuemaroDisplayLite || identifier == kDeviceIdentifierVuD3;
}

DeviceController* DeviceController::controllerForIdentifier(const std::string& identifier)
{
    if (!isSupportedIdentifier(identifier))
        return nullptr;
    // Controllers are never destroyed: the centre keeps calling them until exit.
    static auto* registry = new std::map<std::string, DeviceController*>;
    std::lock_guard<std::mutex> lock(registryLock);
    if (const auto found = registry->find(identifier); found != registry->end())
        return found->second;
    std::unique_ptr<DeviceController> created = createController(identifier);
    if (!created)
        return nullptr;
    DeviceController* controller = created.release();
    (*registry)[identifier] = controller;
    controller->registerObservers();
    return controller;
}

DeviceController* DeviceController::chartControllerForIdentifier(const std::string& identifier)
{
    static auto* charts = new std::map<std::string, DeviceController*>;
    std::lock_guard<std::mutex> lock(registryLock);
    if (const auto found = charts->find(identifier); found != charts->end())
        return found->second;
    std::unique_ptr<DeviceController> created = createChartController(identifier);
    if (!created)
        return nullptr;
    DeviceController* controller = created.release();
    (*charts)[identifier] = controller;
    controller->registerObservers();
    return controller;
}

} // namespace CalvoraDevice
