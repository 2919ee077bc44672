// The desktop's colour daemon (org.freedesktop.ColorManager on the system bus):
// the few calls that make an installed profile a display's default there. The
// interface stands apart from its D-Bus backend so that tests and other
// backends can serve it.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vireon {

class ColourDaemon {
public:
    enum class Answer {
        Ok,
        NotFound,
        Failed
    };
    using Properties = std::vector<std::pair<std::string, std::string>>;

    virtual ~ColourDaemon() = default;
    // Objects are named by their D-Bus object paths.
    virtual Answer findDeviceByProperty(const std::string& key, const std::string& value, std::string& device) = 0;
    virtual Answer findDeviceById(const std::string& id, std::string& device) = 0;
    virtual Answer createDevice(const std::string& id, const Properties& properties, std::string& device) = 0;
    virtual Answer deleteDevice(const std::string& device) = 0;
    virtual Answer findProfileByFilename(const std::string& filename, std::string& profile) = 0;
    virtual Answer createProfile(const std::string& id, const Properties& properties, std::string& profile) = 0;
    virtual Answer deleteProfile(const std::string& profile) = 0;
    // The device's profiles, its default first.
    virtual Answer deviceProfiles(const std::string& device, std::vector<std::string>& profiles) = 0;
    virtual Answer addProfile(const std::string& device, const std::string& profile) = 0;
    virtual Answer removeProfile(const std::string& device, const std::string& profile) = 0;
    virtual Answer makeProfileDefault(const std::string& device, const std::string& profile) = 0;
    // What the daemon (or the bus) said to the last call that did not answer Ok.
    virtual const std::string& lastError() const = 0;
};

// The daemon on the system bus ($DBUS_SYSTEM_BUS_ADDRESS, else the system's
// own); null, with the reason, when there is no system bus.
std::unique_ptr<ColourDaemon> connectColourDaemon(std::string& message);

} // namespace vireon
