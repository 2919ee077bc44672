// Object header, registry of live objects and checked casts shared by every
// framework type.
#pragma once

#include <atomic>
#include <cstdint>

#include "cvdevice/CVBase.h"

struct CVObject {
    uint32_t magic;
    CVTypeID type;
    std::atomic<int32_t> refs;
    uint32_t flags;
};

namespace cvd {

constexpr uint32_t kObjectMagic = 0x43564f42; // "CVOB"
constexpr uint32_t kFlagImmortal = 1;
constexpr int32_t kImmortalRefs = 0x3fffffff;

// Sets the calling thread's last error and returns it (for `return fail(...)`).
CVResult setLastError(CVResult error);

// Makes a newly constructed object live (one reference) and returns it.
CVObject* registerObject(CVObject* object, CVTypeID type);
// Makes a constant object known to the registry (never freed, not counted).
void registerImmortal(CVObject* object);
// Sets up a process-lifetime object of the given type as immortal.
CVObject* registerImmortalObject(CVObject* object, CVTypeID type);

// Looks the reference up among live objects; sets the last error and returns
// null when it is null, dead, or (with a non-zero type) of another type.
CVObject* checkedObject(CVTypeRef ref, CVTypeID type);

template <class T>
T* checked(CVTypeRef ref)
{
    return static_cast<T*>(checkedObject(ref, T::kTypeID));
}

// Retains for storage inside another object; null passes through.
CVTypeRef retainStored(CVTypeRef ref);
// Releases a stored reference; null passes through.
void releaseStored(CVTypeRef ref);

// Replaces a stored reference with another (retaining the new one first).
void assignStored(CVTypeRef& slot, CVTypeRef value);

const char* typeName(CVTypeID type);

// True for the key constants (static storage, known without registration, so
// they work before any initialiser has run).
bool isKeyConstant(const CVObject* object);

// Base of the service types (centre, run loop, timer, hardware, library):
// plain C++ objects destroyed through their virtual destructor.
struct ServiceObject : CVObject {
    ServiceObject() = default;
    ServiceObject(const ServiceObject&) = delete;
    ServiceObject& operator=(const ServiceObject&) = delete;
    virtual ~ServiceObject() = default;
};
void destroyService(CVObject* object);

// Destroys an object whose count reached zero (defined per type in Types.cpp).
void destroyObject(CVObject* object);
// Value equality of two live objects of the same type.
bool equalObjects(const CVObject* a, const CVObject* b);

} // namespace cvd
