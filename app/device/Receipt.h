// Handle over the framework's receipt of one sent command.
#pragma once

#include "device/Type.h"

namespace CalvoraDevice {
inline namespace Client {

class Receipt : public Type {
public:
    using Type::Type;
};

} // namespace Client
} // namespace CalvoraDevice
