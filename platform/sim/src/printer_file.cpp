// The "printers" section of a simulation file (format: platform/sim/README.md).
#include "sim/printer.h"

#include "json_fields.h"

namespace huemaro::sim {

namespace {

using nlohmann::json;

// A spectrum given as one number for every band, as 36 numbers, or as
// { "base": b, "bands": [ { "nm": centre, "width": sd, "peak": p }, ... ] }:
// b plus Gaussian bands (a negative peak is a dip).
Spectrum spectrumValue(const Fields& f, const char* key, double fallback, bool required = false)
{
    Spectrum s;
    // The fallback fills every band first, so an absent optional key yields a flat spectrum.
    s.fill(fallback);
    if (!f.has(key)) {
        if (required)
            f.fail(f.place(key), "missing");
        return s;
    }
    const json& v = f.at(key);
    // A lone number sets every band; for example, 0.2 gives all 36 bands the value 0.2.
    if (v.is_number()) {
        s.fill(v.get<double>());
    } else if (v.is_array()) {
        if (v.size() != kSpectrumBands)
            f.fail(f.place(key), "expected 36 numbers (380 nm to 730 nm)");
        for (size_t band = 0; band < s.size(); ++band) {
            if (!v[band].is_number())
                f.fail(f.place(key), "expected 36 numbers (380 nm to 730 nm)");
            s[band] = v[band].get<double>();
        }
    } else {
        // Any other value is read as the base-plus-bands object; the bands add up, so overlapping
        // bands combine.
        const Fields shape = f.child(key);
        s.fill(shape.number("base", 0.0));
        const json& bands = shape.array("bands");
        for (size_t k = 0; k < bands.size(); ++k) {
            // Each band gets its own Fields, so errors point at the band's place with its index
            // appended.
            const Fields band(bands[k], shape.place("bands") + "[" + std::to_string(k) + "]", f.origin());
            // nm, width and peak are all required, and width must be above 0.
            const double width = band.number("width", 0, true);
            if (width <= 0)
                band.fail(band.place("width"), "expected a width above 0");
            const Spectrum g = gaussianSpectrum(band.number("nm", 0, true), width);
            const double peak = band.number("peak", 0, true);
            for (size_t i = 0; i < s.size(); ++i)
                s[i] += peak * g[i];
        }
    }
    return s;
}

PrinterInk ink(const Fields& f)
{
    PrinterInk ink;
    ink.name = f.text("name", "", true);
    // Absorption is required; scattering defaults to 0, which filmOver raises to kMinScattering.
    ink.absorption = spectrumValue(f, "absorption", 0.0, true);
    ink.scattering = spectrumValue(f, "scattering", 0.0);
    // Absent numbers keep PrinterInk's defaults; their ranges are checked only when the Printer is
    // built.
    ink.dotGain = f.number("dotGain", ink.dotGain);
    ink.trap = f.number("trap", ink.trap);
    ink.shiftNm = f.number("shiftNm", ink.shiftNm);
    return ink;
}

Printer printer(const Fields& f)
{
    PrinterModel model;
    model.name = f.text("name", "", true);
    const std::string input = f.text("input", "inks");
    // The match is exact: only "RGB" or the default "inks" is accepted.
    if (input == "RGB")
        model.input = PrinterInput::Rgb;
    else if (input != "inks")
        f.fail(f.place("input"), "expected \"inks\" or \"RGB\"");
    // Paper reflectance defaults to a flat 0.9 in every band.
    model.paper = spectrumValue(f, "paper", 0.9);
    const json& inks = f.array("inks");
    for (size_t k = 0; k < inks.size(); ++k)
        model.inks.push_back(ink(Fields(inks[k], f.place("inks") + "[" + std::to_string(k) + "]", f.origin())));
    model.inkLimit = f.number("inkLimit", model.inkLimit);
    model.spread = f.number("spread", model.spread);
    model.placement = f.number("placement", model.placement);
    model.surface = f.number("surface", model.surface);
    model.blackReplacement = f.number("blackReplacement", model.blackReplacement);
    if (f.has("noise")) {
        const Fields noise = f.child("noise");
        model.noise.relative = noise.number("relative", model.noise.relative);
        model.noise.absolute = noise.number("absolute", model.noise.absolute);
        model.noise.scale = noise.number("scale", model.noise.scale);
    }
    // The Printer constructor throws invalid_argument when a range check fails; its text is
    // reported at this printer's place.
    try {
        return Printer(std::move(model));
    } catch (const std::invalid_argument& e) {
        f.fail(f.where(), e.what());
    }
}

} // namespace

std::vector<Printer> printersFromJson(const std::string& jsonText, const std::string& origin)
{
    const json root = parseSimulationText(jsonText, origin);
    // Type errors from the JSON library while fields are read become a SimulationError that
    // carries the origin.
    try {
        const Fields top(root, "", origin);
        const json& list = top.array("printers");
        std::vector<Printer> printers;
        for (size_t k = 0; k < list.size(); ++k) {
            const Fields f(list[k], "printers[" + std::to_string(k) + "]", origin);
            printers.push_back(printer(f));
            // Each new printer is compared with every earlier one, so a duplicate name is reported
            // at the later entry.
            for (size_t other = 0; other + 1 < printers.size(); ++other)
                if (printers[other].name() == printers.back().name())
                    f.fail(f.place("name"), "used twice");
        }
        return printers;
    } catch (const json::exception& e) {
        throw SimulationError("simulation " + origin + ": " + e.what());
    }
}

std::vector<Printer> printersFromFile(const std::string& path)
{
    // The canonical path is used both to read the file and to label its errors.
    const std::string canonical = canonicalSimulationPath(path);
    return printersFromJson(readSimulationFile(canonical), canonical);
}

Printer printerFromFile(const std::string& path, const std::string& name)
{
    // Every printer in the file is built and validated before the first one with a matching name
    // is returned.
    for (Printer& p : printersFromFile(path))
        if (p.name() == name)
            return p;
    throw SimulationError("simulation " + path + ": no printer \"" + name + "\"");
}

} // namespace huemaro::sim
