/*
 * Ties a display to the desktop's colour daemon. It derives the daemon's device id and the
 * profile's 'meta' entries from the display's description, checks whether an installed profile is
 * the device's default, and registers one as the default. Registration runs in a fixed order:
 * device, then profile, then membership, then default. Each object it creates pushes its reversal
 * onto an Undo, whose destructor runs those reversals last first unless keep() is called after the
 * final step. Both the check and the registration find the device through findDisplayDevice, which
 * tries the desktop's output-named device before the id derived here.
 */
#include "install/colour_daemon_registration.h"

#include "core/md5.h"

#include <algorithm>
#include <functional>

namespace vireon {
namespace {

// The hex digest names an imported profile "icc-<digest>", so the same profile bytes always give
// the same daemon id.
std::string md5Of(const std::string& bytes)
{
    return md5Hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The undo of each step done so far, run last first unless the whole registration succeeds.
class Undo {
public:
    // Runs newest first, so a profile added to a device is removed before that profile is deleted
    // and before the device is deleted. After keep() the list is empty and nothing runs.
    ~Undo()
    {
        for (auto step = steps_.rbegin(); step != steps_.rend(); ++step)
            (*step)();
    }
    void add(std::function<void()> step) { steps_.push_back(std::move(step)); }
    // Called only once every step has succeeded; emptying the list is what stops the destructor
    // from reversing anything.
    void keep() { steps_.clear(); }

private:
    std::vector<std::function<void()>> steps_;
};

// Joins the failed step with the daemon's own last error, e.g. "the colour daemon refused the
// device xrandr-ABC: " followed by that error.
std::string failure(const char* step, const ColourDaemon& daemon)
{
    return std::string("the colour daemon refused ") + step + ": " + daemon.lastError();
}

} // namespace

// Example: hardwareId "ABC1234", name "Monitor" and an empty serial give "xrandr-ABC-Monitor". A
// hardwareId shorter than three characters gives the output name instead, e.g. "xrandr-DP-1".
std::string colourDaemonDeviceId(const DisplayDescription& display)
{
    if (display.hardwareId.size() < 3)
        return "xrandr-" + display.outputName;
    std::string id = "xrandr-" + display.hardwareId.substr(0, 3);
    for (const std::string* part : {&display.name, &display.serialNumber})
        if (!part->empty())
            id += "-" + *part;
    return id;
}

// The device id entry is always present, and it is the same id registerWithColourDaemon uses when
// it creates a device. The EDID digest is added only when there are EDID bytes.
std::vector<std::pair<std::string, std::string>> colourDaemonMetadata(const DisplayDescription& display)
{
    std::vector<std::pair<std::string, std::string>> entries;
    if (!display.edid.empty())
        entries.emplace_back("EDID_md5", md5Hex(display.edid.data(), display.edid.size()));
    entries.emplace_back("MAPPING_device_id", colourDaemonDeviceId(display));
    entries.emplace_back("DATA_source", "calib");
    return entries;
}

namespace {

// The display's device: the desktop's own (named by its output), else ours by id.
ColourDaemon::Answer findDisplayDevice(ColourDaemon& daemon, const DisplayDescription& display, std::string& device)
{
    // Only NotFound falls through to the id lookup; any other answer, errors included, is returned
    // as it is, so a daemon failure is not taken for an absent device.
    const ColourDaemon::Answer answer = daemon.findDeviceByProperty("XRANDR_name", display.outputName, device);
    return answer == ColourDaemon::Answer::NotFound ? daemon.findDeviceById(colourDaemonDeviceId(display), device)
                                                    : answer;
}

} // namespace

// True only when every query answers Ok and the device's first listed profile is this one; the
// first entry is read as the default.
bool colourDaemonHasDefault(ColourDaemon& daemon, const DisplayDescription& display, const std::string& profilePath)
{
    using Answer = ColourDaemon::Answer;
    std::string device;
    std::string profile;
    std::vector<std::string> profiles;
    return findDisplayDevice(daemon, display, device) == Answer::Ok
           && daemon.findProfileByFilename(profilePath, profile) == Answer::Ok
           && daemon.deviceProfiles(device, profiles) == Answer::Ok && !profiles.empty() && profiles.front() == profile;
}

bool registerWithColourDaemon(ColourDaemon& daemon, const DisplayDescription& display, const std::string& profilePath,
                              const std::string& profileBytes, std::string& message)
{
    using Answer = ColourDaemon::Answer;
    Undo undo;
    const std::string deviceId = colourDaemonDeviceId(display);

    // The display's device: found, or a new one.
    std::string device;
    Answer answer = findDisplayDevice(daemon, display, device);
    // Only a device created here gets an undo step. A device that was found already existed, so it
    // is never deleted on failure.
    if (answer == Answer::NotFound) {
        ColourDaemon::Properties properties{{"Kind", "display"},
                                            {"Mode", "physical"},
                                            {"Colorspace", "rgb"},
                                            {"Model", display.name},
                                            {"XRANDR_name", display.outputName}};
        // Vendor is the same three-character prefix the device id uses, and it is left out under
        // the same condition.
        if (display.hardwareId.size() >= 3)
            properties.emplace_back("Vendor", display.hardwareId.substr(0, 3));
        if (!display.serialNumber.empty())
            properties.emplace_back("Serial", display.serialNumber);
        if (!display.edid.empty())
            properties.emplace_back("OutputEdidMd5", md5Hex(display.edid.data(), display.edid.size()));
        answer = daemon.createDevice(deviceId, properties, device);
        if (answer == Answer::Ok)
            undo.add([&daemon, device] { daemon.deleteDevice(device); });
    }
    if (answer != Answer::Ok) {
        message = failure(("the device " + deviceId).c_str(), daemon);
        return false;
    }

    // The profile: known by its file, or imported.
    std::string profile;
    answer = daemon.findProfileByFilename(profilePath, profile);
    // As with the device, a profile the daemon already knows is reused and never deleted; only an
    // imported one is.
    if (answer == Answer::NotFound) {
        answer = daemon.createProfile("icc-" + md5Of(profileBytes), {{"Filename", profilePath}}, profile);
        if (answer == Answer::Ok)
            undo.add([&daemon, profile] { daemon.deleteProfile(profile); });
    }
    if (answer != Answer::Ok) {
        message = failure(("the profile " + profilePath).c_str(), daemon);
        return false;
    }

    std::vector<std::string> profiles;
    if (daemon.deviceProfiles(device, profiles) != Answer::Ok) {
        message = failure("to list the device's profiles", daemon);
        return false;
    }
    // Skipping the add when the profile is already listed keeps a rerun from adding it twice; in
    // that case no removal is queued either.
    if (std::find(profiles.begin(), profiles.end(), profile) == profiles.end()) {
        if (daemon.addProfile(device, profile) != Answer::Ok) {
            message = failure("to add the profile to the device", daemon);
            return false;
        }
        undo.add([&daemon, device, profile] { daemon.removeProfile(device, profile); });
    }
    // The last step that can fail. Its failure unwinds the add, the import and the creation in
    // that reverse order.
    if (daemon.makeProfileDefault(device, profile) != Answer::Ok) {
        message = failure("to make the profile the device's default", daemon);
        return false;
    }
    // Undo's destructor runs on every return, so clearing it here is what leaves a successful
    // registration in place.
    undo.keep();
    return true;
}

} // namespace vireon
