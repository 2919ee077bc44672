// The chart text writers: their lines, fields and values, the round trip
// through the reader and the files they write.
#include "charts/NxoChartAnalysis.h"
#include "charts/NxoChartReferenceTables.h"
#include "charts/NxoChartTextReader.h"
#include "charts/NxoChartTextWriter.h"
#include "foundation/NxoMemory.h"
#include "foundation/NxoWholeFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Lets unique_ptr release chart sets through nxoDeleteChartData instead of delete, so every set
// made by nxoCreateChartData or by the reader is freed by the library's own routine.
struct SetDeleter {
    void operator()(TestChartDataInterface* set) const { nxoDeleteChartData(set); }
};
using SetPtr = std::unique_ptr<TestChartDataImplementation, SetDeleter>;

// Installed as the text clock, so every CREATED line carries the same fixed date and time and
// whole header lines can be compared as strings.
void fixedClock(NxoDateTime* now)
{
    *now = {2026, 3, 7, 9, 5, 0};
}

class NxoChartTextWriter : public ::testing::Test {
protected:
    // The clock is set before each test and reset to nullptr after it, so no other test keeps the
    // fixed time.
    void SetUp() override { nxoSetChartTextClock(fixedClock); }
    void TearDown() override { nxoSetChartTextClock(nullptr); }
};

// Renders the set, and optional device values, through nxoChartToText. It copies the result into a
// std::string and frees the library buffer with nxoFreePtr. A null result fails the test and gives
// an empty string.
std::string textOf(const TestChartDataInterface* set, const TestChartDataInterface* device = nullptr)
{
    char* text = nxoChartToText(set, device, 0);
    EXPECT_NE(text, nullptr);
    std::string copy = text ? text : "";
    nxoFreePtr(text);
    return copy;
}

// Splits on carriage returns only. A trailing "\r" leaves a final empty element, which the CMYK
// test expects as the last line. In saved CR LF text the "\n" would stay at the front of the next
// element.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t cr; (cr = text.find('\r', start)) != std::string::npos; start = cr + 1)
        out.push_back(text.substr(start, cr - start));
    out.push_back(text.substr(start));
    return out;
}

