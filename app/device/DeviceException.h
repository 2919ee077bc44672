// The one error of the instrument client layer: a missing framework object or
// a handle used after it was ended.
#pragma once

#include <exception>
#include <string>

namespace CalvoraDevice {
inline namespace Client {

class DeviceException : public std::exception {
public:
    // Writes one line to the framework's log naming where it was raised;
    // copies made while it propagates do not log again.
    DeviceException(int line, std::string function, std::string file, std::string message);

    const char* what() const noexcept override { return message.c_str(); }

    int line;
    std::string function;
    std::string file;
    std::string message;
};

} // namespace Client
} // namespace CalvoraDevice

// Raises a DeviceException at the caller's position.
#define CV_DEVICE_THROW(message)                                                                                       \
    throw ::CalvoraDevice::DeviceException(__LINE__, __PRETTY_FUNCTION__, __FILE__, (message))
