/*
 * Keeps one process's table of devices and routes incoming messages to registered observers on a
 * run loop. deliver puts command envelopes on one queue and all other envelopes on a second queue,
 * and wakes the loop through one eventfd per queue. drainCommands passes decoded commands to
 * command observers. dispatchClientCallbacks applies status and gone messages to the device table,
 * passes responses to response observers and replays the table to newly added device observers. A
 * single mutex guards the queues, the table and the observer list, and no callback runs while it
 * is held.
 */
#include "DeviceCenter.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "Coder.h"
#include "cvdevice/CVDeviceRecord.h"
#include "cvdevice/CVKeys.h"
#include "cvdevice/CVLog.h"
#include "cvdevice/CVValues.h"

namespace cvd {
namespace {

// Every centre in the process shares this counter, so serials from nextSerial are unique
// process-wide and start at 1.
std::atomic<uint64_t> sendSerial{0};

// Adds one to the eventfd counter, which makes the descriptor readable so the run loop wakes.
void signal(int fd)
{
    uint64_t one = 1;
    ssize_t written = write(fd, &one, sizeof one);
    (void)written; // a saturated counter is still "readable"
}

// Without EFD_SEMAPHORE, one read returns the whole count and resets it to zero, so many signals
// collapse into one wake-up. The queues, not the count, decide how much work is done.
void drain(int fd)
{
    uint64_t count;
    ssize_t got = read(fd, &count, sizeof count);
    (void)got; // nothing to read is fine
}

// Decodes a payload into an object of the expected type; null (logged) otherwise.
CVTypeRef decodePayload(const Envelope& envelope, CVTypeID type)
{
    CVResult result;
    CVTypeRef object = decodeObject(envelope.payload.data(), envelope.payload.size(), &result);
    // A payload that decodes to the wrong type is released and treated like one that fails to
    // decode.
    if (object && object->type != type) {
        releaseStored(object);
        object = nullptr;
    }
    if (!object)
        CVLogError("device centre: dropped an undecodable message for %s\n", envelope.path.c_str());
    return object;
}

// Holds a flag set for one scope (also when an observer throws).
class FlagScope {
public:
    // Serves as a re-entry guard. Because the destructor clears the flag, an exception from an
    // observer cannot leave the guard set.
    explicit FlagScope(bool& flag)
        : flag_(flag)
    {
        flag_ = true;
    }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;
    ~FlagScope() { flag_ = false; }

private:
    bool& flag_;
};

std::string textOf(CVStringRef string)
{
    return stringText(string);
}

} // namespace

DeviceCenter::DeviceCenter(int64_t processID, Transport& transport, bool immortal)
    : processID_(processID)
    , transport_(transport)
{
    // The shared process centre passes immortal, so its run loop is registered as immortal too.
    loop_ = new RunLoop;
    if (immortal)
        registerImmortalObject(loop_, kCVTypeIDRunLoop);
    else
        registerObject(loop_, kCVTypeIDRunLoop);
    // Non-blocking, so draining a counter that is already zero returns at once instead of stalling
    // the loop.
    commandFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    clientFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (commandFd_ < 0 || clientFd_ < 0)
        CVLogError("device centre: eventfd failed: %s\n", std::strerror(errno));
    loop_->addFileDescriptor(commandFd_, commandsReady, this);
    loop_->addFileDescriptor(clientFd_, clientReady, this);
    // Attachment comes after both descriptors are on the loop.
    transport_.attach(this);
}

DeviceCenter::~DeviceCenter()
{
    // Detaching first comes before the queues and the table are torn down.
    transport_.detach(this);
    loop_->removeFileDescriptor(commandFd_);
    loop_->removeFileDescriptor(clientFd_);
    releaseStored(loop_);
    for (DeviceObject* device : devices_) {
        // Clearing owner before release means a device still held elsewhere no longer points at
        // this centre, and centerOf then falls back to the distributed centre.
        device->owner = nullptr;
        releaseStored(device);
    }
    // Queued replay items hold their own device references, which must be released too.
    for (ClientItem& item : clientQueue_)
        for (DeviceObject* device : item.devices)
            releaseStored(device);
    if (commandFd_ >= 0)
        close(commandFd_);
    if (clientFd_ >= 0)
        close(clientFd_);
}

void DeviceCenter::deliver(const Envelope& envelope)
{
    if (envelope.kind != Envelope::Command) {
        // Any envelope that is not a command becomes a plain client item, with replay false, no
        // observer and no devices.
        queueClientItem({envelope, false, {}, {}});
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    commandQueue_.push_back(envelope);
    // The signal is sent under the lock and after the push, so the wakened loop always finds the
    // envelope.
    signal(commandFd_);
}

void DeviceCenter::queueClientItem(ClientItem item)
{
    std::lock_guard<std::mutex> lock(mutex_);
    clientQueue_.push_back(std::move(item));
    signal(clientFd_);
}

uint64_t DeviceCenter::nextSerial()
{
    return ++sendSerial;
}

CVResult DeviceCenter::registerSourceName(const std::string& name)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sourceName_ = name;
    }
    CVLogDebug("device centre: client source name %s (pid %lld)\n", name.c_str(), static_cast<long long>(processID_));
    return kCVSuccess;
}

