/*
 * Each new object is entered in a process-wide set of live pointers, and the C calls here look a
 * reference up in that set through checkedObject before reading its header. The reference count
 * lives in the header. CVRelease removes the pointer from the set and calls the per-type
 * destroyObject when the last reference goes. Immortal objects and the static key constants are
 * recognised but never counted or freed. Results are also recorded per thread, so CVGetLastError
 * reports the outcome of the calling thread's last checked call.
 */
#include "Object.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "cvdevice/CVLog.h"

namespace cvd {
namespace {

// live holds counted objects and immortal holds registered constants that are never freed. Both
// sets are read and changed only under the mutex.
struct Registry {
    std::mutex mutex;
    std::unordered_set<const CVObject*> live;
    std::unordered_set<const CVObject*> immortal;
};

Registry& registry()
{
    static Registry* instance = new Registry; // outlives every static destructor
    return *instance;
}

// Kept per thread, so concurrent calls on other threads cannot overwrite a caller's error.
thread_local CVResult lastError = kCVSuccess;

// typeName indexes this table by CVTypeID, so its order follows the type numbering. Slot 0 is the
// empty name.
const char* const kTypeNames[] = {
    "",
    "CVStringRef",
    "CVNumberRef",
    "CVArrayRef",
    "CVDictionaryRef",
    "CVDataRef",
    "CVDeviceRef",
    "CVDeviceCommandRef",
    "CVDeviceCommandResponseRef",
    "CVReceiptRef",
    "CVMeasurementSetRef",
    "CVMeasurementRef",
    "CVMeasurementColorRef",
    "CVDeviceCenterRef",
    "CFRunLoopRef",
    "CFRunLoopTimerRef",
    "CVHardwareManagerRef",
    "CVHardwareDeviceRef",
    "CVLibraryRef",
};
constexpr CVTypeID kTypeCount = sizeof(kTypeNames) / sizeof(kTypeNames[0]);

bool isKnown(Registry& r, const CVObject* object)
{
    // Key constants are matched by address alone, so they are known without ever being registered.
    return isKeyConstant(object) || r.live.count(object) != 0 || r.immortal.count(object) != 0;
}

} // namespace

CVResult setLastError(CVResult error)
{
    lastError = error;
    return error;
}

CVObject* registerObject(CVObject* object, CVTypeID type)
{
    object->magic = kObjectMagic;
    object->type = type;
    // The count starts at one, the reference owned by the creator.
    object->refs.store(1);
    object->flags = 0;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.live.insert(object);
    return object;
}

void registerImmortal(CVObject* object)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.immortal.insert(object);
}

CVObject* registerImmortalObject(CVObject* object, CVTypeID type)
{
    object->magic = kObjectMagic;
    object->type = type;
    // Immortal objects report this fixed count and are never incremented or decremented.
    object->refs.store(kImmortalRefs);
    object->flags = kFlagImmortal;
    registerImmortal(object);
    return object;
}

CVObject* checkedObject(CVTypeRef ref, CVTypeID type)
{
    if (!ref) {
        setLastError(kCVErrorNullReference);
        return nullptr;
    }
    Registry& r = registry();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        // Unknown pointers are rejected before their header is read.
        if (!isKnown(r, ref)) {
            setLastError(kCVErrorInvalidReference);
            return nullptr;
        }
    }
    // kCVTypeIDInvalid means any type is accepted.
    if (type != kCVTypeIDInvalid && ref->type != type) {
        setLastError(kCVErrorWrongType);
        return nullptr;
    }
    setLastError(kCVSuccess);
    return const_cast<CVObject*>(ref);
}

CVTypeRef retainStored(CVTypeRef ref)
{
    return ref ? CVRetain(ref) : nullptr;
}

void releaseStored(CVTypeRef ref)
{
    if (ref)
        CVRelease(ref);
}

