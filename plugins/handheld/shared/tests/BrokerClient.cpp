/*
 * Drives one simulated instrument, by hardware path, as a client of the distributed device centre.
 * The constructor registers a response observer and attaches the hardware through the broker, then
 * dispatches the centre until the device connects with a serial number or reports a launch error.
 * The destructor detaches and waits for the record to vanish before unregistering. Replies for its
 * path collect in mReplies, which send waits on and which last and repliesTo search. Every
 * accessor looks the device up by path again, so it sees a host that came or went.
 */
#include "BrokerClient.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "ClientText.h"
#include "DeviceStatus.h"

namespace {

// Copies a colour's space, its values and the six attribute keys the tests check. A key with empty
// text is left out, so Colour::attribute reports it as "<absent>".
Colour colourOf(CVMeasurementColorRef colour)
{
    Colour seen;
    seen.space = text(CVMeasurementColorGetColorSpace(colour));
    const size_t count = CVMeasurementColorGetNumberOfValues(colour);
    double* values = CVMeasurementColorCopyDoubleValues(colour);
    if (values)
        seen.values.assign(values, values + count);
    // The copied array belongs to this function and is freed once its values are taken.
    CVRuntimeDeallocate(&values);
    for (const char* key : {"Range", "IlluminationMode", "Illumination", "Geometry", "Obs", "Ill"}) {
        const std::string value = text(CVMeasurementColorGetAttribute(colour, Text(key)));
        if (!value.empty())
            seen.attributes[key] = value;
    }
    return seen;
}

// A response without a measurement set gives an empty list. The copied set is released after it is
// read.
std::vector<ReadMeasurement> measurementsOf(CVDeviceCommandResponseRef response)
{
    std::vector<ReadMeasurement> result;
    const CVMeasurementSetRef set = CVDeviceCommandResponseCopyMeasurementSet(response);
    if (!set)
        return result;
    for (size_t m = 0; m < CVMeasurementSetGetCount(set); ++m) {
        const CVMeasurementRef measurement = CVMeasurementSetGetMeasurementAtIndex(set, m);
        ReadMeasurement read{text(CVMeasurementGetMode(measurement)), {}};
        for (size_t c = 0; c < CVMeasurementGetColorCount(measurement); ++c)
            read.colours.push_back(colourOf(CVMeasurementGetColorAtIndex(measurement, c)));
        result.push_back(read);
    }
    CVRelease(set);
    return result;
}

} // namespace

std::string Colour::attribute(const std::string& key) const
{
    auto it = attributes.find(key);
    // "<absent>" cannot be confused with a stored value, since colourOf never stores empty text.
    return it == attributes.end() ? "<absent>" : it->second;
}

void useBroker(const std::string& pluginFolder, const std::string& simulation)
{
    // The simulation name is put into the environment before the broker is set up, replacing any
    // value an earlier call set.
    setenv("HUEMARO_SIMULATION", simulation.c_str(), 1);
    pointAtBroker(pluginFolder);
}

BrokerClient::BrokerClient(const std::string& deviceName, const std::string& path, const std::string& kind,
                           long long productId)
    : mCentre(CVDeviceCenterGetDistributedCenter())
    , mDeviceName(deviceName)
    , mPath(path)
    , mKind(kind)
    , mProductId(productId)
{
    // The observer is registered before attach, so no reply to this device name is missed.
    CVDeviceCenterRegisterCommandResponseObserver(mCentre, this, Text(mDeviceName), &BrokerClient::onResponse, true);
    attach();
}

BrokerClient::~BrokerClient()
{
    detach();
    CVDeviceCenterUnregisterCommandResponseObserver(mCentre, this, Text(mDeviceName));
}

void BrokerClient::attach()
{
    const CVMutableDictionaryRef description = CVDictionaryCreate();
    CVDictionarySetObjectForKey(description, kCVHardwarePath, Text(mPath));
    CVDictionarySetObjectForKey(description, kCVHardwareDeviceClass, Text(mKind));
    const CVNumberRef vendor = CVNumberCreateWithInteger(0x2F3C);
    const CVNumberRef product = CVNumberCreateWithInteger(mProductId);
    CVDictionarySetObjectForKey(description, kCVHardwareVendorID, vendor);
    CVDictionarySetObjectForKey(description, kCVHardwareProductID, product);
    CVRelease(vendor);
    CVRelease(product);
    CVDeviceBrokerAttachHardware(description); // busy when the simulation attached it already
    CVRelease(description);
    // The wait also stops on a launch error, so a path without an instrument returns promptly with
    // launchErrorCode set.
    waitUntil([this] { return (connected() && !serialNumber().empty()) || launchErrorCode() != 0; });
}

void BrokerClient::detach()
{
    CVDeviceBrokerDetachHardware(Text(mPath));
    // The next client of the path would see this host's record if it stayed.
    EXPECT_TRUE(waitUntil([this] { return device() == nullptr; }, 60.0)) << mPath << " stays after its detach";
}

