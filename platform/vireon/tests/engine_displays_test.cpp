// The display list and the video-card curves over the simulation, seen from two processes.
#include "test_support.h"

#include "sim/simulation.h"
#include "sim/virtual_card.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace test;

namespace {

// Each test starts on default.json, whose single display makes index 1 out of range. Tests that
// need two displays switch files with use.
class SimulatedEngine : public ::testing::Test {
protected:
    void use(const std::string& simulation) { ::setenv("HUEMARO_SIMULATION", (kSimulations + simulation).c_str(), 1); }
    void SetUp() override { use("default.json"); }
    void TearDown() override { ::unsetenv("HUEMARO_SIMULATION"); }
};

// Fetches the display list on construction and releases it with its count on destruction, so an
// ASSERT that returns early does not leak it. count and error start at -1 so a test can tell that
// the call wrote them.
struct DisplayList {
    DisplayList() { list = CVGetDisplayList(&count, &error); }
    ~DisplayList() { CVDisplayInfoListRelease(list, count); }
    CVDisplayInfoRef* list = nullptr;
    int count = -1;
    int error = -1;
};

TEST_F(SimulatedEngine, ListsTheSimulatedDisplaysInOrder)
{
    use("two-displays.json");
    DisplayList displays;
    ASSERT_EQ(displays.error, 0);
    ASSERT_EQ(displays.count, 2);
    int error = -1;
    EXPECT_EQ(take(CVDisplayInfoGetDisplayName(displays.list[0], &error)), "Luveno L24");
    EXPECT_EQ(take(CVDisplayInfoGetDisplayHardwareId(displays.list[0], &error)), "LVN2417");
    EXPECT_EQ(take(CVDisplayInfoGetOutputName(displays.list[0], &error)), "SIM-0");
    // Display ids follow list order, starting at 0.
    EXPECT_EQ(CVDisplayInfoGetDisplayId(displays.list[0], &error), 0);
    EXPECT_EQ(CVDisplayInfoGetIsPrimary(displays.list[0], &error), 1);
    EXPECT_EQ(CVDisplayInfoGetIsAppleDisplay(displays.list[0], &error), 0);
    EXPECT_EQ(take(CVDisplayInfoGetDisplayName(displays.list[1], &error)), ""); // the programs name it DISPLAY1
    EXPECT_EQ(CVDisplayInfoGetDisplayId(displays.list[1], &error), 1);
    EXPECT_EQ(CVDisplayInfoGetIsPrimary(displays.list[1], &error), 0);
    int x = 0, y = 0, w = 0, h = 0;
    CVDisplayInfoGetBounds(displays.list[1], &x, &y, &w, &h, &error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{1920, 0, 1680, 1050}));

    // A null info reference returns null, or -1 for the id, and sets CV_ERR_BAD_ARGUMENT.
    EXPECT_EQ(CVDisplayInfoGetDisplayName(nullptr, &error), nullptr);
    EXPECT_EQ(error, CV_ERR_BAD_ARGUMENT);
    EXPECT_EQ(CVDisplayInfoGetDisplayId(nullptr, &error), -1);
    EXPECT_EQ(error, CV_ERR_BAD_ARGUMENT);
}

