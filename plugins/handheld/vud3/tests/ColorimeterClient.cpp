#include "ColorimeterClient.h"

#include <algorithm>
#include <cstdio>

#include "DeviceStatus.h"

namespace {

std::string commandName(CVDeviceCommandResponseRef response)
{
    return text(CVDeviceCommandGetCommandName(CVDeviceCommandResponseGetCommand(response)));
}

void setNumber(CVMutableDictionaryRef dictionary, CVStringRef key, int64_t value)
{
    const CVNumberRef number = CVNumberCreateWithInteger(value);
    CVDictionarySetObjectForKey(dictionary, key, number);
    CVRelease(number);
}

} // namespace

ColorimeterClient::ColorimeterClient(CVDeviceCenterRef centre, bool ownsCentre, std::string deviceName,
                                     std::string path)
    : mCentre(centre)
    , mOwnsCentre(ownsCentre)
    , mDeviceName(std::move(deviceName))
    , mPath(std::move(path))
{
    const Text name(mDeviceName);
    CVDeviceCenterRegisterCommandResponseObserver(mCentre, this, name, &ColorimeterClient::onResponse, false);
    CVDeviceCenterRegisterDeviceObserver(mCentre, this, name, &ColorimeterClient::onDevice);
}

ColorimeterClient::~ColorimeterClient()
{
    const Text name(mDeviceName);
    CVDeviceCenterUnregisterCommandResponseObserver(mCentre, this, name);
    CVDeviceCenterUnregisterDeviceObserver(mCentre, this, name);
    for (CVDeviceCommandResponseRef response : mResponses)
        CVRelease(response);
    if (mOwnsCentre)
        CVRelease(mCentre);
}

void ColorimeterClient::onResponse(void* context, CVDeviceCommandResponseRef response)
{
    auto* client = static_cast<ColorimeterClient*>(context);
    if (text(CVDeviceCommandGetDevicePath(CVDeviceCommandResponseGetCommand(response))) == client->mPath)
        client->mResponses.push_back(CVRetain(response));
}

void ColorimeterClient::onDevice(void* context, CVDeviceRef device, int change)
{
    auto* client = static_cast<ColorimeterClient*>(context);
    if (change == kCVDeviceChangeUpdated && text(CVDeviceGetPath(device)) == client->mPath)
        ++client->mStatusCount;
}

bool ColorimeterClient::sendAndWait(CVDeviceCommandRef command)
{
    const std::string name = text(CVDeviceCommandGetCommandName(command));
    const CVDeviceRef target = device();
    const CVReceiptRef receipt = target ? CVDeviceSendCommand(target, command) : nullptr;
    CVRelease(command);
    if (!receipt) {
        std::fprintf(stderr, "could not send %s to %s\n", name.c_str(), mPath.c_str());
        return false;
    }
    CVRelease(receipt);
    const std::size_t before = mResponses.size();
    return waitUntil([&] {
        for (std::size_t i = before; i < mResponses.size(); ++i) {
            if (commandName(mResponses[i]) == name)
                return true;
        }
        return false;
    });
}

bool ColorimeterClient::send(const std::string& command, const Arguments& arguments)
{
    const CVDeviceCommandRef created = CVDeviceCommandCreate(Text(command));
    for (const auto& [key, value] : arguments)
        CVDeviceCommandSetArgument(created, Text(key), Text(value));
    return sendAndWait(created);
}

bool ColorimeterClient::sendNumberAttribute(const std::string& key, double value)
{
    const CVDeviceCommandRef command = CVDeviceCommandCreate(Text("SetAttribute"));
    const CVNumberRef number = CVNumberCreateWithDouble(value);
    CVDeviceCommandSetArgument(command, Text("key"), Text(key));
    CVDeviceCommandSetArgument(command, Text("value"), number);
    CVRelease(number);
    return sendAndWait(command);
}

