#pragma once

#include <cstddef>

#include <cvdevice/CVBase.h>

namespace CalvoraDevice {

// The base of every plug-in-side wrapper: one reference-counted framework object
// that the wrapper gives back when it goes away. A wrapper holds one reference,
// or two when it is "owned" (the creation reference its maker obtained plus its
// own retain); it releases all it holds. Wrappers move, they are never copied.
class Object {
public:
    virtual ~Object();
    Object(Object&& other) noexcept;
    Object& operator=(Object&& other) noexcept;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // The wrapped object, lent (null when the wrapper holds nothing).
    CVTypeRef ref() const { return mRef; }
    bool isNull() const { return mRef == nullptr; }

protected:
    // How a wrapper comes to hold an object.
    enum class Hold {
        Adopt,         // takes over the caller's creation reference (one reference)
        Retain,        // retains a lent object (one reference)
        AdoptAndRetain // takes over the creation reference and retains (two: owned)
    };

    Object() = default;
    Object(CVTypeRef ref, Hold hold);
    // Gives back what the wrapper holds and holds `ref` instead.
    void hold(CVTypeRef ref, Hold hold);

private:
    void releaseHeld();

    CVTypeRef mRef = nullptr;
    bool mOwned = false;
};

// Framework data (bytes).
class Data : public Object {
public:
    // Takes a newly created data reference (retained, owned).
    explicit Data(CVDataRef created);
    // New data with a copy of the bytes (retained, owned).
    Data(const void* bytes, std::size_t length);

    CVDataRef data() const { return ref(); }
};

} // namespace CalvoraDevice
