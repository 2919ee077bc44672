/*
 * Builds one fully populated six-channel colorant list and compares two lists field by field, so a
 * test can send a list through some stored form and check what comes back. fillSixChannelList sets
 * the colour space first, then each channel's spectra, names, priority and limit, then the
 * list-wide paper, two metamerism lights and the total ink limit. expectSameLists reads the same
 * fields back through the getters. Exact fields use equality checks, ink spectra and lights use
 * the caller's tolerances, and papers use a fixed 1e-12. scratchPath gives each process its own
 * file names under gtest's temporary directory.
 */
#include "colorant_testutil.h"

#include "print/NxoDefaultColorants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

namespace {

// Values with more digits than any short format keeps.
double wobble(int i, int k)
{
    // The sine makes the value differ by channel i and band k; its size stays within about 0.0123,
    // so adding its fabs moves a value up by at most that much.
    return 0.0123456789 * std::sin(1.7 * i + 0.31 * k);
}

// Checks every band and reports the first argument and the channel on each mismatch; callers pass
// channel -1 for the list-wide spectra.
void expectSpectra(const char* what, int channel, const double* expected, const double* actual, double tolerance)
{
    for (int k = 0; k < nxoSpectrumBands; ++k)
        EXPECT_NEAR(expected[k], actual[k], tolerance) << what << " of channel " << channel << ", band " << k;
}

// The spectra of a record, 36 values each (zeros where absent).
struct Spectra {
    double ink[nxoSpectrumBands] = {};
    double inkUV[nxoSpectrumBands] = {};
    double paper[nxoSpectrumBands] = {};
    double paperUV[nxoSpectrumBands] = {};
    // The getters' return codes are ignored; any band a getter leaves unwritten keeps its zero
    // start value.
    explicit Spectra(const spectralInk& record)
    {
        record.getInkSample(ink, nxoSpectrumBands);
        record.getInkUVSample(inkUV, nxoSpectrumBands);
        record.getPaper(paper, nxoSpectrumBands);
        record.getPaperUV(paperUV, nxoSpectrumBands);
    }
};

} // namespace

void fillSixChannelList(TColorantList& list)
{
    // ASSERT_EQ in a void helper returns only from this helper on failure, so the later steps are
    // skipped while the calling test goes on; the loop below dereferences channel(0..5) without a
    // null check.
    ASSERT_EQ(list.setColorSpace(nxoNColorSignature(6)), nxoNoErr);
    list.setUseCMYKSeparation(0, 0);
    list.setInkControl(nxoInkControlMetamerism);
    // One name holds bytes outside ASCII, so the round trip also covers those.
    const char* names[6] = {"Process Cyan", "Rubine \xe9t\xe9", "Yellow 012", "Black", "Orange 021", "Green C"};
    // Indices into nxoDefaultColorants that supply each channel's base spectrum; each must lie
    // within that table.
    const int rows[6] = {0, 1, 2, 3, 12, 13};
    for (int i = 0; i < 6; ++i) {
        TColorant& channel = *list.channel(i);
        double ink[nxoSpectrumBands];
        double inkUV[nxoSpectrumBands];
        double paper[nxoSpectrumBands];
        double paperUV[nxoSpectrumBands];
        for (int k = 0; k < nxoSpectrumBands; ++k) {
            // The base is scaled by 0.97 and a small positive wobble is added, so every band
            // carries many significant digits; for example, a base of 0.5 becomes 0.485 plus up to
            // about 0.0123.
            ink[k] = nxoDefaultColorants[rows[i]].spectrum[k] * 0.97 + std::fabs(wobble(i, k));
            // UV ink is derived from the ink at 0.93 plus a wobble with a different offset, so the
            // UV and plain spectra differ.
            inkUV[k] = ink[k] * 0.93 + std::fabs(wobble(i + 7, k));
            // Each channel's paper lies between 0.9 and about 0.906.
            paper[k] = 0.9 + 0.5 * std::fabs(wobble(i + 3, k));
            // Paper UV is always at least 0.02 above the paper in the same band.
            paperUV[k] = paper[k] + 0.02 + std::fabs(wobble(i + 5, k));
        }
        ASSERT_EQ(channel.setInkSample(ink, nxoSpectrumBands), nxoNoErr);
        ASSERT_EQ(channel.setInkUVSample(inkUV, nxoSpectrumBands), nxoNoErr);
        ASSERT_EQ(channel.setPaper(paper, nxoSpectrumBands), nxoNoErr);
        ASSERT_EQ(channel.setPaperUV(paperUV, nxoSpectrumBands), nxoNoErr);
        channel.setInkName(names[i]);
        channel.setPaperName("Gloss 115");
        // Priorities run from 1/3 at i=0 to 1.25 + 1/3 at i=5; 1/3 has no exact binary form, so
        // only full-precision storage passes EXPECT_DOUBLE_EQ.
        ASSERT_EQ(list.setInkPriority(i, 0.25 * i + 1.0 / 3.0), nxoNoErr);
        // Every channel gets a limit, falling in steps of 7.5: 100, 92.5, ... 62.5 for i=5.
        ASSERT_EQ(list.setIndividualInkLimit(i, 100 - 7.5 * i), nxoNoErr);
    }
    double paper[nxoSpectrumBands];
    double paperUV[nxoSpectrumBands];
    double light1[nxoSpectrumBands];
    double light2[nxoSpectrumBands];
    for (int k = 0; k < nxoSpectrumBands; ++k) {
        // The list paper starts at 0.88, below the channel papers' 0.9, so the two kinds cannot be
        // mistaken for each other.
        paper[k] = 0.88 + std::fabs(wobble(11, k));
        paperUV[k] = paper[k] + 0.05 + std::fabs(wobble(12, k));
        // Light values are in the tens rather than fractions, so the lightTolerance the caller
        // passes works on a larger scale than the spectra.
        light1[k] = 50 + 40 * std::sin(0.1 * k) + wobble(13, k);
        light2[k] = 80 + 10 * std::cos(0.2 * k) + wobble(14, k);
    }
    ASSERT_EQ(list.paper().setPaper(paper, nxoSpectrumBands), nxoNoErr);
    ASSERT_EQ(list.paper().setPaperUV(paperUV, nxoSpectrumBands), nxoNoErr);
    list.paper().setPaperName("Proof paper \"semi-matte\"");
    // Slots 0 and 1 are the two that expectSameLists compares.
    ASSERT_EQ(list.setMetamerismLight(0, light1, "Shop window"), nxoNoErr);
    ASSERT_EQ(list.setMetamerismLight(1, light2, "Office LED"), nxoNoErr);
    // 333.5 has a fractional part, so it is compared exactly with EXPECT_DOUBLE_EQ.
    list.setTotalInkLimit(333.5);
}