CVResult DeviceCenter::registerServer(const std::string& sourceName)
{
    CVResult result = transport_.registerServer(this, sourceName);
    if (result == kCVSuccess) {
        std::lock_guard<std::mutex> lock(mutex_);
        bool known = false;
        // Names are compared ignoring ASCII case, so "Foo" and "foo" count as one name. The list
        // changes only when the transport accepted the registration.
        for (const std::string& served : servedNames_)
            known = known || asciiCaseEqual(served, sourceName);
        if (!known)
            servedNames_.push_back(sourceName);
    }
    return result;
}

CVResult DeviceCenter::unregisterServer(const std::string& sourceName)
{
    // The local entry is removed whatever the transport returns. Only the first match goes, and
    // registerServer keeps at most one entry per name.
    CVResult result = transport_.unregisterServer(this, sourceName);
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = servedNames_.begin(); it != servedNames_.end(); ++it)
        if (asciiCaseEqual(*it, sourceName)) {
            servedNames_.erase(it);
            break;
        }
    return result;
}

std::string DeviceCenter::soleSourceName() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The result is empty when no names or several names are served.
    return servedNames_.size() == 1 ? servedNames_.front() : std::string();
}

CVResult DeviceCenter::addObserver(Observer observer)
{
    if (!observer.callback)
        return kCVErrorNullReference;
    std::lock_guard<std::mutex> lock(mutex_);
    // An entry with the same kind, context and name (or the same any-name setting) is replaced,
    // callback included, instead of being added a second time.
    for (Observer& existing : observers_)
        if (existing.kind == observer.kind && existing.context == observer.context
            && existing.anyName == observer.anyName && existing.name == observer.name) {
            existing = observer;
            return kCVSuccess;
        }
    observers_.push_back(observer);
    return kCVSuccess;
}

CVResult DeviceCenter::addCommandObserver(void* context, const std::string& name, CVCommandObserverCallback callback)
{
    return addObserver({CommandObservers, context, false, name, reinterpret_cast<void*>(callback), false});
}

CVResult DeviceCenter::addDeviceObserver(void* context, const std::string* name, CVDeviceObserverCallback callback)
{
    Observer observer{DeviceObservers,
                      context,
                      name == nullptr,
                      name ? *name : std::string(),
                      reinterpret_cast<void*>(callback),
                      false};
    CVResult result = addObserver(observer);
    if (result != kCVSuccess)
        return result;
    // The devices already known are replayed through the client queue, not from inside this call.
    // Each device is retained for the item, and replayDevices releases it.
    ClientItem replay{Envelope(), true, observer, {}};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (DeviceObject* device : devices_)
            if (!name || textOf(device->name) == *name)
                replay.devices.push_back(static_cast<DeviceObject*>(const_cast<CVObject*>(retainStored(device))));
    }
    if (!replay.devices.empty())
        queueClientItem(std::move(replay));
    return result;
}

CVResult DeviceCenter::addResponseObserver(void* context, const std::string& name,
                                           CVCommandResponseObserverCallback callback, bool allClients)
{
    return addObserver({ResponseObservers, context, false, name, reinterpret_cast<void*>(callback), allClients});
}

CVResult DeviceCenter::removeObserver(ObserverKind kind, void* context, const std::string* name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    size_t before = observers_.size();
    observers_.erase(std::remove_if(observers_.begin(), observers_.end(),
                                    [&](const Observer& o) {
                                        // A null name matches only any-name entries and a given
                                        // name matches only entries for that name, so one kind of
                                        // removal never removes the other.
                                        return o.kind == kind && o.context == context && o.anyName == (name == nullptr)
                                               && (!name || o.name == *name);
                                    }),
                     observers_.end());
    return observers_.size() < before ? kCVSuccess : kCVErrorNotFound;
}

