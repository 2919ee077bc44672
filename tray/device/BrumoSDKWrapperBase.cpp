/*
 * Drives the devices of a colour-measurement framework through one command queue per type. A call
 * such as measure builds a framework command and hands it to sendCommand, which queues it and
 * calls processQueue. processQueue sends the queue head only when the type's device exists and no
 * receipt is held for that type, and it starts the type's response timer. The answer comes through
 * commandResponseCallback, is matched to a type by its receipt, and is ended with finishInFlight;
 * it then goes to answerReceived before the next command is sent. Timeouts resend the head, and
 * device callbacks restart or abandon queues. registerObservers must run before any device is
 * found.
 */
#include "device/BrumoSDKWrapperBase.h"

#include "device/CVMeasurementSetWrapper.h"

#include "ClientCallbackDispatch.h"
#include "LogLine.h"
#include "Common/Logger.h"

#include <cvdevice/CVCommand.h>
#include <cvdevice/CVDeviceCenter.h>
#include <cvdevice/CVDeviceRecord.h>
#include <cvdevice/CVValues.h>

inline namespace HuemaroTray {

namespace {

const char kSourceName[] = "HuemaroBellunTray";
// Every device name the layer addresses: it hears the answers of each.
const char* const kObservedDevices[] = {"vud3", "Vu Display", "Vu Pro", "Huemaro"};
// The types the layer addresses, each with a queue of its own.
const int kAddressedTypes[] = {DialSpectrophotometer,     VuDisplayColorimeter,      VuDisplayColorimeterType2,
                               VuDisplayColorimeterType3, HandheldSpectrophotometer, DisplayColorimeter};

CVStringRef constText(const char* text)
{
    return CVConstStringCreateWithCString(text);
}

// A null string, or one without a C string, gives a null QString.
QString text(CVStringRef string)
{
    const char* bytes = string ? CVStringGetCString(string) : nullptr;
    return bytes ? QString::fromUtf8(bytes) : QString();
}

// The framework device name of a type, or null.
const char* frameworkDeviceName(int type, bool brumoDevice)
{
    // DialSpectrophotometer maps to "Huemaro" only when brumoDevice is set, and otherwise to "Vu
    // Pro", the same device as HandheldSpectrophotometer; the three colorimeter types share "Vu
    // Display".
    switch (type) {
    case DialSpectrophotometer:
        return brumoDevice ? "Huemaro" : "Vu Pro";
    case VuDisplayColorimeter:
    case VuDisplayColorimeterType2:
    case VuDisplayColorimeterType3:
        return "Vu Display";
    case HandheldSpectrophotometer:
        return "Vu Pro";
    case DisplayColorimeter:
        return "vud3";
    default:
        return nullptr;
    }
}

} // namespace

BrumoSDKWrapperBase::BrumoSDKWrapperBase(CVDeviceCenterRef frameworkCentre)
    : centre(frameworkCentre)
{
    // Lets MeasurementDevice travel through queued signal connections such as
    // sgMeasurementSetReceived.
    qRegisterMetaType<MeasurementDevice>("MeasurementDevice");
    // Types 0 to 19 start with an explicit null receipt, meaning nothing in flight; inFlight.value
    // gives null for other types too.
    for (int type = 0; type < 20; ++type)
        inFlight.insert(type, nullptr);
}

BrumoSDKWrapperBase::~BrumoSDKWrapperBase()
{
    // Cleared first, so a device callback arriving during teardown is dropped by
    // deviceObserverCallback.
    observerCallbacksEnabled = false;
    if (registered)
        unregisterFromCentre();
    // The layer holds one reference to each receipt and to each queued command, including a head
    // whose command is in flight.
    for (CVReceiptRef receipt : qAsConst(inFlight))
        if (receipt)
            CVRelease(receipt);
    for (const QList<CVDeviceCommandRef>& queue : qAsConst(queues))
        for (CVDeviceCommandRef command : queue)
            CVRelease(command);
}

// Maps a name back to a single type: "Vu Display" gives only VuDisplayColorimeter, although three
// types share that device; typesOfDeviceName gives all of them.
int BrumoSDKWrapperBase::typeForDeviceName(const QString& name)
{
    if (name == QLatin1String("Vu Display"))
        return VuDisplayColorimeter;
    if (name == QLatin1String("Huemaro"))
        return DialSpectrophotometer;
    if (name == QLatin1String("Vu Pro"))
        return HandheldSpectrophotometer;
    if (name == QLatin1String("vud3"))
        return DisplayColorimeter;
    return NoMeasurementDevice;
}

CVDeviceCenterRef BrumoSDKWrapperBase::frameworkCentre() const
{
    // A null centre at construction means the distributed centre, which is looked up on every
    // call.
    return centre ? centre : CVDeviceCenterGetDistributedCenter();
}

CVDeviceRef BrumoSDKWrapperBase::getDeviceByType(int type)
{
    // Before registerObservers no device is returned, so processQueue leaves commands waiting.
    if (!registered)
        return nullptr;
    // Only DialSpectrophotometer consults useBrumoDevice; when that is false, Dial and Handheld
    // both resolve to the "Vu Pro" device.
    const char* name = frameworkDeviceName(type, type == DialSpectrophotometer && useBrumoDevice());
    return name ? CVDeviceCenterGetDeviceByName(frameworkCentre(), constText(name)) : nullptr;
}

void BrumoSDKWrapperBase::registerWithCentre()
{
    for (const char* name : kObservedDevices)
        CVDeviceCenterRegisterDeviceObserver(frameworkCentre(), this, constText(name),
                                             &BrumoSDKWrapperBase::deviceObserverCallback);
}

int BrumoSDKWrapperBase::registerResponseObservers()
{
    int result = 0;
    for (const char* name : kObservedDevices) {
        const int registeredName = CVDeviceCenterRegisterCommandResponseObserver(
            frameworkCentre(), this, constText(name), &BrumoSDKWrapperBase::commandResponseCallback, observerOption);
        // Every name is registered even after a nonzero result; result keeps the first nonzero
        // value, so 0 means every registration returned 0.
        if (result == 0)
            result = registeredName;
    }
    return result;
}

void BrumoSDKWrapperBase::unregisterFromCentre()
{
    for (const char* name : kObservedDevices) {
        CVDeviceCenterUnregisterDeviceObserver(frameworkCentre(), this, constText(name));
        CVDeviceCenterUnregisterCommandResponseObserver(frameworkCentre(), this, constText(name));
    }
}

QList<int> BrumoSDKWrapperBase::typesOfDeviceName(const QString& name)
{
    QList<int> types;
    // One name can give several types: "Vu Display" yields the three colorimeter types, and "Vu
    // Pro" yields HandheldSpectrophotometer, plus DialSpectrophotometer when useBrumoDevice is
    // false. An unknown name gives an empty list.
    for (int type : kAddressedTypes) {
        const char* typeName = frameworkDeviceName(type, type == DialSpectrophotometer && useBrumoDevice());
        if (typeName && name == QLatin1String(typeName))
            types.append(type);
    }
    return types;
}

int BrumoSDKWrapperBase::registerObservers()
{
    const CVDeviceCenterRef frameworkCenter = frameworkCentre();
    CVDeviceCenterRegisterSourceName(frameworkCenter, constText(kSourceName));
    // Callbacks then run on this thread, from the Qt event loop.
    CalvoraDevice::dispatchClientCallbacksOnThisThread(frameworkCenter);
    registerWithCentre();
    const int result = registerResponseObservers();
    // Set whatever the response registration returned; from here on getDeviceByType looks devices
    // up, so queued commands can be sent.
    registered = true;
    return result;
}

void BrumoSDKWrapperBase::setResponseObserverOption(bool option)
{
    // An unchanged option does nothing; before registration a new value is only stored, for
    // registerObservers to use.
    if (option == observerOption)
        return;
    observerOption = option;
    if (!registered)
        return;
    // After registration the option takes effect only by removing and re-adding both observers for
    // every name.
    unregisterFromCentre();
    logInfo(QStringLiteral("    Doing a CVDeviceCenterRegisterDeviceObserver and "
                           "CVDeviceCenterRegisterCommandResponseObserver"));
    registerWithCentre();
    registerResponseObservers();
}

bool BrumoSDKWrapperBase::responseObserverOption()
{
    return observerOption;
}

bool BrumoSDKWrapperBase::isAvailable(int type)
{
    const CVDeviceRef device = getDeviceByType(type);
    // False when the layer is not registered or the type has no device; isEnabled and isConnected
    // behave the same way.
    return device && CVDeviceGetAvailable(device);
}

bool BrumoSDKWrapperBase::isEnabled(int type)
{
    const CVDeviceRef device = getDeviceByType(type);
    return device && CVDeviceGetEnabled(device);
}

bool BrumoSDKWrapperBase::isConnected(int type)
{
    const CVDeviceRef device = getDeviceByType(type);
    return device && CVDeviceGetConnected(device);
}

int BrumoSDKWrapperBase::calibrationStatus(int type)
{
    const CVDeviceRef device = getDeviceByType(type);
    // 0 also when no device is found.
    return device ? CVDeviceGetCalibrationStatus(device) : 0;
}

QString BrumoSDKWrapperBase::mode(int type)
{
    const CVDeviceRef device = getDeviceByType(type);
    return device ? text(CVDeviceGetMode(device)) : QString();
}

QStringList BrumoSDKWrapperBase::getModes(int type)
{
    QStringList modes;
    const CVDeviceRef device = getDeviceByType(type);
    const CVArrayRef array = device ? CVDeviceGetModes(device) : nullptr;
    // No device, or no mode array, gives a count of 0 and an empty list.
    for (size_t i = 0, count = array ? CVArrayGetCount(array) : 0; i < count; ++i)
        modes.append(text(static_cast<CVStringRef>(CVArrayGetValueAtIndex(array, i))));
    return modes;
}

QString BrumoSDKWrapperBase::serialNumber(int type)
{
    const CVDeviceRef device = getDeviceByType(type);
    return device ? text(CVDeviceGetSerialNumber(device)) : QString();
}

CVDeviceCommandRef BrumoSDKWrapperBase::createCommand(const char* name)
{
    return CVDeviceCommandCreate(constText(name));
}

bool BrumoSDKWrapperBase::enable(int type)
{
    // The result reports queuing, not the device's answer: true even when the device is absent and
    // the command waits.
    return sendCommand(type, createCommand("Enable"));
}

bool BrumoSDKWrapperBase::disable(int type)
{
    return sendCommand(type, createCommand("Disable"));
}

bool BrumoSDKWrapperBase::measure(int type)
{
    return sendCommand(type, createCommand("Measure"));
}

bool BrumoSDKWrapperBase::calibrate(int type)
{
    return sendCommand(type, createCommand("Calibrate"));
}

bool BrumoSDKWrapperBase::setMode(const QString& mode, int type)
{
    const CVDeviceCommandRef command = createCommand("SetMode");
    // The mode travels as UTF-8; the layer's reference to the string is released once it is set as
    // the "Mode" argument.
    const CVStringRef value = CVStringCreateWithCString(mode.toUtf8().constData());
    CVDeviceCommandSetArgument(command, constText("Mode"), value);
    CVRelease(value);
    return sendCommand(type, command);
}

bool BrumoSDKWrapperBase::setScreenType(int type)
{
    // Only VuDisplayColorimeterType3 gets screen settings; any other type returns false and queues
    // nothing.
    if (type != VuDisplayColorimeterType3)
        return false;
    const CVDeviceCommandRef screenType = createCommand("SetScreenType");
    CVDeviceCommandSetArgument(screenType, constText("value"), constText("CRT"));
    const CVDeviceCommandRef measureType = createCommand("SetDisplayMeasureType");
    CVDeviceCommandSetArgument(measureType, constText("value"), constText("tmpDisplayMeasureLCD020"));
    // SetScreenType is queued first, so it is sent first. The second sendCommand is the left
    // operand of &&, so it always runs and takes its command even when the first was refused; the
    // result is true only when both were queued.
    const bool screenTypeQueued = sendCommand(VuDisplayColorimeterType3, screenType);
    return sendCommand(VuDisplayColorimeterType3, measureType) && screenTypeQueued;
}

bool BrumoSDKWrapperBase::sendCommand(int type, CVDeviceCommandRef command)
{
    if (!command)
        return false;
    // operator[] creates an empty queue for a type seen for the first time.
    QList<CVDeviceCommandRef>& queue = queues[type];
    const QString name = text(CVDeviceCommandGetCommandName(command));
    // With 32 commands waiting, a 33rd is released and refused.
    if (queue.size() >= kMaximumQueueLength) {
        // An absent device must not make the queue grow without end.
        logError(HUEMARO_SOURCE_POSITION,
                 QStringLiteral("Command queue full, dropping cmd %1 for device type %2").arg(name).arg(type));
        CVRelease(command);
        return false;
    }
    queue.append(command);
    logInfo(QStringLiteral("BrumoSDKWrapperBase::sendCommand() Queued cmd %1 [%2]   Queue size %3")
                .arg(name)
                .arg(reinterpret_cast<quintptr>(command), 8, 16, QLatin1Char('0'))
                .arg(queue.size()));
    // Sends at once when possible; otherwise the new command waits at the back of the queue.
    processQueue(type);
    return true;
}

void BrumoSDKWrapperBase::processQueue(int type)
{
    QList<CVDeviceCommandRef>& queue = queues[type];
    // The loop continues only past commands the framework refuses; every other exit leaves the
    // queue as it is.
    while (!queue.isEmpty()) {
        const CVDeviceRef device = getDeviceByType(type);
        // Without a device the queue waits; a later device callback that is not a removal calls
        // processQueue again.
        if (!device) {
            logError(HUEMARO_SOURCE_POSITION, QStringLiteral("Failed to get device"));
            return;
        }
        if (inFlight.value(type))
            return;
        // The head stays queued while it is in flight, so a resend after a timeout sends the same
        // command; finishInFlight removes it.
        const CVDeviceCommandRef head = queue.first();
        const CVReceiptRef receipt = CVDeviceSendCommand(device, head);
        if (receipt) {
            inFlight[type] = receipt; // a new reference: the layer's
            lastSentType = type;
            // Each send, resends included, gets its own 20000 ms.
            responseTimer(type).start(kResponseTimeoutMilliseconds);
            return;
        }
        // The framework refused the command itself: it would never be answered.
        logError(HUEMARO_SOURCE_POSITION,
                 QStringLiteral("Failed to send cmd %1").arg(text(CVDeviceCommandGetCommandName(head))));
        // The refused head is dropped and reported, and the loop then tries the next command.
        CVRelease(queue.takeFirst());
        emit sgMeasurementError(kCommandNotSent);
    }
}

DeviceTimer& BrumoSDKWrapperBase::responseTimer(int type)
{
    // Created on first use and kept for the layer's lifetime; the timer's callback captures this
    // and the type.
    std::unique_ptr<DeviceTimer>& timer = responseTimers[type];
    if (!timer)
        timer = deviceClock().createTimer([this, type] { onDeviceResponseTimeout(type); });
    return *timer;
}

void BrumoSDKWrapperBase::finishInFlight(int type)
{
    // The receipt is released only when one is held, but the head is dropped either way.
    if (CVReceiptRef receipt = inFlight.value(type)) {
        CVRelease(receipt);
        inFlight[type] = nullptr;
    }
    QList<CVDeviceCommandRef>& queue = queues[type];
    if (!queue.isEmpty())
        CVRelease(queue.takeFirst());
    responseTimer(type).stop();
    // The next command of the type gets the full number of resends.
    resends[type] = 0;
}

void BrumoSDKWrapperBase::onDeviceResponseTimeout(int type)
{
    CVReceiptRef receipt = inFlight.value(type);
    // No receipt means the answer already came or the command was given up, so a stale timeout
    // does nothing.
    if (!receipt)
        return;
    // With kMaximumResends at 3, timeouts at counts 0, 1 and 2 each resend, and the fourth timeout
    // gives up. A command is therefore sent at most four times, over about 80 seconds.
    if (resends.value(type) < kMaximumResends) {
        logError(HUEMARO_SOURCE_POSITION, QStringLiteral("Device response timeout, resending command"));
        // Once the receipt is dropped, a late answer to the old send matches no type in
        // onControlResponseCallbackImpl.
        CVRelease(receipt);
        inFlight[type] = nullptr;
        ++resends[type];
    } else {
        logError(HUEMARO_SOURCE_POSITION, QStringLiteral("Device response timeout, giving up the command"));
        finishInFlight(type);
        emit sgMeasurementError(kResponseTimedOut);
    }
    // The head, not removed by a resend, goes out again with a new receipt.
    processQueue(type);
}

void BrumoSDKWrapperBase::deviceObserverCallback(void* context, CVDeviceRef device, int change)
{
    auto* self = static_cast<BrumoSDKWrapperBase*>(context);
    // Callbacks that arrive once destruction has begun stop here.
    if (self->observerCallbacksEnabled)
        self->onDeviceCallbackImpl(device, change);
}

void BrumoSDKWrapperBase::onDeviceCallbackImpl(CVDeviceRef device, int change)
{
    // Every type that the device serves: several share one device.
    for (int type : typesOfDeviceName(text(CVDeviceGetName(device)))) {
        // A removed device with nothing in flight leaves its queue untouched, so commands keep
        // waiting for the device's return.
        if (change == kCVDeviceChangeRemoved && inFlight.value(type)) {
            // Its answer will never come: give the command up at once.
            logError(HUEMARO_SOURCE_POSITION, QStringLiteral("Device gone with a command in flight"));
            finishInFlight(type);
            emit sgMeasurementError(kDeviceGone);
        } else if (change != kCVDeviceChangeRemoved) {
            // Commands that waited for the device go out now.
            processQueue(type);
        }
    }
    // Emitted for every callback, even when the name matches no addressed type.
    emit sgDeviceState();
}

void BrumoSDKWrapperBase::commandResponseCallback(void* context, CVDeviceCommandResponseRef response)
{
    auto* self = static_cast<BrumoSDKWrapperBase*>(context);
    const CVDeviceCommandRef command = CVDeviceCommandResponseCopyCommand(response);
    if (!command) {
        self->logError(HUEMARO_SOURCE_POSITION, QStringLiteral("Control Response Callback bad command ref"));
        return;
    }
    // The device name travels as the command's "Device" argument and is used only when it is a
    // framework string.
    const CVTypeRef device = CVDeviceCommandGetArgument(command, constText("Device"));
    const QString deviceName =
        device && CVGetTypeID(device) == CVStringGetTypeID() ? text(static_cast<CVStringRef>(device)) : QString();
    if (deviceName.isEmpty()) {
        self->logError(HUEMARO_SOURCE_POSITION, QStringLiteral("Control Response Callback bad device type"));
    } else {
        // The extra reference keeps the response alive while the handlers, including emitted
        // signals, use it.
        CVRetain(response);
        self->onControlResponseCallbackImpl(response, deviceName);
        CVRelease(response);
    }
    CVRelease(command);
}

bool BrumoSDKWrapperBase::onControlResponseCallbackImpl(CVDeviceCommandResponseRef response, const QString& deviceName)
{
    const CVDeviceCommandRef command = CVDeviceCommandResponseCopyCommand(response);
    if (!command) {
        logError(HUEMARO_SOURCE_POSITION, QStringLiteral("Control Response Callback impl. bad command in response"));
        return false;
    }
    // The answer belongs to the type of the device whose command it ends,
    // whichever of the types sharing the device sent it.
    int type = NoMeasurementDevice;
    // For example, a "Vu Display" answer checks all three colorimeter types; the type whose
    // receipt equals the answer's receipt takes it.
    for (int candidate : typesOfDeviceName(deviceName)) {
        const CVReceiptRef expected = inFlight.value(candidate);
        if (expected && CVEqual(CVDeviceCommandGetReceipt(command), expected))
            type = candidate;
    }
    if (type == NoMeasurementDevice) {
        // Another client's command, or a late answer to an earlier send.
        CVRelease(command);
        return false;
    }
    // Finished before answerReceived, so the handler sees no command in flight for the type.
    finishInFlight(type);
    // The name is read before the command is released.
    const QString name = text(CVDeviceCommandGetCommandName(command));
    CVRelease(command);
    const bool accepted = answerReceived(type, name, response);
    // A failed command must not stall the commands behind it.
    processQueue(type);
    return accepted;
}

bool BrumoSDKWrapperBase::answerReceived(int type, const QString& command, CVDeviceCommandResponseRef response)
{
    // Answers to any command other than Measure count as used and emit nothing.
    if (command != QLatin1String("Measure"))
        return true;
    const int code = CVDeviceCommandResponseGetCode(response);
    // A nonzero instrument code is passed on unchanged, apart from the layer's own negative codes.
    if (code != 0) {
        logError(HUEMARO_SOURCE_POSITION, QStringLiteral("Got %1 error code from the Measure command.").arg(code));
        emit sgMeasurementError(code);
        return false;
    }
    const CVMeasurementSetRef set = CVDeviceCommandResponseCopyMeasurementSet(response);
    // A successful Measure that carries no set is only logged; no signal is emitted.
    if (!set) {
        logError(HUEMARO_SOURCE_POSITION, QStringLiteral("Measure response without a measurement set"));
        return false;
    }
    emit sgMeasurementSetReceived(new CVMeasurementSetWrapper(set), static_cast<MeasurementDevice>(type));
    return true;
}

void BrumoSDKWrapperBase::releaseQueuedCommands(int type)
{
    QList<CVDeviceCommandRef>& queue = queues[type];
    // The head stays while it is in flight: its answer removes it.
    const int keep = inFlight.value(type) && !queue.isEmpty() ? 1 : 0;
    while (queue.size() > keep)
        CVRelease(queue.takeLast());
}

void BrumoSDKWrapperBase::logError(const QString& location, const QString& text)
{
    Logger::getLogger(QString::fromLatin1(kDisplayLoggerFileName))->error(location, text);
}

// Discards the text here; because it is virtual, a subclass can record it.
void BrumoSDKWrapperBase::logInfo(const QString&)
{
}

} // namespace HuemaroTray
