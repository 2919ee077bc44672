// A colorant list in its stored forms: the parameter tree and parameter
// files, the data-set keywords (also through a chart file), and the data
// sets of its solids; lists read from charts without keywords; keyword
// texts that do not read.
#include "colorant_testutil.h"

#include "charts/NxoChartTextReader.h"
#include "charts/NxoChartTextWriter.h"
#include "foundation/NxoMemory.h"
#include "colour/NxoColourErrors.h"
#include "foundation/NxoParamText.h"
#include "foundation/NxoParamValues.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Frees each chart data set through nxoDeleteChartData when its pointer leaves scope, including
// when an ASSERT returns early.
struct SetDeleter {
    void operator()(TestChartDataImplementation* set) const { nxoDeleteChartData(set); }
};
using SetPtr = std::unique_ptr<TestChartDataImplementation, SetDeleter>;

// Four decimals: the short format of ink spectra and of lights in keywords.
constexpr double shortFormat = 5e-5 + 1e-12;
// The tolerance for values the tree and file forms keep at full precision.
constexpr double fullPrecision = 1e-12;

// A six-channel set whose sample 0 is 100 on channel 1 and 50 on channel 5. The ten-element array
// leaves the unused entries zero.
SetPtr sixColourSet()
{
    SetPtr set(nxoCreateChartData(nxoNColorSignature(6), 3, 3));
    const double values[10] = {100, 0, 0, 0, 50, 0};
    set->setValues(0, values);
    return set;
}

// A 36-number list whose last number is the given word.
std::string spectrumText(const char* last)
{
    // With "nan" this yields thirty-five valid 0.5 values followed by nan, so only the last number
    // in the list fails to read.
    std::string text = "[";
    for (int k = 0; k < 35; ++k)
        text += "0.5, ";
    return text + last + "];";
}

std::vector<std::string> channelNames(const TColorantList& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.channelCount(); ++i)
        names.push_back(list.channel(i)->channelName());
    return names;
}

// Keyword names for six channels, numbered from 01. The keyword test below checks that no seventh
// is written.
const char* const channelKeywords[] = {"NXOMCCHANNEL01", "NXOMCCHANNEL02", "NXOMCCHANNEL03",
                                       "NXOMCCHANNEL04", "NXOMCCHANNEL05", "NXOMCCHANNEL06"};

// A six-channel list written to a parameter tree and read back must match within the tolerances,
// and so must one written to an options file and read back with readFile.
TEST(NxoColorantPersistence, TreeFormAndParameterFile)
{
    TColorantList list;
    fillSixChannelList(list);
    NxoParamTree* tree = nxoParamTreeNew();
    ASSERT_EQ(list.writeOptions(tree), nxoNoErr);
    TColorantList back;
    ASSERT_EQ(back.readOptions(tree), nxoNoErr);
    expectSameLists(list, back, shortFormat, fullPrecision);
    nxoParamTreeDispose(tree, 1);

    const std::string path = scratchPath("options.txt");
    ASSERT_EQ(list.writeOptionsFile(path.c_str()), nxoNoErr);
    TColorantList fromFile;
    ASSERT_EQ(fromFile.readFile(path.c_str()), nxoNoErr);
    expectSameLists(list, fromFile, shortFormat, fullPrecision);
    // Removes the scratch file so later runs start without it.
    std::remove(path.c_str());
}

// A path in a folder that does not exist must fail both the write and the read with an error, not
// report success.
TEST(NxoColorantPersistence, WritingAnOptionsFileReportsItsFailure)
{
    TColorantList list;
    fillSixChannelList(list);
    EXPECT_NE(list.writeOptionsFile("/nonexistent-folder/options.txt"), nxoNoErr);
    EXPECT_NE(list.readFile("/nonexistent-folder/options.txt"), nxoNoErr);
}

