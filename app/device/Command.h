// Handle over a device command: a name with string arguments, optional data,
// the path of the device it went to and the receipt of its send.
#pragma once

#include "device/Data.h"
#include "device/Receipt.h"
#include "device/Type.h"

#include <string>

namespace CalvoraDevice {
inline namespace Client {

class Command : public Type {
public:
    using Type::Type;
    // A new command of that name.
    explicit Command(const std::string& name);

    std::string name() const;
    // "" when absent.
    std::string argumentForKey(const std::string& key) const;
    // The argument read as a number; 0 when absent.
    float floatAttributeForKey(const std::string& key) const;
    std::string devicePath() const;
    // Raises "NULL value" for a command never sent.
    Receipt receipt() const;

    void setArgumentForKey(const std::string& value, const std::string& key);
    void setIntArgumentForKey(int value, const std::string& key);     // "%d"
    void setFloatArgumentForKey(float value, const std::string& key); // "%f"
    void setData(const Data& data);
};

} // namespace Client
} // namespace CalvoraDevice
