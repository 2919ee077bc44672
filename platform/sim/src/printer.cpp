#include "sim/printer.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

namespace huemaro::sim {

namespace {

constexpr size_t kMaxInks = 8;
// The paper's reflection of light coming from inside it back into it.
constexpr double kInternalReflection = 0.6;
// Scattering below this acts as none (keeps the Kubelka-Munk terms finite).
constexpr double kMinScattering = 1e-6;

double clamp01(double v)
{
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

// Saunderson: what the instrument sees of a body reflectance through a surface
// that reflects `surface` itself and `kInternalReflection` of the light inside.
double throughSurface(double body, double surface)
{
    return surface + (1.0 - surface) * (1.0 - kInternalReflection) * body / (1.0 - kInternalReflection * body);
}

double bodyBehindSurface(double measured, double surface)
{
    const double seen = measured - surface;
    return seen / ((1.0 - surface) * (1.0 - kInternalReflection) + kInternalReflection * seen);
}

// Reflectance of a Kubelka-Munk film (absorption k, scattering s per unit
// thickness, thickness x) over a background of reflectance r.
double filmOver(double k, double s, double x, double r)
{
    s = std::max(s, kMinScattering);
    k = std::max(k, 0.0);
    const double a = 1.0 + k / s;
    const double b = std::sqrt(a * a - 1.0);
    const double bsx = b * s * x;
    if (bsx < 1e-12)
        return r;
    const double coth = 1.0 / std::tanh(bsx);
    return (1.0 - r * (a - b * coth)) / (a - r + b * coth);
}

// The spectrum moved `shiftNm` towards longer wavelengths, linear between bands.
Spectrum shifted(const Spectrum& s, double shiftNm)
{
    if (shiftNm == 0.0)
        return s;
    Spectrum out;
    const double last = kSpectrumBands - 1;
    for (int band = 0; band < kSpectrumBands; ++band) {
        const double at = std::clamp(band - shiftNm / kSpectrumStepNm, 0.0, last);
        const int low = std::min(static_cast<int>(at), kSpectrumBands - 2);
        const double f = at - low;
        out[static_cast<size_t>(band)] = (1.0 - f) * s[static_cast<size_t>(low)] + f * s[static_cast<size_t>(low) + 1];
    }
    return out;
}

// Mechanical dot gain: the dot's rim grows, so the gain follows the rim's
// length, largest a little below half tone and falling to 0 at both ends.
double grownCoverage(double a, double gain)
{
    // a (1 - a)^1.5 peaks at a = 0.4 with 0.4 · 0.6^1.5.
    static const double peak = 0.4 * std::pow(0.6, 1.5);
    return clamp01(a + gain * a * std::pow(1.0 - a, 1.5) / peak);
}

// Splits a 64-bit value into well-mixed bits (splitmix64's finaliser).
std::uint64_t mixed(std::uint64_t z)
{
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// Standard normal numbers by Box-Muller on the generator's own bits, so the
// readings repeat on every standard library.
class NormalSource {
public:
    explicit NormalSource(std::uint64_t seed)
        : random_(seed)
    {
    }
    double next()
    {
        const double u1 = (static_cast<double>(random_() >> 11) + 0.5) / 9007199254740992.0;
        const double u2 = static_cast<double>(random_() >> 11) / 9007199254740992.0;
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
    }

private:
    std::mt19937_64 random_;
};

void require(bool condition, const std::string& printer, const std::string& what)
{
    if (!condition)
        throw std::invalid_argument("printer \"" + printer + "\": " + what);
}

} // namespace

Printer::Printer(PrinterModel model)
    : model_(std::move(model))
{
    const std::string& n = model_.name;
    require(!model_.inks.empty() && model_.inks.size() <= kMaxInks, n, "needs 1 to 8 inks");
    require(model_.input == PrinterInput::Inks || model_.inks.size() >= 3, n,
            "an RGB printer needs cyan, magenta and yellow inks");
    require(model_.surface >= 0.0 && model_.surface < 0.2, n, "surface lies in 0..0.2");
    for (double r : model_.paper)
        require(r > model_.surface && r <= 1.0, n, "paper reflectance lies above the surface's and at most 1");
    for (const PrinterInk& ink : model_.inks) {
        for (size_t band = 0; band < kSpectrumBands; ++band)
            require(ink.absorption[band] >= 0.0 && ink.scattering[band] >= 0.0, n,
                    "ink " + ink.name + ": absorption and scattering are at least 0");
        // Above 0.43 the rim gain would make coverage fall as the tone rises.
        require(ink.dotGain >= 0.0 && ink.dotGain <= 0.4, n, "ink " + ink.name + ": dot gain lies in 0..0.4");
        require(ink.trap > 0.0 && ink.trap <= 1.0, n, "ink " + ink.name + ": trap lies in (0, 1]");
        require(std::fabs(ink.shiftNm) <= 30.0, n, "ink " + ink.name + ": shift lies within 30 nm");
    }
    require(model_.inkLimit >= 0.0, n, "ink limit is at least 0");
    require(model_.spread >= 1.0 && model_.spread <= 10.0, n, "spread lies in 1..10");
    require(model_.placement >= 0.0 && model_.placement <= 1.0, n, "placement lies in 0..1");
    require(model_.blackReplacement >= 0.0 && model_.blackReplacement <= 1.0, n, "black replacement lies in 0..1");
    require(model_.noise.relative >= 0.0 && model_.noise.absolute >= 0.0 && model_.noise.scale >= 0.0, n,
            "noise is at least 0");
}

int Printer::channelCount() const
{
    return model_.input == PrinterInput::Rgb ? 3 : static_cast<int>(model_.inks.size());
}

double Printer::channelMaximum() const
{
    return model_.input == PrinterInput::Rgb ? 255.0 : 100.0;
}

Printer Printer::withInput(PrinterInput input) const
{
    PrinterModel model = model_;
    model.input = input;
    return Printer(std::move(model));
}

std::vector<double> Printer::inkAmounts(const std::vector<double>& device) const
{
    if (static_cast<int>(device.size()) != channelCount())
        throw std::invalid_argument("printer \"" + model_.name + "\" takes " + std::to_string(channelCount())
                                    + " device values, not " + std::to_string(device.size()));
    for (double v : device)
        if (!std::isfinite(v))
            throw std::invalid_argument("printer \"" + model_.name + "\": device values are numbers");

    std::vector<double> ink(model_.inks.size(), 0.0);
    if (model_.input == PrinterInput::Inks) {
        for (size_t i = 0; i < ink.size(); ++i)
            ink[i] = clamp01(device[i] / 100.0);
    } else {
        for (size_t i = 0; i < 3; ++i)
            ink[i] = clamp01(1.0 - device[i] / 255.0);
        if (ink.size() >= 4 && model_.blackReplacement > 0.0) {
            // Black takes over the darker part of the grey component, growing
            // smoothly from a grey of 25 %; the colour inks give up half of it.
            const double grey = std::min({ink[0], ink[1], ink[2]});
            const double over = std::max(0.0, (grey - 0.25) / 0.75);
            ink[3] = model_.blackReplacement * over * over;
            for (size_t i = 0; i < 3; ++i)
                ink[i] -= 0.5 * ink[3];
        }
    }
    if (model_.inkLimit > 0.0) {
        double total = 0.0;
        for (double a : ink)
            total += a;
        if (total * 100.0 > model_.inkLimit)
            for (double& a : ink)
                a *= model_.inkLimit / (total * 100.0);
    }
    return ink;
}

Spectrum Printer::reflectance(const std::vector<double>& device) const
{
    const std::vector<double> amounts = inkAmounts(device);
    const size_t inks = model_.inks.size();

    // The area of every ink stack (bit i: ink i present), ink by ink in print order.
    std::vector<double> area(size_t{1} << inks, 0.0);
    area[0] = 1.0;
    std::vector<double> coverage(inks);
    for (size_t i = 0; i < inks; ++i) {
        const PrinterInk& ink = model_.inks[i];
        const double e = grownCoverage(amounts[i], ink.dotGain);
        coverage[i] = e;
        if (e <= 0.0)
            continue;
        const double bare = area[0];
        const double inked = 1.0 - bare;
        // Ink shuns earlier ink: the chance to land on it falls from e (at
        // random) by the share placement · bare · (1 - e); what it leaves there
        // goes to bare paper, so the ink's own area stays e.
        const double onInked = e * (1.0 - model_.placement * bare * (1.0 - e));
        const double onBare = bare > 0.0 ? clamp01((e - onInked * inked) / bare) : 0.0;
        const size_t bit = size_t{1} << i;
        for (size_t stack = 0; stack < bit; ++stack) {
            const double p = stack == 0 ? onBare : onInked;
            area[stack | bit] = area[stack] * p;
            area[stack] *= 1.0 - p;
        }
    }

    // Each stack's body reflectance, its films on the paper's body; the light
    // spread mixes the stacks.
    std::vector<Spectrum> absorption(inks);
    for (size_t i = 0; i < inks; ++i)
        absorption[i] = shifted(model_.inks[i].absorption, model_.inks[i].shiftNm * (1.0 - coverage[i]));
    Spectrum result;
    const double n = model_.spread;
    for (size_t band = 0; band < kSpectrumBands; ++band) {
        const double paper = bodyBehindSurface(model_.paper[band], model_.surface);
        double mix = 0.0;
        for (size_t stack = 0; stack < area.size(); ++stack) {
            if (area[stack] <= 0.0)
                continue;
            double r = paper;
            bool onInk = false;
            for (size_t i = 0; i < inks; ++i) {
                if (!(stack & (size_t{1} << i)))
                    continue;
                // Small dots carry thinner films, and wet ink takes less of the next.
                const double thickness = (0.75 + 0.25 * coverage[i]) * (onInk ? model_.inks[i].trap : 1.0);
                r = filmOver(absorption[i][band], model_.inks[i].scattering[band], thickness, r);
                onInk = true;
            }
            mix += area[stack] * std::pow(r, 1.0 / n);
        }
        result[band] = clamp01(throughSurface(std::pow(mix, n), model_.surface));
    }
    return result;
}

PrintedPatch Printer::measureNoiseFree(const std::vector<double>& device) const
{
    PrintedPatch patch;
    patch.reflectance = reflectance(device);
    patch.lab = labD50(reflectedXyz(patch.reflectance));
    return patch;
}

std::vector<PrintedPatch> Printer::print(const std::vector<std::vector<double>>& chart, std::uint64_t seed) const
{
    std::vector<PrintedPatch> patches;
    patches.reserve(chart.size());
    const PrinterNoise& noise = model_.noise;
    for (size_t k = 0; k < chart.size(); ++k) {
        PrintedPatch patch;
        patch.reflectance = reflectance(chart[k]);
        NormalSource normal(mixed(seed ^ mixed(k)));
        const double scale = 1.0 + noise.scale * normal.next();
        for (double& r : patch.reflectance) {
            const double sigma = std::hypot(noise.relative * r, noise.absolute);
            r = clamp01(r * scale + sigma * normal.next());
        }
        patch.lab = labD50(reflectedXyz(patch.reflectance));
        patches.push_back(patch);
    }
    return patches;
}

} // namespace huemaro::sim
