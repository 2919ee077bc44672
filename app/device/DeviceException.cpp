/*
 * Builds the client layer's exception by moving the strings into its public fields. It logs one
 * line at the framework's current level naming the file, line and function where it was raised;
 * the message itself is not part of that line.
 */
#include "device/DeviceException.h"

#include <cvdevice/CVLog.h>

#include <utility>

namespace CalvoraDevice {
inline namespace Client {

DeviceException::DeviceException(int line_, std::string function_, std::string file_, std::string message_)
    : line(line_)
    , function(std::move(function_))
    , file(std::move(file_))
    , message(std::move(message_))
{
    CVLogWithLevel(CVLogGetLevel(), "DeviceException in '%s' at line %d in function '%s'\n", file.c_str(), line,
                   function.c_str());
}

} // namespace Client
} // namespace CalvoraDevice
