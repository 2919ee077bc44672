// The C interface of the device centre, device sends and posts.
#include <unistd.h>

#include "Coder.h"
#include "DeviceCenter.h"
#include "cvdevice/CVCommand.h"
#include "cvdevice/CVDeviceRecord.h"
#include "cvdevice/CVKeys.h"
#include "cvdevice/CVLog.h"

using namespace cvd;

namespace {

// Callers return CVGetLastError() when this is null, so they pass on whatever error the check
// recorded and add no error of their own.
DeviceCenter* checkedCenter(CVDeviceCenterRef center)
{
    return checked<DeviceCenter>(center);
}

// A required non-empty name.
bool nameOf(CVStringRef string, std::string& out)
{
    // A failed check leaves its error in place. The text is copied by its length, so embedded NUL
    // bytes are kept. An empty result sets kCVErrorInvalidArgument.
    auto* s = checked<StringObject>(string);
    if (!s)
        return false;
    out.assign(s->text, s->length);
    if (out.empty()) {
        setLastError(kCVErrorInvalidArgument);
        return false;
    }
    return true;
}

// The path a record stands for: its path, else its "DevicePath" attribute,
// else the one source name its centre serves.
std::string recordPath(const DeviceObject* device, DeviceCenter& center)
{
    // A set path is returned as it stands, even if its text is empty. Callers treat an empty
    // result as "no path".
    if (device->path)
        return stringText(device->path);
    // The key is matched with its length, which is 10 for "DevicePath".
    CVTypeRef attribute = dictionaryGet(static_cast<const DictionaryObject*>(device->attributes), "DevicePath", 10);
    // Only a non-empty string counts. A number, any other type or an empty string falls through to
    // the centre's sole source name.
    if (attribute && attribute->type == kCVTypeIDString && static_cast<const StringObject*>(attribute)->length)
        return stringText(attribute);
    return center.soleSourceName();
}

// Runs action on the centre with a required name, or returns the argument error.
template <class Action>
CVResult withName(CVDeviceCenterRef center, CVStringRef name, Action action)
{
    // A bad centre or name returns the error already recorded. Otherwise the action's result is
    // both recorded as the last error and returned, so a success also clears an earlier error.
    auto* c = checkedCenter(center);
    std::string text;
    if (!c || !nameOf(name, text))
        return CVGetLastError();
    return setLastError(action(*c, text));
}

// A device of the centre looked up by a required name or path.
CVDeviceRef findDevice(CVDeviceCenterRef center, CVStringRef key,
                       CVDeviceRef (DeviceCenter::*lookup)(const std::string&) const)
{
    // lookup is a member pointer, so the same argument checks serve both deviceByPath and
    // deviceByName. Argument errors keep the error nameOf set. A lookup miss sets kCVErrorNotFound
    // and returns null.
    auto* c = checkedCenter(center);
    std::string text;
    if (!c || !nameOf(key, text))
        return nullptr;
    CVDeviceRef device = (c->*lookup)(text);
    if (!device)
        setLastError(kCVErrorNotFound);
    return device;
}

// The payload travels as coder bytes inside the envelope, with the centre itself as sender. A
// payload that cannot be encoded fails with kCVErrorInvalidArgument before the transport sees it.
// Otherwise the transport's result becomes the last error.
CVResult sendEnvelope(DeviceCenter& center, Envelope::Kind kind, const std::string& path, const std::string& name,
                      CVTypeRef payload)
{
    Envelope envelope;
    envelope.kind = kind;
    envelope.path = path;
    envelope.deviceName = name;
    if (!encodeObject(payload, envelope.payload))
        return setLastError(kCVErrorInvalidArgument);
    return setLastError(center.transport().send(&center, envelope));
}

} // namespace

