// The attached-instrument list and the hardware managers that watch it.
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <set>

#include "DeviceCenter.h"
#include "HardwareSource.h"
#include "cvdevice/CVHardware.h"
#include "cvdevice/CVKeys.h"
#include "cvdevice/CVLog.h"
#include "cvdevice/CVValues.h"

namespace cvd {
namespace {

struct HardwareDeviceObject : ServiceObject {
    static constexpr CVTypeID kTypeID = kCVTypeIDHardwareDevice;
    CVDictionaryRef properties = nullptr; // the manager's own copy
    CVStringRef path = nullptr;
    ~HardwareDeviceObject() override
    {
        releaseStored(properties);
        releaseStored(path);
    }
    CVTypeRef property(CVStringRef key) const
    {
        auto* k = static_cast<const StringObject*>(key);
        return dictionaryGet(static_cast<const DictionaryObject*>(properties), k->text, k->length);
    }
    std::string text(CVStringRef key) const
    {
        CVTypeRef value = property(key);
        return value && value->type == kCVTypeIDString ? stringText(value) : std::string();
    }
    int64_t number(CVStringRef key) const
    {
        CVTypeRef value = property(key);
        return value && value->type == kCVTypeIDNumber ? CVNumberGetInteger(value) : -1;
    }
};

class HardwareManager;

// What a manager calls for one kind of event (a match or a removal).
struct ManagerObserver {
    CVHardwareManagerCallback callback = nullptr;
    void* context = nullptr;
};

struct HardwareList {
    std::mutex mutex;
    std::vector<HardwareDeviceObject*> attached; // retained, in order of attachment
    std::set<HardwareManager*> managers;         // every live manager
};

HardwareList& hardwareList()
{
    static HardwareList* list = new HardwareList;
    return *list;
}

class HardwareManager final : public ServiceObject {
public:
    static constexpr CVTypeID kTypeID = kCVTypeIDHardwareManager;

    HardwareManager()
    {
        eventFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        HardwareList& list = hardwareList();
        std::lock_guard<std::mutex> lock(list.mutex);
        list.managers.insert(this);
    }

    ~HardwareManager() override
    {
        {
            HardwareList& list = hardwareList();
            std::lock_guard<std::mutex> lock(list.mutex);
            list.managers.erase(this);
        }
        detachFromLoop();
        dropEvents();
        releaseStored(criteria_);
        if (eventFd_ >= 0)
            ::close(eventFd_);
    }

    std::mutex mutex; // guards everything below; taken after the list's mutex
    ManagerObserver onMatch;
    ManagerObserver onRemoval;

    CVResult setCriteria(CVDictionaryRef criteria)
    {
        CVDictionaryRef copy = copyDictionary(static_cast<const DictionaryObject*>(criteria));
        std::lock_guard<std::mutex> lock(mutex);
        releaseStored(criteria_);
        criteria_ = copy;
        return kCVSuccess;
    }

    CVResult setLoop(RunLoop* loop)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (open_)
            return kCVErrorBusy;
        loop_ = loop;
        return kCVSuccess;
    }

    CVResult open()
    {
        HardwareList& list = hardwareList();
        std::lock_guard<std::mutex> listLock(list.mutex);
        std::lock_guard<std::mutex> lock(mutex);
        if (open_)
            return kCVSuccess;
        open_ = true;
        if (!loop_)
            loop_ = distributedCenter().runLoop();
        retainStored(loop_);
        loop_->addFileDescriptor(eventFd_, eventsReady, this);
        for (HardwareDeviceObject* device : list.attached)
            queueIfMatching(device, true);
        return kCVSuccess;
    }

    CVResult close()
    {
        detachFromLoop();
        dropEvents();
        return kCVSuccess;
    }

    bool isOpen()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return open_;
    }

    // Called with the list's mutex held.
    void attached(HardwareDeviceObject* device)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (open_)
            queueIfMatching(device, true);
    }

    void detached(HardwareDeviceObject* device)
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::string key = stringText(device->path);
        if (!open_ || !matched_.erase(lowered(key)))
            return;
        queue(device, false);
    }

