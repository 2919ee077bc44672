// Handle over one measurement of a measurement set, with its colour
// representations in the framework's order.
#pragma once

#include "device/MeasurementRep.h"
#include "device/Type.h"

#include <string>
#include <vector>

namespace CalvoraDevice {
inline namespace Client {

class Measurement : public Type {
public:
    Measurement(CVTypeRef reference, bool owns);
    // Builds the representations again from the framework.
    Measurement(const Measurement& other);
    Measurement(Measurement&& other) noexcept = default;
    Measurement& operator=(const Measurement& other);

    // Raises "Out of bounds" at or past the end.
    const MeasurementRep& representationAtIndex(unsigned index) const;
    // Raises "NULL value" when the measurement has no colour of that space.
    MeasurementRep representationForColorspace(const std::string& space) const;
    // The colour-space names, each once, in the framework's order.
    std::vector<std::string> availableColorspaceRepresentations() const;

private:
    void readRepresentations();

    std::vector<MeasurementRep> representations;
};

} // namespace Client
} // namespace CalvoraDevice
