// The spectral side of the simulation: the CIE tables, the colour arithmetic
// and the spectra of displays, room light and surfaces.
#include "sim/spectral_scene.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace huemaro::sim;

namespace {

const std::string kSimulations = std::string(HUEMARO_SOURCE_DIR) + "/platform/sim/simulations/";

// The text is parsed twice. Simulation::parse runs first as the argument, so its errors surface
// before the spectral keys are read. The resulting Simulation is then handed to the scene.
std::shared_ptr<const SpectralScene> sceneOf(const std::string& text)
{
    return SpectralScene::parse(text, Simulation::parse(text, "spectra-test.json"));
}

// Returns the scene's error message, or an empty string when the scene parses.
std::string errorOf(const std::string& text)
{
    try {
        sceneOf(text);
    } catch (const SimulationError& e) {
        return e.what();
    }
    return "";
}

void expectXyzNear(const Xyz& actual, const Xyz& expected, double tolerance)
{
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
    EXPECT_NEAR(actual.Z, expected.Z, tolerance);
}

TEST(Spectra, TablesAndColourArithmetic)
{
    // The published sums of the tables over these bands.
    double ySum = 0.0;
    for (double value : cie1931TwoDegree().y)
        ySum += value;
    // Summing the y table over the bands must give 10.6853 to four decimals.
    EXPECT_NEAR(ySum, 10.6853, 0.0001);
    // Index 18 being 560 nm puts the bands 10 nm apart from 380 nm.
    EXPECT_DOUBLE_EQ(d50Illuminant()[18], 100.0); // 560 nm

    Spectrum white;
    white.fill(1.0);
    // A perfect reflector under D50 must map to L 100 with a and b both 0.
    const Lab whiteLab = labD50(reflectedXyz(white));
    EXPECT_NEAR(whiteLab.L, 100.0, 1e-9);
    EXPECT_NEAR(whiteLab.a, 0.0, 1e-9);
    EXPECT_NEAR(whiteLab.b, 0.0, 1e-9);
    // D50's white point from these bands lies close to the tabulated one.
    EXPECT_NEAR(reflectedXyz(white).X, 96.42, 0.1);
    EXPECT_NEAR(reflectedXyz(white).Z, 82.52, 0.2);

    // Lab to XYZ and back must return each sample within 1e-9, covering dark, mid and light
    // colours.
    for (const Lab& lab : {Lab{50, 20, -30}, Lab{5, 1, 2}, Lab{95, -3, 80}}) {
        const Lab back = labD50(xyzFromLabD50(lab));
        EXPECT_NEAR(back.L, lab.L, 1e-9);
        EXPECT_NEAR(back.a, lab.a, 1e-9);
        EXPECT_NEAR(back.b, lab.b, 1e-9);
    }
    // 1 W/(sr·m²·nm) at 550 nm alone: 683 · 0.99495 · 10 cd/m².
    Spectrum line{};
    // Index 17 is 550 nm. The factor 10 is the band width in nm.
    line[17] = 1.0;
    EXPECT_NEAR(emittedXyz(line).Y, 683.0 * 0.99495 * 10.0, 1e-9);
}

// For each display of each shipped file, the spectrum built for an XYZ must be non-negative and
// must integrate back to that XYZ. The tolerance is 1e-9 relative to its luminance. The ambient
// spectrum must integrate to the file's lux.
TEST(Spectra, EveryShippedDisplayGivesPlausibleSpectraThatIntegrateToItsLight)
{
    for (const char* name : {"default.json", "wide-gamut.json", "interacting-channels.json", "two-displays.json"}) {
        SCOPED_TRACE(name);
        std::ifstream in(kSimulations + name);
        std::ostringstream text;
        text << in.rdbuf();
        const auto scene = sceneOf(text.str());
        const Simulation& simulation = scene->simulation();
        for (int d = 0; d < static_cast<int>(simulation.displays().size()); ++d) {
            const DisplayModel& model = simulation.displays()[static_cast<size_t>(d)].model;
            for (const Xyz& xyz : {model.xyzForDrive(1, 0, 0), model.xyzForDrive(0, 1, 0), model.xyzForDrive(0, 0, 1),
                                   model.xyzForDrive(1, 1, 1), model.xyzForDrive(0.2, 0.5, 0.1)}) {
                const Spectrum radiance = scene->displayRadiance(d, xyz);
                for (double value : radiance)
                    EXPECT_GE(value, 0.0); // light, not a mathematical artefact
                expectXyzNear(emittedXyz(radiance), xyz, 1e-9 * (1.0 + xyz.Y));
            }
        }
        EXPECT_NEAR(scene->ambientXyz().Y, simulation.ambient().lux, 1e-9 * (1.0 + simulation.ambient().lux));
    }
}

TEST(Spectra, SurfacesAndRoomLightFromTheFile)
{
    Spectrum grey;
    grey.fill(0.5);
    // Builds a JSON array of kSpectrumBands values of 0.5, a flat grey used both as a surface and
    // as the room's spectrum.
    std::string reflectance = "[";
    for (int band = 0; band < kSpectrumBands; ++band)
        reflectance += std::string(band ? "," : "") + "0.5";
    reflectance += "]";
    const auto scene = sceneOf(R"({"ambient": {"lux": 250, "chromaticity": {"x": 0.4476, "y": 0.4074}},
        "ambientSpectrum": )" + reflectance
                               + R"(,
        "surfaces": [{"name": "grey", "reflectance": )"
                               + reflectance + R"(},
                     {"name": "skin", "lab": [65.0, 18.0, 17.0]}]})");
    ASSERT_NE(scene->surface("grey"), nullptr);
    // A reflectance given directly comes back unchanged.
    EXPECT_EQ(*scene->surface("grey"), grey);
    // A surface given in Lab becomes a spectrum whose D50 colour returns that Lab to within 1e-6.
    const Lab skin = labD50(reflectedXyz(*scene->surface("skin")));
    EXPECT_NEAR(skin.L, 65.0, 1e-6);
    EXPECT_NEAR(skin.a, 18.0, 1e-6);
    EXPECT_NEAR(skin.b, 17.0, 1e-6);
    EXPECT_EQ(scene->surface("paper"), nullptr);
    // Names come back in the order declared.
    EXPECT_EQ(scene->surfaceNames(), (std::vector<std::string>{"grey", "skin"}));
    // The spectrum gives the shape, the illuminance its level.
    EXPECT_NEAR(scene->ambientXyz().Y, 250.0, 1e-9);
    // A flat ambient spectrum keeps the first and twenty-first bands equal after scaling to 250
    // lux.
    EXPECT_NEAR(scene->ambientIrradiance()[0] / scene->ambientIrradiance()[20], 1.0, 1e-12);

    // Without a spectrum, the room's chromaticity decides.
    const auto plain = sceneOf(R"({"ambient": {"lux": 180, "chromaticity": {"x": 0.4476, "y": 0.4074}}})");
    const Xyz room = plain->ambientXyz();
    EXPECT_NEAR(room.Y, 180.0, 1e-9);
    EXPECT_NEAR(room.X / (room.X + room.Y + room.Z), 0.4476, 1e-9);
    for (double value : plain->ambientIrradiance())
        EXPECT_GE(value, 0.0);
}

TEST(Spectra, BrokenExtensionsNameTheirPlace)
{
    const std::string display = R"({"displays": [{"rect": {"width": 10, "height": 10}, "emitters": )";
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {display + R"({"red": [1, 2]}}]})", "displays[0].emitters.red: expected 36 numbers"},
        {R"({"surfaces": [{"name": "a"}]})", "surfaces[0]: needs \"reflectance\" or \"lab\""},
        {R"({"surfaces": [{"lab": [50, 0, 0]}]})", "surfaces[0]: needs a \"name\""},
        {R"({"surfaces": [{"name": "a", "lab": [50, 0, 0]}, {"name": "a", "lab": [1, 0, 0]}]})",
         "surfaces[1].name: used twice"},
        {R"({"surfaces": [{"name": "a", "lab": [150, 0, 0]}]})", "surfaces[0].lab: needs 0 <= L <= 100"},
        {R"({"ambientSpectrum": "warm"})", "ambientSpectrum: expected 36 numbers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // errorOf runs again in the failure message so the whole error text is shown.
        EXPECT_NE(errorOf(c.text).find(c.message), std::string::npos) << errorOf(c.text);
    }
}

} // namespace