// Every keyword the list writes must be present, and none may hold a double quote, tab, carriage
// return or line feed. That keeps each value on one line of the chart text.
TEST(NxoColorantPersistence, KeywordsCarryTheWholeListOnOneLineEach)
{
    TColorantList list;
    fillSixChannelList(list);
    SetPtr set = sixColourSet();
    ASSERT_EQ(list.writeToDataSet(set.get()), nxoNoErr);
    std::vector<const char*> keywords = {"NXOMCOPTIONS", "NXOMCCMYKSEPARATION"};
    keywords.insert(keywords.end(), std::begin(channelKeywords), std::end(channelKeywords));
    for (const char* name : keywords) {
        const char* value = set->keyword(name, nullptr);
        ASSERT_NE(value, nullptr) << name;
        EXPECT_EQ(std::string(value).find_first_of("\"\t\r\n"), std::string::npos) << name;
    }
    // The options text of a full six-channel list runs past 2048 bytes, so it must be written
    // without a fixed-size limit.
    EXPECT_GT(std::strlen(set->keyword("NXOMCOPTIONS", "")), 2048u); // beyond the old fixed buffers
    EXPECT_EQ(set->keyword("NXOMCCHANNEL07", nullptr), nullptr);
    TColorantList back;
    ASSERT_EQ(back.readFromDataSet(set.get()), nxoNoErr);
    // Keywords carry values in the short format, so both tolerances are the short one here.
    expectSameLists(list, back, shortFormat, shortFormat);
}

// An empty name is written as none, so read as none it keeps the name there
// was, and what is read is written back the same.
TEST(NxoColorantPersistence, AnEmptyPaperNameReadsAsNone)
{
    TColorantList list;
    fillSixChannelList(list);
    SetPtr set = sixColourSet();
    ASSERT_EQ(list.writeToDataSet(set.get()), nxoNoErr);
    const std::string options = set->keyword("NXOMCOPTIONS", "");
    // An empty PaperName is prepended to the written options. The read must keep the paper name
    // the list already had, so the name tested next is not empty.
    ASSERT_EQ(set->setKeyword("NXOMCOPTIONS", ("PaperName = '' " + options).c_str()), nxoNoErr);
    TColorantList read;
    ASSERT_EQ(read.readFromDataSet(set.get()), nxoNoErr);
    char name[256];
    read.paper().getPaperName(name, sizeof name);
    EXPECT_STRNE(name, "");
    SetPtr written = sixColourSet();
    // The written, read-again and rewritten sets must give identical options text, so the first
    // round trip settles on a stable form.
    ASSERT_EQ(read.writeToDataSet(written.get()), nxoNoErr);
    TColorantList again;
    ASSERT_EQ(again.readFromDataSet(written.get()), nxoNoErr);
    SetPtr rewritten = sixColourSet();
    ASSERT_EQ(again.writeToDataSet(rewritten.get()), nxoNoErr);
    EXPECT_STREQ(rewritten->keyword("NXOMCOPTIONS", ""), written->keyword("NXOMCOPTIONS", ""));
}

