// What the desktop's colour daemon knows of a display and its calibration
// profile: the device id it gives the display, the keys it reads in the
// profile's 'meta' dictionary, and the registration of an installed profile
// as the display's default.
#pragma once

#include "install/colour_daemon.h"
#include "vireon/display_backend.h"

#include <string>
#include <utility>
#include <vector>

namespace vireon {

// The daemon's id of a display: "xrandr-<vendor>-<model>-<serial>" from what the
// EDID gives (missing parts left out), "xrandr-<output>" without an EDID identity.
std::string colourDaemonDeviceId(const DisplayDescription& display);

// The 'meta' entries that tie a calibration profile to its display:
// "EDID_md5" (with an EDID), "MAPPING_device_id" and "DATA_source" = "calib".
std::vector<std::pair<std::string, std::string>> colourDaemonMetadata(const DisplayDescription& display);

// Makes the installed profile at `profilePath` (whose bytes are `profileBytes`)
// the display's default profile: finds or creates the display's device, finds
// or imports the profile, adds it to the device and makes it the default.
// When a step fails, the steps before it are undone (nothing half-registered
// stays) and the answer is false with a message.
bool registerWithColourDaemon(ColourDaemon& daemon, const DisplayDescription& display, const std::string& profilePath,
                              const std::string& profileBytes, std::string& message);

// Whether the daemon holds the installed profile at `profilePath` as the
// display's default (the desktop's colour session then loads its curves);
// false also when the daemon cannot say.
bool colourDaemonHasDefault(ColourDaemon& daemon, const DisplayDescription& display, const std::string& profilePath);

} // namespace vireon
