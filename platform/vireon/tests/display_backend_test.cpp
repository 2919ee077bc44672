// Display enumeration and ramps over the simulation; EDID names; ramp resampling.
#include "display_backend/edid.h"
#include "vireon/display_backend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace vireon;

namespace {

// Directory of the simulation JSON files, built from the source root that the build passes in
// HUEMARO_SOURCE_DIR; file names are appended to it as they stand.
const std::string kSimulations = std::string(HUEMARO_SOURCE_DIR) + "/platform/sim/simulations/";

// Points openDisplayBackend at a simulation file through HUEMARO_SIMULATION and clears the
// variable after each test, so a later test that expects the real X path or no display at all does
// not inherit a simulation.
class SimulatedBackend : public ::testing::Test {
protected:
    // The last argument 1 overwrites any earlier value, so calling use twice in one test switches
    // simulations before the next openDisplayBackend.
    void use(const char* simulation) { ::setenv("HUEMARO_SIMULATION", (kSimulations + simulation).c_str(), 1); }
    void TearDown() override { ::unsetenv("HUEMARO_SIMULATION"); }
};

TEST_F(SimulatedBackend, ListsTheSimulatedDisplaysInOrder)
{
    use("two-displays.json");
    std::string message;
    auto backend = openDisplayBackend(message);
    ASSERT_NE(backend, nullptr) << message;
    EXPECT_TRUE(backend->simulated());
    const auto& displays = backend->displays();
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(displays[0].name, "Luveno L24");
    EXPECT_EQ(displays[0].hardwareId, "LVN2417");
    EXPECT_TRUE(displays[0].primary);
    // The second simulated display has no name, and the simulated backend leaves it empty rather
    // than putting the output name in its place.
    EXPECT_EQ(displays[1].name, "");
    EXPECT_EQ(displays[1].x, 1920);
    EXPECT_EQ(displays[1].width, 1680);
    EXPECT_EQ(displays[1].rampSize, 256);
    EXPECT_EQ(displays[1].outputName, "SIM-1");

    use("default.json"); // stands for Xvfb's output, so that a Qt screen finds it
    auto single = openDisplayBackend(message);
    ASSERT_NE(single, nullptr) << message;
    ASSERT_EQ(single->displays().size(), 1u);
    EXPECT_EQ(single->displays()[0].outputName, "screen");
}

TEST_F(SimulatedBackend, RampsRoundTripThroughTheVirtualCard)
{
    use("two-displays.json");
    std::string message;
    auto backend = openDisplayBackend(message);
    ASSERT_NE(backend, nullptr) << message;
    GammaRamp ramp = identityGammaRamp();
    // Only the last blue entry differs from identity, so the equality check catches a backend that
    // returns identity instead of what was written.
    ramp[2][255] = 40000;
    ASSERT_EQ(backend->writeRamp(1, ramp, message), BackendStatus::Ok) << message;
    GammaRamp back{};
    ASSERT_EQ(backend->readRamp(1, back, message), BackendStatus::Ok) << message;
    EXPECT_EQ(back, ramp);
    // Display 0 was never written and must still read back identity, so a write reaches one
    // display only.
    ASSERT_EQ(backend->readRamp(0, back, message), BackendStatus::Ok);
    EXPECT_EQ(back, identityGammaRamp());
    // With two displays the valid indices are 0 and 1; 2 and -1 are rejected with BadIndex for
    // reads and writes alike.
    EXPECT_EQ(backend->readRamp(2, back, message), BackendStatus::BadIndex);
    EXPECT_EQ(backend->writeRamp(-1, ramp, message), BackendStatus::BadIndex);
}

TEST_F(SimulatedBackend, ABrokenSimulationFileGivesAMessage)
{
    const std::string path = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/broken.json";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The file stops inside the first display's rect, so parsing fails and openDisplayBackend must
    // return null with a message about invalid JSON.
    std::fputs("{ \"displays\": [ { \"rect\": ", f);
    std::fclose(f);
    ::setenv("HUEMARO_SIMULATION", path.c_str(), 1);
    std::string message;
    EXPECT_EQ(openDisplayBackend(message), nullptr);
    EXPECT_NE(message.find("not valid JSON"), std::string::npos) << message;
}

TEST(DisplayBackendWithoutX, NoDisplayGivesAMessage)
{
    ::unsetenv("HUEMARO_SIMULATION");
    ::unsetenv("DISPLAY");
    std::string message;
    EXPECT_EQ(openDisplayBackend(message), nullptr);
    // The message must name the DISPLAY variable so the user can see what is missing.
    EXPECT_NE(message.find("DISPLAY"), std::string::npos);
    // Without an X server there is no atom to set, and that is no failure.
    EXPECT_TRUE(publishIccProfileAtom(0, {1, 2, 3}, message));
}

TEST(RampResampling, KeepsEndsAndInterpolatesBetween)
{
    const uint16_t four[4] = {0, 1000, 2000, 65535};
    // Four points become seven: output i sits at source position i*3/6, so i=1 falls halfway
    // between 0 and 1000, giving 500, and i=5 falls halfway between 2000 and 65535, giving
    // 33767.5, rounded to 33768. Both ends are kept exactly.
    const auto up = resampleChannel(four, 4, 7);
    EXPECT_EQ(up, (std::vector<uint16_t>{0, 500, 1000, 1500, 2000, 33768, 65535}));
    const GammaRamp identity = identityGammaRamp();
    const auto big = resampleChannel(identity[0].data(), 256, 1024);
    EXPECT_EQ(big.front(), 0);
    EXPECT_EQ(big.back(), 65535);
    // Going from 256 to 1024 entries and back to 256 must give the identity ramp exactly, so
    // rounding in the two directions may not drift.
    EXPECT_EQ(resampleChannel(big.data(), big.size(), 256),
              std::vector<uint16_t>(identity[0].begin(), identity[0].end()));
}

// Builds a minimal 128-byte EDID block with the fixed header, a packed manufacturer code, a
// little-endian product code, a serial-number descriptor and a monitor-name descriptor, which is
// all that parseEdid reads in these tests.
std::vector<uint8_t> edidWith(const char maker[3], uint16_t product, const std::string& name)
{
    std::vector<uint8_t> edid(128, 0);
    const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::copy(header, header + 8, edid.begin());
    // Each letter takes five bits, with 'A' as 1. "LVN" gives (12<<10)|(22<<5)|14 = 13006 =
    // 0x32CE, stored high byte first in bytes 8 and 9.
    const unsigned code = ((maker[0] - 'A' + 1) << 10) | ((maker[1] - 'A' + 1) << 5) | (maker[2] - 'A' + 1);
    edid[8] = static_cast<uint8_t>(code >> 8);
    edid[9] = static_cast<uint8_t>(code & 0xFF);
    // The product code is little-endian, so 0x2417 puts 0x17 in byte 10 and 0x24 in byte 11.
    // parseEdid shows it as four hex digits after the maker letters.
    edid[10] = static_cast<uint8_t>(product & 0xFF);
    edid[11] = static_cast<uint8_t>(product >> 8);
    // Descriptor 1 is a serial number, descriptor 2 the monitor name.
    edid[72 - 18 + 3] = 0xFF;
    // Descriptors are 18 bytes each and start at offset 54, so the second one starts at 72 and its
    // tag is byte 75; 0xFC marks a monitor name.
    edid[72 + 3] = 0xFC;
    // The name field holds 13 bytes from offset 77: the text, then 0x0A straight after it, then
    // 0x20 padding. A 13-character name fills the field and gets no terminator.
    for (size_t i = 0; i < 13; ++i)
        edid[72 + 5 + i] = i < name.size() ? static_cast<uint8_t>(name[i]) : (i == name.size() ? 0x0A : 0x20);
    return edid;
}

TEST(Edid, NamesAndHardwareIds)
{
    const EdidIdentity id = parseEdid(edidWith("LVN", 0x2417, "Luveno L24"));
    EXPECT_EQ(id.hardwareId, "LVN2417");
    EXPECT_EQ(id.monitorName, "Luveno L24");
    // A name of exactly 13 characters leaves no room for the 0x0A terminator and must still be
    // read in full.
    EXPECT_EQ(parseEdid(edidWith("APP", 0x9C2F, "Thirteen char")).monitorName, "Thirteen char");

    std::vector<uint8_t> bad = edidWith("LVN", 1, "x");
    // Breaking the first header byte makes the block no longer an EDID, so no hardware id is
    // reported.
    bad[0] = 1;
    EXPECT_TRUE(parseEdid(bad).hardwareId.empty());
    // A 64-byte buffer is shorter than one EDID block and gives no hardware id.
    EXPECT_TRUE(parseEdid(std::vector<uint8_t>(64, 0)).hardwareId.empty());
    std::vector<uint8_t> unnamed = edidWith("LVN", 1, "x");
    // Changing the name descriptor's tag from 0xFC to 0xFE leaves no name descriptor. The name
    // comes back empty, while the hardware id still comes through, zero-padded to four digits.
    unnamed[72 + 3] = 0xFE;
    EXPECT_EQ(parseEdid(unnamed).monitorName, "");
    EXPECT_EQ(parseEdid(unnamed).hardwareId, "LVN0001");
}

} // namespace