TEST(NxoColorantPersistence, KeywordsThroughAChartFile)
{
    TColorantList list;
    fillSixChannelList(list);
    SetPtr set = sixColourSet();
    ASSERT_EQ(list.writeToDataSet(set.get()), nxoNoErr);
    const std::string path = scratchPath("chart.txt");
    // The set is saved as chart text, loaded back, and read in two ways: from the loaded set and
    // straight from the file through readFile. Both must give the same list.
    ASSERT_EQ(nxoSaveChartText(set.get(), nullptr, path.c_str()), nxoNoErr);
    TestChartDataImplementation* loaded = nullptr;
    ASSERT_EQ(nxoLoadChartFile(path.c_str(), 0, 1, 1, &loaded), nxoNoErr);
    SetPtr read(loaded);
    EXPECT_EQ(read->signature(), nxoNColorSignature(6));
    TColorantList back;
    ASSERT_EQ(back.readFromDataSet(read.get()), nxoNoErr);
    expectSameLists(list, back, shortFormat, shortFormat);
    TColorantList fromFile;
    ASSERT_EQ(fromFile.readFile(path.c_str()), nxoNoErr);
    expectSameLists(list, fromFile, shortFormat, shortFormat);
    std::remove(path.c_str());

    // The tab-delimited text names the colorants from the keywords.
    char* text = nxoChartToTabText(read.get(), read.get(), nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(
        std::string(text).find("Colorants\tProcess Cyan\tRubine \xe9t\xe9\tYellow 012\tBlack\tOrange 021\tGreen C\r"),
        std::string::npos);
    // The text is freed with nxoFreePtr.
    nxoFreePtr(text);
}

// A set with no keywords gets default colorants by its space. Unlike setColorSpace, a three-colour
// N-colour chart is named Cyan, Magenta and Yellow here, yet the separation stays off.
TEST(NxoColorantPersistence, ChartsWithoutKeywordsGetTheDefaultColorants)
{
    struct Case {
        NxoSignature space;
        std::vector<std::string> names;
        int separation;
    };
    const Case cases[] = {
        {nxoSigCMYK, {"Cyan", "Magenta", "Yellow", "Black"}, 1},
        {nxoNColorSignature(6), {"Cyan", "Magenta", "Yellow", "Black", "Channel 5", "Channel 6"}, 1},
        {nxoNColorSignature(3), {"Cyan", "Magenta", "Yellow"}, 0},
        {nxoSigRGB, {"Red", "Green", "Blue"}, 0},
    };
    for (const Case& c : cases) {
        SetPtr set(nxoCreateChartData(c.space, 4, 2));
        TColorantList list;
        ASSERT_EQ(list.readFromDataSet(set.get()), nxoNoErr);
        std::vector<std::string> names;
        for (int i = 0; i < list.channelCount(); ++i)
            names.push_back(list.channel(i)->channelName());
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(list.useCMYKSeparation(), c.separation);
    }
    SetPtr cmyk(nxoCreateChartData(nxoSigCMYK, 4, 2));
    TColorantList list;
    ASSERT_EQ(list.readFromDataSet(cmyk.get()), nxoNoErr);
    // A CMYK chart without keywords gets a total limit of 400 and a separation matching preset 4.
    EXPECT_EQ(list.totalInkLimit(), 400);
    EXPECT_EQ(nxoSeparationSettingsFindPreset(list.separation()), 4);
}

TEST(NxoColorantPersistence, CMYKListsWriteOnlyTheirSeparation)
{
    TColorantList list;
    ASSERT_EQ(list.setColorSpace(nxoSigCMYK), nxoNoErr);
    NxoSeparationSettings* settings = nxoSeparationSettingsNew();
    nxoSeparationSettingsPreset(settings, 2);
    // The settings are disposed once they are set, so the list must not depend on the settings
    // object afterwards.
    list.setSeparation(settings);
    nxoSeparationSettingsDispose(settings);
    SetPtr set(nxoCreateChartData(nxoSigCMYK, 2, 2));
    // A CMYK list writes only the separation keyword. No options or channel keywords are written,
    // so the set reports no colorant options, yet reading it back still restores preset 2.
    ASSERT_EQ(list.writeToDataSet(set.get()), nxoNoErr);
    EXPECT_NE(set->keyword("NXOMCCMYKSEPARATION", nullptr), nullptr);
    EXPECT_EQ(set->keyword("NXOMCOPTIONS", nullptr), nullptr);
    EXPECT_EQ(set->keyword("NXOMCCHANNEL01", nullptr), nullptr);
    EXPECT_EQ(nxoDataSetHasColorantOptions(set.get()), 0);
    TColorantList back;
    ASSERT_EQ(back.readFromDataSet(set.get()), nxoNoErr);
    EXPECT_EQ(nxoSeparationSettingsFindPreset(back.separation()), 2);
}

TEST(NxoColorantPersistence, TreesWithoutOrWithAnIntegerDataType)
{
    NxoParamTree* tree = nxoParamTreeNew();
    TColorantList list;
    ASSERT_EQ(list.setColorSpace(nxoSigVant), nxoNoErr);
    // An empty tree reads as CMYK with default names, replacing the Vantrel space the list had.
    ASSERT_EQ(list.readOptions(tree), nxoNoErr);
    EXPECT_EQ(list.colorSpace(), nxoSigCMYK);
    EXPECT_EQ(list.channel(3)->channelName(), "Black");
    ASSERT_EQ(nxoParamSetInt(tree, "ColorDataType", 4), nxoNoErr);
    // An integer data type gives its own error, yet the list still changes, to a two-colour
    // N-colour space. The Lab text that follows is refused and leaves that space in place.
    EXPECT_EQ(list.readOptions(tree), nxoErrColorantListIntegerType);
    EXPECT_EQ(list.colorSpace(), nxoNColorSignature(2));
    ASSERT_EQ(nxoParamSetText(tree, "ColorDataType", "Lab"), nxoNoErr);
    EXPECT_EQ(list.readOptions(tree), nxoErrUnknownSignature);
    EXPECT_EQ(list.colorSpace(), nxoNColorSignature(2));
    nxoParamTreeDispose(tree, 1);
}

// A keyword that does not read fails the whole read and leaves the list as
// it was.
TEST(NxoColorantPersistence, KeywordsThatDoNotReadLeaveTheListAsItWas)
{
    // Each case writes keywords from a full list and replaces one of them with bad text. It then
    // reads into a list whose channel 1 is renamed "Kept". Comparing with zero tolerance against
    // the copy taken before the read shows that nothing at all was taken from the failed read.
    struct Case {
        const char* keyword;
        std::string text;
        NxoErr expected;
    };
    const Case cases[] = {
        {"NXOMCOPTIONS", "Paper = '[0.9, 0.9];'", nxoErrInkDataBad},
        {"NXOMCOPTIONS", "TotalInkLimit = 300 InkControl = 9", nxoErrInkDataBad},
        {"NXOMCOPTIONS", "ColorDataType = 'Lab'", nxoErrUnknownSignature},
        {"NXOMCOPTIONS", "ColorDataType = 'C*R '", nxoErrInkDataBad}, // five inks for six channels
        {"NXOMCOPTIONS", "InkControl 2", nxoErrInkDataBad},
        {"NXOMCCMYKSEPARATION", "UseCMYKSep = true Separation = { MaxC = '250' }", nxoErrInkDataBad},
        {"NXOMCCHANNEL02", "InkSample = '[0.5, 0.5, 0.5];'", nxoErrInkDataBad},
        {"NXOMCCHANNEL06", "LabFullToneColor = 'fifty'", nxoErrInkDataBad},
        // Numbers that are not finite, as any value that does not read.
        {"NXOMCCHANNEL05", "LabFullToneColor = 'nan 0 0' InkPriority = 'nan' IndividualInkLimit = 'nan'",
         nxoErrInkDataBad},
        {"NXOMCCHANNEL05", "InkPriority = 'inf'", nxoErrInkDataBad},
        {"NXOMCCHANNEL05", "IndividualInkLimit = '1e999'", nxoErrInkDataBad},
        {"NXOMCCHANNEL03", "InkSample = '" + spectrumText("nan") + "'", nxoErrInkDataBad},
        {"NXOMCOPTIONS", "TotalInkLimit = 'nan'", nxoErrInkDataBad},
        {"NXOMCOPTIONS", "TotalInkLimit = '-1e999'", nxoErrInkDataBad},
        {"NXOMCOPTIONS", "Paper = '" + spectrumText("inf") + "'", nxoErrInkDataBad},
        {"NXOMCCMYKSEPARATION", "UseCMYKSep = true Separation = { MaxK = 'inf' }", nxoErrInkDataBad},
    };
    TColorantList source;
    fillSixChannelList(source);
    for (const Case& c : cases) {
        SetPtr set = sixColourSet();
        ASSERT_EQ(source.writeToDataSet(set.get()), nxoNoErr);
        ASSERT_EQ(set->setKeyword(c.keyword, c.text.c_str()), nxoNoErr);
        TColorantList list;
        fillSixChannelList(list);
        list.channel(1)->setInkName("Kept");
        TColorantList before;
        ASSERT_EQ(before.copyFrom(list), nxoNoErr);
        EXPECT_EQ(list.readFromDataSet(set.get()), c.expected) << c.keyword << ": " << c.text;
        expectSameLists(before, list, 0, 0);
    }
    // A set in Lab, or in twelve colours, cannot become a colorant list, so it is refused as an
    // unknown signature.
    SetPtr lab(nxoCreateChartData(nxoSigLab, 2, 2));
    TColorantList list;
    EXPECT_EQ(list.readFromDataSet(lab.get()), nxoErrUnknownSignature);
    SetPtr twelve(nxoCreateChartData(nxoNColorSignature(12), 2, 2));
    EXPECT_EQ(list.readFromDataSet(twelve.get()), nxoErrUnknownSignature);
}

// An options file whose total ink limit is not a finite number is refused
// whole: a limit that compares false with every bound would lift the ink
// limit of every separation made from the list.
TEST(NxoColorantPersistence, AnOptionsFileWithATotalInkLimitThatIsNoNumber)
{
    const std::string path = scratchPath("limit.txt");
    // Writes a three-line options file with the given limit. An ASSERT failure inside the lambda
    // returns only from the lambda.
    auto optionsFile = [&path](const char* limit) {
        std::FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fprintf(file, "ColorDataType = \"6CLR\"\nTotalInkLimit = \"%s\"\nInkControl = 1\n", limit);
        std::fclose(file);
    };
    // 1e999 overflows to infinity when it is read as a double, so all four values are not finite.
    for (const char* limit : {"nan", "inf", "-inf", "1e999"}) {
        TColorantList list;
        fillSixChannelList(list);
        TColorantList before;
        ASSERT_EQ(before.copyFrom(list), nxoNoErr);
        optionsFile(limit);
        EXPECT_EQ(list.readFile(path.c_str()), nxoErrInkDataBad) << limit;
        expectSameLists(before, list, 0, 0);
        NxoSeparationParams params;
        // The separation parameters must still carry the limit from before the failed read.
        list.fillSeparationParams(&params);
        EXPECT_EQ(params.totalInkLimit, before.totalInkLimit()) << limit;
    }
    // A finite 450 reads, and InkControl = 1 reads as the weighted sum.
    optionsFile("450");
    TColorantList list;
    ASSERT_EQ(list.readFile(path.c_str()), nxoNoErr);
    EXPECT_EQ(list.totalInkLimit(), 450);
    EXPECT_EQ(list.inkControl(), nxoInkControlWeightedSum);
    std::remove(path.c_str());
}

// A chart whose separation is off gives channels 1 to 4 no CMYK colorants,
// and a list saved from it, as an options file or as keywords, reads back
// with the same names.
TEST(NxoColorantPersistence, TheSeparationSwitchReadsAlikeFromChartsAndOptionsFiles)
{
    // A six-colour chart with only the separation keyword, switched off, so channels 1 to 4 must
    // be named by number.
    SetPtr chart(nxoCreateChartData(nxoNColorSignature(6), 4, 2));
    ASSERT_EQ(chart->setKeyword("NXOMCCMYKSEPARATION", "UseCMYKSep = false"), nxoNoErr);
    const std::string chartPath = scratchPath("separation-off.txt");
    ASSERT_EQ(nxoSaveChartText(chart.get(), nullptr, chartPath.c_str()), nxoNoErr);
    TColorantList fromChart;
    ASSERT_EQ(fromChart.readFile(chartPath.c_str()), nxoNoErr);
    const std::vector<std::string> names = {"Channel 1", "Channel 2", "Channel 3",
                                            "Channel 4", "Channel 5", "Channel 6"};
    EXPECT_EQ(channelNames(fromChart), names);
    EXPECT_EQ(fromChart.useCMYKSeparation(), 0);

    const std::string optionsPath = scratchPath("separation-off-options.txt");
    ASSERT_EQ(fromChart.writeOptionsFile(optionsPath.c_str()), nxoNoErr);
    TColorantList fromOptions;
    ASSERT_EQ(fromOptions.readFile(optionsPath.c_str()), nxoNoErr);
    EXPECT_EQ(channelNames(fromOptions), names);
    EXPECT_EQ(fromOptions.useCMYKSeparation(), 0);

    SetPtr keywords(nxoCreateChartData(nxoNColorSignature(6), 4, 2));
    ASSERT_EQ(fromOptions.writeToDataSet(keywords.get()), nxoNoErr);
    TColorantList fromKeywords;
    ASSERT_EQ(fromKeywords.readFromDataSet(keywords.get()), nxoNoErr);
    EXPECT_EQ(channelNames(fromKeywords), names);
    std::remove(chartPath.c_str());
    std::remove(optionsPath.c_str());
}

TEST(NxoColorantPersistence, DataSetsOfTheSolids)
{
    TColorantList list;
    fillSixChannelList(list);
    // Disabling channel 4 shifts every later channel down one place in the spectral set.
    list.setChannelEnabled(4, 0);
    TestChartDataImplementation* made = nullptr;
    ASSERT_EQ(list.makeSolidsDataSet(&made), nxoNoErr);
    SetPtr solids(made);
    EXPECT_EQ(solids->signature(), nxoNColorSignature(6));
    EXPECT_EQ(solids->count(), 6);
    double values[10];
    solids->getValues(1, values);
    // Sample 1 is channel 1's solid: 100 on that channel and 0 on channel 0.
    EXPECT_EQ(values[1], 100);
    EXPECT_EQ(values[0], 0);

    ASSERT_EQ(list.makeSpectralDataSet(&made), nxoNoErr);
    SetPtr spectra(made);
    EXPECT_EQ(spectra->count(), 6);
    double spectrum[36];
    double expected[36];
    // With channel 4 disabled, entry 4 is channel 5's spectrum, and entry 5, after the five
    // enabled inks, is the paper.
    spectra->getValuesAny(4, spectrum); // the fifth enabled channel is channel 5
    list.channel(5)->getInkSample(expected, 36);
    EXPECT_EQ(spectrum[20], expected[20]);
    spectra->getValuesAny(5, spectrum);
    list.paper().getPaper(expected, 36);
    EXPECT_EQ(spectrum[7], expected[7]);

    ASSERT_EQ(list.makeLabDataSet(&made), nxoNoErr);
    SetPtr labs(made);
    TColorantList measured;
    fillSixChannelList(measured);
    measured.setChannelEnabled(4, 0);
    // The measured list must disable the same channel, so that the Lab set lines up with its
    // enabled channels.
    ASSERT_EQ(measured.setFullToneLabsFromDataSet(labs.get()), nxoNoErr);
    double a[10];
    double b[10];
    list.fullToneLab(5, a, 0);
    measured.fullToneLab(5, b, 0);
    EXPECT_NEAR(a[0], b[0], 1e-9);
    EXPECT_NEAR(a[2], b[2], 1e-9);
    // Taking a measured full tone drops the channel's ink sample.
    EXPECT_FALSE(measured.hasInkSample(5)); // a measured colour replaces the spectra

    // With channel 2's ink cleared, the spectral set cannot be made. It fails with
    // nxoErrNoSpectrum and leaves the output pointer null.
    list.channel(2)->clearInk(1);
    EXPECT_EQ(list.makeSpectralDataSet(&made), nxoErrNoSpectrum);
    EXPECT_EQ(made, nullptr);
}

} // namespace
