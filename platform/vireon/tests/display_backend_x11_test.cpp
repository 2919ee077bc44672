// The XRandR backend against a real X server (Xvfb): outputs, CRTC ramps, _ICC_PROFILE.
#include "vireon/display_backend.h"

// gtest before Xlib, whose macros (None, Bool) clash with gtest names.
#include <gtest/gtest.h>

#include "x_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>

using namespace vireon;

namespace {

// One shared connection, opened when the file's statics are initialised; each test asserts it is
// not null before using it.
Display* const kDesktop = test::desktop();

// Reads a root-window property as bytes. It returns empty when there is no connection, when the
// atom was never interned (only_if_exists is True), when the read fails or when the format is not
// 8-bit. The length 1<<20 counts 32-bit units, so up to 4 MiB is fetched.
std::vector<uint8_t> rootProperty(const char* name)
{
    std::vector<uint8_t> bytes;
    Display* dpy = kDesktop;
    if (!dpy)
        return bytes;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    const Atom atom = XInternAtom(dpy, name, True);
    if (atom != None
        && XGetWindowProperty(dpy, DefaultRootWindow(dpy), atom, 0, 1 << 20, False, AnyPropertyType, &type, &format,
                              &items, &remaining, &data)
               == Success
        && data && format == 8)
        bytes.assign(data, data + items);
    // Freed on every path once XGetWindowProperty has handed data back, including when the format
    // check rejected it.
    if (data)
        XFree(data);
    return bytes;
}

TEST(XrandrBackend, ListsXvfbsOutputAndRoundTripsItsRamp)
{
    ASSERT_NE(kDesktop, nullptr);
    ::unsetenv("HUEMARO_SIMULATION");
    std::string message;
    auto backend = openDisplayBackend(message);
    ASSERT_NE(backend, nullptr) << message;
    EXPECT_FALSE(backend->simulated());
    ASSERT_EQ(backend->displays().size(), 1u);
    const DisplayDescription& d = backend->displays()[0];
    EXPECT_EQ(d.outputName, "screen");
    EXPECT_EQ(d.name, "screen"); // no EDID: the output name
    EXPECT_EQ(d.hardwareId, "");
    EXPECT_TRUE(d.primary);
    EXPECT_EQ(d.width, 1920);
    EXPECT_EQ(d.height, 1080);
    EXPECT_GT(d.rampSize, 1);

    GammaRamp ramp = identityGammaRamp();
    // Green becomes i*200, at most 255*200 = 51000, which fits in 16 bits and differs from
    // identity.
    for (size_t i = 0; i < 256; ++i)
        ramp[1][i] = static_cast<uint16_t>(i * 200);
    ASSERT_EQ(backend->writeRamp(0, ramp, message), BackendStatus::Ok) << message;
    // A second connection sees the same ramp.
    auto other = openDisplayBackend(message);
    ASSERT_NE(other, nullptr);
    GammaRamp back{};
    ASSERT_EQ(other->readRamp(0, back, message), BackendStatus::Ok) << message;
    EXPECT_EQ(back, ramp);
    // Xvfb has a single output here, so index 1 is out of range.
    EXPECT_EQ(other->readRamp(1, back, message), BackendStatus::BadIndex);
}

TEST(XrandrBackend, PublishesTheProfileOnTheRootWindow)
{
    ASSERT_NE(kDesktop, nullptr);
    std::string message;
    const std::vector<uint8_t> first = {1, 2, 3, 4, 5};
    const std::vector<uint8_t> second = {9, 8, 7};
    ASSERT_TRUE(publishIccProfileAtom(0, first, message)) << message;
    // Index 0 uses the property _ICC_PROFILE and index 2 uses _ICC_PROFILE_2; both are read back,
    // so the second publish does not overwrite the first.
    ASSERT_TRUE(publishIccProfileAtom(2, second, message)) << message;
    EXPECT_EQ(rootProperty("_ICC_PROFILE"), first);
    EXPECT_EQ(rootProperty("_ICC_PROFILE_2"), second);
}

} // namespace
