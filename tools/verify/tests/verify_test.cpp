// huemaro-verify against profiles the engine built on the default simulation:
// installed with their curves loaded it must report the engine's accuracy goals,
// with linear curves the native display; and the command line's answers.
#include "base/utf.h"
#include "engine_profile.h"
#include "engine_text.h"
#include "profile_prediction.h"
#include "run_command.h"
#include "verification.h"
#include "verify_error.h"

#include "sim/simulation.h"
#include "vireon/vireon.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace huemaro::verify;

namespace {

using test_support::CommandResult;

CommandResult runVerify(const std::string& arguments)
{
    // The binary path is quoted for the shell, and standard error is merged into the captured
    // output so tests can search the error messages.
    return test_support::runCommand("'" HUEMARO_BINARY_DIR "/bin/huemaro-verify' " + arguments + " 2>&1");
}

class InstalledProfile : public ::testing::Test {
protected:
    // Runs once for the suite. It points HUEMARO_SIMULATION at the default simulation, builds a
    // profile of display 0 and installs it as that display's active profile, which loads its
    // curves into the card.
    static void SetUpTestSuite()
    {
        setenv("HUEMARO_SIMULATION", verify_test::simulationFile("default.json").c_str(), 1);
        simulation = huemaro::sim::Simulation::fromEnvironment();
        const std::string built = verify_test::runtimePath("built.icc");
        ASSERT_EQ(verify_test::buildEngineProfile(*simulation, 0, built), 0);
        int error = 0;
        CVInstallActivateDisplayProfile(EngineString(built).get(), 0, &error);
        ASSERT_EQ(error, 0);
    }
    static void TearDownTestSuite() { simulation.reset(); }

    // Passing false reads without the simulated instrument's noise, so tight bounds can be used.
    static Verification verifyDefault(bool noise)
    {
        VerifyOptions options;
        options.noise = noise;
        return verifyDisplay(*simulation, chooseDisplay("0"), options);
    }

