// The 'vcgt' tag between a profile and a monitor of the simulation's virtual
// card: written from the monitor's ramp, saved, reopened and loaded back it
// gives the same ramp word for word; tags that do not fit the LUT are
// refused and leave the monitor's ramp as it was.
#include "colour/tests/NxoColourTestSupport.h"

#include "colour/NxoVideoLut.h"
#include "profiles/NxoProfileTags.h"
#include "profiles/NxoTagByteOrder.h"
#include "profiles/NxoVcgtTag.h"
#include "profiles/tests/real_profiles_testutil.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <memory>
#include <vector>

using nxotest::LutPtr;

namespace {

// Frees through nxoFreeProfile, so a profile is released when its ProfilePtr leaves scope,
// including when an ASSERT returns early.
struct ProfileDeleter {
    void operator()(NxoProfile* p) const { nxoFreeProfile(p); }
};
using ProfilePtr = std::unique_ptr<NxoProfile, ProfileDeleter>;

// Copies every word of the monitor's current LUT, so two ramps compare as plain vectors. Uses
// EXPECT because gtest's ASSERT macros only work in functions returning void.
std::vector<std::uint16_t> rampOf(int monitor)
{
    LutPtr lut(nxoCreateVideoLut());
    EXPECT_EQ(nxoGetMonitorVideoLut(lut.get(), monitor), nxoNoErr);
    return std::vector<std::uint16_t>(lut->words, lut->words + nxoVideoLutWordCount);
}

// A ramp no default holds: a different odd curve per channel.
void loadDistinctRamp(int monitor)
{
    // Worked values: i=1, c=0 gives 251+0+1 = 252; c=1 adds 997 for 1249. The % 65536 matters at
    // the top: i=255, c=2 gives 64005+1994+2 = 66001, stored as 465.
    LutPtr lut(nxoCreateVideoLut());
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            nxoSetVideoLutValue(lut.get(), c, i, static_cast<std::uint16_t>((i * 251 + c * 997 + (i * i) % 7) % 65536));
    ASSERT_EQ(nxoSetMonitorVideoLut(lut.get(), monitor), nxoNoErr);
}

// Loads a freshly created LUT as it comes; callers check afterwards that the ramp really changed.
void loadIdentity(int monitor)
{
    LutPtr lut(nxoCreateVideoLut());
    ASSERT_EQ(nxoSetMonitorVideoLut(lut.get(), monitor), nxoNoErr);
}

// Creates a profile bound to path with class 'mntr', colour space 'RGB ' and connection space 'XYZ
// '. If creation fails, the returned ProfilePtr holds null.
ProfilePtr newDisplayProfile(const std::string& path)
{
    NxoFileSpec spec;
    EXPECT_EQ(nxoFileSpecFromPath(&spec, path.c_str()), 0);
    NxoProfile* p = nullptr;
    EXPECT_EQ(nxoCreateProfile(&p, &spec, 0, nxoSig('m', 'n', 't', 'r'), nxoSig('R', 'G', 'B', ' '),
                               nxoSig('X', 'Y', 'Z', ' '), 0, 0),
              0);
    return ProfilePtr(p);
}

// Loads the shipped two-display simulation once for the whole suite, so monitors 0 and 1 exist in
// every test.
class VcgtSimulation : public testing::Test {
protected:
    static void SetUpTestSuite() { nxotest::useShippedSimulation("two-displays.json"); }
};

TEST_F(VcgtSimulation, MonitorRampRoundTripsThroughASavedProfile)
{
    for (int monitor : {0, 1}) {
        loadDistinctRamp(monitor);
        const std::vector<std::uint16_t> ramp = rampOf(monitor);
        // Each monitor gets its own file, so the second pass never reopens the first pass's
        // profile.
        const std::string path = scratchPath("vcgt" + std::to_string(monitor) + ".icc");
        {
            ProfilePtr p = newDisplayProfile(path);
            ASSERT_EQ(nxoSetProfileVcgtFromMonitor(p.get(), monitor), 0);
            EXPECT_EQ(nxoProfileTagSize(p.get(), nxoVcgtSignature), 1584u);
            ASSERT_EQ(nxoSetProfileXYZTag(p.get(), nxoSig('w', 't', 'p', 't'), 96.42, 100.0, 82.49), 0);
            ASSERT_EQ(nxoSaveProfile(p.get()), 0);
        }
        loadIdentity(monitor);
        ASSERT_NE(rampOf(monitor), ramp);
        NxoFileSpec spec;
        ASSERT_EQ(nxoFileSpecFromPath(&spec, path.c_str()), 0);
        NxoProfile* opened = nullptr;
        // Reopens from disk so the loaded curves come from the saved bytes, not from the in-memory
        // tag.
        ASSERT_EQ(nxoOpenProfile(&opened, &spec), 0);
        ProfilePtr reopened(opened);
        ASSERT_EQ(nxoLoadProfileVcgtToMonitor(reopened.get(), monitor), 0);
        EXPECT_EQ(rampOf(monitor), ramp) << "monitor " << monitor;

        // LittleCMS reads the same curves.
        cmsHPROFILE lcms = cmsOpenProfileFromFile(path.c_str(), "r");
        ASSERT_NE(lcms, nullptr);
        // lcms2 returns the vcgt tag as an array of three tone curves. An input of i*257 lands on
        // table entry i (for example, 255 maps to 65535), so each sample should match the ramp
        // word exactly.
        auto** curves = static_cast<cmsToneCurve**>(cmsReadTag(lcms, cmsSigVcgtTag));
        ASSERT_NE(curves, nullptr);
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; i += 15)
                EXPECT_EQ(cmsEvalToneCurve16(curves[c], static_cast<cmsUInt16Number>(i * 257)), ramp[c * 256 + i]);
        cmsCloseProfile(lcms);
    }
}

