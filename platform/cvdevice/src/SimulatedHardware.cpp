// The simulation's instruments as the hardware source.
//
// Each instrument is described with its hardware path, its kind as the device
// class, its serial number, and USB-like ids: the vendor id kSimulatedVendorID
// and a product id per kind (options "vendorId", "productId" override them;
// option "parentPath" names the hub shared with sibling instruments).
#include <atomic>
#include <cstdlib>
#include <mutex>

#include "HardwareSource.h"
#include "sim/module_loader.h"
#include "cvdevice/CVHardware.h"
#include "cvdevice/CVKeys.h"
#include "cvdevice/CVLog.h"
#include "cvdevice/CVValues.h"

namespace cvd {
namespace {

constexpr int64_t kSimulatedVendorID = 0x2F3C;

int64_t productIDForKind(const std::string& kind)
{
    if (kind == "VuPro")
        return 8192;
    if (kind == "VuIO")
        return 8196;
    if (kind == "vud3")
        return 8200;
    if (kind == "VuKadra")
        return 8204;
    if (kind == "Huemaro")
        return 8208;
    return -1;
}

int64_t optionNumber(const huemaro::sim::SimulationModule& module, int instrument, const char* key, int64_t fallback)
{
    const char* text = module.instrumentOption(instrument, key);
    if (!text)
        return fallback;
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 0);
    return end != text ? value : fallback;
}

void setString(CVMutableDictionaryRef description, CVStringRef key, const std::string& value)
{
    CVStringRef text = CVStringCreateWithCString(value.c_str());
    CVDictionarySetObjectForKey(description, key, text);
    CVRelease(text);
}

void setNumber(CVMutableDictionaryRef description, CVStringRef key, int64_t value)
{
    CVNumberRef number = CVNumberCreateWithInteger(value);
    CVDictionarySetObjectForKey(description, key, number);
    CVRelease(number);
}

std::atomic<bool> fromBroker{false};

void attachSimulatedInstruments()
{
    if (fromBroker || !std::getenv("HUEMARO_SIMULATION"))
        return;
    std::string message;
    const huemaro::sim::SimulationModule* module = huemaro::sim::simulationModule(message);
    char text[512] = {};
    if (module && module->open(text, sizeof text) < 0)
        message = text;
    if (!module || !message.empty()) {
        CVLogError("hardware: the simulation cannot be used: %s\n", message.c_str());
        return;
    }
    for (int index = 0; index < module->instrumentCount(); ++index) {
        HsimInstrument instrument{};
        if (module->instrument(index, &instrument) != 0 || !instrument.attached)
            continue;
        CVMutableDictionaryRef description = CVDictionaryCreate();
        setString(description, kCVHardwarePath, instrument.hardwarePath);
        setString(description, kCVHardwareDeviceClass, instrument.kind);
        setString(description, kCVHardwareSerialNumber, instrument.serial);
        setNumber(description, kCVHardwareVendorID, optionNumber(*module, index, "vendorId", kSimulatedVendorID));
        setNumber(description, kCVHardwareProductID,
                  optionNumber(*module, index, "productId", productIDForKind(instrument.kind)));
        if (const char* parent = module->instrumentOption(index, "parentPath"))
            setString(description, kCVHardwareParentPath, parent);
        CVResult result = attachHardware(description);
        if (result != kCVSuccess)
            CVLogError("hardware: simulated instrument %s not attached (%d)\n", instrument.hardwarePath, result);
        CVRelease(description);
    }
}

} // namespace

void takeHardwareFromBroker()
{
    fromBroker = true;
}

void ensureHardwareSource()
{
    static std::once_flag once;
    std::call_once(once, attachSimulatedInstruments);
}

} // namespace cvd