    static std::shared_ptr<const huemaro::sim::Simulation> simulation;
};

std::shared_ptr<const huemaro::sim::Simulation> InstalledProfile::simulation;

TEST_F(InstalledProfile, MeetsTheEngineGoalsThroughTheLoadedCurves)
{
    const Verification v = verifyDefault(false);
    EXPECT_EQ(v.display.name, "Luveno L24");
    EXPECT_NE(v.profilePath.find("/icc/"), std::string::npos) << v.profilePath;
    EXPECT_FALSE(v.curves.identity);
    // A difference of 0 means the card holds exactly the installed profile's 'vcgt'.
    EXPECT_EQ(v.curves.largestDifferenceFromProfile, 0);
    EXPECT_TRUE(v.targetsFromParameters);
    EXPECT_EQ(v.white.targetName, "D65");
    EXPECT_LT(v.white.deltaE, 0.3);
    // Accepts 148.8 ± 37.2 cd/m², that is 80 % of 186 with a 20 % margin.
    EXPECT_NEAR(v.white.xyz[1], 186.0 * 0.8, 186.0 * 0.2); // white pulled to D65 loses some light
    ASSERT_TRUE(v.gamma.target);
    // The target fit over a pure 2.2 curve returns 2.2 itself, so the tolerance only covers
    // rounding.
    EXPECT_NEAR(*v.gamma.target, 2.2, 1e-9);
    EXPECT_NEAR(v.gamma.gamma, 2.2, 0.02);
    EXPECT_LT(v.grey.maxAb, 1.0);
    EXPECT_EQ(v.heldOut.count, kHeldOutColours);
    EXPECT_LE(v.heldOut.mean, 0.10);
    EXPECT_LE(v.heldOut.p95, 0.25);
    EXPECT_LE(v.heldOut.max, 0.6);
}

TEST_F(InstalledProfile, InstrumentNoiseStaysSmall)
{
    // The bounds here are looser than the noise-free test's 0.3, 0.02 and 0.10.
    const Verification v = verifyDefault(true);
    EXPECT_LT(v.white.deltaE, 0.4);
    EXPECT_NEAR(v.gamma.gamma, 2.2, 0.03);
    EXPECT_LE(v.heldOut.mean, 0.3);
}

// With the card's curves linear the display shows its native self: the tool
// must measure through the card, not through the profile's curves.
TEST_F(InstalledProfile, LinearCurvesShowTheNativeDisplay)
{
    int error = 0;
    // This changes display 0's card curves for the whole suite, so the test reinstalls the profile
    // at the end to restore the loaded curves the other tests expect.
    CVSetLinearLUTs(0, &error);
    ASSERT_EQ(error, 0);
    const Verification v = verifyDefault(false);
    EXPECT_TRUE(v.curves.identity);
    // Linear curves differ from the profile's calibrating 'vcgt' by more than 1000 of 65535
    // somewhere.
    EXPECT_GT(*v.curves.largestDifferenceFromProfile, 1000);
    EXPECT_GT(v.white.deltaE, 2.0); // native white near 7200 K
    EXPECT_GT(v.heldOut.mean, 1.0);

    CVInstallActivateDisplayProfile(EngineString(v.profilePath).get(), 0, &error);
    ASSERT_EQ(error, 0);
    EXPECT_FALSE(verifyDefault(false).curves.identity);
}

TEST_F(InstalledProfile, CommandLinePrintsTheVerification)
{
    // No argument, the index, the quoted name and the output name must each select display 0 and
    // print the same lines.
    for (const char* display : {"", "0", "'Luveno L24'", "screen"}) {
        // --noise-free keeps the readings steady enough to match "effective 2.200" and a mean
        // starting "0.0".
        const CommandResult r = runVerify(std::string("--noise-free ") + display);
        EXPECT_EQ(r.exitCode, 0) << display << "\n" << r.output;
        for (const char* line :
             {"Display 0 \"Luveno L24\" (output screen)",
              "Active profile: ", "Video-card curves: calibration loaded, equal to the profile's 'vcgt'",
              "Calibrated white: x 0.31", "target D65", "Effective gamma: 2.", "target gamma 2.20 (effective 2.200)",
              "Grey balance: ", "Held-out check: CIEDE2000 reading vs profile over 216 colours: mean 0.0"})
            EXPECT_NE(r.output.find(line), std::string::npos) << "missing \"" << line << "\" in\n" << r.output;
    }
}

TEST_F(InstalledProfile, CommandLineErrors)
{
    struct Case {
        std::string arguments;
        int exitCode;
        std::string message;
    };
    const std::string twoDisplays = verify_test::simulationFile("two-displays.json");
    // As these cases expect, exit code 1 marks an unknown display, a missing profile or an
    // unreadable simulation, and 2 marks bad arguments.
    const Case cases[] = {
        {"7", 1, "no display \"7\"; the displays are: 0 \"Luveno L24\" (output screen)"},
        {"'Other L27'", 1, "no display \"Other L27\""},
        {"--bogus", 2, "unexpected argument \"--bogus\""},
        {"0 1", 2, "unexpected argument \"1\""},
        {"--simulation '" + twoDisplays + "' 1", 1, "display 1 \"DISPLAY2\" has no active profile"},
        {"--simulation /nonexistent.json", 1, "/nonexistent.json"},
    };
    for (const Case& c : cases) {
        const CommandResult r = runVerify(c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.arguments << "\n" << r.output;
    }
    // The variable is restored straight after the run, before any check, so later tests still find
    // the default simulation.
    unsetenv("HUEMARO_SIMULATION");
    const CommandResult unset = runVerify("");
    setenv("HUEMARO_SIMULATION", verify_test::simulationFile("default.json").c_str(), 1);
    EXPECT_EQ(unset.exitCode, 1);
    EXPECT_NE(unset.output.find("no simulation: set HUEMARO_SIMULATION"), std::string::npos) << unset.output;
}

// The second of two displays, chosen by the name the programs give an unnamed
// display: its own profile and its own ramp, not the first display's.
TEST(SecondDisplay, IsVerifiedThroughItsOwnCurves)
{
    // Only display 1 of the two-display simulation gets a profile, so verifying display 0 there
    // must throw.
    const std::string file = verify_test::simulationFile("two-displays.json");
    setenv("HUEMARO_SIMULATION", file.c_str(), 1);
    const auto simulation = huemaro::sim::Simulation::fromEnvironment();
    const std::string built = verify_test::runtimePath("second.icc");
    ASSERT_EQ(verify_test::buildEngineProfile(*simulation, 1, built), 0);
    int error = 0;
    CVInstallActivateDisplayProfile(EngineString(built).get(), 1, &error);
    ASSERT_EQ(error, 0);

    const DisplayChoice second = chooseDisplay("DISPLAY2");
    EXPECT_EQ(second.index, 1);
    VerifyOptions options;
    options.noise = false;
    const Verification v = verifyDisplay(*simulation, second, options);
    EXPECT_EQ(v.curves.largestDifferenceFromProfile, 0);
    EXPECT_LT(v.white.deltaE, 0.3);
    EXPECT_LE(v.heldOut.mean, 0.10);
    EXPECT_THROW(verifyDisplay(*simulation, chooseDisplay("0"), options), VerifyError); // no profile there
    // Restores the default simulation for the tests that follow.
    setenv("HUEMARO_SIMULATION", verify_test::simulationFile("default.json").c_str(), 1);
}

// A profile from elsewhere (no CxF3 parameters) against an ideal sRGB display:
// the prediction undoes the profile's adaptation and lands on the readings.
TEST(ForeignProfile, IdealSrgbDisplayMatchesItsProfile)
{
    const std::string path = verify_test::runtimePath("srgb.icc");
    // LittleCMS's built-in sRGB profile carries no CxF3 document, so no targets are read from it.
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    ASSERT_TRUE(cmsSaveProfileToFile(srgb, path.c_str()));
    cmsCloseProfile(srgb);
    // Models an ideal sRGB display with white at 80 cd/m², using the sRGB decoding curve and the
    // standard sRGB-to-XYZ matrix.
    const Meter idealSrgb = [](int r8, int g8, int b8) {
        auto linear = [](int v8) {
            const double v = v8 / 255.0;
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        const double r = linear(r8), g = linear(g8), b = linear(b8), white = 80.0;
        return Vec3{white * (0.4124 * r + 0.3576 * g + 0.1805 * b), white * (0.2126 * r + 0.7152 * g + 0.0722 * b),
                    white * (0.0193 * r + 0.1192 * g + 0.9505 * b)};
    };
    const Verification v = compareWithProfile(idealSrgb, path);
    EXPECT_FALSE(v.targetsFromParameters);
    EXPECT_EQ(v.white.targetName, "the profile's white");
    // The profile's white comes back at D65 chromaticity, not at the D50 of the profile connection
    // space, because the adaptation is undone.
    EXPECT_NEAR(v.white.target.x, 0.3127, 0.0005);
    EXPECT_NEAR(v.white.target.y, 0.3290, 0.0005);
    EXPECT_LT(v.white.deltaE, 0.1);
    // Without targets there is no numeric gamma target.
    EXPECT_FALSE(v.gamma.target);
    // The sRGB curve fitted between 10 % and 90 % lands near 2.2 but not exactly on it, hence the
    // wide tolerance.
    EXPECT_NEAR(v.gamma.gamma, 2.2, 0.1);
    EXPECT_LT(v.grey.maxAb, 0.1);
    EXPECT_LT(v.heldOut.max, 0.1);
}

TEST(ForeignProfile, UnusableProfilesAreRefused)
{
    // A file that does not exist and a Lab profile, which is not an RGB display profile, must both
    // throw from the constructor.
    EXPECT_THROW(ProfilePrediction(verify_test::runtimePath("missing.icc")), VerifyError);
    const std::string lab = verify_test::runtimePath("lab.icc");
    cmsHPROFILE profile = cmsCreateLab4Profile(nullptr);
    ASSERT_TRUE(cmsSaveProfileToFile(profile, lab.c_str()));
    cmsCloseProfile(profile);
    EXPECT_THROW(ProfilePrediction{lab}, VerifyError);
}

TEST(EngineText, RoundTripsNamesBeyondAscii)
{
    const std::string name = "Écran Ω \xF0\x9F\x96\xA5";
    EXPECT_EQ(hbase::utf8ToUtf16(name).size(), 10u); // the last character is a surrogate pair
    EXPECT_EQ(EngineString(name).utf8(), name);
    EXPECT_EQ(hbase::utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx"); // a lone surrogate becomes U+FFFD
}

} // namespace
