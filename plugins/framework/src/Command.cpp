#include "CalvoraDevice/Command.h"

#include <cmath>

#include <cvdevice/CVKeys.h>
#include <cvdevice/CVValues.h>

#include "CalvoraDevice/FrameworkString.h"

namespace CalvoraDevice {

Receipt::Receipt()
{
    FrameworkString empty("");
    hold(CVReceiptCreate(empty), Hold::AdoptAndRetain);
}

Receipt Receipt::fromSend(CVReceiptRef created)
{
    Receipt receipt{Empty{}};
    receipt.hold(created, Hold::AdoptAndRetain);
    return receipt;
}

const char* Receipt::processIdentifier() const
{
    return textOf(CVReceiptGetProcessIdentifier(receipt()));
}

Command::Command(const std::string& name)
{
    FrameworkString commandName(name);
    hold(CVDeviceCommandCreate(commandName), Hold::Adopt);
}

Command::Command(CVDeviceCommandRef received)
    : Object(received, Hold::Retain)
{
}

const char* Command::argumentForKey(const std::string& key) const
{
    FrameworkString argumentKey(key);
    return textOf(CVDeviceCommandGetArgument(command(), argumentKey));
}

std::optional<double> Command::numberArgumentForKey(const std::string& key) const
{
    FrameworkString argumentKey(key);
    const CVTypeRef argument = CVDeviceCommandGetArgument(command(), argumentKey);
    if (!argument || CVGetTypeID(argument) != CVNumberGetTypeID())
        return std::nullopt;
    const double value = CVNumberGetDouble(argument);
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

void Command::setArgument(const std::string& key, const std::string& value)
{
    FrameworkString argumentKey(key);
    FrameworkString argumentValue(value);
    CVDeviceCommandSetArgument(command(), argumentKey, argumentValue);
}

const char* Command::name() const
{
    return textOf(CVDeviceCommandGetCommandName(command()));
}

const char* Command::devicePath() const
{
    return textOf(CVDeviceCommandGetDevicePath(command()));
}

void Command::receipt(Receipt& receipt) const
{
    receipt.hold(CVDeviceCommandGetReceipt(command()), Hold::Retain);
}

void Command::setDeviceName(const std::string& name)
{
    FrameworkString deviceName(name);
    CVDeviceCommandSetDeviceName(command(), deviceName);
    CVDeviceCommandSetArgument(command(), kCVDeviceCommandArgDevice, deviceName);
}

void Command::setDevicePath(const std::string& path)
{
    FrameworkString devicePath(path);
    CVDeviceCommandSetDevicePath(command(), devicePath);
}

} // namespace CalvoraDevice
