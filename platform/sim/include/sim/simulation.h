// The simulated machine: displays with a physical model, instruments and ambient
// light, declared in one JSON file named by HUEMARO_SIMULATION (format: README.md).
#pragma once

#include "sim/display_model.h"

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace huemaro::sim {

// A simulation file that cannot be read or does not describe a valid simulation.
class SimulationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct Display {
    std::string name;       // what the EDID monitor descriptor would give
    std::string hardwareId; // EDID manufacturer and product code, e.g. "LVN2417"
    std::string output;     // the X output it stands for (the name Qt gives the screen)
    Rect rect;              // on the X screen
    bool primary = false;
    DisplayModel model;
};

// A scripted fault: the SDK call named `call` fails with `code`, `times` times (-1: always).
struct Fault {
    std::string call;
    int code = 0;
    int times = 1;
};

struct Instrument {
    std::string kind; // the SDK it stands behind: "vud3", "VuPro", "VuIO", "VuKadra", "Huemaro"
    std::string serial;
    std::string hardwarePath; // unique; what the hardware manager reports
    int display = -1;         // index of the display it sits on, -1 for none
    bool attached = true;
    std::string diffuser = "closed";  // "closed" (on the screen) or "open" (ambient light)
    int dial = 0;                     // dial position of the dial instrument
    std::vector<int> buttonPressesMs; // scripted button presses, milliseconds after connecting
    std::vector<Fault> faults;
    // Readings given first, one per measurement, before the instrument reads the
    // screen again: an instrument lying on the desk reads the room, not the patches.
    std::vector<Xyz> readings;
    std::map<std::string, std::string> options; // kind-specific extras, as text
};

struct Ambient {
    double lux = 0.0;
    Chromaticity chromaticity{0.3457, 0.3585};
};

class VirtualCard;

class Simulation {
public:
    // The simulation named by HUEMARO_SIMULATION, loaded once per path and process;
    // null when the variable is unset or empty. Throws SimulationError.
    static std::shared_ptr<const Simulation> fromEnvironment();
    static std::shared_ptr<const Simulation> load(const std::string& path);
    // `origin` names the text in error messages; the virtual card of a parsed
    // simulation is keyed by it.
    static std::shared_ptr<const Simulation> parse(const std::string& jsonText, const std::string& origin);

    const std::string& origin() const { return origin_; }
    const std::vector<Display>& displays() const { return displays_; }
    const std::vector<Instrument>& instruments() const { return instruments_; }
    const Ambient& ambient() const { return ambient_; }
    const VirtualCard& card() const { return *card_; }

    // What a perfect instrument reads (XYZ, cd/m²) on `display` while it shows the
    // 8-bit pixel: through the display's current ramp on the virtual card and its
    // model, with the model's measurement noise. Throws std::out_of_range for a bad
    // index, CardError when the virtual card cannot be read.
    Xyz xyzForPixel(int display, int r8, int g8, int b8) const;
    Xyz xyzForPixelNoiseFree(int display, int r8, int g8, int b8) const;
    // The same through a given ramp (e.g. the real CRTC ramp read back).
    Xyz xyzForPixel(int display, int r8, int g8, int b8, const Ramp& ramp, bool withNoise) const;

    ~Simulation();

private:
    Simulation() = default;
    static std::shared_ptr<const Simulation> fromJson(const nlohmann::json& root, const std::string& origin);
    std::string origin_;
    std::vector<Display> displays_;
    std::vector<Instrument> instruments_;
    Ambient ambient_;
    std::unique_ptr<VirtualCard> card_;
    mutable std::mutex noiseMutex_;
    mutable std::mt19937_64 noise_;
};

} // namespace huemaro::sim
