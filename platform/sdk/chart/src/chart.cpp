/*
 * Turns the "charts" section of the simulation file into Chart values, and computes a chart's
 * patch positions and generated spectra. chartsFromFile reads and parses the JSON, and parseChart
 * builds each entry with the number, count, spectrum and point helpers. Every bad field throws
 * ChartError naming the file and a place such as "charts[0].pitch". Patches are either listed in
 * the file or drawn from a seeded generator, and the leading places of the last row are then
 * overwritten with the paper. chartForInstrument goes through chartsFromEnvironment, so it reads
 * the file named by HUEMARO_SIMULATION again on every call.
 */
#include "chartsim/Chart.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>

namespace chartsim {

namespace {

using nlohmann::json;

// Every error has the form "simulation <origin>: <place>: <what>", and the tests search for the
// place part as a substring.
[[noreturn]] void fail(const std::string& origin, const std::string& place, const std::string& what)
{
    throw ChartError("simulation " + origin + ": " + place + ": " + what);
}

// A missing key yields the fallback, but a key that is present and holds a string or null throws
// instead of falling back.
double number(const json& object, const char* key, double fallback, const std::string& origin, const std::string& place)
{
    if (!object.contains(key))
        return fallback;
    if (!object.at(key).is_number())
        fail(origin, place + "." + key, "expected a number");
    return object.at(key).get<double>();
}

// Goes through number, so the same presence rules hold. It then rejects negatives, fractions and
// anything above 10000 before the int cast: 12.0 gives 12, while 2.5 or -1 fail.
int count(const json& object, const char* key, int fallback, const std::string& origin, const std::string& place)
{
    const double value = number(object, key, fallback, origin, place);
    if (value < 0 || value != std::floor(value) || value > 10000)
        fail(origin, place + "." + key, "expected a whole number from 0 to 10000");
    return static_cast<int>(value);
}

// A spectrum: 36 reflectances, or one number for a flat one; each 0 to 1.
Spectrum spectrum(const json& value, const std::string& origin, const std::string& place)
{
    // The array starts zeroed and is fully overwritten by either branch before it is used.
    Spectrum result{};
    if (value.is_number()) {
        result.fill(value.get<double>());
    } else if (value.is_array() && value.size() == kBands) {
        for (int i = 0; i < kBands; ++i) {
            if (!value[i].is_number())
                fail(origin, place + "[" + std::to_string(i) + "]", "expected a number");
            result[i] = value[i].get<double>();
        }
    } else {
        fail(origin, place, "expected a number or 36 numbers (380 nm to 730 nm)");
    }
    // The range check runs after both forms, so a flat 1.5 fails as well as one bad band, e.g.
    // "paper": 1.5 fails at charts[0].paper.
    for (double r : result) {
        if (!(r >= 0.0 && r <= 1.0))
            fail(origin, place, "reflectances lie between 0 and 1");
    }
    return result;
}

// When the key is absent, x and y keep the values they came in with. Each of x and y also falls
// back separately, so { "x": 5 } changes only x.
void point(const json& object, const char* key, double& x, double& y, const std::string& origin,
           const std::string& place)
{
    if (!object.contains(key))
        return;
    const json& value = object.at(key);
    if (!value.is_object())
        fail(origin, place + "." + key, "expected an object with x and y");
    x = number(value, "x", x, origin, place + "." + key);
    y = number(value, "y", y, origin, place + "." + key);
}

// Fields are checked in a fixed order (instrument, rows and columns, lastRowColumns, paper, origin
// and pitch, patches), so only the first fault in that order is reported.
Chart parseChart(const json& object, const std::string& origin, const std::string& place)
{
    if (!object.is_object())
        fail(origin, place, "expected an object");
    Chart chart;
    if (!object.contains("instrument") || !object.at("instrument").is_string())
        fail(origin, place + ".instrument", "expected the instrument's hardware path");
    chart.instrument = object.at("instrument").get<std::string>();
    // Rows and columns default to 0, so leaving out either one fails the check below.
    chart.rows = count(object, "rows", 0, origin, place);
    chart.columns = count(object, "columns", 0, origin, place);
    if (chart.rows < 1 || chart.columns < 1)
        fail(origin, place, "a chart has at least one row and one column");
    // A value of 0 means the last row is full, and values above columns are rejected. The two
    // checks together keep 0 <= lastRowColumns <= columns.
    chart.lastRowColumns = count(object, "lastRowColumns", 0, origin, place);
    if (chart.lastRowColumns > chart.columns)
        fail(origin, place + ".lastRowColumns", "more than the columns");
    // The paper is a flat 0.9 unless the file gives one.
    chart.paper.fill(0.9);
    if (object.contains("paper"))
        chart.paper = spectrum(object.at("paper"), origin, place + ".paper");
    point(object, "origin", chart.originX, chart.originY, origin, place);
    point(object, "pitch", chart.pitchX, chart.pitchY, origin, place);
    // The check applies to the pitch after defaults, whether or not the file gave one.
    if (chart.pitchX <= 0 || chart.pitchY <= 0)
        fail(origin, place + ".pitch", "expected distances above 0");

    // places counts spacer places too, so a declared patches list must still supply a spectrum for
    // each of them, even though those are replaced below.
    const int places = chart.rows * chart.columns;
    if (object.contains("patches")) {
        const json& patches = object.at("patches");
        if (!patches.is_array() || static_cast<int>(patches.size()) != places)
            fail(origin, place + ".patches", "expected rows x columns spectra, row by row");
        for (int i = 0; i < places; ++i)
            chart.patches.push_back(spectrum(patches[i], origin, place + ".patches[" + std::to_string(i) + "]"));
    } else {
        // The seed defaults to 1 and is bound by count to 0..10000, so the same declaration always
        // draws the same patches.
        chart.patches = generatedPatches(places, static_cast<unsigned>(count(object, "seed", 1, origin, place)));
    }
    // Only the last row can hold spacers. With rows 3, columns 4 and lastRowColumns 2, places 8
    // and 9 (row 2, columns 0 and 1) are set to the paper.
    for (int column = 0; column < chart.columns; ++column) {
        if (chart.isSpacer(chart.rows - 1, column))
            chart.patches[(chart.rows - 1) * chart.columns + column] = chart.paper;
    }
    return chart;
}

} // namespace

// Spacers fill the start of the last row. With columns 4 and lastRowColumns 2, columns 0 and 1 are
// spacers and columns 2 and 3 hold patches; lastRowColumns 0 gives no spacers.
bool Chart::isSpacer(int row, int column) const
{
    return lastRowColumns > 0 && row == rows - 1 && column < columns - lastRowColumns;
}

const Spectrum& Chart::at(int row, int column) const
{
    // The index is row-major and computed in size_t, e.g. (2, 1) of a 4-column chart is 9. Any
    // index past the end throws std::out_of_range from vector::at.
    return patches.at(static_cast<size_t>(row) * columns + column);
}

// Each patch is a flat base in [0.05, 0.6) plus a Gaussian bump centred on a random band with a
// width of 3 to 12 bands. The bump's height is 0.9 - base, so every value stays between base and
// 0.9. The draws per patch come in the order level, centre, width, so changing that order changes
// every generated chart for the same seed.
std::vector<Spectrum> generatedPatches(int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> level(0.05, 0.6);
    std::uniform_real_distribution<double> centre(0.0, kBands - 1.0);
    std::uniform_real_distribution<double> width(3.0, 12.0);
    std::vector<Spectrum> patches;
    for (int i = 0; i < count; ++i) {
        Spectrum s;
        const double base = level(random);
        const double peak = 0.9 - base;
        const double c = centre(random);
        const double w = width(random);
        for (int band = 0; band < kBands; ++band)
            s[band] = base + peak * std::exp(-0.5 * ((band - c) / w) * ((band - c) / w));
        patches.push_back(s);
    }
    return patches;
}

std::vector<Chart> chartsFromFile(const std::string& path)
{
    // An unreadable file and malformed JSON both become ChartError with the path, so callers only
    // need to catch one type.
    std::ifstream in(path);
    if (!in)
        throw ChartError("simulation " + path + ": cannot be read");
    json root;
    try {
        root = json::parse(in);
    } catch (const json::exception& error) {
        throw ChartError("simulation " + path + ": " + error.what());
    }
    std::vector<Chart> charts;
    // A root that is not an object, or has no "charts", is not an error; it simply declares no
    // charts.
    if (!root.is_object() || !root.contains("charts"))
        return charts;
    const json& list = root.at("charts");
    // A "charts" entry that is present but not an array, e.g. an object, throws.
    if (!list.is_array())
        fail(path, "charts", "expected an array");
    for (size_t i = 0; i < list.size(); ++i)
        charts.push_back(parseChart(list[i], path, "charts[" + std::to_string(i) + "]"));
    return charts;
}

std::vector<Chart> chartsFromEnvironment()
{
    // An unset or empty variable means no charts. Otherwise any error of chartsFromFile
    // propagates.
    const char* path = std::getenv("HUEMARO_SIMULATION");
    if (!path || !*path)
        return {};
    return chartsFromFile(path);
}

// Reads and parses the whole file again on each call and returns the first chart whose instrument
// equals the hardware path exactly.
std::optional<Chart> chartForInstrument(const std::string& instrumentPath)
{
    for (Chart& chart : chartsFromEnvironment()) {
        if (chart.instrument == instrumentPath)
            return chart;
    }
    return std::nullopt;
}

} // namespace chartsim
