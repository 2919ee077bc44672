/*
 * Builds a SpectralScene from a simulation's JSON: three emitter spectra per display, an ambient
 * spectrum and named surface reflectances. parse takes one emitter set for each display the
 * Simulation lists, falling back to narrow Gaussian defaults. The ambient comes either from an
 * explicit relative spectrum scaled to the room's lux or from the room's chromaticity. A surface
 * is given either as a reflectance or as a D50 Lab. Chromaticities and Lab values become spectra
 * through SpectralBasis::mix over broad Gaussian shapes. fromEnvironment keeps one parsed scene
 * and parses again only when Simulation::fromEnvironment returns a different simulation object.
 */
#include "sim/spectral_scene.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace huemaro::sim {

namespace {

using nlohmann::json;

// Narrow emitters that enclose the gamut of any plausible display, so that
// every primary is a mix of them with weights of at least 0.
std::array<Spectrum, 3> defaultEmitters()
{
    return {gaussianSpectrum(630, 10), gaussianSpectrum(530, 10), gaussianSpectrum(460, 8)};
}

// Broad, smooth shapes for the reflectances given as Lab and the room light
// given as a chromaticity.
SpectralBasis broadBasis()
{
    return {{gaussianSpectrum(610, 45), gaussianSpectrum(540, 40), gaussianSpectrum(450, 35)}};
}

// Gives messages such as "simulation a.json: surfaces[2]: needs a \"name\"", naming the file and
// the JSON path.
[[noreturn]] void fail(const std::string& origin, const std::string& place, const std::string& what)
{
    throw SimulationError("simulation " + origin + ": " + place + ": " + what);
}

Spectrum spectrum(const json& values, const std::string& origin, const std::string& place)
{
    // The size is checked before any band is indexed; each value must also be a number and not
    // negative.
    if (!values.is_array() || values.size() != kSpectrumBands)
        fail(origin, place, "expected 36 numbers (380 to 730 nm in 10 nm steps)");
    Spectrum result{};
    for (size_t band = 0; band < result.size(); ++band) {
        if (!values[band].is_number() || values[band].get<double>() < 0.0)
            fail(origin, place, "expected numbers of at least 0");
        result[band] = values[band].get<double>();
    }
    return result;
}

std::array<Spectrum, 3> emittersOf(const json& display, const std::string& origin, const std::string& place)
{
    // A display entry that is missing (passed as null) or is not an object quietly gets the
    // default emitters.
    if (!display.is_object() || !display.contains("emitters"))
        return defaultEmitters();
    const json& given = display.at("emitters");
    if (!given.is_object())
        fail(origin, place, "expected an object");
    // Starting from the defaults lets an object with only "red" replace that channel and keep the
    // default green and blue.
    std::array<Spectrum, 3> result = defaultEmitters();
    const char* channels[3] = {"red", "green", "blue"};
    for (size_t c = 0; c < 3; ++c) {
        if (given.contains(channels[c]))
            result[c] = spectrum(given.at(channels[c]), origin, place + "." + channels[c]);
    }
    return result;
}

Spectrum ambient(const json& root, const Simulation& simulation)
{
    const Ambient& room = simulation.ambient();
    const double lux = room.lux;
    if (root.contains("ambientSpectrum")) {
        Spectrum relative = spectrum(root.at("ambientSpectrum"), simulation.origin(), "ambientSpectrum");
        // Scaling by lux / y makes the spectrum's emitted Y equal the room's lux; for example, y =
        // 250 and lux 500 double every band.
        const double y = emittedXyz(relative).Y;
        // An all-zero spectrum gives y = 0 and is rejected; the negated test also catches NaN.
        if (!(y > 0.0))
            fail(simulation.origin(), "ambientSpectrum", "gives no light");
        for (double& value : relative)
            value *= lux / y;
        return relative;
    }
    const Chromaticity& c = room.chromaticity;
    // xyY to XYZ with Y = lux: x = 0.3457, y = 0.3585 and lux 100 give X ≈ 96.4 and Z ≈ 82.5.
    const Xyz target{c.x / c.y * lux, lux, (1.0 - c.x - c.y) / c.y * lux};
    return broadBasis().mix(target, emittedXyz);
}

Spectrum surfaceOf(const json& entry, const std::string& origin, const std::string& place)
{
    if (entry.contains("reflectance"))
        return spectrum(entry.at("reflectance"), origin, place + ".reflectance");
    if (!entry.contains("lab"))
        fail(origin, place, "needs \"reflectance\" or \"lab\"");
    const json& lab = entry.at("lab");
    if (!lab.is_array() || lab.size() != 3 || !lab[0].is_number() || !lab[1].is_number() || !lab[2].is_number())
        fail(origin, place + ".lab", "expected [L, a, b]");
    const Lab value{lab[0].get<double>(), lab[1].get<double>(), lab[2].get<double>()};
    if (value.L < 0.0 || value.L > 100.0)
        fail(origin, place + ".lab", "needs 0 <= L <= 100");
    // The Lab value becomes D50 XYZ, and the broad basis is mixed so that its reflectedXyz matches
    // that XYZ.
    return broadBasis().mix(xyzFromLabD50(value), reflectedXyz);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A failed open leaves `in` in a failed state, so a missing or unreadable file throws here
    // instead of returning empty text.
    if (!in)
        throw SimulationError("simulation " + path + ": cannot be read");
    return text.str();
}

} // namespace

