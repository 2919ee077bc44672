// Ink channels: names, full-tone colours, the gradation sampling and the
// one-line channel text.
#include "print/NxoColorant.h"
#include "foundation/NxoParamValues.h"
#include "print/NxoDefaultColorants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Double and single quotes are dropped from the name, and a 100-byte name is cut to 79 bytes.
TEST(NxoColorant, NamesDropQuotesAndKeep79Bytes)
{
    TColorant channel;
    channel.setInkName("Quillora \"Warm\" Red's");
    EXPECT_STREQ(channel.inkName(), "Quillora Warm Reds");
    channel.setInkName(std::string(100, 'x').c_str());
    EXPECT_EQ(std::string(channel.inkName()), std::string(79, 'x'));
    // With the name empty, the channel name comes from the zero-based index plus one, so index 4
    // gives "Channel 5".
    channel.setInkName("");
    channel.setIndex(4);
    EXPECT_EQ(channel.channelName(), "Channel 5");
    char shortBuffer[4];
    // A four-byte buffer takes three characters and the terminator.
    channel.channelName(shortBuffer, sizeof shortBuffer);
    EXPECT_STREQ(shortBuffer, "Cha");
}

TEST(NxoColorant, FullToneFromTheSampleTruncatedToThePrecision)
{
    TColorant channel;
    double lab[10];
    channel.fullToneLab(lab, 0);
    // An untouched channel reports a lightness of 50.
    EXPECT_EQ(lab[0], 50); // an untouched channel
    channel.setDefaultColorant("Cyan");
    double exact[10];
    channel.fullToneLab(exact, 0);
    EXPECT_LT(exact[1], -20); // cyan: green-blue
    EXPECT_LT(exact[2], -20);
    // Each value is truncated toward zero to a multiple of 0.05. For example, -27.33 / 0.05 =
    // -546.6 truncates to -546, giving -27.30, so a magnitude never grows.
    channel.fullToneLab(lab, 0.05);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(lab[k], std::trunc(exact[k] / 0.05) * 0.05, 1e-9);
        EXPECT_LE(std::fabs(lab[k]), std::fabs(exact[k]));
    }
    channel.fullToneLab(lab, 0.5); // not below 0.1: unchanged
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(lab[k], exact[k]);
}

// Setting a measured Lab clears the ink sample, the paper and the paper name, but keeps the ink
// name.
TEST(NxoColorant, MeasuredFullToneReplacesTheSpectraButKeepsTheName)
{
    TColorant channel;
    channel.setDefaultColorant("Magenta");
    const double paper[36] = {1};
    ASSERT_EQ(channel.setPaper(paper, 36), nxoNoErr);
    channel.setPaperName("Coated");
    const double lab[10] = {48, 300, -10}; // a* beyond the Lab range
    channel.setFullToneLab(lab);
    EXPECT_FALSE(channel.hasInkSample());
    EXPECT_FALSE(channel.hasPaper());
    EXPECT_STREQ(channel.paperName(), "");
    EXPECT_STREQ(channel.inkName(), "Magenta");
    double back[10];
    channel.fullToneLab(back, 0);
    EXPECT_EQ(back[0], 48);
    // An a* of 300 is stored as 128.
    EXPECT_EQ(back[1], 128);
    EXPECT_EQ(back[2], -10);
}

TEST(NxoColorant, SpectraOfOtherLengthsAreRefused)
{
    spectralInk ink;
    const double values[40] = {};
    // Only 36 samples are taken: 37 and -1 are both refused, and no sample is kept.
    EXPECT_EQ(ink.setInkSample(values, 37), nxoErrBadArgument);
    EXPECT_EQ(ink.setPaper(values, -1), nxoErrBadArgument);
    EXPECT_FALSE(ink.hasInkSample());
    double out[36];
    EXPECT_EQ(ink.getInkSample(out, 36), nxoErrNoSpectrum);
}