void assignStored(CVTypeRef& slot, CVTypeRef value)
{
    // The new value is retained before the old one is released. Assigning a slot its own
    // sole-owned value therefore never drops it to zero in between.
    CVTypeRef old = slot;
    slot = retainStored(value);
    releaseStored(old);
}

const char* typeName(CVTypeID type)
{
    // An out-of-range id yields the empty name.
    return type < kTypeCount ? kTypeNames[type] : "";
}

} // namespace cvd

using namespace cvd;

extern "C" {

CVTypeRef CVRetain(CVTypeRef object)
{
    CVObject* o = checkedObject(object, kCVTypeIDInvalid);
    if (!o)
        return nullptr;
    if (!(o->flags & kFlagImmortal))
        o->refs.fetch_add(1);
    return o;
}

CVResult CVRelease(CVTypeRef object)
{
    if (!object)
        return setLastError(kCVErrorNullReference);
    Registry& r = registry();
    CVObject* o = const_cast<CVObject*>(object);
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        // Releasing a constant does nothing and reports success.
        if (isKeyConstant(object) || r.immortal.count(object))
            return setLastError(kCVSuccess);
        if (!r.live.count(object)) {
            CVLogError("CVRelease: %p is not a live object (released too often?)\n", static_cast<const void*>(object));
            return setLastError(kCVErrorInvalidReference);
        }
        // The decrement happens under the registry lock so that two threads
        // racing on the last reference cannot both free the object.
        if (o->refs.fetch_sub(1) != 1)
            return setLastError(kCVSuccess);
        r.live.erase(object);
    }
    // Destruction runs outside the lock. Destructors release stored references through CVRelease,
    // which takes this non-recursive mutex again.
    destroyObject(o);
    return setLastError(kCVSuccess);
}

int32_t CVGetRetainCount(CVTypeRef object)
{
    CVObject* o = checkedObject(object, kCVTypeIDInvalid);
    if (!o)
        return -1;
    // Immortal objects always report kImmortalRefs, whatever their stored count.
    return (o->flags & kFlagImmortal) ? kImmortalRefs : o->refs.load();
}

CVTypeID CVGetTypeID(CVTypeRef object)
{
    CVObject* o = checkedObject(object, kCVTypeIDInvalid);
    return o ? o->type : CVTypeID(kCVTypeIDInvalid);
}

const char* CVGetTypeName(CVTypeRef object)
{
    CVObject* o = checkedObject(object, kCVTypeIDInvalid);
    return o ? typeName(o->type) : "";
}

CVTypeRef __CVDynamicCastHelper(CVTypeRef object, const char* name)
{
    CVObject* o = checkedObject(object, kCVTypeIDInvalid);
    if (!o || !name)
        return nullptr;
    // The comparison is against kTypeNames, so the name must match exactly, for example
    // "CVArrayRef".
    if (std::strcmp(typeName(o->type), name) != 0) {
        setLastError(kCVErrorWrongType);
        return nullptr;
    }
    return o;
}

bool CVEqual(CVTypeRef a, CVTypeRef b)
{
    CVObject* x = checkedObject(a, kCVTypeIDInvalid);
    CVObject* y = checkedObject(b, kCVTypeIDInvalid);
    if (!x || !y)
        return false;
    // The same pointer is equal without any type-specific comparison.
    if (x == y)
        return true;
    return x->type == y->type && equalObjects(x, y);
}

void CVRuntimeDeallocate(void* pointerToBuffer)
{
    if (!pointerToBuffer)
        return;
    // The argument is the address of a malloc'd pointer. That pointer is freed and then nulled, so
    // a second call frees nothing.
    void** slot = static_cast<void**>(pointerToBuffer);
    std::free(*slot);
    *slot = nullptr;
}

CVResult CVGetLastError(void)
{
    return lastError;
}

int CVGetFrameworkVersion(void)
{
    return CV_FRAMEWORK_VERSION;
}

size_t CVGetLiveObjectCount(void)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Only counted objects are included. Immortal objects and key constants are not.
    return r.live.size();
}

} // extern "C"