// A table tag body with the given header numbers and entry bytes.
std::vector<std::uint8_t> body(std::uint32_t gammaType, std::uint16_t channels, std::uint16_t entries,
                               std::uint16_t entrySize, std::size_t tableBytes)
{
    // Writes the header big-endian: a 4-byte gamma type, then channels, entries and entry size as
    // 16-bit values. The table bytes are i*7 truncated to a byte (for example, byte 40 is 280,
    // stored as 24). tableBytes is independent of the header, so callers can build mismatched
    // bodies.
    std::vector<std::uint8_t> b(10 + tableBytes, 0);
    const std::uint8_t header[10] = {std::uint8_t(gammaType >> 24), std::uint8_t(gammaType >> 16),
                                     std::uint8_t(gammaType >> 8),  std::uint8_t(gammaType),
                                     std::uint8_t(channels >> 8),   std::uint8_t(channels),
                                     std::uint8_t(entries >> 8),    std::uint8_t(entries),
                                     std::uint8_t(entrySize >> 8),  std::uint8_t(entrySize)};
    std::copy(header, header + 10, b.begin());
    for (std::size_t i = 0; i < tableBytes; ++i)
        b[10 + i] = static_cast<std::uint8_t>(i * 7);
    return b;
}

TEST_F(VcgtSimulation, OneByteEntriesLoadAsHighBytes)
{
    ProfilePtr p = newDisplayProfile(scratchPath("bytes.icc"));
    // 3 channels × 256 one-byte entries = 768 table bytes.
    const std::vector<std::uint8_t> b = body(0, 3, 256, 1, 768);
    ASSERT_EQ(nxoSetProfileVcgtData(p.get(), static_cast<std::uint32_t>(b.size()), b.data()), 0);
    ASSERT_EQ(nxoLoadProfileVcgtToMonitor(p.get(), 0), 0);
    const std::vector<std::uint16_t> ramp = rampOf(0);
    // Ramp word i is channel i/256, entry i%256, in the same order as the table; for example,
    // table byte 5 is 35 and loads as 8960.
    for (int i = 0; i < 768; ++i)
        ASSERT_EQ(ramp[static_cast<std::size_t>(i)], b[10 + static_cast<std::size_t>(i)] * 256) << i;
}

TEST_F(VcgtSimulation, TagsThatDoNotFitLeaveTheRamp)
{
    // A distinct ramp first, so any refused load that still touched the ramp shows against before.
    loadDistinctRamp(0);
    const std::vector<std::uint16_t> before = rampOf(0);
    // Each case changes one thing from a valid body (type 0, 3 channels, 256 entries, size 2, 1536
    // bytes). Storing the data succeeds for all of them; the refusal comes only at load.
    const struct {
        const char* name;
        std::vector<std::uint8_t> body;
    } cases[] = {
        {"gamma type 1", body(1, 3, 256, 2, 1536)},
        {"two channels", body(0, 2, 256, 2, 1536)},
        {"255 entries", body(0, 3, 255, 2, 1536)},
        {"entry size 4", body(0, 3, 256, 4, 3072)},
        {"shorter than its table", body(0, 3, 256, 2, 1535)},
        {"shorter than its header", std::vector<std::uint8_t>(6, 0)},
    };
    for (const auto& k : cases) {
        ProfilePtr p = newDisplayProfile(scratchPath("bad.icc"));
        ASSERT_EQ(nxoSetProfileVcgtData(p.get(), static_cast<std::uint32_t>(k.body.size()), k.body.data()), 0);
        EXPECT_EQ(nxoLoadProfileVcgtToMonitor(p.get(), 0), nxoErrUnexpectedTagType) << k.name;
        EXPECT_EQ(rampOf(0), before) << k.name;
    }
    // No tag, another type, no handle.
    ProfilePtr p = newDisplayProfile(scratchPath("none.icc"));
    // A missing tag gives nxoErrTagAbsent, a different code from a tag of the wrong type.
    EXPECT_EQ(nxoLoadProfileVcgtToMonitor(p.get(), 0), nxoErrTagAbsent);
    // A text tag stored under the vcgt signature gives the wrong-type error.
    ASSERT_EQ(nxoSetProfileText(p.get(), nxoVcgtSignature, "not a table"), 0);
    EXPECT_EQ(nxoLoadProfileVcgtToMonitor(p.get(), 0), nxoErrUnexpectedTagType);
    EXPECT_EQ(nxoLoadProfileVcgtToMonitor(nullptr, 0), nxoErrBadArgument);
    EXPECT_EQ(rampOf(0), before);
    // A null profile here returns 0, while null data with a valid profile is a bad argument.
    EXPECT_EQ(nxoSetProfileVcgtData(nullptr, 4, "abcd"), 0);
    EXPECT_EQ(nxoSetProfileVcgtData(p.get(), 4, nullptr), nxoErrBadArgument);
}

} // namespace