TEST(NxoGradationSampling, DefaultPointsAndBounds)
{
    NxoGradationSampling g;
    g.init();
    ASSERT_EQ(g.set(nullptr, nullptr, 4), nxoNoErr);
    // Four default points are 0, 40, 80 and 100.
    ASSERT_EQ(g.useDefaultPoints(), nxoNoErr);
    EXPECT_EQ(g.point(0), 0);
    EXPECT_EQ(g.point(1), 40);
    EXPECT_EQ(g.point(2), 80);
    EXPECT_EQ(g.point(3), 100);
    // Indices outside the four points clamp to the first and last point.
    EXPECT_EQ(g.point(-1), 0);
    EXPECT_EQ(g.point(4), 100);
    ASSERT_EQ(g.set(nullptr, nullptr, 12), nxoNoErr);
    // Twelve points have no default set, and a count of 101 is refused.
    EXPECT_EQ(g.useDefaultPoints(), nxoErrBadArgument);
    EXPECT_EQ(g.set(nullptr, nullptr, 101), nxoErrBadArgument);
}

TEST(NxoGradationSampling, ResampleFollowsTheSplineThroughTheSource)
{
    NxoGradationSampling source;
    source.init();
    const double points[4] = {0, 30, 60, 100};
    const double coverages[4] = {0, 45, 78, 100};
    ASSERT_EQ(source.set(points, coverages, 4), nxoNoErr);
    NxoGradationSampling target;
    target.init();
    ASSERT_EQ(target.set(nullptr, nullptr, 11), nxoNoErr);
    ASSERT_EQ(target.useDefaultPoints(), nxoNoErr);
    // The source is resampled at eleven default points. The checks expect the source coverages at
    // indices 3 and 6, where the source points are 30 and 60, and a rise at every step.
    ASSERT_EQ(target.resample(source), nxoNoErr);
    EXPECT_NEAR(target.coverage(0), 0, 1e-9);
    EXPECT_NEAR(target.coverage(3), 45, 1e-9);
    EXPECT_NEAR(target.coverage(6), 78, 1e-9);
    EXPECT_NEAR(target.coverage(10), 100, 1e-9);
    for (int i = 1; i < 11; ++i)
        EXPECT_GT(target.coverage(i), target.coverage(i - 1));
    const double unordered[3] = {50, 20, 100};
    // Points out of order make the spline fail, so resampling fails.
    ASSERT_EQ(source.set(unordered, coverages, 3), nxoNoErr);
    EXPECT_NE(target.resample(source), nxoNoErr);
}

TEST(NxoGradationSampling, TreeFormRefusesCountsBeyondTheRecord)
{
    NxoGradationSampling g;
    g.init();
    const double points[3] = {0, 50, 100};
    const double coverages[3] = {0, 62.5, 100};
    ASSERT_EQ(g.set(points, coverages, 3), nxoNoErr);
    NxoParamTree* tree = nxoParamTreeNew();
    ASSERT_EQ(g.write(tree), nxoNoErr);
    NxoGradationSampling back;
    back.init();
    ASSERT_EQ(back.read(tree), nxoNoErr);
    EXPECT_EQ(back.count(), 3);
    EXPECT_EQ(back.coverage(1), 62.5);
    // A stored count of 150 is refused, and the previously read count of 3 stays.
    ASSERT_EQ(nxoParamSetDouble(tree, "GradationSamplingPointsCount", 150), nxoNoErr);
    EXPECT_EQ(back.read(tree), nxoErrBadArgument);
    EXPECT_EQ(back.count(), 3);
    ASSERT_EQ(nxoParamTreeDelete(tree, "GradationInkCoverages"), nxoNoErr);
    // With the coverages deleted, a count of 2 has no data to read and fails with
    // nxoErrInkDataBad.
    ASSERT_EQ(nxoParamSetDouble(tree, "GradationSamplingPointsCount", 2), nxoNoErr);
    EXPECT_EQ(back.read(tree), nxoErrInkDataBad);
    nxoParamTreeDispose(tree, 1);
}

