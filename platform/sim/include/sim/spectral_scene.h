// What the simulated spectrophotometers see: the spectra of the simulated
// displays' light, of the room's light and of the surfaces the simulation
// file declares. Read from the same file as the Simulation (keys
// "displays[i].emitters", "ambientSpectrum" and "surfaces", README.md).
#pragma once

#include "sim/simulation.h"
#include "sim/spectra.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace huemaro::sim {

class SpectralScene {
public:
    // The scene of the simulation named by HUEMARO_SIMULATION; null without
    // one. Throws SimulationError.
    static std::shared_ptr<const SpectralScene> fromEnvironment();
    // The scene declared in the JSON text of that simulation.
    static std::shared_ptr<const SpectralScene> parse(const std::string& jsonText,
                                                      std::shared_ptr<const Simulation> simulation);

    const Simulation& simulation() const { return *simulation_; }

    // The spectral radiance (W/(sr·m²·nm)) of the display while it sends
    // light of these tristimulus values (cd/m²): a mix of the display's three
    // emitters whose emittedXyz is exactly xyz.
    Spectrum displayRadiance(int display, const Xyz& xyz) const;
    // The display's three emitters (red, green, blue), each of peak 1.
    const std::array<Spectrum, 3>& emitters(int display) const;

    // The room's spectral irradiance (W/(m²·nm)) and its tristimulus values (lux).
    const Spectrum& ambientIrradiance() const { return ambient_; }
    Xyz ambientXyz() const { return emittedXyz(ambient_); }

    // The reflectance factor of a declared surface; null for an unknown name.
    const Spectrum* surface(const std::string& name) const;
    std::vector<std::string> surfaceNames() const;

private:
    SpectralScene() = default;
    std::shared_ptr<const Simulation> simulation_;
    std::vector<std::array<Spectrum, 3>> emitters_;
    Spectrum ambient_{};
    std::map<std::string, Spectrum> surfaces_;
};

} // namespace huemaro::sim
