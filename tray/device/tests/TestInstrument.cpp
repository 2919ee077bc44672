/*
 * The constructor builds a device record, registers the hardware path as a server source and an
 * observer for commands to the device name on the distributed centre, then posts a ready status.
 * Every status change goes through postStatus, which posts the record and then pumps both centres
 * so clients see it before the test continues. Each received command is kept with its name and
 * text arguments, and retained until destruction. answer builds a response from a kept command, so
 * the test may answer in any order. The serving flag makes leave run only once.
 */
#include "TestInstrument.h"

#include <gtest/gtest.h>

namespace {

CVStringRef S(const char* text)
{
    return CVConstStringCreateWithCString(text);
}

// Gives an empty string when the value is null, is not a string, or yields no C string, so
// non-text arguments are stored as empty text rather than failing.
std::string text(CVTypeRef value)
{
    const char* bytes = value && CVGetTypeID(value) == CVStringGetTypeID()
                            ? CVStringGetCString(static_cast<CVStringRef>(value))
                            : nullptr;
    return bytes ? bytes : "";
}

} // namespace

TestInstrument::TestInstrument(const char* name, const char* hardwarePath)
    : deviceName(name)
    , path(hardwarePath)
    , record(CVDeviceCreate(S(name)))
{
    const CVDeviceCenterRef centre = CVDeviceCenterGetDistributedCenter();
    CVDeviceSetPath(record, S(hardwarePath));
    CVDeviceSetAttributeForKey(record, S("DevicePath"), S(hardwarePath));
    CVDeviceSetSerialNumber(record, S("T-0001"));
    CVDeviceSetCalibrationStatus(record, 1);
    EXPECT_EQ(CVDeviceCenterRegisterSourceNameAsServer(centre, S(hardwarePath)), kCVSuccess);
    EXPECT_EQ(CVDeviceCenterRegisterCommandObserver(centre, this, S(name), &TestInstrument::onCommand, 1), kCVSuccess);
    // Set even if a registration failed, so leave still tries to unregister both.
    serving = true;
    setReady(true);
}

TestInstrument::~TestInstrument()
{
    // Unregisters before releasing the kept commands, so no command arrives while they are being
    // released.
    leave();
    for (ReceivedCommand& command : commands)
        CVRelease(command.command);
    CVRelease(record);
}

void TestInstrument::leave()
{
    // A second call, such as the destructor's after an explicit leave, stops here.
    if (!serving)
        return;
    const CVDeviceCenterRef centre = CVDeviceCenterGetDistributedCenter();
    CVDeviceCenterUnregisterCommandObserver(centre, this, S(deviceName.c_str()));
    CVDeviceCenterUnregisterSourceNameAsServer(centre, S(path.c_str()));
    serving = false;
    // Pumping lets clients see the device go away before the test goes on.
    pumpFramework();
}

void TestInstrument::setMode(const char* mode)
{
    CVDeviceSetMode(record, S(mode));
    postStatus();
}

void TestInstrument::setModes(std::initializer_list<const char*> modes)
{
    const CVMutableArrayRef array = CVArrayCreate();
    for (const char* mode : modes)
        CVArrayAppendValue(array, S(mode));
    CVDeviceSetModes(record, array);
    CVRelease(array);
    postStatus();
}

void TestInstrument::setAttribute(const char* key, const char* value)
{
    // A null value is passed on as a null attribute value, not as an empty string.
    CVDeviceSetAttributeForKey(record, S(key), value ? S(value) : nullptr);
    postStatus();
}

void TestInstrument::setReady(bool ready)
{
    // Ready sets available, enabled and connected together; false clears all three.
    CVDeviceSetAvailable(record, ready);
    CVDeviceSetEnabled(record, ready);
    CVDeviceSetConnected(record, ready);
    postStatus();
}

void TestInstrument::postStatus()
{
    EXPECT_EQ(CVDevicePostStatus(record), kCVSuccess);
    pumpFramework();
}

void TestInstrument::onCommand(void* context, CVDeviceCommandRef command)
{
    // The context is the this pointer given at registration.
    auto* self = static_cast<TestInstrument*>(context);
    ReceivedCommand received;
    received.name = text(CVDeviceCommandGetCommandName(command));
    const CVDictionaryRef arguments = CVDeviceCommandGetArguments(command);
    // A null argument dictionary counts as zero arguments.
    for (size_t i = 0, count = arguments ? CVDictionaryGetCount(arguments) : 0; i < count; ++i)
        received.arguments[text(CVDictionaryGetKeyAtIndex(arguments, i))] =
            text(CVDictionaryGetObjectAtIndex(arguments, i));
    // Retained so answer can build a response from it later; the destructor releases it.
    received.command = static_cast<CVDeviceCommandRef>(CVRetain(command));
    self->commands.push_back(std::move(received));
}

void TestInstrument::answer(std::size_t index, int code, CVMeasurementSetRef set, CVDataRef data)
{
    // ASSERT in a void function returns at once, so no response is built from an index past the
    // kept commands.
    ASSERT_LT(index, commands.size());
    const CVDeviceCommandResponseRef response = CVDeviceCommandResponseCreate(commands[index].command);
    CVDeviceCommandResponseSetCode(response, code);
    if (set)
        CVDeviceCommandResponseSetMeasurementSet(response, set);
    if (data)
        CVDeviceCommandResponseSetData(response, data);
    EXPECT_EQ(CVDeviceCommandResponsePost(response), kCVSuccess);
    CVRelease(response);
    pumpFramework();
}

std::vector<std::string> TestInstrument::names() const
{
    std::vector<std::string> result;
    for (const ReceivedCommand& command : commands)
        result.push_back(command.name);
    return result;
}

CVDeviceCenterRef clientCentre()
{
    static const CVDeviceCenterRef centre = CVDeviceCenterCreateWithProcessIdentifier(4242);
    return centre;
}

void pumpFramework()
{
    // Each turn runs the server centre, the client centre and the client callbacks; it stops at
    // the first turn where nothing ran, and 1000 turns bound a loop that keeps producing work. A
    // negative dispatch count counts as zero.
    for (int turn = 0; turn < 1000; ++turn) {
        int ran = CVDeviceCenterRunLoopOnce(CVDeviceCenterGetDistributedCenter());
        ran += CVDeviceCenterRunLoopOnce(clientCentre());
        const int dispatched = CVDeviceCenterDispatchClientCallbacks(clientCentre());
        ran += dispatched > 0 ? dispatched : 0;
        if (ran <= 0)
            return;
    }
}

CVMeasurementSetRef makeMeasurementSet(const std::vector<std::pair<const char*, std::vector<double>>>& colours)
{
    const CVMeasurementSetRef set = CVMeasurementSetCreate();
    const CVMeasurementRef measurement = CVMeasurementCreate(S("SingleEmission"));
    for (const auto& [space, values] : colours) {
        const CVMeasurementColorRef colour = CVMeasurementColorCreate(S(space));
        // Each colour and then the measurement are released right after being added, so the caller
        // releases only the returned set.
        CVMeasurementColorSetDoubleValues(colour, values.data(), values.size());
        CVMeasurementAddColor(measurement, colour);
        CVRelease(colour);
    }
    CVMeasurementSetAddMeasurement(set, measurement);
    CVRelease(measurement);
    return set;
}