// Expects the lines of l from first on to be expected, line by line.
void expectLinesFrom(const std::vector<std::string>& l, std::size_t first, const std::vector<std::string>& expected)
{
    // ASSERT in a void helper returns only from this helper, so the calling test goes on after a
    // short result.
    ASSERT_GE(l.size(), first + expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(l[first + i], expected[i]) << "line " << first + i;
}

// Parses the text back with wanted passed as the signature argument. On failure the message prints
// the whole text.
SetPtr readBack(const std::string& text, NxoSignature wanted)
{
    TestChartDataImplementation* set = nullptr;
    EXPECT_EQ(nxoParseChartText(text.data(), text.size(), wanted, 1, 0, &set), 0) << text;
    return SetPtr(set);
}

// Compares count, signature and row length, then every channel of each patch within 1e-9, its name
// and its id. The 36-entry buffers cover the largest channel count these tests use, the 36-band
// spectral one.
void expectSameSets(const TestChartDataImplementation& a, const TestChartDataImplementation& b)
{
    ASSERT_EQ(a.count(), b.count());
    ASSERT_EQ(a.signature(), b.signature());
    EXPECT_EQ(a.rowLength(), b.rowLength());
    for (int i = 0; i < a.count(); ++i) {
        double x[36];
        double y[36];
        a.getValuesAny(std::int16_t(i), x);
        b.getValuesAny(std::int16_t(i), y);
        for (int k = 0; k < a.channelCount_; ++k)
            EXPECT_NEAR(x[k], y[k], 1e-9) << i << " " << k;
        char na[100];
        char nb[100];
        nxoChartPatchName(&a, i, na, sizeof na);
        nxoChartPatchName(&b, i, nb, sizeof nb);
        EXPECT_STREQ(na, nb);
        std::int32_t ia = 0;
        std::int32_t ib = 0;
        nxoChartPatchId(&a, i, &ia);
        nxoChartPatchId(&b, i, &ib);
        EXPECT_EQ(ia, ib);
    }
}

TEST_F(NxoChartTextWriter, CmykSetLines)
{
    // A CMYK set of 100 patches with row length 0, where only patch 0 gets values.
    SetPtr set(nxoCreateChartData(nxoSigCMYK, 100, 0));
    const double v[4] = {12.5, 0, 100, 3.125};
    set->setValues(0, v);
    const std::vector<std::string> l = lines(textOf(set.get()));
    ASSERT_GE(l.size(), 12u);
    // Values are printed with two decimals, so 3.125 appears as "3.12" and 12.5 as "12.50". Patch
    // 0 is written with id 1 and name A1. The header starts with NXOROWLENGTH 10 even though the
    // set was created with 0.
    expectLinesFrom(l, 0,
                    {
                        "NXOROWLENGTH\t10",
                        "CREATED\t\"3/7/2026\"  # Time: 09:05",
                        "KEYWORD\t\"SampleID\"",
                        "KEYWORD\t\"SAMPLE_NAME\"",
                        "NUMBER_OF_FIELDS\t6",
                        "BEGIN_DATA_FORMAT",
                        "SampleID\tSAMPLE_NAME\tCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K",
                        "END_DATA_FORMAT",
                        "NUMBER_OF_SETS\t100",
                        "BEGIN_DATA",
                        "1\tA1\t12.50\t0.00\t100.00\t3.12",
                    });
    // The data ends with END_DATA and a final carriage return, which leaves the empty last
    // element.
    EXPECT_EQ(l[l.size() - 2], "END_DATA");
    EXPECT_EQ(l.back(), "");
}

TEST_F(NxoChartTextWriter, StandardChartWithInjectedTargets)
{
    // Each of the 1485 targets has four values. The first is (i mod 11) × 10, the third is i mod
    // 7, and the other two are 0.
    std::vector<double> targets;
    for (int i = 0; i < 1485; ++i)
        targets.insert(targets.end(), {double(i % 11) * 10, 0, double(i % 7), 0});
    nxoSetStandardChartValues(NxoStandardChart::Eci2002, {targets.data(), int(targets.size())});
    SetPtr set(nxoCreateChartData(nxoSigLab, 3, 3));
    set->setKeyword("FORMAT", "ECI2002");
    nxoSetChartPatchId(set.get(), 2, 100);
    const std::vector<std::string> l = lines(textOf(set.get()));
    // The injected targets are cleared right after writing so that later tests see no table.
    nxoSetStandardChartValues(NxoStandardChart::Eci2002, {});
    expectLinesFrom(
        l, 0, {"ECI2002", "ORIGINATOR\t\"\"", "DESCRIPTOR\t\"Output Characterisation\"", "PRINT_CONDITIONS\t\"\""});
    EXPECT_EQ(l[4].rfind("CREATED", 0), 0u);
    expectLinesFrom(l, 7, {"KEYWORD\t\"SAMPLE_NAME\"", "NUMBER_OF_FIELDS\t12"});
    EXPECT_EQ(l[10],
              "SAMPLE_ID\tSAMPLE_NAME\tCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tXYZ_X\tXYZ_Y\tXYZ_Z\tLAB_L\tLAB_A\tLAB_B");
    // CMYK of target 100, then XYZ and Lab of the black patch.
    EXPECT_EQ(l[16], "100\tA3\t0.00\t0.00\t1.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00");
    // With FORMAT naming a standard chart, the header opens with that name and no NXOROWLENGTH
    // line appears anywhere.
    for (const std::string& line : l)
        EXPECT_EQ(line.find("NXOROWLENGTH"), std::string::npos);
}

TEST_F(NxoChartTextWriter, SpectralSetAndEmission)
{
    // A spectral set of two patches. Patch 1 gets 36 bands that rise from 0.0001 in steps of
    // 0.0125, so band 1 is 0.0126. The data line shows the bands with four decimals.
    SetPtr set(nxoCreateChartData(nxoSigSpectrum, 2, 2));
    double spectrum[36];
    for (int i = 0; i < 36; ++i)
        spectrum[i] = 0.0125 * i + 0.0001;
    set->setValuesAny(1, spectrum);
    // The space is written as an underscore ("two_words"). expectSameSets still requires the name
    // read back to match the one set here.
    nxoSetChartPatchName(set.get(), 1, "two words");
    double lamp[36];
    for (double& band : lamp)
        band = 0.75;
    // Every one of the 36 lamp bands is 0.75. The header then names the lamp and gives observer
    // angle 2, and an emission block is written. After reading back, the block is present and band
    // 5 is 0.75 again.
    nxoSetChartIllumination(set.get(), "Lamp", lamp);
    const std::string text = textOf(set.get());
    EXPECT_NE(text.find("ILLUMINATION_NAME\t\"Lamp\"\rOBSERVER_ANGLE\t\"2\""), std::string::npos);
    EXPECT_NE(text.find("\tnm380\tnm390"), std::string::npos);
    EXPECT_NE(text.find("\tnm730\r"), std::string::npos);
    EXPECT_NE(text.find("2\ttwo_words\t0.0001\t0.0126"), std::string::npos);
    EXPECT_NE(text.find("BEGIN_DATA_EMISSION"), std::string::npos);
    SetPtr back = readBack(text, nxoSigSpectrum);
    expectSameSets(*set, *back);
    ASSERT_NE(nxoChartEmissionData(back.get()), nullptr);
    double found[36];
    ASSERT_EQ(nxoChartIlluminantSpectrum(back.get(), found), 1);
    EXPECT_EQ(found[5], 0.75);
    // A set with no illumination set is labelled D50.
    SetPtr plain(nxoCreateChartData(nxoSigSpectrum, 1, 1));
    EXPECT_NE(textOf(plain.get()).find("ILLUMINATION_NAME\t\"D50\""), std::string::npos);
}

TEST_F(NxoChartTextWriter, RoundTripsAndIdenticalFiles)
{
    // A Lab set of 5 patches with ids 10 to 14. Patch i has L = 10.25·i, a = i − 3.5 and b = 7.75.
    SetPtr set(nxoCreateChartData(nxoSigLab, 5, 2));
    for (int i = 0; i < 5; ++i) {
        const double lab[3] = {10.25 * i, -3.5 + i, 7.75};
        set->setValues(std::int16_t(i), lab);
        nxoSetChartPatchId(set.get(), i, 10 + i);
    }
    // A name that starts with '#' or a digit, and keyword values with spaces, must come back
    // unchanged after writing and reading.
    nxoSetChartPatchName(set.get(), 1, "#not a comment");
    nxoSetChartPatchName(set.get(), 2, "3 words here");
    set->setKeyword("NXOMCSEPARATION", "two words");
    set->setKeyword("DENSITY_FILTER_STANDARD", "ISO Status T");
    set->setKeyword("INSTRUMENTATION", "Probe 1");
    SetPtr back = readBack(textOf(set.get()), 0);
    expectSameSets(*set, *back);
    EXPECT_STREQ(back->keyword("NXOMCSEPARATION", ""), "two words");
    EXPECT_STREQ(back->keyword("DENSITY_FILTER_STANDARD", ""), "ISO Status T");
    EXPECT_STREQ(back->keyword("INSTRUMENTATION", ""), "Probe 1");

    // Device values in front of the measurements read back under the device space.
    SetPtr device(nxoCreateChartData(nxoSigRGB, 5, 2));
    const double rgb[3] = {255, 128, 0};
    device->setValues(3, rgb);
    SetPtr deviceBack = readBack(textOf(set.get(), device.get()), nxoSigRGB);
    double got[3];
    deviceBack->getValues(3, got);
    EXPECT_EQ(got[1], 128.0);

    const std::string dir = ::testing::TempDir();
    const std::string first = dir + "/chart_first.txt";
    const std::string second = dir + "/chart_second.txt";
    // The original and its read-back copy must save to byte-identical files. Saved files use CR
    // LF, and the first data line starts with id 10.
    ASSERT_EQ(nxoSaveChartText(set.get(), nullptr, first.c_str()), 0);
    ASSERT_EQ(nxoSaveChartText(back.get(), nullptr, second.c_str()), 0);
    std::size_t sizeA = 0;
    std::size_t sizeB = 0;
    char* a = nxoLoadFile(first.c_str(), &sizeA);
    char* b = nxoLoadFile(second.c_str(), &sizeB);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(std::string(a, sizeA), std::string(b, sizeB)); // byte-identical
    EXPECT_NE(std::string(a, sizeA).find("BEGIN_DATA\r\n10\t"), std::string::npos);
    nxoFreePtr(a);
    nxoFreePtr(b);
    TestChartDataImplementation* loaded = nullptr;
    // Loading the saved file from disk gives a set equal to the original.
    ASSERT_EQ(nxoLoadChartFile(first.c_str(), 0, 1, 0, &loaded), 0);
    expectSameSets(*set, *loaded);
    nxoDeleteChartData(loaded);
    // The temp files are removed only if every ASSERT above passed.
    unlink(first.c_str());
    unlink(second.c_str());
}

TEST_F(NxoChartTextWriter, ExtraColumnsReplaceTheColours)
{
    // With an extra column, the writer lists only SampleID, SAMPLE_NAME and that column, whose
    // space becomes an underscore. The value 2.345 is printed as 2.35.
    SetPtr set(nxoCreateChartData(nxoSigLab, 2, 2));
    double* dE = nxoAddChartColumn(set.get(), "delta E");
    dE[1] = 2.345;
    const std::vector<std::string> l = lines(textOf(set.get()));
    EXPECT_EQ(l[6], "NUMBER_OF_FIELDS\t3");
    EXPECT_EQ(l[8], "SampleID\tSAMPLE_NAME\tdelta_E");
    EXPECT_EQ(l[13], "2\tA2\t2.35");
}

TEST_F(NxoChartTextWriter, TabText)
{
    SetPtr set(nxoCreateChartData(nxoSigLab, 2, 2));
    const double lab[3] = {50, 10, -10};
    set->setValues(1, lab);
    nxoSetChartPatchName(set.get(), 1, "blue one");
    SetPtr device(nxoCreateChartData(nxoSigCMYK, 2, 2));
    const double cmyk[4] = {100, 50, 0, 0};
    device->setValues(1, cmyk);
    const char names[4][32] = {"Cyan", "Magenta", "Yellow", "Black"};
    // The tab text takes the colorant names as a fixed 4×32 array. Its header lines start with
    // '#', and data columns list device values before Lab.
    char* text = nxoChartToTabText(set.get(), device.get(), names);
    ASSERT_NE(text, nullptr);
    const std::vector<std::string> l = lines(text);
    nxoFreePtr(text);
    EXPECT_EQ(l.size(), 8u);
    expectLinesFrom(l, 0,
                    {
                        "#KL5.0\tHalbrecht Kalvuna\tTab Delimited Text File",
                        "#CREATED\t\"3/7/2026\"  # Time: 09:05",
                        "Colorants\tCyan\tMagenta\tYellow\tBlack",
                        "",
                        "SAMPLE_NAME\tCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tLAB_L\tLAB_A\tLAB_B",
                        "",
                    });
    expectLinesFrom(l, 7, {"blue_one\t100.00\t50.00\t0.00\t0.00\t50.00\t10.00\t-10.00"});

    const std::string path = ::testing::TempDir() + "/chart_tab.txt";
    // Saving tab text needs both the measurement set and the device set; without either one it
    // returns nxoErrChartText. The file written starts with a CR LF header line.
    EXPECT_EQ(nxoSaveChartTabText(nullptr, device.get(), path.c_str(), names), nxoErrChartText);
    EXPECT_EQ(nxoSaveChartTabText(set.get(), nullptr, path.c_str(), names), nxoErrChartText);
    ASSERT_EQ(nxoSaveChartTabText(set.get(), device.get(), path.c_str(), names), 0);
    std::size_t size = 0;
    char* file = nxoLoadFile(path.c_str(), &size);
    EXPECT_EQ(std::string(file, size).rfind("#KL5.0\tHalbrecht Kalvuna\tTab Delimited Text File\r\n", 0), 0u);
    nxoFreePtr(file);
    unlink(path.c_str());
}

TEST_F(NxoChartTextWriter, NullAndFailures)
{
    // A null set gives null text. nxoWriteChartText with all arguments null returns 0, and an
    // unwritable path gives a non-zero result.
    EXPECT_EQ(nxoChartToText(nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(nxoWriteChartText(nullptr, nullptr, nullptr), 0);
    SetPtr set(nxoCreateChartData(nxoSigLab, 1, 1));
    EXPECT_NE(nxoSaveChartText(set.get(), nullptr, "/nonexistent-folder/x.txt"), 0);
}

} // namespace
