// What the device centre calls on the client's observers.
#pragma once

namespace CalvoraDevice {
inline namespace Client {

class CommandResponse;
class Device;

class IDeviceObserver {
public:
    // change: 2 the device was removed, 3 its state changed.
    virtual void deviceDidChange(const Device& device, int change) = 0;

protected:
    ~IDeviceObserver() = default;
};

class ICommandResponseObserver {
public:
    virtual void didReceiveCommandResponse(const CommandResponse& response) = 0;

protected:
    ~ICommandResponseObserver() = default;
};

} // namespace Client
} // namespace CalvoraDevice