extern "C" {

CVTypeID CVDeviceCenterGetTypeID(void)
{
    return kCVTypeIDDeviceCenter;
}

CVDeviceCenterRef CVDeviceCenterGetDistributedCenter(void)
{
    // The process's distributed centre is returned by address. Getting it always succeeds, so the
    // last error is cleared.
    setLastError(kCVSuccess);
    return &distributedCenter();
}

CVDeviceCenterRef CVDeviceCenterCreateWithProcessIdentifier(int64_t processIdentifier)
{
    // Zero and negative identifiers are refused.
    if (processIdentifier <= 0) {
        setLastError(kCVErrorInvalidArgument);
        return nullptr;
    }
    // A centre made here uses the in-process bus rather than the distributed centre's transport.
    auto* center = new DeviceCenter(processIdentifier, inProcessBus(), false);
    setLastError(kCVSuccess);
    // Registering it under kCVTypeIDDeviceCenter is what lets checkedCenter accept it later.
    return registerObject(center, kCVTypeIDDeviceCenter);
}

int64_t CVDeviceCenterGetProcessIdentifier(CVDeviceCenterRef center)
{
    auto* c = checkedCenter(center);
    // A bad reference yields -1 instead of an identifier.
    return c ? c->processID() : -1;
}

CVResult CVDeviceCenterRegisterSourceName(CVDeviceCenterRef center, CVStringRef name)
{
    return withName(center, name, [](DeviceCenter& c, const std::string& text) { return c.registerSourceName(text); });
}

CVResult CVDeviceCenterRegisterSourceNameAsServer(CVDeviceCenterRef center, CVStringRef sourceName)
{
    return withName(center, sourceName,
                    [](DeviceCenter& c, const std::string& text) { return c.registerServer(text); });
}

CVResult CVDeviceCenterUnregisterSourceNameAsServer(CVDeviceCenterRef center, CVStringRef sourceName)
{
    return withName(center, sourceName,
                    [](DeviceCenter& c, const std::string& text) { return c.unregisterServer(text); });
}

// The trailing int parameter is unnamed and ignored.
CVResult CVDeviceCenterRegisterCommandObserver(CVDeviceCenterRef center, void* context, CVStringRef deviceName,
                                               CVCommandObserverCallback callback, int)
{
    // Captures by reference so that context and callback reach the action, which runs before
    // withName returns.
    return withName(center, deviceName, [&](DeviceCenter& c, const std::string& name) {
        return c.addCommandObserver(context, name, callback);
    });
}

CVResult CVDeviceCenterUnregisterCommandObserver(CVDeviceCenterRef center, void* context, CVStringRef deviceName)
{
    return withName(center, deviceName, [&](DeviceCenter& c, const std::string& name) {
        return c.removeObserver(DeviceCenter::CommandObservers, context, &name);
    });
}

CVResult CVDeviceCenterRegisterDeviceObserver(CVDeviceCenterRef center, void* context, CVStringRef deviceName,
                                              CVDeviceObserverCallback callback)
{
    // Unlike command and response observers, the device name here is optional. A null name passes
    // nullptr to the centre, while a given but empty name is an argument error.
    auto* c = checkedCenter(center);
    if (!c)
        return CVGetLastError();
    std::string name;
    if (deviceName && !nameOf(deviceName, name))
        return CVGetLastError();
    return setLastError(c->addDeviceObserver(context, deviceName ? &name : nullptr, callback));
}

CVResult CVDeviceCenterUnregisterDeviceObserver(CVDeviceCenterRef center, void* context, CVStringRef deviceName)
{
    auto* c = checkedCenter(center);
    if (!c)
        return CVGetLastError();
    std::string name;
    if (deviceName && !nameOf(deviceName, name))
        return CVGetLastError();
    // Same rule as registration: a null name removes with nullptr, and an empty name is an error.
    return setLastError(c->removeObserver(DeviceCenter::DeviceObservers, context, deviceName ? &name : nullptr));
}

CVResult CVDeviceCenterRegisterCommandResponseObserver(CVDeviceCenterRef center, void* context, CVStringRef deviceName,
                                                       CVCommandResponseObserverCallback callback, bool allClients)
{
    // allClients is passed through unchanged to the centre.
    return withName(center, deviceName, [&](DeviceCenter& c, const std::string& name) {
        return c.addResponseObserver(context, name, callback, allClients);
    });
}

CVResult CVDeviceCenterUnregisterCommandResponseObserver(CVDeviceCenterRef center, void* context,
                                                         CVStringRef deviceName)
{
    return withName(center, deviceName, [&](DeviceCenter& c, const std::string& name) {
        return c.removeObserver(DeviceCenter::ResponseObservers, context, &name);
    });
}

CVArrayRef CVDeviceCenterCopyDevices(CVDeviceCenterRef center)
{
    auto* c = checkedCenter(center);
    // nullptr means no name is given, unlike CopyDevicesWithName, which requires a non-empty name.
    return c ? c->copyDevices(nullptr) : nullptr;
}

CVArrayRef CVDeviceCenterCopyDevicesWithName(CVDeviceCenterRef center, CVStringRef deviceName)
{
    auto* c = checkedCenter(center);
    std::string name;
    if (!c || !nameOf(deviceName, name))
        return nullptr;
    return c->copyDevices(&name);
}

CVDeviceRef CVDeviceCenterGetDeviceByPath(CVDeviceCenterRef center, CVStringRef path)
{
    return findDevice(center, path, &DeviceCenter::deviceByPath);
}

CVDeviceRef CVDeviceCenterGetDeviceByName(CVDeviceCenterRef center, CVStringRef deviceName)
{
    return findDevice(center, deviceName, &DeviceCenter::deviceByName);
}

CFRunLoopRef CVDeviceCenterGetRunLoop(CVDeviceCenterRef center)
{
    auto* c = checkedCenter(center);
    return c ? c->runLoop() : nullptr;
}

CVResult CVDeviceCenterRunLoop(CVDeviceCenterRef center)
{
    auto* c = checkedCenter(center);
    // On a bad centre, the recorded error is returned as the run result.
    return c ? c->runLoop()->run() : CVGetLastError();
}

CVResult CVDeviceCenterStopRunLoop(CVDeviceCenterRef center)
{
    auto* c = checkedCenter(center);
    return c ? c->runLoop()->stop() : CVGetLastError();
}

int CVDeviceCenterRunLoopOnce(CVDeviceCenterRef center)
{
    auto* c = checkedCenter(center);
    // Returns int. On a bad centre, the CVResult error code is returned in its place.
    return c ? c->runLoop()->runOnce() : CVGetLastError();
}

int CVDeviceCenterGetClientFileDescriptor(CVDeviceCenterRef center)
{
    auto* c = checkedCenter(center);
    // -1 when the reference is not a centre.
    return c ? c->clientFileDescriptor() : -1;
}

int CVDeviceCenterDispatchClientCallbacks(CVDeviceCenterRef center)
{
    auto* c = checkedCenter(center);
    return c ? c->dispatchClientCallbacks() : CVGetLastError();
}

// ---- Sends and posts ----

CVReceiptRef CVDeviceSendCommand(CVDeviceRef device, CVDeviceCommandRef command)
{
    // The command is checked only after the device passes, so an invalid device keeps its own
    // error and the command is not examined.
    auto* d = checked<DeviceObject>(device);
    auto* c = d ? checked<CommandObject>(command) : nullptr;
    if (!c)
        return nullptr;
    DeviceCenter& center = centerOf(d);
    // A device with an owner uses only its own path field. One without an owner also tries the
    // DevicePath attribute and then the centre's sole source name.
    std::string path = d->owner ? stringText(d->path) : recordPath(d, center);
    // When the device yields no path, the path already stored in the command is used instead.
    if (path.empty())
        path = stringText(c->devicePath);
    if (path.empty()) {
        CVLogError("CVDeviceSendCommand: the device has no path\n");
        setLastError(kCVErrorInvalidArgument);
        return nullptr;
    }
    CVStringRef pathString = makeString(path);
    // A copy is sent, so the caller's command keeps its own path and name. Only the receipt is
    // written back into the caller's command.
    CVDeviceCommandRef sent = CVDeviceCommandCreateCopy(command);
    auto* s = checked<CommandObject>(sent);
    assignStored(s->devicePath, pathString);
    if (d->name) {
        assignStored(s->deviceName, d->name);
        // The device argument is filled in with the device name only when the caller has not set
        // one.
        if (!CVDeviceCommandGetArgument(sent, kCVDeviceCommandArgDevice))
            CVDeviceCommandSetArgument(sent, kCVDeviceCommandArgDevice, d->name);
    }
    // Each send gets a new receipt made from the centre's process ID and its next serial. The same
    // receipt is stored in both the sent copy and the caller's command.
    CVReceiptRef receipt = makeSendReceipt(center.processID(), center.nextSerial());
    assignStored(s->receipt, receipt);
    assignStored(c->receipt, receipt);
    CVResult result = sendEnvelope(center, Envelope::Command, path, stringText(s->deviceName), sent);
    // The envelope already holds the encoded bytes, so the copy and the path string can be
    // released here.
    releaseStored(sent);
    releaseStored(pathString);
    // A failed delivery still returns the receipt; the failure is left only as the last error, so
    // a non-null receipt does not mean the command was delivered.
    if (result != kCVSuccess)
        CVLogWarning("CVDeviceSendCommand: %s to %s not delivered (%d)\n", stringText(c->name).c_str(), path.c_str(),
                     result);
    setLastError(result);
    return receipt;
}

CVResult CVDevicePostStatus(CVDeviceRef device)
{
    auto* d = checked<DeviceObject>(device);
    if (!d)
        return CVGetLastError();
    DeviceCenter& center = centerOf(d);
    std::string path = recordPath(d, center);
    // A status needs both a path and a non-empty device name.
    if (path.empty() || !d->name || static_cast<const StringObject*>(d->name)->length == 0) {
        CVLogError("CVDevicePostStatus: a status needs a device name and path\n");
        return setLastError(kCVErrorInvalidArgument);
    }
    // The snapshot takes the resolved path and a changes value of 0. The caller's record is left
    // untouched.
    DeviceObject* snapshot = newDevice();
    copyDeviceFields(snapshot, d);
    CVStringRef pathString = makeString(path);
    assignStored(snapshot->path, pathString);
    releaseStored(pathString);
    snapshot->changes = 0;
    CVResult result = sendEnvelope(center, Envelope::Status, path, stringText(d->name), snapshot);
    releaseStored(snapshot);
    return result;
}

CVResult CVDeviceCommandResponsePost(CVDeviceCommandResponseRef response)
{
    auto* r = checked<ResponseObject>(response);
    if (!r)
        return CVGetLastError();
    // exchange makes posting once-only even when threads race: only the first caller sees false.
    if (r->posted.exchange(true)) {
        CVLogDebug("CVDeviceCommandResponsePost: response already posted, not posting again\n");
        return setLastError(kCVErrorAlreadyPosted);
    }
    // Responses always go out through the distributed centre. They are routed by the path and name
    // stored in the originating command.
    auto* command = static_cast<const CommandObject*>(r->command);
    CVResult result = sendEnvelope(distributedCenter(), Envelope::Response, stringText(command->devicePath),
                                   stringText(command->deviceName), response);
    // On failure the flag is cleared, so the same response can be posted again.
    if (result != kCVSuccess)
        r->posted.store(false);
    return result;
}

} // extern "C"
