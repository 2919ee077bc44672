// Runs of pixels keep the single-pixel result: over a representative subset
// of the installed profiles (matrix/shaper displays, log-encoded and
// extended-range RGB, grey, Ghostscript's CMYK printers and Lab, 8-bit Lab
// through tables among them), every intent of 0 to 3, random 8- and 16-bit
// colours of a run stray from the same colours taken one by one by at most
// CIEDE2000 0.5, and by 0.02 on average.
// bench_engine_run_accuracy sweeps every pair.
#include "profiles/tests/real_profiles_testutil.h"
#include "profiles/tests/run_accuracy_testutil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string icc = "/usr/share/color/icc/";

struct Pair {
    std::string source;
    std::string destination;
};

const Pair pairs[] = {
    {icc + "colord/sRGB.icc", icc + "colord/AdobeRGB1998.icc"},
    {icc + "colord/ProPhotoRGB.icc", icc + "colord/sRGB.icc"},
    {icc + "CineonLog_M.icc", icc + "ghostscript/scrgb.icc"},
    {icc + "colord/sRGB.icc", icc + "ghostscript/default_cmyk.icc"},
    {icc + "ghostscript/default_cmyk.icc", icc + "colord/sRGB.icc"},
    {icc + "ghostscript/ps_cmyk.icc", icc + "ghostscript/default_cmyk.icc"},
    {icc + "Gray.icc", icc + "colord/sRGB.icc"},
    {icc + "colord/sRGB.icc", icc + "ghostscript/sgray.icc"},
    {icc + "colord/AdobeRGB1998.icc", icc + "ghostscript/lab.icc"},
    {icc + "ghostscript/lab.icc", icc + "colord/ProPhotoRGB.icc"},
    {icc + "ghostscript/lab.icc", icc + "ghostscript/lab.icc"},
};

TEST(RunAccuracy, RunsStayWithinSightOfSinglePixels)
{
    for (const Pair& p : pairs) {
        for (int intent = 0; intent <= 3; ++intent) {
            const RunAccuracy r = measureRunAccuracy(p.source, p.destination, intent, 2000);
            const std::string what = p.source + " -> " + p.destination + " intent " + std::to_string(intent);
            ASSERT_TRUE(r.built && r.measurable) << what;
            EXPECT_LE(r.sixteenBit.worst, 0.5) << what;
            EXPECT_LE(r.sixteenBit.mean(), 0.02) << what;
            EXPECT_LE(r.eightBit.worst, 0.5) << what;
            EXPECT_LE(r.eightBit.mean(), 0.02) << what;
        }
    }
}

// Into a negative device's display profiles (their tone curves fall, which
// no byte steps are found for), RGB and grey, sampled and parametric: runs
// keep the single-pixel result there too.
TEST(RunAccuracy, RunsIntoFallingCurvesStayWithinSightOfSinglePixels)
{
    for (const bool grey : {false, true}) {
        for (const bool parametric : {false, true}) {
            const std::string destination = fallingCurvesProfile(grey, parametric);
            for (int intent = 0; intent <= 3; ++intent) {
                const RunAccuracy r = measureRunAccuracy(icc + "colord/sRGB.icc", destination, intent, 2000);
                const std::string what = destination + " intent " + std::to_string(intent);
                ASSERT_TRUE(r.built && r.measurable) << what;
                EXPECT_LE(r.sixteenBit.worst, 0.5) << what;
                EXPECT_LE(r.sixteenBit.mean(), 0.02) << what;
                EXPECT_LE(r.eightBit.worst, 0.5) << what;
                EXPECT_LE(r.eightBit.mean(), 0.02) << what;
            }
        }
    }
}

} // namespace
