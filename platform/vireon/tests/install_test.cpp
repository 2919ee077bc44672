// Installing and activating display profiles on the simulated display.
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace test;

namespace {

// Each test starts with its own colour directory, association file and card.
class Installation : public ::testing::Test {
protected:
    // Each test gets a directory named after it under the runtime directory, with XDG_DATA_HOME
    // and XDG_CONFIG_HOME inside it, so the colour directory and association file start empty. The
    // mkdir result is not checked, so a directory left by an earlier run is reused.
    void SetUp() override
    {
        const std::string base = runtimePath(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ::mkdir(base.c_str(), 0700);
        dataHome = base + "/data";
        configHome = base + "/config";
        ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
        ::setenv("HUEMARO_SIMULATION", (kSimulations + "two-displays.json").c_str(), 1);
        // The simulated card keeps curves between tests and processes, so both displays are reset
        // to linear here; the tests treat linear curves as the untouched state.
        int error = -1;
        CVSetLinearLUTs(0, &error);
        CVSetLinearLUTs(1, &error);
    }
    void TearDown() override { ::unsetenv("HUEMARO_SIMULATION"); }

    // Returns the engine's error code, which is 0 on success.
    int installOn(const std::string& path, int display)
    {
        int error = -1;
        EngineString p(path);
        CVInstallActivateDisplayProfile(p.ref, display, &error);
        return error;
    }
    // Gives the active profile's path, or empty when no profile is associated with the display.
    std::string active(int display, int& error) { return take(CVGetActiveDisplayProfile(display, &error)); }
    // The trailing slash lets file names be appended directly and matches what
    // CVCopyColorDirectory returns.
    std::string colourDirectory() { return dataHome + "/icc/"; }

    std::string dataHome;
    std::string configHome;
};

TEST_F(Installation, InstallsActivatesAndLoadsTheCurves)
{
    const std::string source = kColord + "Gamma5000K.icc";
    int error = -1;
    EXPECT_EQ(active(1, error), ""); // nothing installed yet
    EXPECT_EQ(error, 0);

    ASSERT_EQ(installOn(source, 1), 0);
    // The profile is copied into the colour directory under its own file name, byte for byte.
    const std::string installed = colourDirectory() + "Gamma5000K.icc";
    EXPECT_EQ(active(1, error), installed);
    EXPECT_EQ(readBytes(installed), readBytes(source));
    EXPECT_EQ(take(CVCopyColorDirectory(&error)), colourDirectory());

    const std::vector<uint16_t> curves = extract(installed, error);
    ASSERT_EQ(curves.size(), 768u);
    // The loaded curves are exactly those the helper extracts from the installed profile, and the
    // next line checks that they differ from linear, so the comparison proves something.
    EXPECT_EQ(displayCurves(1, error), curves);
    EXPECT_NE(curves, scaledCurves(1, 1, 1));
    EXPECT_EQ(displayCurves(0, error), scaledCurves(1, 1, 1)); // the other display keeps its curves
    EXPECT_EQ(active(0, error), "");

    EXPECT_EQ(take(CVDisplayProfileGetPathByIndex(1, &error)), installed);
    CVProfileRef profile = CVDisplayProfileGetFromIndex(1, &error);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(take(CVProfileGetDescription(profile, &error)), "D50");
    CVProfileRelease(profile);

    // CVGetActiveDisplayProfile gives an empty path and no error for a display without a profile,
    // whereas the by-index calls report CV_ERR_NO_ACTIVE_PROFILE.
    EXPECT_EQ(CVDisplayProfileGetPathByIndex(0, &error), nullptr);
    EXPECT_EQ(error, CV_ERR_NO_ACTIVE_PROFILE);
    EXPECT_EQ(CVDisplayProfileGetFromIndex(0, &error), nullptr);
    EXPECT_EQ(error, CV_ERR_NO_ACTIVE_PROFILE);
}

TEST_F(Installation, ANewProfileReplacesTheOldOneAndInstallingFromTheColourDirectoryWorks)
{
    ASSERT_EQ(installOn(kColord + "Gamma5000K.icc", 0), 0);
    // A file name with a space and an .icm extension is installed under that same name, replacing
    // the earlier association.
    const std::string own = makeDisplayProfile("Luveno L24_D65.icm", scaledCurves(0.9, 0.95, 1.0));
    ASSERT_EQ(installOn(own, 0), 0);
    int error = -1;
    EXPECT_EQ(active(0, error), colourDirectory() + "Luveno L24_D65.icm");
    EXPECT_EQ(displayCurves(0, error), scaledCurves(0.9, 0.95, 1.0));

    // Reinstalling the installed file itself (the tray does this after a rebuild).
    ASSERT_EQ(installOn(colourDirectory() + "Gamma5000K.icc", 0), 0);
    // Source and destination are the same file here. The expected curves come from the original
    // colord file, so the copy must not have been emptied or cut short on the way.
    EXPECT_EQ(active(0, error), colourDirectory() + "Gamma5000K.icc");
    EXPECT_EQ(displayCurves(0, error), extract(kColord + "Gamma5000K.icc", error));
}

TEST_F(Installation, TwoProcessesInstallingAtOnceKeepBothAssociations)
{
    // Each child installs one profile on its own display 20 times while the other child does the
    // same. Both share one association file, so an install must not write back a stale copy that
    // drops the other display's entry.
    const std::string profiles[2] = {makeDisplayProfile("first.icc", scaledCurves(0.9, 1, 1)),
                                     makeDisplayProfile("second.icc", scaledCurves(1, 0.9, 1))};
    pid_t children[2];
    for (int display = 0; display < 2; ++display) {
        children[display] = ::fork();
        ASSERT_GE(children[display], 0);
        if (children[display] == 0) {
            for (int round = 0; round < 20; ++round) {
                if (installOn(profiles[display], display) != 0)
                    ::_exit(1);
            }
            ::_exit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child exits with 0 only if all 20 of its installs succeeded.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int error = -1;
    EXPECT_EQ(active(0, error), colourDirectory() + "first.icc");
    EXPECT_EQ(active(1, error), colourDirectory() + "second.icc");
    EXPECT_EQ(displayCurves(0, error), scaledCurves(0.9, 1, 1));
    EXPECT_EQ(displayCurves(1, error), scaledCurves(1, 0.9, 1));
}

TEST_F(Installation, AProfileWithoutCurvesLoadsLinearCurves)
{
    // Dimmed curves are loaded first, so a return to linear curves shows up as a change.
    const std::vector<uint16_t> dimmed = scaledCurves(0.5, 0.5, 0.5);
    int error = -1;
    CVSetLUTs(0, dimmed.data(), 768, &error);
    // sRGB.icc carries no curves; installing it must still succeed and reset the display to
    // linear.
    ASSERT_EQ(installOn(kIccFree + "sRGB.icc", 0), 0);
    EXPECT_EQ(active(0, error), colourDirectory() + "sRGB.icc");
    EXPECT_EQ(displayCurves(0, error), scaledCurves(1, 1, 1));
}

TEST_F(Installation, BadInputInstallsNothing)
{
    // This installed profile and its curves are the state that each bad case below must leave
    // alone.
    ASSERT_EQ(installOn(kColord + "Bluish.icc", 0), 0);
    int error = -1;
    const std::vector<uint16_t> curvesBefore = displayCurves(0, error);

    const std::string srgb = readBytes(kIccFree + "sRGB.icc");
    // The first 300 bytes of a valid profile make a file with a readable header but truncated
    // content.
    writeBytes(runtimePath("cut.icc"), srgb.substr(0, 300));
    writeBytes(runtimePath("notes.icc"),
               "not a profile at all, just some text that is long enough to fill a header....");
    // The cases are a missing file, truncated or non-profile content, a profile of a class other
    // than display, and display indices outside 0 and 1.
    struct Case {
        std::string path;
        int display;
        int error;
    } cases[] = {
        {runtimePath("absent.icc"), 0, CV_ERR_FILE_NOT_FOUND},
        {runtimePath("cut.icc"), 0, CV_ERR_NOT_ICC_PROFILE},
        {runtimePath("notes.icc"), 0, CV_ERR_NOT_ICC_PROFILE},
        {kColord + "x11-colors.icc", 0, CV_ERR_WRONG_PROFILE_CLASS},
        {kColord + "Gamma5000K.icc", 2, CV_ERR_DISPLAY_INDEX},
        {kColord + "Gamma5000K.icc", -1, CV_ERR_DISPLAY_INDEX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(installOn(c.path, c.display), c.error);
        EXPECT_EQ(active(0, error), colourDirectory() + "Bluish.icc");
        EXPECT_EQ(displayCurves(0, error), curvesBefore);
        struct stat st {};
        // No file by the case's name may appear in the colour directory, so every check must
        // happen before the copy.
        const std::string name = c.path.substr(c.path.rfind('/') + 1);
        EXPECT_NE(::stat((colourDirectory() + name).c_str(), &st), 0) << name << " was copied";
    }
    CVInstallActivateDisplayProfile(nullptr, 0, &error);
    EXPECT_EQ(error, CV_ERR_BAD_ARGUMENT);
    // An out-of-range index gives an empty path and sets CV_ERR_DISPLAY_INDEX.
    EXPECT_EQ(active(5, error), "");
    EXPECT_EQ(error, CV_ERR_DISPLAY_INDEX);
}

TEST_F(Installation, AnUnwritableColourDirectoryInstallsNothing)
{
    // With a regular file as XDG_DATA_HOME, the icc directory cannot be created below it.
    writeBytes(runtimePath("data-is-a-file"), "x");
    ::setenv("XDG_DATA_HOME", runtimePath("data-is-a-file").c_str(), 1);
    EXPECT_EQ(installOn(kColord + "Gamma5000K.icc", 0), CV_ERR_COLOR_DIRECTORY);
    int error = -1;
    EXPECT_EQ(active(0, error), "");
    EXPECT_EQ(displayCurves(0, error), scaledCurves(1, 1, 1));
}

TEST_F(Installation, AnUnwritableAssociationFileUndoesTheCopyAndTheCurves)
{
    // With a regular file as XDG_CONFIG_HOME, the association cannot be saved. The install then
    // reports CV_ERR_COLOR_DIRECTORY, removes the copied profile and puts the curves back to
    // linear. colourDirectory still points at the data home that SetUp made valid.
    writeBytes(runtimePath("config-is-a-file"), "x");
    ::setenv("XDG_CONFIG_HOME", runtimePath("config-is-a-file").c_str(), 1);
    EXPECT_EQ(installOn(kColord + "Gamma5000K.icc", 0), CV_ERR_COLOR_DIRECTORY);
    int error = -1;
    EXPECT_EQ(displayCurves(0, error), scaledCurves(1, 1, 1));
    struct stat st {};
    EXPECT_NE(::stat((colourDirectory() + "Gamma5000K.icc").c_str(), &st), 0);
}

TEST_F(Installation, ADamagedAssociationFileIsReportedAndKept)
{
    ::mkdir(configHome.c_str(), 0700);
    ::mkdir((configHome + "/vireon").c_str(), 0700);
    const std::string file = configHome + "/vireon/display-profiles.json";
    // The association file cannot be parsed, so a read reports CV_ERR_FILE_READ. An install
    // refuses with the same code instead of overwriting the file, and the file and curves stay as
    // they were.
    writeBytes(file, "{ not json");
    int error = -1;
    EXPECT_EQ(CVGetActiveDisplayProfile(0, &error), nullptr);
    EXPECT_EQ(error, CV_ERR_FILE_READ);
    EXPECT_EQ(installOn(kColord + "Gamma5000K.icc", 0), CV_ERR_FILE_READ);
    EXPECT_EQ(readBytes(file), "{ not json");
    EXPECT_EQ(displayCurves(0, error), scaledCurves(1, 1, 1));
}

} // namespace
