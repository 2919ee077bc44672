// Handle over one framework device: typed readers for its published state and
// attributes, and the way to send it a command.
#pragma once

#include "device/Command.h"
#include "device/Receipt.h"
#include "device/Type.h"

#include <map>
#include <string>
#include <vector>

namespace CalvoraDevice {
inline namespace Client {

class Device : public Type {
public:
    using Type::Type;

    std::string path() const;
    std::string serialNumber() const;
    std::string mode() const;
    std::vector<std::string> modes() const;
    // 1 calibrated, 0 not, -1 calibrating.
    int calibrationStatus() const;
    bool connected() const;
    bool enabled() const;
    bool available() const;
    bool softwareMeasurementAvailable() const;
    // What the last status changed: 1 calibration status, 4 mode, 8 modes,
    // 0x100 software measurement, 0x400 attributes.
    unsigned changesSinceLastUpdate() const;

    // "" when absent or not a string.
    std::string stringAttributeForKey(const std::string& key) const;
    // A number, or a string read with atoi; -1 when absent or of another type.
    int intAttributeForKey(const std::string& key) const;
    // value := -1, then as above; false only when the attribute is absent.
    bool intAttributeForKey(const std::string& key, int& value) const;
    // A number, or a string read with atof; -1.0 when absent or of another type.
    float floatAttributeForKey(const std::string& key) const;
    // Every string-valued attribute.
    std::map<std::string, std::string> attributes() const;
    // The number entries of the dictionary attribute "Features", as booleans.
    std::map<std::string, bool> features() const;
    // The string attribute "CalibrationMatrixToken".
    std::string calibrationMatrix() const;

    // Raises "NULL value" when the framework gives no receipt.
    Receipt sendCommand(const Command& command) const;
};

} // namespace Client
} // namespace CalvoraDevice
