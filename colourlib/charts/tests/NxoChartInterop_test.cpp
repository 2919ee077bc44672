// Chart text against an independent CGATS reader and writer (LittleCMS's IT8
// parser): our files load there with the same fields and values, and its
// files load here with the same values.
#include "charts/NxoChartTextReader.h"
#include "charts/NxoChartTextWriter.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Routes unique_ptr destruction through nxoDeleteChartData rather than delete.
struct SetDeleter {
    void operator()(TestChartDataInterface* set) const { nxoDeleteChartData(set); }
};
using SetPtr = std::unique_ptr<TestChartDataImplementation, SetDeleter>;

// Frees the LittleCMS IT8 handle when the pointer goes out of scope, including when an ASSERT
// returns early.
struct It8Closer {
    void operator()(void* it8) const { cmsIT8Free(it8); }
};
using It8Ptr = std::unique_ptr<void, It8Closer>;

// cmsIT8EnumDataFormat returns the field count and points names at an array held by the handle.
// The strings are copied so they outlive the handle, and a count of zero or less gives an empty
// vector.
std::vector<std::string> it8Fields(cmsHANDLE it8)
{
    char** names = nullptr;
    const int n = cmsIT8EnumDataFormat(it8, &names);
    return std::vector<std::string>(names, names + (n > 0 ? n : 0));
}

TEST(NxoChartInterop, OurFileLoadsInLittleCms)
{
    // Four CMYK patches in rows of two.
    SetPtr set(nxoCreateChartData(nxoSigCMYK, 4, 2));
    // The values have at most two decimals, so a tolerance of 0.005 is still fine enough to tell
    // 40.25 from 40.2 or 40.3.
    const double values[4][4] = {{0, 0, 0, 0}, {100, 0, 0, 0}, {12.5, 40.25, 99, 3}, {100, 100, 100, 100}};
    for (int i = 0; i < 4; ++i)
        set->setValues(std::int16_t(i), values[i]);
    nxoSetChartPatchName(set.get(), 2, "mid tone");
    set->setKeyword("ORIGINATOR", "ignored for device sets");
    const std::string path = ::testing::TempDir() + "/interop_ours.txt";
    ASSERT_EQ(nxoSaveChartText(set.get(), nullptr, path.c_str()), 0);

    It8Ptr it8(cmsIT8LoadFromFile(nullptr, path.c_str()));
    ASSERT_TRUE(it8) << "LittleCMS refused the file";
    const std::vector<std::string> fields = it8Fields(it8.get());
    // The writer puts the id and name fields first, followed by one field per CMYK channel.
    const std::vector<std::string> expected = {"SampleID", "SAMPLE_NAME", "CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"};
    EXPECT_EQ(fields, expected);
    EXPECT_EQ(cmsIT8GetPropertyDbl(it8.get(), "NUMBER_OF_SETS"), 4.0);
    for (int i = 0; i < 4; ++i) {
        // Field 0 holds the ids 1 to 4 in row order, and fields 2 to 5 hold the four channels.
        EXPECT_EQ(cmsIT8GetDataRowColDbl(it8.get(), i, 0), double(i + 1));
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(cmsIT8GetDataRowColDbl(it8.get(), i, 2 + k), values[i][k], 0.005) << i << " " << k;
    }
    // The blank in "mid tone" is written as an underscore. Patch 0 was never named, so it is
    // written with its generated label "A1".
    EXPECT_STREQ(cmsIT8GetDataRowCol(it8.get(), 2, 1), "mid_tone");
    EXPECT_STREQ(cmsIT8GetDataRowCol(it8.get(), 0, 1), "A1");
    unlink(path.c_str());
}

