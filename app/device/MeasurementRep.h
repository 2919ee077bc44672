// Handle over one colour representation (one colour space) of a measurement.
#pragma once

#include "device/Type.h"

#include <string>
#include <vector>

namespace CalvoraDevice {
inline namespace Client {

class MeasurementRep : public Type {
public:
    using Type::Type;

    std::vector<double> values() const;
    // "" when absent.
    std::string attributeForKey(const std::string& key) const;
};

} // namespace Client
} // namespace CalvoraDevice
