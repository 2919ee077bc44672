// The chart text reader: colour group choice, tokens, standard charts, the
// post-processing and the refusal of broken files.
#include "charts/NxoChartReferenceTables.h"
#include "charts/NxoChartTextReader.h"
#include "colour/NxoColourErrors.h"
#include "foundation/NxoScramble.h"
#include "foundation/NxoText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Routes unique_ptr destruction through nxoDeleteChartData rather than delete.
struct SetDeleter {
    void operator()(TestChartDataInterface* set) const { nxoDeleteChartData(set); }
};
using SetPtr = std::unique_ptr<TestChartDataImplementation, SetDeleter>;

// Calls nxoParseChartText with scrambled input not allowed, the fifth argument being 0, and hands
// the result to out. It also checks that a failed parse produced no set.
NxoErr parse(const std::string& text, NxoSignature wanted, SetPtr* out, int readNames = 1)
{
    TestChartDataImplementation* set = nullptr;
    const NxoErr err = nxoParseChartText(text.data(), text.size(), wanted, readNames, 0, &set);
    out->reset(set);
    if (err != nxoNoErr) {
        EXPECT_EQ(set, nullptr); // no set on failure
    }
    return err;
}

// Reads a stored or generated patch name into a 100-byte buffer and returns it as a std::string.
std::string nameOf(const TestChartDataInterface* set, int index)
{
    char buffer[100];
    nxoChartPatchName(set, index, buffer, sizeof buffer);
    return buffer;
}

// Three patches carrying both a CMYK and a Lab group, with ids and names; several tests below cut
// or edit this text.
const std::string mixed = "CGATS.17\n"
                          "ORIGINATOR \"test suite\"\n"
                          "NUMBER_OF_FIELDS 9\n"
                          "BEGIN_DATA_FORMAT\n"
                          "SAMPLE_ID SAMPLE_NAME CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B\n"
                          "END_DATA_FORMAT\n"
                          "NUMBER_OF_SETS 3\n"
                          "BEGIN_DATA\n"
                          "1 paper_white 0 0 0 0 95.5 -0.5 2.25\n"
                          "2 cyan 100 0 0 0 55 -37 -50\n"
                          "3 deep_black 100 100 100 100 8 0.5 -1\n"
                          "END_DATA\n";

TEST(NxoChartTextReader, ColourGroupFollowsTheWantedSignature)
{
    SetPtr set;
    // With no wanted signature, the Lab group is chosen over the CMYK group.
    ASSERT_EQ(parse(mixed, 0, &set), 0);
    EXPECT_EQ(set->signature(), nxoSigLab);
    double lab[3];
    set->getValues(0, lab);
    EXPECT_EQ(lab[0], 95.5);
    EXPECT_EQ(lab[2], 2.25);
    EXPECT_EQ(nameOf(set.get(), 0), "paper white"); // underscores become blanks
    EXPECT_STREQ(set->keyword("ORIGINATOR", ""), "test suite");

    // A CMYK wish takes the device group. An RGB wish fails, because the file has no RGB group.
    ASSERT_EQ(parse(mixed, nxoSigCMYK, &set), 0);
    EXPECT_EQ(set->signature(), nxoSigCMYK);
    double cmyk[4];
    set->getValues(2, cmyk);
    EXPECT_EQ(cmyk[3], 100.0);

    EXPECT_EQ(parse(mixed, nxoSigRGB, &set), nxoErrUnknownSignature);

    // A colorimetric wish converts the colorimetric group.
    ASSERT_EQ(parse(mixed, nxoSigXYZ, &set), 0);
    EXPECT_EQ(set->signature(), nxoSigXYZ);
    set->getValues(0, lab);
    // Paper white at L* 95.5 gives Y = 100 * ((95.5 + 16) / 116) cubed, about 88.8, which is above
    // 85.
    EXPECT_GT(lab[1], 85.0);

    // With readNames 0, the stored names are ignored and patch 0 gets its generated label.
    ASSERT_EQ(parse(mixed, 0, &set, 0), 0);
    EXPECT_EQ(nameOf(set.get(), 0), "A1"); // names not read
}

