/*
 * Turns the broker's command responses into plain Answer values for the tests and drives a single
 * device through a TableClient. The constructor registers an observer for the device name, and
 * onResponse keeps only responses whose command targets this client's path, retaining each one in
 * arrival order until the destructor releases them. post sends a command; send and waitForAnswers
 * count stored responses per command name and wait through dispatchUntil. answers re-parses the
 * stored responses on every call.
 */
#include "TableClient.h"

#include <cstdlib>

#include "BrokerProcess.h"
#include "ClientText.h"

namespace {

std::string commandName(CVDeviceCommandResponseRef response)
{
    return text(CVDeviceCommandGetCommandName(CVDeviceCommandResponseGetCommand(response)));
}

int number(CVMeasurementColorRef colour, const char* key)
{
    const std::string value = text(CVMeasurementColorGetAttribute(colour, Text(key)));
    // A missing attribute gives -1; text that is not a number gives 0 through atoi.
    return value.empty() ? -1 : std::atoi(value.c_str());
}

std::vector<double> values(CVMeasurementColorRef colour)
{
    std::vector<double> result;
    double* copied = CVMeasurementColorCopyDoubleValues(colour);
    if (copied)
        result.assign(copied, copied + CVMeasurementColorGetNumberOfValues(colour));
    // The copied buffer is released after its values have been moved into the vector.
    CVRuntimeDeallocate(&copied);
    return result;
}

Answer answerOf(CVDeviceCommandResponseRef response)
{
    Answer answer;
    answer.code = CVDeviceCommandResponseGetCode(response);
    answer.message = text(CVDeviceCommandResponseGetMessage(response));
    const CVMeasurementSetRef set = CVDeviceCommandResponseCopyMeasurementSet(response);
    // A response without a measurement set still carries its code and message.
    if (!set)
        return answer;
    answer.measurements = CVMeasurementSetGetCount(set);
    for (size_t m = 0; m < answer.measurements; ++m) {
        const CVMeasurementRef measurement = CVMeasurementSetGetMeasurementAtIndex(set, m);
        for (size_t c = 0; c < CVMeasurementGetColorCount(measurement); ++c) {
            const CVMeasurementColorRef colour = CVMeasurementGetColorAtIndex(measurement, c);
            const std::string space = text(CVMeasurementColorGetColorSpace(colour));
            if (space == "Spectral") {
                MeasuredPatch patch;
                patch.row = number(colour, "Row");
                patch.column = number(colour, "Column");
                patch.spot = number(colour, "SpotIndex");
                patch.spectrum = values(colour);
                patch.illumination = text(CVMeasurementColorGetAttribute(colour, Text("Illumination")));
                answer.patches.push_back(patch);
            } else if (space == "Lab" && !answer.patches.empty()) {
                answer.patches.back().lab = values(colour);
            }
        }
    }
    // The set came from a Copy call, so it is released once all patches have been read.
    CVRelease(set);
    return answer;
}

void setNumber(CVMutableDictionaryRef dictionary, CVStringRef key, long long value)
{
    const CVNumberRef n = CVNumberCreateWithInteger(value);
    CVDictionarySetObjectForKey(dictionary, key, n);
    // Only the reference created here is released; the dictionary's own use is left to it.
    CVRelease(n);
}

} // namespace

TableClient::TableClient(std::string deviceName, std::string path)
    : mCentre(CVDeviceCenterGetDistributedCenter())
    , mDeviceName(std::move(deviceName))
    , mPath(std::move(path))
{
    // Passing this as the context ties the callback to this object, so the client cannot be copied
    // and must unregister before it goes away.
    CVDeviceCenterRegisterCommandResponseObserver(mCentre, this, Text(mDeviceName), &TableClient::onResponse, false);
}

TableClient::~TableClient()
{
    // Unregistering first means no callback can add a response while the stored ones are being
    // released.
    CVDeviceCenterUnregisterCommandResponseObserver(mCentre, this, Text(mDeviceName));
    for (CVDeviceCommandResponseRef response : mResponses)
        CVRelease(response);
}

void TableClient::onResponse(void* context, CVDeviceCommandResponseRef response)
{
    auto* client = static_cast<TableClient*>(context);
    // The observer is registered by device name, so responses are filtered by path to ignore other
    // devices with the same name.
    if (text(CVDeviceCommandGetDevicePath(CVDeviceCommandResponseGetCommand(response))) == client->mPath)
        client->mResponses.push_back(CVRetain(response));
}

