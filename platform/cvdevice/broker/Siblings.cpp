// Instruments that share a parent path are siblings (a measuring head mounted
// in a scanning table). A host sees only the instrument it serves, so the
// broker also tells it which siblings are attached, when it says hello and
// whenever one comes or goes, so that its plug-in can ask for them.
#include "Broker.h"
#include "Coder.h"
#include "Values.h"

#include "cvdevice/CVHardware.h"
#include "cvdevice/CVKeys.h"

namespace cvd {
namespace {

std::string parentOf(CVHardwareDeviceRef device)
{
    CVDictionaryRef properties = CVHardwareDeviceGetProperties(device);
    CVTypeRef parent = properties ? CVDictionaryGetObjectForKey(properties, kCVHardwareParentPath) : nullptr;
    return parent && CVGetTypeID(parent) == CVStringGetTypeID() ? stringText(parent) : std::string();
}

} // namespace

void Broker::sendSiblingsTo(Host& host)
{
    const std::string parent = parentOf(host.hardware);
    if (parent.empty() || host.connection < 0)
        return;
    CVArrayRef attached = CVHardwareCopyAttachedDevices();
    for (size_t i = 0; attached && i < CVArrayGetCount(attached); ++i) {
        CVHardwareDeviceRef device = CVArrayGetValueAtIndex(attached, i);
        const std::string path = stringText(CVHardwareDeviceGetPath(device));
        if (asciiCaseEqual(path, host.path) || !asciiCaseEqual(parentOf(device), parent))
            continue;
        wire::Frame frame;
        frame.type = wire::Type::HardwareAttached;
        if (encodeObject(CVHardwareDeviceGetProperties(device), frame.envelope.payload))
            queue(*connections_.at(host.connection), frame);
    }
    if (attached)
        CVRelease(attached);
}

void Broker::tellSiblingHosts(const std::string& path, const std::string& parent, CVDictionaryRef description)
{
    if (parent.empty())
        return;
    for (auto& entry : hosts_) {
        Host& host = entry.second;
        if (host.connection < 0 || host.instrumentRemoved || asciiCaseEqual(host.path, path)
            || !asciiCaseEqual(parentOf(host.hardware), parent))
            continue;
        wire::Frame frame;
        if (description) {
            frame.type = wire::Type::HardwareAttached;
            if (!encodeObject(description, frame.envelope.payload))
                continue;
        } else {
            frame.type = wire::Type::HardwareRemoved;
            frame.text = path;
        }
        queue(*connections_.at(host.connection), frame);
    }
}

} // namespace cvd