TEST(NxoChartTextReader, RowsAreTokensNotLines)
{
    std::string split = mixed;
    // Line breaks inside rows, CR line ends and a comment that holds a keyword.
    split.replace(split.find("paper_white 0"), 13, "paper_white\r\n0");
    // "2 cyan" is 6 characters long. It is replaced by a comment line that ends in CR and contains
    // BEGIN_DATA, followed by the id and name split by a CR.
    split.replace(split.find("2 cyan"), 6, "# BEGIN_DATA in a comment\r2\rcyan");
    SetPtr a;
    SetPtr b;
    ASSERT_EQ(parse(mixed, 0, &a), 0);
    ASSERT_EQ(parse(split, 0, &b), 0);
    ASSERT_EQ(a->count(), b->count());
    // Both parses must give the same values and names, patch by patch.
    for (int i = 0; i < a->count(); ++i) {
        double x[3];
        double y[3];
        a->getValues(std::int16_t(i), x);
        b->getValues(std::int16_t(i), y);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(x[k], y[k]);
        EXPECT_EQ(nameOf(a.get(), i), nameOf(b.get(), i));
    }
}

TEST(NxoChartTextReader, FieldNamesAndIds)
{
    // "lab_l" and "LaB_a" are still taken as the Lab group.
    const std::string text = "BEGIN_DATA_FORMAT\nSampleId lab_l LaB_a LAB_B\nEND_DATA_FORMAT\n"
                             "BEGIN_DATA\n7 50 1 2\n9 60 3 4\nEND_DATA\n";
    SetPtr set;
    ASSERT_EQ(parse(text, 0, &set), 0);
    EXPECT_EQ(set->signature(), nxoSigLab);
    std::int32_t id = 0;
    nxoChartPatchId(set.get(), 1, &id);
    EXPECT_EQ(id, 2); // "SampleId" is no id column: ids count the rows
    const std::string withIds = "BEGIN_DATA_FORMAT\nSampleID RGB_R RGB_G RGB_B\nEND_DATA_FORMAT\n"
                                "BEGIN_DATA\n7 1 2 3\nx 4 5 6\nEND_DATA\n";
    ASSERT_EQ(parse(withIds, 0, &set), 0);
    EXPECT_EQ(set->signature(), nxoSigRGB); // no colorimetric group: the last of any kind
    nxoChartPatchId(set.get(), 0, &id);
    EXPECT_EQ(id, 7);
    nxoChartPatchId(set.get(), 1, &id);
    EXPECT_EQ(id, 2); // an id that does not read counts the row
}

TEST(NxoChartTextReader, CmykPostProcessing)
{
    // Builds a CMYK-only text with the given rows and a NUMBER_OF_SETS of count.
    auto cmykText = [](const char* rows, int count) {
        return "NUMBER_OF_SETS " + std::to_string(count)
               + "\nBEGIN_DATA_FORMAT\nCMYK_C CMYK_M CMYK_Y CMYK_K\nEND_DATA_FORMAT\nBEGIN_DATA\n" + rows
               + "END_DATA\n";
    };
    SetPtr set;
    // Since K is zero in every row, the set is reduced to CMY with C, M and Y kept.
    ASSERT_EQ(parse(cmykText("10 20 30 0\n40 50 60 0\n", 2), nxoSigCMYK, &set), 0);
    EXPECT_EQ(set->signature(), nxoSigCMY);
    double v[4];
    set->getValues(1, v);
    EXPECT_EQ(v[2], 60.0);
    // Since C, M and Y are zero in every row, the set becomes Gray, and its single channel takes
    // K: 70 for patch 1.
    ASSERT_EQ(parse(cmykText("0 0 0 10\n0 0 0 70\n", 2), nxoSigCMYK, &set), 0);
    EXPECT_EQ(set->signature(), nxoSigGray);
    set->getValues(1, v);
    EXPECT_EQ(v[0], 70.0);

    std::string rows;
    for (int i = 0; i < 330; ++i)
        rows += std::to_string(i % 100) + " 1 2 3\n";
    // 330 rows with NXOROWLENGTH 22 come back as 288 patches in rows of 22. This is the count and
    // row length that nxoIsIT8Layout accepts.
    ASSERT_EQ(parse("NXOROWLENGTH 22\n" + cmykText(rows.c_str(), 330), nxoSigCMYK, &set), 0);
    EXPECT_EQ(set->count(), 288);
    EXPECT_EQ(set->rowLength(), 22);
}

