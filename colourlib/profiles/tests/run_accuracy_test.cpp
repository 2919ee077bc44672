// Runs of pixels keep the single-pixel result: over a representative subset
// of the installed profiles (matrix/shaper displays, log-encoded and
// extended-range RGB, grey, Ghostscript's CMYK printers and Lab), every
// intent of 0 to 3, random 16-bit colours of a run stray from the same
// colours taken one by one by at most CIEDE2000 0.5, and by 0.02 on
// average; 8-bit colours by 0.02 on average and at worst by what a step of a
// byte shows.
// bench_engine_run_accuracy sweeps every pair.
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
            // An 8-bit result truncates the words: where the run's word lies
            // a hair from the pixel's across a step, the bytes differ by a
            // step (up to about 1 CIEDE2000 in wide spaces and 8-bit Lab).
            EXPECT_LE(r.eightBit.worst, 1.1) << what;
            EXPECT_LE(r.eightBit.mean(), 0.02) << what;
        }
    }
}

} // namespace