CVDeviceCommandResponseRef ColorimeterClient::lastResponse(const std::string& command) const
{
    for (auto it = mResponses.rbegin(); it != mResponses.rend(); ++it) {
        if (commandName(*it) == command)
            return *it;
    }
    return nullptr;
}

int ColorimeterClient::lastCode(const std::string& command) const
{
    const CVDeviceCommandResponseRef response = lastResponse(command);
    return response ? CVDeviceCommandResponseGetCode(response) : -9999;
}

std::string ColorimeterClient::lastMessage(const std::string& command) const
{
    const CVDeviceCommandResponseRef response = lastResponse(command);
    return response ? text(CVDeviceCommandResponseGetMessage(response)) : std::string();
}

std::vector<MeasuredColour> ColorimeterClient::measuredColours(std::string* mode) const
{
    std::vector<MeasuredColour> colours;
    const CVDeviceCommandResponseRef response = lastResponse("Measure");
    const CVMeasurementSetRef set = response ? CVDeviceCommandResponseCopyMeasurementSet(response) : nullptr;
    if (!set)
        return colours;
    if (CVMeasurementSetGetCount(set) == 1) {
        const CVMeasurementRef measurement = CVMeasurementSetGetMeasurementAtIndex(set, 0);
        if (mode)
            *mode = text(CVMeasurementGetMode(measurement));
        const Text units("LuminanceUnits");
        for (size_t i = 0; i < CVMeasurementGetColorCount(measurement); ++i) {
            const CVMeasurementColorRef colour = CVMeasurementGetColorAtIndex(measurement, i);
            MeasuredColour seen{
                text(CVMeasurementColorGetColorSpace(colour)), {}, text(CVMeasurementColorGetAttribute(colour, units))};
            const size_t count = CVMeasurementColorGetNumberOfValues(colour);
            double* values = CVMeasurementColorCopyDoubleValues(colour);
            if (values)
                seen.values.assign(values, values + count);
            CVRuntimeDeallocate(&values);
            colours.push_back(seen);
        }
    }
    CVRelease(set);
    return colours;
}

CVDeviceRef ColorimeterClient::device() const
{
    return CVDeviceCenterGetDeviceByPath(mCentre, Text(mPath));
}

std::string ColorimeterClient::attribute(const std::string& key) const
{
    const CVTypeRef value = device() ? CVDeviceGetAttributeForKey(device(), Text(key)) : nullptr;
    if (!value)
        return "<absent>";
    if (CVGetTypeID(value) == kCVTypeIDNumber) {
        char number[64];
        std::snprintf(number, sizeof number, "%g", CVNumberGetDouble(value));
        return number;
    }
    return text(value);
}

std::vector<std::string> ColorimeterClient::modes() const
{
    return modesOf(device());
}

std::string ColorimeterClient::mode() const
{
    return modeOf(device());
}

int ColorimeterClient::calibrationStatus() const
{
    return calibrationStatusOf(device());
}

std::string ColorimeterClient::serialNumber() const
{
    return serialNumberOf(device());
}

std::size_t ColorimeterClient::callsOf(const std::vector<std::string>& functions) const
{
    std::size_t count = 0;
    for (const vud3sim::CallRecord& call : vud3sim::callLog()) {
        if (call.path == mPath && std::find(functions.begin(), functions.end(), call.function) != functions.end())
            ++count;
    }
    return count;
}

CVDictionaryRef colorimeterHardware(const std::string& path)
{
    const CVMutableDictionaryRef description = CVDictionaryCreate();
    CVDictionarySetObjectForKey(description, kCVHardwarePath, Text(path));
    CVDictionarySetObjectForKey(description, kCVHardwareDeviceClass, Text("vud3"));
    setNumber(description, kCVHardwareVendorID, 0x2F3C);
    setNumber(description, kCVHardwareProductID, 8200);
    return description;
}

std::string modulePathFor(const std::string& deviceName)
{
    return deviceName == "HuemaroDisplayLite" ? DISPLAY_LITE_MODULE : VUD3_MODULE;
}