TEST(NxoChartInterop, SpectralFileLoadsInLittleCms)
{
    SetPtr set(nxoCreateChartData(nxoSigSpectrum, 2, 2));
    double spectrum[36];
    // The 36 spectral values run from 0 to 0.875 in steps of 0.025 and are set with setValuesAny,
    // the wide counterpart of the fixed-width setter.
    for (int i = 0; i < 36; ++i)
        spectrum[i] = 0.025 * i;
    set->setValuesAny(1, spectrum);
    const std::string path = ::testing::TempDir() + "/interop_spectral.txt";
    ASSERT_EQ(nxoSaveChartText(set.get(), nullptr, path.c_str()), 0);
    It8Ptr it8(cmsIT8LoadFromFile(nullptr, path.c_str()));
    ASSERT_TRUE(it8);
    const std::vector<std::string> fields = it8Fields(it8.get());
    // 36 spectral fields plus the id and name give 38 fields; they run from nm380 to nm730, 35
    // steps of 10 nm.
    ASSERT_EQ(fields.size(), 38u);
    EXPECT_EQ(fields[2], "nm380");
    EXPECT_EQ(fields[37], "nm730");
    for (int i = 0; i < 36; ++i)
        EXPECT_NEAR(cmsIT8GetDataRowColDbl(it8.get(), 1, 2 + i), spectrum[i], 5e-5);
    // ILLUMINATION_NAME was never set on this set, yet the written file carries "D50".
    EXPECT_STREQ(cmsIT8GetProperty(it8.get(), "ILLUMINATION_NAME"), "D50");
    unlink(path.c_str());
}

TEST(NxoChartInterop, LittleCmsFileLoadsHere)
{
    It8Ptr it8(cmsIT8Alloc(nullptr));
    ASSERT_TRUE(it8);
    cmsHANDLE h = it8.get();
    // The peer sheet holds an id, a name, a text field that matches no colour group, and Lab.
    cmsIT8SetSheetType(h, "CGATS.17");
    cmsIT8SetPropertyStr(h, "ORIGINATOR", "peer writer");
    cmsIT8SetPropertyDbl(h, "NUMBER_OF_FIELDS", 6);
    cmsIT8SetDataFormat(h, 0, "SAMPLE_ID");
    cmsIT8SetDataFormat(h, 1, "SAMPLE_NAME");
    cmsIT8SetDataFormat(h, 2, "SAMPLE_NOTE_TEXT");
    cmsIT8SetDataFormat(h, 3, "LAB_L");
    cmsIT8SetDataFormat(h, 4, "LAB_A");
    cmsIT8SetDataFormat(h, 5, "LAB_B");
    const int patches = 5;
    cmsIT8SetPropertyDbl(h, "NUMBER_OF_SETS", patches);
    const double lab[patches][3] = {{96.5, -0.25, 2.5}, {50, 60, -20}, {25.125, 0, 0}, {70, -40, 55.5}, {0, 0, 0}};
    for (int i = 0; i < patches; ++i) {
        cmsIT8SetDataRowCol(h, i, 0, std::to_string(i + 1).c_str());
        cmsIT8SetDataRowCol(h, i, 1, ("P" + std::to_string(i + 1)).c_str());
        cmsIT8SetDataRowCol(h, i, 2, "note");
        for (int k = 0; k < 3; ++k)
            cmsIT8SetDataRowColDbl(h, i, 3 + k, lab[i][k]);
    }
    const std::string path = ::testing::TempDir() + "/interop_peer.txt";
    ASSERT_TRUE(cmsIT8SaveToFile(h, path.c_str()));

    TestChartDataImplementation* read = nullptr;
    // With no wanted signature, the loader takes the Lab group and skips the unused text field.
    ASSERT_EQ(nxoLoadChartFile(path.c_str(), 0, 1, 0, &read), 0);
    SetPtr set(read);
    ASSERT_EQ(set->count(), patches);
    EXPECT_EQ(set->signature(), nxoSigLab);
    EXPECT_STREQ(set->keyword("ORIGINATOR", ""), "peer writer");
    // Lab values must round-trip within 1e-9. Names come from SAMPLE_NAME, and ids from SAMPLE_ID,
    // which the peer wrote as 1 to 5.
    for (int i = 0; i < patches; ++i) {
        double got[3];
        set->getValues(std::int16_t(i), got);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], lab[i][k], 1e-9) << i << " " << k;
        char name[16];
        nxoChartPatchName(set.get(), i, name, sizeof name);
        EXPECT_EQ(std::string(name), "P" + std::to_string(i + 1));
        std::int32_t id = 0;
        nxoChartPatchId(set.get(), i, &id);
        EXPECT_EQ(id, i + 1);
    }
    // No device group: a device wish finds nothing.
    TestChartDataImplementation* rgb = nullptr;
    EXPECT_NE(nxoLoadChartFile(path.c_str(), nxoSigRGB, 1, 0, &rgb), 0);
    // A failed load leaves the out pointer null.
    EXPECT_EQ(rgb, nullptr);
    unlink(path.c_str());
}

} // namespace
