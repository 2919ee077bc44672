#pragma once

#include <optional>
#include <string>

#include <cvdevice/CVCommand.h>

#include "CalvoraDevice/Object.h"

namespace CalvoraDevice {

// The receipt of one send: who sent a command.
class Receipt : public Object {
public:
    // A receipt that stands for no send (made from an empty text; retained, owned).
    Receipt();
    // Takes the new receipt reference that sending a command returned (retained, owned).
    static Receipt fromSend(CVReceiptRef created);

    // The sending process's identifier as decimal text; "" when there is none.
    const char* processIdentifier() const;
    CVReceiptRef receipt() const { return ref(); }

private:
    friend class Command;
    struct Empty {};
    explicit Receipt(Empty) {}
    using Object::hold;
};

// A device command: a name with string arguments.
class Command : public Object {
public:
    // A new command of that name (one reference).
    explicit Command(const std::string& name);
    // A command the framework lends (retained, not owned).
    explicit Command(CVDeviceCommandRef received);

    // The argument's text; "" (never null) when the command lacks it.
    const char* argumentForKey(const std::string& key) const;
    // The argument when a client sent it as a framework number (a finite
    // one); nothing for text, other kinds and a missing argument.
    std::optional<double> numberArgumentForKey(const std::string& key) const;
    void setArgument(const std::string& key, const std::string& value);
    const char* name() const;
    // The path of the device the command goes to; "" when unset.
    const char* devicePath() const;

    // Makes `receipt` hold this command's receipt (one reference, not owned).
    void receipt(Receipt& receipt) const;
    // Sets the device name and the argument "Device" to the same text.
    void setDeviceName(const std::string& name);
    void setDevicePath(const std::string& path);

    CVDeviceCommandRef command() const { return ref(); }
};

} // namespace CalvoraDevice