// Any ASSERT failure in a getter returns early and skips every later comparison.
void expectSameLists(const TColorantList& expected, const TColorantList& actual, double spectrumTolerance,
                     double lightTolerance)
{
    EXPECT_EQ(actual.colorSpace(), expected.colorSpace());
    EXPECT_EQ(actual.channelCount(), expected.channelCount());
    EXPECT_EQ(actual.useCMYKSeparation(), expected.useCMYKSeparation());
    EXPECT_EQ(actual.inkControl(), expected.inkControl());
    EXPECT_DOUBLE_EQ(actual.totalInkLimit(), expected.totalInkLimit());
    EXPECT_STREQ(actual.paper().paperName(), expected.paper().paperName());
    double a[nxoSpectrumBands] = {};
    double b[nxoSpectrumBands] = {};
    ASSERT_EQ(expected.paper().getPaper(a, nxoSpectrumBands), nxoNoErr);
    ASSERT_EQ(actual.paper().getPaper(b, nxoSpectrumBands), nxoNoErr);
    expectSpectra("list paper", -1, a, b, 1e-12);
    ASSERT_EQ(expected.paper().getPaperUV(a, nxoSpectrumBands), nxoNoErr);
    ASSERT_EQ(actual.paper().getPaperUV(b, nxoSpectrumBands), nxoNoErr);
    expectSpectra("list paper UV", -1, a, b, 1e-12);
    // Only light slots 0 and 1 are checked; names are read into 80-byte buffers.
    for (int n = 0; n < 2; ++n) {
        char nameA[80];
        char nameB[80];
        ASSERT_EQ(expected.getMetamerismLight(n, a, nameA, sizeof nameA), nxoNoErr);
        ASSERT_EQ(actual.getMetamerismLight(n, b, nameB, sizeof nameB), nxoNoErr);
        EXPECT_STREQ(nameB, nameA);
        expectSpectra("light", n, a, b, lightTolerance);
    }
    // Channels are matched by index, over the expected list's channel count.
    for (int i = 0; i < expected.channelCount(); ++i) {
        const TColorant& e = *expected.channel(i);
        const TColorant& g = *actual.channel(i);
        EXPECT_EQ(g.channelName(), e.channelName());
        EXPECT_STREQ(g.paperName(), e.paperName());
        EXPECT_DOUBLE_EQ(g.inkPriority(), e.inkPriority()) << "channel " << i;
        EXPECT_EQ(g.hasIndividualLimit(), e.hasIndividualLimit());
        // The limit value is compared only when the expected channel has one, because the flags
        // were already compared one line above.
        if (e.hasIndividualLimit()) {
            EXPECT_DOUBLE_EQ(g.individualInkLimit(), e.individualInkLimit()) << "channel " << i;
        }
        const Spectra se(e);
        const Spectra sg(g);
        expectSpectra("ink", i, se.ink, sg.ink, spectrumTolerance);
        expectSpectra("ink UV", i, se.inkUV, sg.inkUV, spectrumTolerance);
        // Papers are kept at full precision in every form.
        expectSpectra("paper", i, se.paper, sg.paper, 1e-12);
        expectSpectra("paper UV", i, se.paperUV, sg.paperUV, 1e-12);
    }
}

std::string scratchPath(const std::string& name)
{
    // The process id in the name keeps concurrent test processes from sharing a file; name is
    // appended as given.
    return ::testing::TempDir() + "/colorant_" + std::to_string(getpid()) + "_" + name;
}
