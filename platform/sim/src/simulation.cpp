/*
 * Reads a JSON simulation description into displays, measuring instruments, ambient light, a noise
 * seed and a virtual graphics card, and turns 8-bit pixel values into CIE XYZ for a display. Each
 * reader helper takes a Fields view that knows the value's place in the file and reports errors
 * through fail. fromJson calls the helpers in order, so instruments can check their display index
 * against the displays already read. load, parse and fromEnvironment all end in fromJson, and
 * fromEnvironment also caches one result per path and modification time. xyzForPixel maps a pixel
 * through the card's ramp and the display model, drawing noise from a shared generator under a
 * mutex.
 */
#include "sim/simulation.h"

#include "sim/virtual_card.h"

#include "json_fields.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_set>
#include <sys/stat.h>

namespace huemaro::sim {

namespace {

using nlohmann::json;

Chromaticity chromaticity(const Fields& f, const char* key, Chromaticity fallback)
{
    if (!f.has(key))
        return fallback;
    const Fields c = f.child(key);
    const Chromaticity result{c.number("x", 0, true), c.number("y", 0, true)};
    // x + y may reach 1 but not pass it; for example, (0.64, 0.33) passes and (0.7, 0.4) fails.
    if (result.x < 0 || result.y <= 0 || result.x + result.y > 1)
        f.fail(f.place(key), "not a chromaticity (0 <= x, 0 < y, x + y <= 1)");
    return result;
}

ToneCurve toneCurve(const Fields& f)
{
    ToneCurve curve;
    curve.gamma = f.number("gamma", curve.gamma);
    curve.offset = f.number("offset", curve.offset);
    // This check runs before the table is read, and the error is placed at gamma even when offset
    // is the bad value.
    if (curve.gamma <= 0 || curve.offset <= -1)
        f.fail(f.place("gamma"), "needs gamma > 0 and offset > -1");
    const json& table = f.array("table");
    for (const json& v : table) {
        if (!v.is_number() || v.get<double>() < 0)
            f.fail(f.place("table"), "expected numbers of at least 0");
        curve.table.push_back(v.get<double>());
    }
    // An empty table is accepted and exactly one entry is rejected, so any table that is given has
    // at least two points.
    if (curve.table.size() == 1)
        f.fail(f.place("table"), "needs at least two entries");
    return curve;
}

// A 3 x 3 matrix of numbers under `key`, left as it is when the key is absent.
void readMatrix(const Fields& f, const char* key, std::array<std::array<double, 3>, 3>& out)
{
    const json& rows = f.array(key);
    // An explicit empty list is treated the same as an absent key.
    if (rows.empty())
        return;
    if (rows.size() != 3)
        f.fail(f.place(key), "expected three rows of three numbers");
    for (size_t row = 0; row < 3; ++row) {
        if (!rows[row].is_array() || rows[row].size() != 3)
            f.fail(f.place(key), "expected three rows of three numbers");
        for (size_t col = 0; col < 3; ++col) {
            if (!rows[row][col].is_number())
                f.fail(f.place(key), "expected three rows of three numbers");
            out[row][col] = rows[row][col].get<double>();
        }
    }
}

int channelIndex(const Fields& f, const char* key)
{
    // The name is required and matched exactly, giving 0, 1 or 2 for red, green or blue.
    const std::string name = f.text(key, "", true);
    const char* channels[3] = {"red", "green", "blue"};
    for (int c = 0; c < 3; ++c)
        if (name == channels[c])
            return c;
    f.fail(f.place(key), "expected red, green or blue");
}

DisplayModel displayModel(const Fields& f)
{
    DisplayModel m;
    m.red = chromaticity(f, "red", m.red);
    m.green = chromaticity(f, "green", m.green);
    m.blue = chromaticity(f, "blue", m.blue);
    m.white = chromaticity(f, "white", m.white);
    // Black's chromaticity defaults to the white just read, including any override, and not to the
    // model's own black.
    m.black = chromaticity(f, "black", m.white);
    m.whiteLuminance = f.number("whiteLuminance", m.whiteLuminance);
    m.blackLuminance = f.number("blackLuminance", m.blackLuminance);
    // For example, whiteLuminance 100 with blackLuminance 0.1 passes, while equal values fail.
    if (m.blackLuminance < 0 || m.whiteLuminance <= m.blackLuminance)
        f.fail(f.place("whiteLuminance"), "needs whiteLuminance > blackLuminance >= 0");
    // Each channel's luminance at full drive: not above 0 when the primaries are
    // collinear (the matrix is then empty) or when the white lies outside them.
    const auto primaries = m.primaryMatrix();
    for (size_t c = 0; c < 3; ++c) {
        // Writing the test as !(… > 0.0) also rejects NaN from a degenerate matrix.
        if (!(primaries[1][c] > 0.0))
            f.fail(f.where(), "the primaries must span a triangle around the white");
    }
    if (f.has("tone")) {
        const Fields tone = f.child("tone");
        const char* channels[3] = {"red", "green", "blue"};
        for (int c = 0; c < 3; ++c) {
            // Only the channels listed replace their curve; the others keep DisplayModel's
            // default.
            if (tone.has(channels[c]))
                m.tone[static_cast<size_t>(c)] = toneCurve(tone.child(channels[c]));
        }
    }
    readMatrix(f, "interaction", m.interaction);
    readMatrix(f, "lightLoss", m.lightLoss);
    const json& products = f.array("products");
    // Each product names two channels, which may be the same one, plus an XYZ term; terms keep
    // their file order.
    for (size_t i = 0; i < products.size(); ++i) {
        const std::string where = f.place("products") + "[" + std::to_string(i) + "]";
        const Fields product(products[i], where, f.origin());
        DisplayModel::ChannelProduct term;
        term.first = channelIndex(product, "first");
        term.second = channelIndex(product, "second");
        const json& xyz = product.array("xyz");
        if (xyz.size() != 3)
            product.fail(product.place("xyz"), "expected three numbers");
        for (size_t c = 0; c < 3; ++c) {
            if (!xyz[c].is_number())
                product.fail(product.place("xyz"), "expected three numbers");
            term.xyz[c] = xyz[c].get<double>();
        }
        m.products.push_back(term);
    }
    // An absent responseMs sets 0 instead of keeping DisplayModel's initial value; noise subkeys
    // below likewise default to 0.
    m.responseMs = f.number("responseMs", 0);
    if (m.responseMs < 0)
        f.fail(f.place("responseMs"), "needs a value of at least 0");
    if (f.has("noise")) {
        const Fields noise = f.child("noise");
        m.noise.relative = noise.number("relative", 0);
        m.noise.absolute = noise.number("absolute", 0);
        if (m.noise.relative < 0 || m.noise.absolute < 0)
            f.fail(f.place("noise"), "needs values of at least 0");
    }
    return m;
}

Display display(const Fields& f, size_t index)
{
    Display d;
    d.name = f.text("name", "");
    d.hardwareId = f.text("hardwareId", "");
    // An unnamed output becomes SIM-<index>, so the third display is SIM-2; only the first display
    // is primary by default.
    d.output = f.text("output", "SIM-" + std::to_string(index));
    d.primary = f.flag("primary", index == 0);
    const Fields rect = f.child("rect");
    // The rect's width and height default to 0, so both must be given for the size check to pass.
    d.rect = {rect.integer("x", 0), rect.integer("y", 0), rect.integer("width", 0), rect.integer("height", 0)};
    if (d.rect.width <= 0 || d.rect.height <= 0)
        f.fail(f.place("rect"), "needs a width and height above 0");
    // Without a model the display uses a default-constructed DisplayModel.
    d.model = f.has("model") ? displayModel(f.child("model")) : DisplayModel{};
    return d;
}

Instrument instrument(const Fields& f, int displayCount)
{
    Instrument i;
    i.kind = f.text("kind", "", true);
    i.serial = f.text("serial", "");
    i.hardwarePath = f.text("hardwarePath", "", true);
    // The default, -1, means no display; any other value must index a display already read, so
    // with two displays 0 and 1 pass and 2 fails.
    i.display = f.integer("display", -1);
    if (i.display < -1 || i.display >= displayCount)
        f.fail(f.place("display"), "no such display");
    i.attached = f.flag("attached", true);
    i.diffuser = f.text("diffuser", i.diffuser);
    if (i.diffuser != "closed" && i.diffuser != "open")
        f.fail(f.place("diffuser"), "expected \"closed\" or \"open\"");
    i.dial = f.integer("dial", 0);
    for (const json& press : f.array("buttonPressesMs")) {
        // Each press is checked as a long long before it is narrowed to int, so values above
        // INT_MAX are rejected rather than wrapped.
        if (!press.is_number_integer() || press.get<long long>() < 0 || press.get<long long>() > INT_MAX)
            f.fail(f.place("buttonPressesMs"), "expected whole numbers of at least 0");
        i.buttonPressesMs.push_back(press.get<int>());
    }
    const json& faults = f.array("faults");
    for (size_t k = 0; k < faults.size(); ++k) {
        const Fields fault(faults[k], f.place("faults") + "[" + std::to_string(k) + "]", f.origin());
        // call is required, code defaults to 0 and times defaults to 1.
        i.faults.push_back({fault.text("call", "", true), fault.integer("code", 0), fault.integer("times", 1)});
    }
    const json& readings = f.array("readings");
    for (size_t k = 0; k < readings.size(); ++k) {
        const json& xyz = readings[k];
        const auto isLight = [](const json& v) { return v.is_number() && v.get<double>() >= 0.0; };
        // Each reading must be exactly three numbers, none below 0.
        if (!xyz.is_array() || xyz.size() != 3 || !std::all_of(xyz.begin(), xyz.end(), isLight))
            f.fail(f.place("readings") + "[" + std::to_string(k) + "]", "expected [X, Y, Z] of numbers at least 0");
        i.readings.push_back({xyz[0].get<double>(), xyz[1].get<double>(), xyz[2].get<double>()});
    }
    if (f.has("options")) {
        const json& options = f.at("options");
        if (!options.is_object())
            f.fail(f.place("options"), "expected an object");
        for (const auto& [key, value] : options.items())
            i.options[key] = value.is_string() ? value.get<std::string>() : value.dump();
    }
    return i;
}

} // namespace

std::string readSimulationFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened and one that fails mid-read give the same message.
    if (!in)
        throw SimulationError("simulation " + path + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        throw SimulationError("simulation " + path + ": cannot be read");
    return text.str();
}

std::string canonicalSimulationPath(const std::string& path)
{
    char resolved[PATH_MAX];
    // realpath fails for a missing path, which is then kept as given so that the read reports it.
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

nlohmann::json parseSimulationText(const std::string& jsonText, const std::string& origin)
{
    // Every error of the JSON library becomes the loader's own: a number out
    // of range ("1e400") or a value of another type as well as bad syntax.
    try {
        return json::parse(jsonText);
    } catch (const json::exception& e) {
        throw SimulationError("simulation " + origin + ": not valid JSON: " + e.what());
    }
}

Simulation::~Simulation() = default;

std::shared_ptr<const Simulation> Simulation::parse(const std::string& jsonText, const std::string& origin)
{
    const json root = parseSimulationText(jsonText, origin);
    try {
        return fromJson(root, origin);
    } catch (const json::exception& e) {
        throw SimulationError("simulation " + origin + ": " + e.what());
    }
}

std::shared_ptr<const Simulation> Simulation::fromJson(const nlohmann::json& root, const std::string& origin)
{
    const Fields top(root, "", origin);
    // The object is built mutable here but handed out as shared_ptr<const>, so callers cannot
    // change it after loading.
    std::shared_ptr<Simulation> sim(new Simulation);
    sim->origin_ = origin;

    const json& displays = top.array("displays");
    for (size_t k = 0; k < displays.size(); ++k)
        sim->displays_.push_back(display(Fields(displays[k], "displays[" + std::to_string(k) + "]", origin), k));
    const json& instruments = top.array("instruments");
    std::unordered_set<std::string> hardwarePaths;
    for (size_t k = 0; k < instruments.size(); ++k) {
        const Fields f(instruments[k], "instruments[" + std::to_string(k) + "]", origin);
        sim->instruments_.push_back(instrument(f, static_cast<int>(sim->displays_.size())));
        // insert's second member is false for a path already seen, so the later duplicate is the
        // one reported.
        if (!hardwarePaths.insert(sim->instruments_.back().hardwarePath).second)
            f.fail(f.place("hardwarePath"), "used twice");
    }
    if (top.has("ambient")) {
        const Fields ambient = top.child("ambient");
        sim->ambient_.lux = ambient.number("lux", 0);
        sim->ambient_.chromaticity = chromaticity(ambient, "chromaticity", sim->ambient_.chromaticity);
    }
    // seed defaults to 1; a negative value wraps modulo 2^64 in the conversion to uint64_t.
    sim->noise_.seed(static_cast<uint64_t>(top.integer("seed", 1)));
    try {
        // The card is created last and sized to the display count; its CardError becomes a
        // SimulationError that carries the origin.
        sim->card_ = std::make_unique<VirtualCard>(origin, static_cast<int>(sim->displays_.size()));
    } catch (const CardError& e) {
        throw SimulationError("simulation " + origin + ": " + e.what());
    }
    return sim;
}

std::shared_ptr<const Simulation> Simulation::load(const std::string& path)
{
    const std::string canonical = canonicalSimulationPath(path);
    return parse(readSimulationFile(canonical), canonical);
}

std::shared_ptr<const Simulation> Simulation::fromEnvironment()
{
    const char* path = std::getenv("HUEMARO_SIMULATION");
    // An unset or empty variable means no simulation is active.
    if (!path || !*path)
        return nullptr;
    // One simulation per path, reloaded when the file changes.
    static std::mutex mutex;
    static std::string loadedPath;
    static struct timespec loadedTime {
    };
    static std::shared_ptr<const Simulation> loaded;
    struct stat st {};
    // stat runs before the lock; if it fails, the cache is bypassed and load reports the problem.
    const bool statted = ::stat(path, &st) == 0;
    std::lock_guard<std::mutex> lock(mutex);
    // The cached simulation is reused only for the same path and the same modification time to the
    // nanosecond, so any edit to the file reloads it.
    if (loaded && loadedPath == path && statted && st.st_mtim.tv_sec == loadedTime.tv_sec
        && st.st_mtim.tv_nsec == loadedTime.tv_nsec)
        return loaded;
    // If load throws, the previous path, time and simulation stay cached, because they are
    // assigned only after load returns.
    loaded = load(path);
    loadedPath = path;
    loadedTime = st.st_mtim;
    return loaded;
}

Xyz Simulation::xyzForPixel(int display, int r8, int g8, int b8, const Ramp& ramp, bool withNoise) const
{
    if (display < 0 || display >= static_cast<int>(displays_.size()))
        throw std::out_of_range("no simulated display " + std::to_string(display));
    auto drive = [&](int channel, int value) {
        // Out-of-range values are clamped to 0..255 before they index the ramp, whose 16-bit
        // entries divide by 65535 to give a drive of 0..1.
        const int clamped = value < 0 ? 0 : (value > 255 ? 255 : value);
        return ramp[static_cast<size_t>(channel)][static_cast<size_t>(clamped)] / 65535.0;
    };
    const DisplayModel& model = displays_[static_cast<size_t>(display)].model;
    const Xyz xyz = model.xyzForDrive(drive(0, r8), drive(1, g8), drive(2, b8));
    if (!withNoise)
        return xyz;
    // noise_ changes on every draw while the Simulation is shared as const, so draws are
    // serialized by noiseMutex_.
    std::lock_guard<std::mutex> lock(noiseMutex_);
    return model.withNoise(xyz, noise_);
}

Xyz Simulation::xyzForPixel(int display, int r8, int g8, int b8) const
{
    // Both convenience overloads use the virtual card's current ramp for that display.
    return xyzForPixel(display, r8, g8, b8, card_->ramp(display), true);
}

Xyz Simulation::xyzForPixelNoiseFree(int display, int r8, int g8, int b8) const
{
    return xyzForPixel(display, r8, g8, b8, card_->ramp(display), false);
}

} // namespace huemaro::sim
