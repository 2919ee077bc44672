/*
 * Reference counting for the handles: each handle holds one reference and releases it once.
 */
#include "device/Type.h"

#include "device/DeviceException.h"

#include <utility>

namespace CalvoraDevice {
inline namespace Client {

Type::Type(CVTypeRef reference_, bool owns)
    : reference(reference_)
{
    if (!reference)
        CV_DEVICE_THROW("NULL value");
    if (!owns)
        CVRetain(reference);
}

Type::Type(const Type& other)
    : reference(other.reference)
{
    if (reference)
        CVRetain(reference);
}

Type::Type(Type&& other) noexcept
    : reference(std::exchange(other.reference, nullptr))
{
}

Type& Type::operator=(const Type& other)
{
    if (this == &other)
        return *this;
    if (!reference || !other.reference)
        CV_DEVICE_THROW("NULL CVTypeRef");
    // Retaining before releasing keeps the object alive when both handles share it.
    CVRetain(other.reference);
    deallocate();
    reference = other.reference;
    return *this;
}

Type::~Type()
{
    deallocate();
}

void Type::deallocate() noexcept
{
    // The reference is nulled before release, so a second call, or the destructor after it, does
    // nothing.
    if (reference)
        CVRelease(std::exchange(reference, nullptr));
}

bool Type::isEqualTo(const Type& other) const
{
    // Only this side goes through ref() and can throw; the other side is passed raw.
    return CVEqual(ref(), other.reference);
}

CVTypeRef Type::ref() const
{
    if (!reference)
        CV_DEVICE_THROW("NULL CVTypeRef");
    return reference;
}

} // namespace Client
} // namespace CalvoraDevice
