#include "device/Command.h"

#include "device/DeviceException.h"
#include "device/FrameworkText.h"

#include <cvdevice/CVCommand.h>
#include <cvdevice/CVValues.h>

#include <cstdio>

namespace CalvoraDevice {
inline namespace Client {

Command::Command(const std::string& name)
    : Type(CVDeviceCommandCreate(constString(name)), true)
{
}

std::string Command::name() const
{
    return textOf(CVDeviceCommandGetCommandName(ref()));
}

std::string Command::argumentForKey(const std::string& key) const
{
    return textOf(CVDeviceCommandGetArgument(ref(), constString(key)));
}

float Command::floatAttributeForKey(const std::string& key) const
{
    return static_cast<float>(decimalValue(argumentForKey(key)));
}

std::string Command::devicePath() const
{
    return textOf(CVDeviceCommandGetDevicePath(ref()));
}

Receipt Command::receipt() const
{
    return Receipt(CVDeviceCommandGetReceipt(ref()), false);
}

void Command::setArgumentForKey(const std::string& value, const std::string& key)
{
    const Type text(CVStringCreateWithCString(value.c_str()), true);
    CVDeviceCommandSetArgument(ref(), constString(key), text.ref());
}

void Command::setIntArgumentForKey(int value, const std::string& key)
{
    char buffer[1024] = {};
    std::snprintf(buffer, sizeof buffer, "%d", value);
    setArgumentForKey(buffer, key);
}

void Command::setFloatArgumentForKey(float value, const std::string& key)
{
    setArgumentForKey(fixedText(value), key);
}

void Command::setData(const Data& data)
{
    CVDeviceCommandSetData(ref(), data.ref());
}

} // namespace Client
} // namespace CalvoraDevice
