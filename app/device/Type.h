// Base of the client's handles over device framework objects.
//
// Every handle holds exactly one reference of its own and gives it back when
// it ends: a handle made from a reference the client obtained from a Create
// or Copy call takes that reference over (owns = true); any other handle, and
// every copy, retains the object for itself. Ending a handle twice is
// harmless, and no handle throws from its destructor.
#pragma once

#include <cvdevice/CVBase.h>

namespace CalvoraDevice {
inline namespace Client {

class Type {
public:
    // Raises "NULL value" for a null reference.
    Type(CVTypeRef reference, bool owns);
    Type(const Type& other);
    Type(Type&& other) noexcept;
    // Raises "NULL CVTypeRef" when either side was ended.
    Type& operator=(const Type& other);
    ~Type();

    // Gives the reference back; afterwards every framework call raises "NULL CVTypeRef".
    void deallocate() noexcept;
    // Framework equality (receipts: the same send). The other side may be ended.
    bool isEqualTo(const Type& other) const;

    // The wrapped reference; raises "NULL CVTypeRef" after deallocate.
    CVTypeRef ref() const;
    bool isNull() const { return reference == nullptr; }

private:
    CVTypeRef reference;
};

} // namespace Client
} // namespace CalvoraDevice