private:
    struct Event {
        HardwareDeviceObject* device; // retained
        bool match;
    };

    static std::string lowered(std::string text)
    {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return text;
    }

    bool matches(const HardwareDeviceObject* device) const
    {
        auto* criteria = static_cast<const DictionaryObject*>(criteria_);
        if (!criteria || criteria->entries.empty())
            return false;
        for (const auto& entry : criteria->entries) {
            CVTypeRef have = device->property(entry.first);
            CVTypeRef want = entry.second;
            if (!have || have->type != want->type)
                return false;
            if (want->type == kCVTypeIDString ? !asciiCaseEqual(stringText(have), stringText(want))
                                              : !CVEqual(have, want))
                return false;
        }
        return true;
    }

    // Caller holds mutex.
    void queueIfMatching(HardwareDeviceObject* device, bool match)
    {
        if (!matches(device))
            return;
        matched_.insert(lowered(stringText(device->path)));
        queue(device, match);
    }

    void queue(HardwareDeviceObject* device, bool match)
    {
        events_.push_back({static_cast<HardwareDeviceObject*>(const_cast<CVObject*>(retainStored(device))), match});
        uint64_t one = 1;
        ssize_t written = write(eventFd_, &one, sizeof one);
        (void)written; // a saturated counter still wakes the loop
    }

    void detachFromLoop()
    {
        RunLoop* loop;
        {
            std::lock_guard<std::mutex> lock(mutex);
            open_ = false;
            matched_.clear();
            loop = loop_;
            loop_ = nullptr;
        }
        if (loop) {
            loop->removeFileDescriptor(eventFd_);
            releaseStored(loop);
        }
    }

    void dropEvents()
    {
        std::deque<Event> dropped;
        {
            std::lock_guard<std::mutex> lock(mutex);
            dropped.swap(events_);
        }
        for (Event& event : dropped)
            releaseStored(event.device);
    }

    static void eventsReady(int fd, void* context)
    {
        uint64_t count;
        ssize_t got = read(fd, &count, sizeof count);
        (void)got; // draining only
        auto* manager = static_cast<HardwareManager*>(context);
        retainStored(manager); // a callback may release the manager
        manager->runEvents();
        releaseStored(manager);
    }

    void runEvents()
    {
        for (;;) {
            Event event;
            ManagerObserver observer;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (events_.empty() || !open_)
                    break;
                event = events_.front();
                events_.pop_front();
                observer = event.match ? onMatch : onRemoval;
            }
            if (observer.callback)
                observer.callback(this, event.device, observer.context);
            releaseStored(event.device);
        }
    }

    int eventFd_ = -1;
    bool open_ = false;
    RunLoop* loop_ = nullptr;
    CVDictionaryRef criteria_ = nullptr;
    std::set<std::string> matched_; // lower-cased paths reported as matched
    std::deque<Event> events_;
};

HardwareDeviceObject* checkedHardware(CVHardwareDeviceRef device)
{
    return checked<HardwareDeviceObject>(device);
}

CVResult setObserver(CVHardwareManagerRef manager, ManagerObserver HardwareManager::*which,
                     CVHardwareManagerCallback callback, void* context)
{
    auto* m = checked<HardwareManager>(manager);
    if (!m)
        return CVGetLastError();
    std::lock_guard<std::mutex> lock(m->mutex);
    m->*which = {callback, context};
    return kCVSuccess;
}

} // namespace
} // namespace cvd

using namespace cvd;