std::shared_ptr<const SpectralScene> SpectralScene::parse(const std::string& jsonText,
                                                          std::shared_ptr<const Simulation> simulation)
{
    const std::string& origin = simulation->origin();
    json root;
    try {
        root = json::parse(jsonText);
    } catch (const json::exception& e) {
        // JSON syntax errors are rethrown as SimulationError carrying the origin and the parser's
        // message.
        throw SimulationError("simulation " + origin + ": not valid JSON: " + e.what());
    }
    std::shared_ptr<SpectralScene> scene(new SpectralScene);
    // A missing "displays" acts as an empty array; the loop counts the simulation's displays, so
    // extra JSON entries are ignored and missing ones get defaults.
    const json displays = root.value("displays", json::array());
    for (size_t k = 0; k < simulation->displays().size(); ++k) {
        const std::string place = "displays[" + std::to_string(k) + "].emitters";
        scene->emitters_.push_back(emittersOf(k < displays.size() ? displays[k] : json(), origin, place));
        // Each primary, and so every colour of the display, must be a mix of the emitters.
        try {
            (void)SpectralBasis{scene->emitters_.back()}.weights({1, 1, 1}, emittedXyz);
        } catch (const std::domain_error&) {
            // A domain_error while solving for the weights of XYZ (1, 1, 1) is reported as
            // emitters without three different colours.
            fail(origin, place, "the three emitters must have three different colours");
        }
    }
    scene->ambient_ = ambient(root, *simulation);
    const json surfaces = root.value("surfaces", json::array());
    if (!surfaces.is_array())
        fail(origin, "surfaces", "expected an array");
    for (size_t k = 0; k < surfaces.size(); ++k) {
        const std::string place = "surfaces[" + std::to_string(k) + "]";
        const json& entry = surfaces[k];
        // The name must be a non-empty string; it is the key callers pass to surface().
        if (!entry.is_object() || !entry.contains("name") || !entry.at("name").is_string()
            || entry.at("name").get<std::string>().empty())
            fail(origin, place, "needs a \"name\"");
        const std::string name = entry.at("name").get<std::string>();
        // Duplicate names are rejected instead of the later entry overwriting the earlier one.
        if (scene->surfaces_.count(name))
            fail(origin, place + ".name", "used twice");
        scene->surfaces_[name] = surfaceOf(entry, origin, place);
    }
    // Stored last, after every check has passed; fromEnvironment compares this pointer to decide
    // whether to parse again.
    scene->simulation_ = std::move(simulation);
    return scene;
}

std::shared_ptr<const SpectralScene> SpectralScene::fromEnvironment()
{
    std::shared_ptr<const Simulation> simulation = Simulation::fromEnvironment();
    if (!simulation)
        return nullptr;
    // Parsed again only when the simulation itself was reloaded.
    static std::mutex mutex;
    static std::shared_ptr<const SpectralScene> loaded;
    std::lock_guard<std::mutex> lock(mutex);
    // Compares shared_ptr identity, not content: a reloaded simulation with identical content
    // still triggers a fresh parse.
    if (!loaded || loaded->simulation_ != simulation)
        loaded = parse(readFile(simulation->origin()), simulation);
    return loaded;
}

Spectrum SpectralScene::displayRadiance(int display, const Xyz& xyz) const
{
    // Mixes the display's emitters so that their emittedXyz matches xyz; an invalid display index
    // throws out_of_range through emitters().
    return SpectralBasis{emitters(display)}.mix(xyz, emittedXyz);
}

const std::array<Spectrum, 3>& SpectralScene::emitters(int display) const
{
    if (display < 0 || display >= static_cast<int>(emitters_.size()))
        throw std::out_of_range("no simulated display " + std::to_string(display));
    return emitters_[static_cast<size_t>(display)];
}

const Spectrum* SpectralScene::surface(const std::string& name) const
{
    auto it = surfaces_.find(name);
    // The pointer refers into surfaces_ and stays valid as long as the scene does, since the scene
    // is not changed after parse.
    return it == surfaces_.end() ? nullptr : &it->second;
}

std::vector<std::string> SpectralScene::surfaceNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : surfaces_)
        names.push_back(entry.first);
    return names;
}

} // namespace huemaro::sim