TEST(NxoChartTextReader, StandardChartWordsAndWedges)
{
    SetPtr set;
    const std::string eci = "ECI2002\nNUMBER_OF_SETS 1484\nBEGIN_DATA_FORMAT\nLAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n"
                            "BEGIN_DATA\n1 2 3\nEND_DATA\n";
    // The file announces 1484 sets but holds one row, and the chart is refused.
    EXPECT_EQ(parse(eci, 0, &set), nxoErrDataConversion);

    // The text between BEGIN_FOGRA_INFO1_EN and END_FOGRA_INFO1_EN becomes the FOGRA_INFO1_EN
    // keyword, and the Mean_dE line is stored as a keyword with its value.
    std::string wedge = "FOGRA_MEDIA_WEDGE\nNXOROWLENGTH 2\nNUMBER_OF_SETS 46\n"
                        "BEGIN_FOGRA_INFO1_EN\nMedia wedge\n  version 3 END_FOGRA_INFO1_EN\n"
                        "Mean_dE 1.5\nBEGIN_DATA_FORMAT\nSAMPLE_NAME LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n";
    // Rows in list-1 order are placed by name into the list-2 order of rows of 2.
    for (int k = 0; k < nxoWedgePatchCount; ++k)
        wedge += std::string(nxoWedgePatchNameInList(1, k)) + " " + std::to_string(k) + " 0 0\n";
    wedge += "END_DATA\n";
    ASSERT_EQ(parse(wedge, 0, &set), 0);
    EXPECT_EQ(set->isChartFograMediaWedge(), 1);
    EXPECT_EQ(nameOf(set.get(), 1), "B1");
    double lab[3];
    set->getValues(1, lab);
    EXPECT_EQ(lab[0], 23.0); // B1 is patch 23 of list 1
    // The block keeps its leading newline and inner blanks but drops the blank before the end
    // word.
    EXPECT_STREQ(set->keyword("FOGRA_INFO1_EN", ""), "\nMedia wedge\n  version 3");
    EXPECT_STREQ(set->keyword("Mean_dE", ""), "1.5");
    ASSERT_NE(nxoChartReferenceSet(set.get()), nullptr);
    // The wedge set gets a 46-patch reference set attached.
    EXPECT_EQ(nxoChartReferenceSet(set.get())->count(), 46);

    std::string short45 = wedge;
    // "NUMBER_OF_SETS 46" is 17 characters long; with 45 announced against 46 rows, the file is
    // refused.
    short45.replace(short45.find("NUMBER_OF_SETS 46"), 17, "NUMBER_OF_SETS 45");
    EXPECT_EQ(parse(short45, 0, &set), nxoErrDataConversion);
}

TEST(NxoChartTextReader, RecognitionByInjectedValues)
{
    // A made-up 928-patch layout stands in for the published table.
    std::vector<double> values;
    // Patch i has C = i mod 101 and M = i / 101, so patch 2 is (2, 0, 0, 0) and patch 101 is (0,
    // 1, 0, 0).
    for (int i = 0; i < 928; ++i)
        values.insert(values.end(), {double(i % 101), double(i / 101), 0, 0});
    // Registers the table in layout slot 5 without an id table.
    nxoSetChartReferenceLayout(5, {values.data(), 928, nullptr});
    std::string text = "BEGIN_DATA_FORMAT\nSAMPLE_ID Sample_Name CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B\n"
                       "END_DATA_FORMAT\nBEGIN_DATA\n";
    // The file's CMYK matches the table patch by patch, its ids start at 500, and every patch has
    // the same Lab.
    for (int i = 0; i < 928; ++i)
        text += std::to_string(i + 500) + " p" + std::to_string(i) + " " + std::to_string(i % 101) + " "
                + std::to_string(i / 101) + " 0 0 50 0 0\n";
    text += "END_DATA\n";
    SetPtr set;
    ASSERT_EQ(parse(text, 0, &set), 0);
    EXPECT_STREQ(set->keyword("FORMAT", ""), "NEXO_IS12642");
    std::int32_t id = 0;
    nxoChartPatchId(set.get(), 9, &id);
    EXPECT_EQ(id, 10); // the layout has no id table: the row numbers the patch
    // values[8] is channel 0 of patch 2. The test expects the second parse to see the 55 through
    // the pointer given at registration, so values must stay alive until the slot is cleared; the
    // mismatch leaves FORMAT unset.
    values[8] = 55;    // patch 2 no longer matches
    ASSERT_EQ(parse(text, 0, &set), 0);
    EXPECT_STREQ(set->keyword("FORMAT", "none"), "none");
    // Clearing slot 5 keeps the made-up table out of later parses.
    nxoSetChartReferenceLayout(5, {});
}