bool TableClient::waitUntil(const std::function<bool()>& condition, double seconds)
{
    return dispatchUntil(mCentre, condition, seconds);
}

bool TableClient::post(const std::string& command, const Arguments& arguments, const NumberArguments& numbers)
{
    const CVDeviceRef target = device();
    if (!target)
        return false;
    // Text arguments are set first and numeric ones second, each in list order.
    const CVDeviceCommandRef created = CVDeviceCommandCreate(Text(command));
    for (const auto& [key, value] : arguments)
        CVDeviceCommandSetArgument(created, Text(key), Text(value));
    for (const auto& [key, value] : numbers) {
        const CVNumberRef number = CVNumberCreateWithDouble(value);
        CVDeviceCommandSetArgument(created, Text(key), number);
        CVRelease(number);
    }
    const CVReceiptRef receipt = CVDeviceSendCommand(target, created);
    CVRelease(created);
    if (!receipt)
        return false;
    CVRelease(receipt);
    return true;
}

bool TableClient::send(const std::string& command, const Arguments& arguments, const NumberArguments& numbers)
{
    // Counting before posting means an earlier response cannot satisfy the wait. For example, with
    // two stored answers the call waits for a third.
    const std::size_t before = answers(command).size();
    return post(command, arguments, numbers) && waitForAnswers(command, before + 1);
}

bool TableClient::waitForAnswers(const std::string& command, std::size_t count, double seconds)
{
    // The condition re-parses every stored response each time it is checked.
    return waitUntil([&] { return answers(command).size() >= count; }, seconds);
}

std::vector<Answer> TableClient::answers(const std::string& command) const
{
    std::vector<Answer> result;
    for (CVDeviceCommandResponseRef response : mResponses) {
        if (commandName(response) == command)
            result.push_back(answerOf(response));
    }
    return result;
}

Answer TableClient::lastAnswer(const std::string& command) const
{
    const std::vector<Answer> all = answers(command);
    // With no response, the result is a default Answer whose code is -9999.
    return all.empty() ? Answer{} : all.back();
}

CVDeviceRef TableClient::device() const
{
    return CVDeviceCenterGetDeviceByPath(mCentre, Text(mPath));
}

std::string TableClient::attribute(const std::string& key) const
{
    const CVTypeRef value = device() ? CVDeviceGetAttributeForKey(device(), Text(key)) : nullptr;
    // The result is "<absent>" both for an unknown device and for a missing key.
    return value ? text(value) : "<absent>";
}

std::vector<std::string> TableClient::modes() const
{
    std::vector<std::string> result;
    const CVArrayRef modes = device() ? CVDeviceGetModes(device()) : nullptr;
    for (size_t i = 0; modes && i < CVArrayGetCount(modes); ++i)
        result.push_back(text(CVArrayGetValueAtIndex(modes, i)));
    return result;
}

std::string TableClient::mode() const
{
    return device() ? text(CVDeviceGetMode(device())) : std::string();
}

int TableClient::calibrationStatus() const
{
    // -9999 means the device is unknown.
    return device() ? CVDeviceGetCalibrationStatus(device()) : -9999;
}

void attachHardware(const std::string& path, const std::string& deviceClass, long long productId,
                    const std::string& parentPath)
{
    const CVMutableDictionaryRef description = CVDictionaryCreate();
    CVDictionarySetObjectForKey(description, kCVHardwarePath, Text(path));
    CVDictionarySetObjectForKey(description, kCVHardwareDeviceClass, Text(deviceClass));
    CVDictionarySetObjectForKey(description, kCVHardwareParentPath, Text(parentPath));
    // The vendor ID is the same fixed value for every attach; only the product ID varies.
    setNumber(description, kCVHardwareVendorID, 0x2F3C);
    setNumber(description, kCVHardwareProductID, productId);
    CVDeviceBrokerAttachHardware(description);
    // The description is released after the broker call, which must therefore have finished with
    // it.
    CVRelease(description);
}

void detachHardware(const std::string& path)
{
    CVDeviceBrokerDetachHardware(Text(path));
}