extern "C" {

CVTypeID CVHardwareManagerGetTypeID(void)
{
    return kCVTypeIDHardwareManager;
}

CVHardwareManagerRef CVHardwareManagerCreate(void)
{
    setLastError(kCVSuccess);
    return registerObject(new HardwareManager, kCVTypeIDHardwareManager);
}

CVResult CVHardwareManagerSetMatchCallback(CVHardwareManagerRef manager, CVHardwareManagerCallback callback,
                                           void* context)
{
    return setObserver(manager, &HardwareManager::onMatch, callback, context);
}

CVResult CVHardwareManagerSetRemovalCallback(CVHardwareManagerRef manager, CVHardwareManagerCallback callback,
                                             void* context)
{
    return setObserver(manager, &HardwareManager::onRemoval, callback, context);
}

CVResult CVHardwareManagerSetDeviceMatchingCriteria(CVHardwareManagerRef manager, CVDictionaryRef criteria)
{
    auto* m = checked<HardwareManager>(manager);
    if (!m || !checked<DictionaryObject>(criteria))
        return CVGetLastError();
    return setLastError(m->setCriteria(criteria));
}

CVResult CVHardwareManagerSetRunLoop(CVHardwareManagerRef manager, CFRunLoopRef loop)
{
    auto* m = checked<HardwareManager>(manager);
    auto* l = m ? checked<RunLoop>(loop) : nullptr;
    return l ? setLastError(m->setLoop(l)) : CVGetLastError();
}

CVResult CVHardwareManagerOpen(CVHardwareManagerRef manager)
{
    ensureHardwareSource();
    auto* m = checked<HardwareManager>(manager);
    return m ? setLastError(m->open()) : CVGetLastError();
}

CVResult CVHardwareManagerClose(CVHardwareManagerRef manager)
{
    auto* m = checked<HardwareManager>(manager);
    return m ? setLastError(m->close()) : CVGetLastError();
}

bool CVHardwareManagerIsOpen(CVHardwareManagerRef manager)
{
    auto* m = checked<HardwareManager>(manager);
    return m && m->isOpen();
}

CVTypeID CVHardwareDeviceGetTypeID(void)
{
    return kCVTypeIDHardwareDevice;
}

CVStringRef CVHardwareDeviceGetPath(CVHardwareDeviceRef device)
{
    auto* d = checkedHardware(device);
    return d ? d->path : nullptr;
}

CVStringRef CVHardwareDeviceCopyPath(CVHardwareDeviceRef device)
{
    auto* d = checkedHardware(device);
    return d ? retainStored(d->path) : nullptr;
}

int64_t CVHardwareDeviceGetVendorID(CVHardwareDeviceRef device)
{
    auto* d = checkedHardware(device);
    return d ? d->number(kCVHardwareVendorID) : -1;
}

int64_t CVHardwareDeviceGetProductID(CVHardwareDeviceRef device)
{
    auto* d = checkedHardware(device);
    return d ? d->number(kCVHardwareProductID) : -1;
}

CVStringRef CVHardwareDeviceGetDeviceClass(CVHardwareDeviceRef device)
{
    auto* d = checkedHardware(device);
    CVTypeRef value = d ? d->property(kCVHardwareDeviceClass) : nullptr;
    return value && value->type == kCVTypeIDString ? value : nullptr;
}

CVStringRef CVHardwareDeviceGetSerialNumber(CVHardwareDeviceRef device)
{
    auto* d = checkedHardware(device);
    CVTypeRef value = d ? d->property(kCVHardwareSerialNumber) : nullptr;
    return value && value->type == kCVTypeIDString ? value : nullptr;
}

CVDictionaryRef CVHardwareDeviceGetProperties(CVHardwareDeviceRef device)
{
    auto* d = checkedHardware(device);
    return d ? d->properties : nullptr;
}

CVHardwareDeviceRef CVHardwareDeviceCopyFirstSiblingWithInfo(CVHardwareDeviceRef device, int64_t vendorID,
                                                             int64_t productID)
{
    auto* d = checkedHardware(device);
    if (!d)
        return nullptr;
    std::string parent = d->text(kCVHardwareParentPath);
    std::string path = stringText(d->path);
    if (parent.empty())
        return nullptr;
    HardwareList& list = hardwareList();
    std::lock_guard<std::mutex> lock(list.mutex);
    for (HardwareDeviceObject* other : list.attached)
        if (!asciiCaseEqual(stringText(other->path), path) && asciiCaseEqual(other->text(kCVHardwareParentPath), parent)
            && other->number(kCVHardwareVendorID) == vendorID && other->number(kCVHardwareProductID) == productID)
            return retainStored(other);
    setLastError(kCVErrorNotFound);
    return nullptr;
}

CVResult CVHardwareAttach(CVDictionaryRef description)
{
    ensureHardwareSource();
    return attachHardware(description);
}

} // extern "C"

CVResult cvd::attachHardware(CVDictionaryRef description)
{
    auto* properties = checked<DictionaryObject>(description);
    if (!properties)
        return CVGetLastError();
    CVTypeRef path = dictionaryGet(properties, "Path", 4);
    if (!path || path->type != kCVTypeIDString || static_cast<const StringObject*>(path)->length == 0)
        return setLastError(kCVErrorInvalidArgument);
    auto* device = new HardwareDeviceObject;
    device->properties = copyDictionary(properties);
    device->path = retainStored(path);
    registerObject(device, kCVTypeIDHardwareDevice);

    HardwareList& list = hardwareList();
    std::lock_guard<std::mutex> lock(list.mutex);
    for (HardwareDeviceObject* other : list.attached)
        if (asciiCaseEqual(stringText(other->path), stringText(path))) {
            releaseStored(device);
            return setLastError(kCVErrorBusy);
        }
    list.attached.push_back(device);
    CVLogInfo("hardware attached: %s\n", stringText(path).c_str());
    for (HardwareManager* manager : list.managers)
        manager->attached(device);
    return setLastError(kCVSuccess);
}

extern "C" {

CVResult CVHardwareDetach(CVStringRef path)
{
    ensureHardwareSource();
    if (!checked<StringObject>(path))
        return CVGetLastError();
    HardwareDeviceObject* device = nullptr;
    {
        HardwareList& list = hardwareList();
        std::lock_guard<std::mutex> lock(list.mutex);
        for (auto it = list.attached.begin(); it != list.attached.end(); ++it)
            if (asciiCaseEqual(stringText((*it)->path), stringText(path))) {
                device = *it;
                list.attached.erase(it);
                break;
            }
        if (!device)
            return setLastError(kCVErrorNotFound);
        CVLogInfo("hardware detached: %s\n", stringText(path).c_str());
        for (HardwareManager* manager : list.managers)
            manager->detached(device);
    }
    releaseStored(device);
    return setLastError(kCVSuccess);
}

CVArrayRef CVHardwareCopyAttachedDevices(void)
{
    ensureHardwareSource();
    auto* array = static_cast<ArrayObject*>(const_cast<CVObject*>(makeArray()));
    HardwareList& list = hardwareList();
    std::lock_guard<std::mutex> lock(list.mutex);
    for (HardwareDeviceObject* device : list.attached)
        array->items.push_back(retainStored(device));
    setLastError(kCVSuccess);
    return array;
}

} // extern "C"
