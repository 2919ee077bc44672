// The 'vcgt' tag between a profile and Xvfb's CRTC gamma ramp (XRandR, no
// simulation): written from the monitor and loaded back, word for word.
#include "colour/tests/NxoColourTestSupport.h"

#include "colour/NxoVideoLut.h"
#include "profiles/NxoProfileTags.h"
#include "profiles/NxoVcgtTag.h"

#include <gtest/gtest.h>
// After the test framework: Xlib defines macros such as None.
#include <X11/Xlib.h>

#include <cstdlib>
#include <vector>

using nxotest::LutPtr;

namespace {

std::vector<std::uint16_t> rampOf(int monitor)
{
    LutPtr lut(nxoCreateVideoLut());
    EXPECT_EQ(nxoGetMonitorVideoLut(lut.get(), monitor), nxoNoErr);
    return std::vector<std::uint16_t>(lut->words, lut->words + nxoVideoLutWordCount);
}

TEST(VcgtX11, CrtcRampRoundTripsThroughTheTag)
{
    ::unsetenv("HUEMARO_SIMULATION");
    // Xvfb resets its ramps when its last client leaves; this connection
    // stands in for the desktop's clients.
    Display* session = XOpenDisplay(nullptr);
    ASSERT_NE(session, nullptr);
    LutPtr curve(nxoCreateVideoLut());
    nxoBuildVideoLut(curve.get(), 3, 5, 7, 250, 240, 255, 2.2, 1.8, 1.0);
    ASSERT_EQ(nxoSetMonitorVideoLut(curve.get(), 0), nxoNoErr);
    const std::vector<std::uint16_t> ramp = rampOf(0);

    NxoProfile* p = nullptr;
    ASSERT_EQ(nxoCreateProfile(&p, nullptr, 0, nxoSig('m', 'n', 't', 'r'), nxoSig('R', 'G', 'B', ' '),
                               nxoSig('X', 'Y', 'Z', ' '), 0, 0),
              0);
    ASSERT_EQ(nxoSetProfileVcgtFromMonitor(p, 0), 0);
    EXPECT_EQ(nxoProfileTagSize(p, nxoVcgtSignature), 1584u);
    LutPtr identity(nxoCreateVideoLut());
    ASSERT_EQ(nxoSetMonitorVideoLut(identity.get(), 0), nxoNoErr);
    ASSERT_NE(rampOf(0), ramp);
    ASSERT_EQ(nxoLoadProfileVcgtToMonitor(p, 0), 0);
    EXPECT_EQ(rampOf(0), ramp);
    nxoFreeProfile(p);
    XCloseDisplay(session);
}

} // namespace
