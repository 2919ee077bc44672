// The virtual card's state file, shared between real processes.
#include "sim/simulation.h"
#include "sim/virtual_card.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace huemaro::sim;

namespace {

const std::string kTwoDisplays = std::string(HUEMARO_SOURCE_DIR) + "/platform/sim/simulations/two-displays.json";

// Sets entry i of channel c to base + 300·c + i, so the channels and entries all differ and a swap
// or shift shows. With base 1000, blue's last entry is 1000 + 600 + 255 = 1855.
Ramp rampFilledWith(uint16_t base)
{
    Ramp ramp;
    for (size_t c = 0; c < 3; ++c)
        for (size_t i = 0; i < 256; ++i)
            ramp[c][i] = static_cast<uint16_t>(base + c * 300 + i);
    return ramp;
}

TEST(VirtualCard, StartsWithIdentityAndKeepsWhatIsSet)
{
    // Every display of a new card starts at the identity ramp. Setting one display leaves the
    // other as it was.
    VirtualCard card("card-test-a", 2);
    EXPECT_EQ(card.ramp(0), identityRamp());
    const Ramp ramp = rampFilledWith(1000);
    card.setRamp(1, ramp);
    EXPECT_EQ(card.ramp(1), ramp);
    EXPECT_EQ(card.ramp(0), identityRamp());
    // The state file must lie under XDG_RUNTIME_DIR, which has to be set for this test.
    EXPECT_EQ(card.stateFile().rfind(std::string(::getenv("XDG_RUNTIME_DIR")), 0), 0u);
    // Indices outside 0 and 1 throw out_of_range for both reads and writes.
    EXPECT_THROW(card.ramp(2), std::out_of_range);
    EXPECT_THROW(card.setRamp(-1, ramp), std::out_of_range);
}

// A forked child loading the same file must see the ramp written through the parent's Simulation.
// The child exits 0 only when it does.
TEST(VirtualCard, ASecondProcessSeesTheRamp)
{
    auto sim = Simulation::load(kTwoDisplays);
    const Ramp ramp = rampFilledWith(4000);
    sim->card().setRamp(0, ramp);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A fresh load in another process finds the same state file.
        auto seen = Simulation::load(kTwoDisplays);
        ::_exit(seen->card().ramp(0) == ramp ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Two forked writers each set their own display 150 times while reading the other's. Both last
// rounds must survive: 150 × 10 + display gives 1500 and 1501. A write based on a stale copy of
// the whole state would leave an earlier value.
TEST(VirtualCard, ConcurrentWritersLoseNoUpdate)
{
    VirtualCard card("card-test-concurrent", 2);
    constexpr int kRounds = 150;
    pid_t children[2];
    for (int display = 0; display < 2; ++display) {
        children[display] = ::fork();
        ASSERT_GE(children[display], 0);
        if (children[display] == 0) {
            VirtualCard own("card-test-concurrent", 2);
            for (int round = 1; round <= kRounds; ++round) {
                own.setRamp(display, rampFilledWith(static_cast<uint16_t>(round * 10 + display)));
                own.ramp(1 - display); // readers never see a half-written state
            }
            ::_exit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(card.ramp(0), rampFilledWith(kRounds * 10));
    EXPECT_EQ(card.ramp(1), rampFilledWith(kRounds * 10 + 1));
}

TEST(VirtualCard, ADamagedStateFileIsReportedNotTrusted)
{
    VirtualCard card("card-test-damaged", 1);
    card.setRamp(0, rampFilledWith(7));
    // Truncating the state file to 100 bytes must make both reads and writes throw CardError.
    ASSERT_EQ(::truncate(card.stateFile().c_str(), 100), 0);
    EXPECT_THROW(card.ramp(0), CardError);
    // Writing a new ramp is refused too, rather than silently resetting the other displays.
    EXPECT_THROW(card.setRamp(0, identityRamp()), CardError);
}

// Display 1's measured white must drop below 70 percent of full once its ramp is scaled by 0.8.
// The identity ramp is restored at the end because the state file is found again by later loads.
TEST(VirtualCard, MeasurementsFollowTheCurrentRamp)
{
    auto sim = Simulation::load(kTwoDisplays);
    sim->card().setRamp(1, identityRamp());
    const double full = sim->xyzForPixelNoiseFree(1, 255, 255, 255).Y;
    Ramp dimmed = identityRamp();
    for (auto& channel : dimmed)
        for (auto& v : channel)
            v = static_cast<uint16_t>(v * 0.8);
    sim->card().setRamp(1, dimmed);
    EXPECT_LT(sim->xyzForPixelNoiseFree(1, 255, 255, 255).Y, 0.7 * full);
    sim->card().setRamp(1, identityRamp());
}

} // namespace