// Returns copies so that callers can run callbacks without the lock, and so that observers added
// or removed inside a callback do not disturb a loop already running.
std::vector<DeviceCenter::Observer> DeviceCenter::observersFor(ObserverKind kind, const std::string& name) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Observer> matching;
    for (const Observer& o : observers_)
        if (o.kind == kind && (o.anyName || o.name == name))
            matching.push_back(o);
    return matching;
}

// The caller must hold mutex_. Paths are compared ignoring ASCII case.
DeviceObject* DeviceCenter::findDevice(const std::string& path) const
{
    for (DeviceObject* device : devices_)
        if (asciiCaseEqual(textOf(device->path), path))
            return device;
    return nullptr;
}

CVArrayRef DeviceCenter::copyDevices(const std::string* name) const
{
    // The caller owns the array, and each device in it carries an extra reference.
    auto* array = static_cast<ArrayObject*>(const_cast<CVObject*>(makeArray()));
    std::lock_guard<std::mutex> lock(mutex_);
    for (DeviceObject* device : devices_)
        if (!name || textOf(device->name) == *name)
            array->items.push_back(retainStored(device));
    return array;
}

CVDeviceRef DeviceCenter::deviceByPath(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The device is not retained, so the pointer stays valid only while something else holds a
    // reference to the device.
    return findDevice(path);
}

CVDeviceRef DeviceCenter::deviceByName(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (DeviceObject* device : devices_)
        if (textOf(device->name) == name)
            return device;
    return nullptr;
}

// ---- Commands, on the run loop ----

void DeviceCenter::commandsReady(int fd, void* context)
{
    drain(fd);
    static_cast<DeviceCenter*>(context)->drainCommands();
}

int DeviceCenter::drainCommands()
{
    // A nested call from inside an observer returns 0 at once, and the outer loop then picks up
    // any commands queued meanwhile.
    if (drainingCommands_)
        return 0;
    FlagScope draining(drainingCommands_);
    int handled = 0;
    for (;;) {
        Envelope envelope;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (commandQueue_.empty())
                break;
            envelope = std::move(commandQueue_.front());
            commandQueue_.pop_front();
        }
        CVTypeRef command = decodePayload(envelope, kCVTypeIDDeviceCommand);
        // Undecodable commands are dropped without being counted.
        if (!command)
            continue;
        for (const Observer& o : observersFor(CommandObservers, envelope.deviceName))
            reinterpret_cast<CVCommandObserverCallback>(o.callback)(o.context, command);
        releaseStored(command);
        ++handled;
    }
    return handled;
}

// ---- Client callbacks ----

void DeviceCenter::clientReady(int, void* context)
{
    static_cast<DeviceCenter*>(context)->dispatchClientCallbacks();
}

int DeviceCenter::clientFileDescriptor()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // On the first call the centre switches to client mode: clientFd_ leaves the loop, and the
    // caller waits on it and calls dispatchClientCallbacks. Later calls only return the
    // descriptor.
    if (!clientMode_) {
        clientMode_ = true;
        loop_->removeFileDescriptor(clientFd_);
    }
    return clientFd_;
}

bool DeviceCenter::popClientItem(ClientItem& item)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (clientQueue_.empty())
        return false;
    item = std::move(clientQueue_.front());
    clientQueue_.pop_front();
    return true;
}

int DeviceCenter::replayDevices(ClientItem& item)
{
    // Devices are reported only if an identical observer, same callback included, is still
    // registered, and only devices this centre still owns, not ones removed since queuing. Every
    // device is released either way.
    const Observer& observer = item.observer;
    bool registered = false;
    {
        // Only while the observer is still registered with that callback.
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Observer& o : observers_)
            registered = registered
                         || (o.kind == observer.kind && o.context == observer.context && o.anyName == observer.anyName
                             && o.name == observer.name && o.callback == observer.callback);
    }
    int reported = 0;
    for (DeviceObject* device : item.devices) {
        if (registered && device->owner == this) {
            // To this observer everything about the device is new.
            uint32_t changes = device->changes;
            // For example, if the last status left kCVDeviceChangedMode, this observer sees the
            // full initial flags, and the device then goes back to kCVDeviceChangedMode for
            // everyone else.
            device->changes = deviceInitialChanges(device);
            reinterpret_cast<CVDeviceObserverCallback>(observer.callback)(observer.context, device,
                                                                          kCVDeviceChangeUpdated);
            device->changes = changes;
            ++reported;
        }
        releaseStored(device);
    }
    item.devices.clear();
    return reported;
}

