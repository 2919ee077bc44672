#include "CalvoraDevice/Object.h"

#include <cvdevice/CVValues.h>

#include <utility>

namespace CalvoraDevice {

Object::Object(CVTypeRef ref, Hold how)
{
    hold(ref, how);
}

Object::~Object()
{
    releaseHeld();
}

Object::Object(Object&& other) noexcept
    : mRef(std::exchange(other.mRef, nullptr))
    , mOwned(std::exchange(other.mOwned, false))
{
}

Object& Object::operator=(Object&& other) noexcept
{
    if (this != &other) {
        releaseHeld();
        mRef = std::exchange(other.mRef, nullptr);
        mOwned = std::exchange(other.mOwned, false);
    }
    return *this;
}

void Object::hold(CVTypeRef ref, Hold how)
{
    releaseHeld();
    if (!ref)
        return;
    mRef = ref;
    mOwned = how == Hold::AdoptAndRetain;
    if (how != Hold::Adopt)
        CVRetain(ref);
}

void Object::releaseHeld()
{
    if (mRef) {
        CVRelease(mRef);
        if (mOwned)
            CVRelease(mRef);
    }
    mRef = nullptr;
    mOwned = false;
}

Data::Data(CVDataRef created)
    : Object(created, Hold::AdoptAndRetain)
{
}

Data::Data(const void* bytes, std::size_t length)
    : Object(CVDataCreateWithBytes(bytes, length), Hold::AdoptAndRetain)
{
}

} // namespace CalvoraDevice
