// The registry of controllers: one per identifier, for the life of the process.
#include "device/ChartClientKeys.h"
#include "device/ClientKeys.h"
#include "device/DeviceController.h"
#include "device/Devices/MaroDeviceController.h"
#include "device/Devices/VUIODeviceController.h"
#include "device/Devices/VuD3DeviceController.h"
#include "device/Devices/VuDisplayDeviceController.h"
#include "device/Devices/VuKadraDeviceController.h"
#include "device/Devices/VuProGen2DeviceController.h"
#include "device/SpectrophotometerKeys.h"

#include <map>
#include <memory>
#include <mutex>

namespace CalvoraDevice {
// Nothing here runs observers or creates controllers before the first request; controllers are
// made lazily by controllerFromFactory.
inline namespace Client {

namespace {

// The only lock of the client layer; ready before main.
std::mutex registryLock;

// Only six identifiers map to a controller class. Any other identifier gives null, and nothing is
// cached for it.
std::unique_ptr<DeviceController> createController(const std::string& identifier)
{
    if (identifier == kDeviceIdentifierVuD3)
        return std::make_unique<VuD3DeviceController>();
    if (identifier == kDeviceIdentifierHuemaroDisplayLite)
        return std::make_unique<VuDisplayDeviceController>();
    if (identifier == kCVDeviceIdentifierVuPro)
        return std::make_unique<VuProGen2DeviceController>();
    if (identifier == kCVDeviceIdentifierHuemaro)
        return std::make_unique<MaroDeviceController>();
    if (identifier == kCVDeviceIdentifierVuKadra)
        return std::make_unique<VuKadraDeviceController>();
    if (identifier == kCVDeviceIdentifierVuiO)
        return std::make_unique<VUIODeviceController>();
    return nullptr;
}

} // namespace

// Only two of the factory's identifiers pass this check. The other four are reachable only through
// controllerFromFactory.
bool DeviceController::isSupportedIdentifier(const std::string& identifier)
{
    return identifier == kDeviceIdentifierHuemaroDisplayLite || identifier == kDeviceIdentifierVuD3;
}

DeviceController* DeviceController::controllerForIdentifier(const std::string& identifier)
{
    return isSupportedIdentifier(identifier) ? controllerFromFactory(identifier) : nullptr;
}

DeviceController* DeviceController::controllerFromFactory(const std::string& identifier)
{
    // Controllers are never destroyed: the centre keeps calling them until exit.
    static auto* registry = new std::map<std::string, DeviceController*>;
    // One lock covers the lookup, the creation and the observer registration. Two threads asking
    // for the same identifier therefore get the same controller.
    std::lock_guard<std::mutex> lock(registryLock);
    if (const auto found = registry->find(identifier); found != registry->end())
        return found->second;
    std::unique_ptr<DeviceController> created = createController(identifier);
    // An unknown identifier leaves the map unchanged, so each later request asks the factory again
    // and gets null again.
    if (!created)
        return nullptr;
    // Ownership leaves the unique_ptr here and the controller is never deleted. The map keeps the
    // only pointer.
    DeviceController* controller = created.release();
    (*registry)[identifier] = controller;
    // Registration happens only when the controller is first made; later requests return the
    // cached pointer without registering again.
    controller->registerObservers();
    return controller;
}

} // namespace Client
} // namespace CalvoraDevice