TEST(NxoChartTextReader, BrokenFilesGiveCodesAndNoSet)
{
    const struct {
        const char* what;
        std::string text;
        NxoErr code;
    } cases[] = {
        {"no data", "BEGIN_DATA_FORMAT\nLAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n", nxoErrDataConversion},
        {"cut in the data", mixed.substr(0, mixed.find("3 deep")), nxoErrDataConversion},
        {"cut in a row", mixed.substr(0, mixed.find(" 100 100 100 100")) + "\nEND_DATA\n", nxoErrDataConversion},
        {"count disagrees",
         mixed.substr(0, mixed.find("NUMBER_OF_SETS 3")) + "NUMBER_OF_SETS 5\n"
             + mixed.substr(mixed.find("BEGIN_DATA\n")),
         nxoErrDataConversion},
        {"not a number", "BEGIN_DATA_FORMAT\nLAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n1 x 3\nEND_DATA\n",
         nxoErrDataConversion},
        {"not finite", "BEGIN_DATA_FORMAT\nLAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n1 nan 3\nEND_DATA\n",
         nxoErrDataConversion},
        {"duplicate ids",
         "BEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n4 1 2 3\n4 1 2 3\nEND_DATA\n",
         nxoErrDataConversion},
        {"only unknown fields", "BEGIN_DATA_FORMAT\nFOO BAR\nEND_DATA_FORMAT\nBEGIN_DATA\n1 2\nEND_DATA\n",
         nxoErrUnknownSignature},
        {"group beyond the fields", "BEGIN_DATA_FORMAT\nFOO LAB_L\nEND_DATA_FORMAT\nBEGIN_DATA\n1 2\nEND_DATA\n",
         nxoErrUnknownSignature},
        {"cut format", "BEGIN_DATA_FORMAT\nLAB_L LAB_A", nxoErrDataConversion},
        {"empty", "", nxoErrDataConversion},
        {"binary", std::string("\x01\x02\x03\x04\x05\x06\xfe\xff\x00\x10", 10), nxoErrDataConversion},
        {"bad set count", "NUMBER_OF_SETS many\n" + mixed, nxoErrDataConversion},
    };
    // Each broken text must give its error code, and parse also checks that no set came back.
    for (const auto& c : cases) {
        SetPtr set;
        EXPECT_EQ(parse(c.text, 0, &set), c.code) << c.what;
    }
    std::string many = "BEGIN_DATA_FORMAT\n";
    // 21 fields whose names start with SAMPLE_NAME are refused with nxoErrBadArgument from the
    // format block alone.
    for (int i = 0; i < 21; ++i)
        many += "SAMPLE_NAME" + std::to_string(i) + " ";
    SetPtr set;
    EXPECT_EQ(parse(many + "END_DATA_FORMAT\n", 0, &set), nxoErrBadArgument);
    // A null text with a null out pointer is refused with nxoErrBadArgument.
    EXPECT_EQ(nxoParseChartText(nullptr, 0, 0, 1, 0, nullptr), nxoErrBadArgument);
}

TEST(NxoChartTextReader, ScrambledDataOnlyWhenAllowed)
{
    std::vector<unsigned char> scrambled(mixed.size());
    // The scrambler is reset before scrambling the whole of mixed into a buffer of the same size.
    nxoScrambleReset();
    nxoScrambleBuffer(reinterpret_cast<const unsigned char*>(mixed.data()), scrambled.data(), mixed.size());
    const char* bytes = reinterpret_cast<const char*>(scrambled.data());
    TestChartDataImplementation* set = nullptr;
    // If the scrambled bytes still look like text, the refusal checked below would prove nothing,
    // so the test is skipped.
    if (nxoLooksLikeText(scrambled.size(), scrambled.data()))
        GTEST_SKIP() << "the scrambled form of this text looks like text";
    // With the fifth argument 0, scrambled input is refused. With 1, it is read back into the 3
    // patches.
    EXPECT_EQ(nxoParseChartText(bytes, scrambled.size(), 0, 1, 0, &set), nxoErrDataConversion);
    ASSERT_EQ(nxoParseChartText(bytes, scrambled.size(), 0, 1, 1, &set), 0);
    EXPECT_EQ(set->count(), 3);
    nxoDeleteChartData(set);
}

TEST(NxoChartTextReader, AnySignatureTriesTheDeviceSpaces)
{
    TestChartDataImplementation* set = nullptr;
    // Unlike nxoParseChartText, which picks Lab for this text, the any-signature parse with no
    // wish returns the CMYK group.
    ASSERT_EQ(nxoParseChartTextAnySignature(mixed.data(), mixed.size(), 0, 1, 0, &set), 0);
    EXPECT_EQ(set->signature(), nxoSigCMYK);
    nxoDeleteChartData(set);
    set = nullptr;
    // The file has no RGB group, so an RGB wish fails and the out pointer stays null.
    EXPECT_EQ(nxoParseChartTextAnySignature(mixed.data(), mixed.size(), nxoSigRGB, 1, 0, &set), nxoErrUnknownSignature);
    EXPECT_EQ(set, nullptr);
}

} // namespace