void BrokerClient::onResponse(void* context, CVDeviceCommandResponseRef response)
{
    auto* client = static_cast<BrokerClient*>(context);
    const CVDeviceCommandRef command = CVDeviceCommandResponseGetCommand(response);
    // The observer is per device name, so replies for another path with the same name are ignored
    // here.
    if (text(CVDeviceCommandGetDevicePath(command)) != client->mPath)
        return;
    Reply reply;
    reply.command = text(CVDeviceCommandGetCommandName(command));
    reply.code = CVDeviceCommandResponseGetCode(response);
    reply.message = text(CVDeviceCommandResponseGetMessage(response));
    // The "source" argument tells a button reading, marked "hardware", apart from a command the
    // client sent.
    reply.source = text(CVDeviceCommandGetArgument(command, Text("source")));
    if (const CVDataRef data = CVDeviceCommandResponseGetData(response))
        reply.data.assign(reinterpret_cast<const char*>(CVDataGetBytePtr(data)), CVDataGetLength(data));
    reply.measurements = measurementsOf(response);
    client->mReplies.push_back(reply);
}

bool BrokerClient::waitUntil(const std::function<bool()>& condition, double seconds)
{
    return dispatchUntil(mCentre, condition, seconds);
}

bool BrokerClient::send(const std::string& command, const Arguments& arguments, bool wait)
{
    const CVDeviceCommandRef created = CVDeviceCommandCreate(Text(command));
    for (const auto& [key, value] : arguments)
        CVDeviceCommandSetArgument(created, Text(key), Text(value));
    const CVDeviceRef target = device();
    // With no device record for the path, nothing is sent and false comes back.
    const CVReceiptRef receipt = target ? CVDeviceSendCommand(target, created) : nullptr;
    CVRelease(created);
    if (!receipt) {
        std::fprintf(stderr, "could not send %s to %s\n", command.c_str(), mPath.c_str());
        return false;
    }
    CVRelease(receipt);
    // Only replies from this point on count, and any reply with the command's name ends the wait,
    // whatever its code. With wait set to false the call returns at once.
    const std::size_t before = mReplies.size();
    return !wait || waitUntil([&] {
        for (std::size_t i = before; i < mReplies.size(); ++i) {
            if (mReplies[i].command == command)
                return true;
        }
        return false;
    });
}

Reply BrokerClient::last(const std::string& command) const
{
    for (auto it = mReplies.rbegin(); it != mReplies.rend(); ++it) {
        if (it->command == command)
            return *it;
    }
    Reply none;
    none.command = command;
    // -9999 marks that no reply to the command arrived; it is unlike any code a test expects.
    none.code = -9999;
    return none;
}

std::size_t BrokerClient::repliesTo(const std::string& command, const std::string& source) const
{
    std::size_t count = 0;
    for (const Reply& reply : mReplies)
        count += reply.command == command && (source.empty() || reply.source == source) ? 1 : 0;
    return count;
}

CVDeviceRef BrokerClient::device() const
{
    return CVDeviceCenterGetDeviceByPath(mCentre, Text(mPath));
}

bool BrokerClient::connected() const
{
    return device() && CVDeviceGetConnected(device());
}

std::string BrokerClient::attribute(const std::string& key) const
{
    const CVTypeRef value = device() ? CVDeviceGetAttributeForKey(device(), Text(key)) : nullptr;
    if (!value)
        return "<absent>";
    // A number comes back as its decimal text, so a missing key or device gives "<absent>" rather
    // than "0".
    if (CVGetTypeID(value) == kCVTypeIDNumber)
        return std::to_string(CVNumberGetInteger(value));
    return text(value);
}

std::vector<std::string> BrokerClient::listAttribute(const std::string& key) const
{
    std::vector<std::string> result;
    const CVTypeRef value = device() ? CVDeviceGetAttributeForKey(device(), Text(key)) : nullptr;
    if (value && CVGetTypeID(value) == kCVTypeIDArray) {
        for (size_t i = 0; i < CVArrayGetCount(value); ++i)
            result.push_back(text(CVArrayGetValueAtIndex(value, i)));
    } else if (value && CVGetTypeID(value) == kCVTypeIDDictionary) {
        for (size_t i = 0; i < CVDictionaryGetCount(value); ++i)
            result.push_back(text(CVDictionaryGetKeyAtIndex(value, i)) + "="
                             + (CVNumberGetBoolean(CVDictionaryGetObjectAtIndex(value, i)) ? "1" : "0"));
    }
    return result;
}

std::vector<std::string> BrokerClient::modes() const
{
    return modesOf(device());
}

std::string BrokerClient::mode() const
{
    return modeOf(device());
}

int BrokerClient::calibrationStatus() const
{
    return calibrationStatusOf(device());
}

bool BrokerClient::softwareMeasurementAvailable() const
{
    return device() && CVDeviceGetSoftwareMeasureAvailable(device());
}

std::string BrokerClient::serialNumber() const
{
    return serialNumberOf(device());
}

long long BrokerClient::launchErrorCode() const
{
    return launchErrorCodeOf(device());
}
