// Display enumeration and video-card gamma ramps: the one list of displays that the
// profile-building engine, the colour library's monitor list and its video LUT share,
// so that a display index means the same display everywhere.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vireon {

struct DisplayDescription {
    std::string name;          // EDID monitor name, else the output name
    std::string outputName;    // the XRandR output (what Qt calls the screen); a simulated display's "output"
    std::string hardwareId;    // EDID manufacturer and product code, e.g. "LVN2417"; empty without EDID
    std::string serialNumber;  // the EDID's serial number descriptor; empty without one
    std::vector<uint8_t> edid; // the output's EDID as the server gives it; empty without one
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool primary = false;
    bool cloned = false; // shares its picture with an earlier display of the list
    int rampSize = 256;  // entries per channel of the hardware ramp; 0: the output has none
};

// Red, green and blue, 256 entries each; resampled from and to the hardware's size.
using GammaRamp = std::array<std::array<uint16_t, 256>, 3>;
GammaRamp identityGammaRamp();

enum class BackendStatus {
    Ok,
    BadIndex, // no display with that index
    Failed,   // the X server or the virtual card refused; see the message
};

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;
    virtual bool simulated() const = 0;
    // The displays in engine order: the primary display first, then the others in
    // the order of the server's outputs (the order Qt gives its screens).
    virtual const std::vector<DisplayDescription>& displays() const = 0;
    virtual BackendStatus readRamp(int display, GammaRamp& ramp, std::string& message) const = 0;
    virtual BackendStatus writeRamp(int display, const GammaRamp& ramp, std::string& message) = 0;
};

// The simulation's displays when HUEMARO_SIMULATION is set, else the X server of
// $DISPLAY. Null with a message when neither can be opened (a broken simulation
// file, no X server).
std::unique_ptr<DisplayBackend> openDisplayBackend(std::string& message);

// Sets _ICC_PROFILE (display 0) or _ICC_PROFILE_<n> on the root window of the X
// server of $DISPLAY, as the ICC Profiles in X convention describes. Without
// $DISPLAY there is nothing to do and the answer is true.
bool publishIccProfileAtom(int display, const std::vector<uint8_t>& profile, std::string& message);

// The index of the XRandR output named `outputName` among the displays of the X
// server of $DISPLAY, or -1 when that server has no such output (or none runs).
// A simulated display that stands for a real output publishes its profile there.
int xDisplayIndexOfOutput(const std::string& outputName);

// Resampling between a 256-entry channel and a hardware channel of another size
// (linear interpolation over the normalised input).
std::vector<uint16_t> resampleChannel(const uint16_t* values, size_t count, size_t targetCount);

} // namespace vireon