TEST_F(SimulatedEngine, CurvesGoToTheVirtualCardExactly)
{
    // The 768 entries are three 256-entry channels back to back: red at 0-255, green at 256-511
    // and blue at 512-767.
    std::vector<uint16_t> curves(768);
    // Multiplying by 7919 modulo 65536 scatters the values; for example, i=9 gives 71271 % 65536 =
    // 5735. Any smoothing or resampling of a 768-entry set would therefore show up.
    for (size_t i = 0; i < 768; ++i)
        curves[i] = static_cast<uint16_t>((i * 7919) % 65536); // any 768 values, not only smooth ones
    int error = -1;
    CVSetLUTs(0, curves.data(), 768, &error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(displayCurves(0, error), curves);

    // Reads the ramp from the simulation's card directly, bypassing the engine. This proves that
    // the engine stores channel c, entry i at curves[c*256+i].
    const auto card = huemaro::sim::Simulation::fromEnvironment()->card().ramp(0);
    for (size_t c = 0; c < 3; ++c)
        for (size_t i = 0; i < 256; ++i)
            ASSERT_EQ(card[c][i], curves[c * 256 + i]);

    CVSetLinearLUTs(0, &error);
    ASSERT_EQ(error, 0);
    // Linear curves equal the identity that the helper builds with scale 1.
    EXPECT_EQ(displayCurves(0, error), scaledCurves(1, 1, 1));
}

TEST_F(SimulatedEngine, ASecondProcessSeesTheCurves)
{
    const std::vector<uint16_t> curves = scaledCurves(0.95, 0.9, 1.0);
    int error = -1;
    CVSetLUTs(0, curves.data(), 768, &error);
    ASSERT_EQ(error, 0);
    // The child inherits HUEMARO_SIMULATION and opens the same simulation. It must see the
    // parent's curves, and its reset must be visible to the parent, so the curves live outside
    // either process's memory.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child reports through its exit status only. It leaves with _exit so that gtest's
        // end-of-program work and atexit handlers do not run a second time.
        int childError = -1;
        const bool same = displayCurves(0, childError) == curves;
        CVSetLinearLUTs(0, &childError); // and the parent sees what the child sets
        ::_exit(same && childError == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(displayCurves(0, error), scaledCurves(1, 1, 1));
}

TEST_F(SimulatedEngine, OtherCurveSizesAreResampled)
{
    // With 16 entries per channel and a step of 4369, each channel runs from 0 to 15*4369 = 65535
    // in a straight line. Resampled to 256 entries, entry i should be i*257 (255*257 = 65535),
    // within 1 for rounding.
    std::vector<uint16_t> coarse(3 * 16);
    for (size_t c = 0; c < 3; ++c)
        for (size_t i = 0; i < 16; ++i)
            coarse[c * 16 + i] = static_cast<uint16_t>(i * 4369);
    int error = -1;
    CVSetLUTs(0, coarse.data(), static_cast<int>(coarse.size()), &error);
    ASSERT_EQ(error, 0);
    const std::vector<uint16_t> back = displayCurves(0, error);
    ASSERT_EQ(back.size(), 768u);
    for (size_t i = 0; i < 768; ++i)
        EXPECT_NEAR(back[i], (i % 256) * 257, 1) << i;
}

TEST_F(SimulatedEngine, BadArgumentsChangeNothing)
{
    // Half-scale curves are set first, and every rejected call below must leave them as they are.
    const std::vector<uint16_t> curves = scaledCurves(0.5, 0.5, 0.5);
    int error = -1;
    CVSetLUTs(0, curves.data(), 768, &error);
    ASSERT_EQ(error, 0);

    // default.json has one display, so 1 and -1 are bad indices. The counts 767, 769, 3 and 0 are
    // all rejected, although 48 was accepted in the resampling test, so one entry per channel is
    // not enough.
    struct Case {
        int display;
        int count;
        int error;
    } cases[] = {{1, 768, CV_ERR_DISPLAY_INDEX}, {-1, 768, CV_ERR_DISPLAY_INDEX}, {0, 767, CV_ERR_LUT_SIZE},
                 {0, 769, CV_ERR_LUT_SIZE},      {0, 3, CV_ERR_LUT_SIZE},         {0, 0, CV_ERR_LUT_SIZE}};
    const std::vector<uint16_t> other = scaledCurves(1, 1, 1);
    for (const Case& c : cases) {
        CVSetLUTs(c.display, other.data(), c.count, &error);
        EXPECT_EQ(error, c.error) << c.display << " " << c.count;
    }
    CVSetLUTs(0, nullptr, 768, &error);
    EXPECT_EQ(error, CV_ERR_BAD_ARGUMENT);
    CVSetLinearLUTs(5, &error);
    EXPECT_EQ(error, CV_ERR_DISPLAY_INDEX);
    EXPECT_EQ(displayCurves(0, error), curves);

    // The buffer is filled with 0xBEEF so the check below proves that CVGetLUTs writes nothing
    // into a buffer of fewer than 768 entries.
    std::vector<uint16_t> small(767, 0xBEEF);
    int count = -1;
    CVGetLUTs(0, small.data(), 767, &count, &error);
    EXPECT_EQ(error, CV_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(small, std::vector<uint16_t>(767, 0xBEEF));
    // An index past the list gives no curves and sets CV_ERR_DISPLAY_INDEX.
    EXPECT_TRUE(displayCurves(3, error).empty());
    EXPECT_EQ(error, CV_ERR_DISPLAY_INDEX);
}

TEST_F(SimulatedEngine, ABrokenSimulationIsAnErrorNotAList)
{
    // The file stops inside the first display's object, so the simulation cannot be parsed.
    const std::string path = runtimePath("broken-simulation.json");
    writeBytes(path, "{ \"displays\": [ { \"rect\": { \"width\": 10 } ");
    ::setenv("HUEMARO_SIMULATION", path.c_str(), 1);
    DisplayList displays;
    // A broken simulation is reported as CV_ERR_SIMULATION with a null, empty list, not as a
    // machine with no displays, and curve calls fail with the same code.
    EXPECT_EQ(displays.error, CV_ERR_SIMULATION);
    EXPECT_EQ(displays.count, 0);
    EXPECT_EQ(displays.list, nullptr);
    int error = -1;
    CVSetLinearLUTs(0, &error);
    EXPECT_EQ(error, CV_ERR_SIMULATION);
}

TEST(EngineWithoutDisplays, NoXServerAndNoSimulation)
{
    ::unsetenv("HUEMARO_SIMULATION");
    ::unsetenv("DISPLAY");
    DisplayList displays;
    // With neither a simulation nor DISPLAY set, the engine reports CV_ERR_NO_DISPLAYS, both for
    // the list and for curve calls.
    EXPECT_EQ(displays.error, CV_ERR_NO_DISPLAYS);
    EXPECT_EQ(displays.count, 0);
    int error = -1;
    CVSetLinearLUTs(0, &error);
    EXPECT_EQ(error, CV_ERR_NO_DISPLAYS);
}

} // namespace