int DeviceCenter::dispatchClientCallbacks()
{
    // The counter is drained before the re-entry check, so a nested call still clears the
    // descriptor while the outer loop handles the queued items.
    drain(clientFd_);
    if (dispatchingClient_)
        return 0; // the outer dispatch goes on with the next message
    FlagScope dispatching(dispatchingClient_);
    int handled = 0;
    ClientItem item;
    while (popClientItem(item)) {
        if (item.replay) {
            handled += replayDevices(item);
            continue;
        }
        // Each plain item counts once, even a status or response that fails to decode.
        ++handled;
        const Envelope& envelope = item.envelope;
        switch (envelope.kind) {
        case Envelope::Status:
            handleStatus(envelope);
            break;
        case Envelope::Gone:
            handleGone(envelope);
            break;
        case Envelope::Response:
            handleResponse(envelope);
            break;
        // Commands never reach this queue, because deliver sends them to commandQueue_.
        case Envelope::Command:
            break;
        }
    }
    return handled;
}

void DeviceCenter::handleStatus(const Envelope& envelope)
{
    CVTypeRef decoded = decodePayload(envelope, kCVTypeIDDevice);
    if (!decoded)
        return;
    auto* status = static_cast<const DeviceObject*>(decoded);
    DeviceObject* device;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        device = findDevice(envelope.path);
        // A known device gets only the differences from its previous state. A new device gets the
        // initial flags and this centre as owner, and the table keeps newDevice's reference.
        if (device) {
            uint32_t changes = deviceDifferences(device, status);
            copyDeviceFields(device, status);
            device->changes = changes;
        } else {
            device = newDevice();
            copyDeviceFields(device, status);
            device->changes = deviceInitialChanges(status);
            device->owner = this;
            devices_.push_back(device);
        }
        retainStored(device); // kept alive through the callbacks
    }
    releaseStored(decoded);
    for (const Observer& o : observersFor(DeviceObservers, textOf(device->name)))
        reinterpret_cast<CVDeviceObserverCallback>(o.callback)(o.context, device, kCVDeviceChangeUpdated);
    releaseStored(device);
}

void DeviceCenter::handleGone(const Envelope& envelope)
{
    DeviceObject* device;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        device = findDevice(envelope.path);
        if (!device)
            return;
        // Leaving the table hands its reference to this function, which releases it after the
        // callbacks. Observers see the device as disconnected and unavailable.
        devices_.erase(std::find(devices_.begin(), devices_.end(), device));
        device->connected = false;
        device->available = false;
        device->changes = kCVDeviceChangedConnection;
    }
    // The table's reference now keeps the device alive through the callbacks.
    for (const Observer& o : observersFor(DeviceObservers, textOf(device->name)))
        reinterpret_cast<CVDeviceObserverCallback>(o.callback)(o.context, device, kCVDeviceChangeRemoved);
    // With owner cleared, replayDevices skips the device and centerOf no longer returns this
    // centre for it.
    device->owner = nullptr;
    releaseStored(device);
}

void DeviceCenter::handleResponse(const Envelope& envelope)
{
    CVTypeRef response = decodePayload(envelope, kCVTypeIDDeviceCommandResponse);
    if (!response)
        return;
    auto* command = static_cast<const CommandObject*>(static_cast<const ResponseObject*>(response)->command);
    auto* receipt = static_cast<const ReceiptObject*>(command->receipt);
    // Commands without a client receipt are the device's own notifications.
    bool ownOrDevice = !receipt || !receipt->fromSend || receipt->processID == processID_;
    for (const Observer& o : observersFor(ResponseObservers, envelope.deviceName))
        if (o.allClients || ownOrDevice)
            reinterpret_cast<CVCommandResponseObserverCallback>(o.callback)(o.context, response);
    releaseStored(response);
}

DeviceCenter& distributedCenter()
{
    // Built on first use through thread-safe static initialisation, registered immortal and never
    // deleted.
    static DeviceCenter* center = [] {
        auto* c = new DeviceCenter(static_cast<int64_t>(getpid()), processTransport(), true);
        registerImmortalObject(c, kCVTypeIDDeviceCenter);
        return c;
    }();
    return *center;
}

DeviceCenter& centerOf(const DeviceObject* device)
{
    // Devices without an owner, such as those made by CVDeviceCreate or removed by handleGone,
    // resolve to the process-wide centre.
    return device && device->owner ? *device->owner : distributedCenter();
}

} // namespace cvd
