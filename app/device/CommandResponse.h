// Handle over the answer to one command: code, the answered command, optional
// data and an optional measurement set.
#pragma once

#include "device/Command.h"
#include "device/Data.h"
#include "device/Measurement.h"
#include "device/Type.h"

#include <string>
#include <vector>

namespace CalvoraDevice {
inline namespace Client {

class CommandResponse : public Type {
public:
    using Type::Type;

    // 0 for success, otherwise the plug-in's error code.
    int errorCode() const;
    // A copy of the answered command (same receipt and device path).
    Command command() const;
    std::string devicePath() const;
    // Raises "NULL value" for a response without data.
    Data data() const;
    bool containsMeasurements() const;
    // The measurements of the set, in order; raises "NULL value" without a set.
    std::vector<Measurement> measurements() const;
};

} // namespace Client
} // namespace CalvoraDevice