TEST(NxoColorant, ChannelTextRoundTrip)
{
    TColorant channel;
    channel.setIndex(2);
    channel.setInkName("Spot \"Blue\"");
    const double lab[10] = {31.25, 12.5, -48.125};
    channel.setFullToneLab(lab);
    channel.setInkPriority(2.5);
    channel.setIndividualInkLimit(85);
    std::string text;
    ASSERT_EQ(channel.channelText(&text), nxoNoErr);
    EXPECT_EQ(text.find_first_of("\"\t\r\n"), std::string::npos) << text;
    // The keyword number is the zero-based index plus one, two digits wide, so index 2 gives 03.
    EXPECT_EQ(channel.keywordName(), "NXOMCCHANNEL03");

    TColorant back;
    back.setIndex(2);
    // The reading channel needs the same index as the writer.
    ASSERT_EQ(back.parseChannelText(text.c_str()), nxoNoErr);
    // The quotes are dropped on setting the name, so the round trip returns the name without them.
    EXPECT_STREQ(back.inkName(), "Spot Blue");
    double got[10];
    back.fullToneLab(got, 0);
    EXPECT_EQ(got[0], 31.25);
    EXPECT_EQ(got[1], 12.5);
    EXPECT_EQ(got[2], -48.125);
    EXPECT_EQ(back.inkPriority(), 2.5);
    EXPECT_EQ(back.individualInkLimit(), 85);
}

TEST(NxoColorant, ChannelTextsThatDoNotReadChangeNothing)
{
    const char* bad[] = {
        "no parameter text here",
        "InkSample = '[0.1, 0.2, 0.3];'",               // three values, not 36
        "LabFullToneColor = '50 x 3'",                  // not numbers
        "LabFullToneColor = '1 2 3 4 5 6 7 8 9 10 11'", // more than ten
        "PaperUV = '[0.5];' InkName = 'Changed'",       // the name is not taken on its own
        // Numbers that are not finite, and a priority or limit that is no number.
        "LabFullToneColor = 'nan 0 0'", "LabFullToneColor = '50 1e999 0'", "InkPriority = 'nan'",
        "InkPriority = '-inf'", "InkPriority = 'high'", "IndividualInkLimit = 'nan'", "IndividualInkLimit = '1e999'",
        "InkPriority = '3' IndividualInkLimit = 'inf'", // nothing of the text is taken
    };
    // Each text fails as a whole. The name, priority, limit and ink sample stay as set, and no UV
    // paper appears, even where part of the text would read.
    for (const char* text : bad) {
        TColorant channel;
        channel.setDefaultColorant("Yellow");
        channel.setInkPriority(4);
        channel.setIndividualInkLimit(80);
        EXPECT_EQ(channel.parseChannelText(text), nxoErrInkDataBad) << text;
        EXPECT_STREQ(channel.inkName(), "Yellow") << text;
        EXPECT_EQ(channel.inkPriority(), 4) << text;
        EXPECT_EQ(channel.individualInkLimit(), 80) << text;
        EXPECT_TRUE(channel.hasInkSample()) << text;
        EXPECT_FALSE(channel.hasPaperUV()) << text;
    }
}

TEST(NxoColorant, NameEncodingOnlyForEightBitNames)
{
    NxoParamTree* tree = nxoParamTreeNew();
    spectralInk ink;
    ink.setInkName("Cyan \xe9");
    // An encoding entry is written only for a name with a byte above 0x7F. Writing a plain ASCII
    // name removes the entry that the earlier name left in the same tree.
    ASSERT_EQ(ink.writeInk(tree, 1, 1, 1, 0), nxoNoErr);
    EXPECT_STREQ(nxoParamGetText(tree, "InkNameEncoding", ""), "WinAnsi");
    ink.setInkName("Cyan");
    ASSERT_EQ(ink.writeInk(tree, 1, 1, 1, 0), nxoNoErr);
    EXPECT_FALSE(nxoParamExists(tree, "InkNameEncoding"));
    // A Mac Roman name (0x8E is e acute there) is read as Windows-1252.
    ASSERT_EQ(nxoParamSetText(tree, "InkName", "Caf\x8e"), nxoNoErr);
    ASSERT_EQ(nxoParamSetText(tree, "InkNameEncoding", "MacRoman"), nxoNoErr);
    ASSERT_EQ(ink.readInk(tree, 36, 1, 1), nxoNoErr);
    EXPECT_STREQ(ink.inkName(), "Caf\xe9");
    nxoParamTreeDispose(tree, 1);
}

} // namespace
