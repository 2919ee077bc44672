// The engine against a real X server (Xvfb) without a simulation: the display list,
// CRTC curves and the _ICC_PROFILE atom of an installed profile.
#include "test_support.h"

// gtest before Xlib, whose macros (None, Bool) clash with gtest names.
#include <gtest/gtest.h>

#include "x_desktop.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <fstream>

using namespace test;

namespace {

// Clears HUEMARO_SIMULATION so that the engine talks to the X server; the ASSERT in SetUp stops
// each test when there is no connection.
class XServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::unsetenv("HUEMARO_SIMULATION");
        ASSERT_NE(desktop, nullptr);
    }

    // Returns the root window's _ICC_PROFILE as raw bytes, or empty when the atom was never
    // interned (only_if_exists is True) or the property is absent. The length 1<<22 counts 32-bit
    // units, so profiles up to 16 MiB come back whole.
    std::string rootProfile()
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* data = nullptr;
        std::string bytes;
        const Atom atom = XInternAtom(desktop, "_ICC_PROFILE", True);
        if (atom != 0
            && XGetWindowProperty(desktop, DefaultRootWindow(desktop), atom, 0, 1 << 22, False, AnyPropertyType, &type,
                                  &format, &items, &remaining, &data)
                   == Success
            && data)
            bytes.assign(reinterpret_cast<char*>(data), items);
        if (data)
            XFree(data);
        return bytes;
    }

    // Set for each test instance from the shared connection.
    Display* desktop = test::desktop();
};

TEST_F(XServer, ListsXvfbsOutput)
{
    int count = 0, error = -1;
    CVDisplayInfoRef* list = CVGetDisplayList(&count, &error);
    ASSERT_EQ(error, 0);
    ASSERT_EQ(count, 1);
    // Without EDID, the display name falls back to the output name.
    EXPECT_EQ(take(CVDisplayInfoGetDisplayName(list[0], &error)), "screen");
    EXPECT_EQ(take(CVDisplayInfoGetOutputName(list[0], &error)), "screen");
    EXPECT_EQ(CVDisplayInfoGetIsPrimary(list[0], &error), 1);
    CVDisplayInfoListRelease(list, count);
}

TEST_F(XServer, CurvesRoundTripThroughTheCrtc)
{
    const std::vector<uint16_t> curves = scaledCurves(0.8, 0.9, 1.0);
    int error = -1;
    CVSetLUTs(0, curves.data(), 768, &error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(displayCurves(0, error), curves);
    CVSetLinearLUTs(0, &error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(displayCurves(0, error), scaledCurves(1, 1, 1));
    // Xvfb has a single output, so display 1 is out of range.
    CVSetLUTs(1, curves.data(), 768, &error);
    EXPECT_EQ(error, CV_ERR_DISPLAY_INDEX);
}

TEST_F(XServer, InstallingSetsTheRootProfileAndTheCurves)
{
    const std::string source = kColord + "Bluish.icc";
    int error = -1;
    EngineString path(source);
    CVInstallActivateDisplayProfile(path.ref, 0, &error);
    ASSERT_EQ(error, 0);
    // The root property holds exactly the bytes of the profile file.
    EXPECT_EQ(rootProfile(), readBytes(source));
    const std::string installed = take(CVGetActiveDisplayProfile(0, &error));
    // The profile is installed under $XDG_DATA_HOME/icc with the source's file name.
    EXPECT_EQ(installed, std::string(std::getenv("XDG_DATA_HOME")) + "/icc/Bluish.icc");
    EXPECT_EQ(displayCurves(0, error), extract(installed, error));
}

// A simulated display standing for Xvfb's output "screen" publishes its profile
// on the root window; one standing for an output this server lacks does not.
TEST_F(XServer, ASimulatedDisplayPublishesOnlyOnTheOutputItStandsFor)
{
    const std::string source = kColord + "Bluish.icc";
    // default.json is the simulation whose display stands for the output "screen"; the assertion
    // below guards the text replacement that makes the DP-9 variant.
    std::string simulation = readBytes(HUEMARO_SOURCE_DIR "/platform/sim/simulations/default.json");
    const std::string realOutput = "\"output\": \"screen\"";
    ASSERT_NE(simulation.find(realOutput), std::string::npos);
    const std::string folder = std::getenv("XDG_RUNTIME_DIR");
    for (const bool onThisServer : {true, false}) {
        SCOPED_TRACE(onThisServer ? "output screen" : "output DP-9");
        std::string text = simulation;
        if (!onThisServer)
            text.replace(text.find(realOutput), realOutput.size(), "\"output\": \"DP-9\"");
        const std::string file = folder + (onThisServer ? "/on-screen.json" : "/elsewhere.json");
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before the engine reads it.
        std::ofstream(file) << text;
        ::setenv("HUEMARO_SIMULATION", file.c_str(), 1);
        // Any property left by an earlier round or test is deleted first. XSync makes the server
        // apply the deletion before the engine installs over its own connection; otherwise the
        // first round's property would still be there when the DP-9 round checks for none.
        XDeleteProperty(desktop, DefaultRootWindow(desktop), XInternAtom(desktop, "_ICC_PROFILE", False));
        XSync(desktop, False);

        int error = -1;
        EngineString path(source);
        CVInstallActivateDisplayProfile(path.ref, 0, &error);
        ASSERT_EQ(error, 0);
        // Only the simulated display that stands for "screen" publishes its profile; for DP-9 the
        // property stays absent.
        EXPECT_EQ(rootProfile(), onThisServer ? readBytes(source) : std::string());
    }
    ::unsetenv("HUEMARO_SIMULATION");
}

} // namespace
