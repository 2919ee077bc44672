// Handle over a framework data object (bytes).
#pragma once

#include "device/Type.h"

#include <map>
#include <string>
#include <vector>

namespace CalvoraDevice {
inline namespace Client {

class Data : public Type {
public:
    using Type::Type;

    // A new data object with a copy of the bytes.
    static Data dataWithBytes(const void* bytes, unsigned length);

    // Decodes the bytes as an array of dictionaries of strings (the way the
    // colorimeter sends its calibration list). Raises "NULL value" for data
    // that does not decode and for a missing or non-text key or value.
    std::vector<std::map<std::string, std::string>> arrayFromData() const;
};

} // namespace Client
} // namespace CalvoraDevice
