// Ink descriptions from the ink measurement text format and from CxF
// documents.
#include "colorant_testutil.h"

#include "print/NxoDefaultColorants.h"
#include "charts/NxoCxfChartAdapter.h"
#include "print/NxoInkFiles.h"

#include <cxf/cxf_document.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace cxf = huemaro::cxf;

// Builds one "Remission=" line of 36 values with the given separator between them. Seventeen
// significant digits make each double read back exactly, which is why expectSpectrum can demand
// agreement within 1e-15.
std::string remission(const double* spectrum, const char* separator = " ")
{
    std::ostringstream line;
    line.precision(17);
    line << "Remission=";
    for (int k = 0; k < 36; ++k)
        line << (k ? separator : "") << spectrum[k];
    return line.str();
}

const double* magenta = nxoDefaultColorants[1].spectrum;
const double* yellow = nxoDefaultColorants[2].spectrum;
const double* white = nxoDefaultColorants[17].spectrum;

// Writes in binary mode so that "\r\n" line ends reach the parser unchanged. The temporary stream
// flushes and closes at the end of the statement, so the file is complete before its path is
// returned.
std::string writeFile(const std::string& name, const std::string& text)
{
    const std::string path = scratchPath(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Compares all 36 bands and reports the first that differ by band number.
void expectSpectrum(const double* expected, const double* actual)
{
    for (int k = 0; k < 36; ++k)
        EXPECT_NEAR(expected[k], actual[k], 1e-15) << "band " << k;
}

// CRLF line ends and an indented Remission line still parse. The second parse, with only an ink
// block, reports nxoErrInkIncomplete. It keeps the ink sample, but the paper from the first parse
// is gone.
TEST(NxoInkText, MeasuredRecipeAndPaper)
{
    const std::string text = "[MeasValue]\r\nID=\"Recipe: measured\"\r\n  " + remission(magenta)
                             + "\r\n[MeasValuePaper]\r\nID=\"Art paper\"\r\n" + remission(white, ";") + "\r\n";
    spectralInk ink;
    ink.setInkName("old");
    ASSERT_EQ(nxoParseInkText(text.data(), text.size(), &ink), nxoNoErr);
    double got[36];
    ASSERT_EQ(ink.getInkSample(got, 36), nxoNoErr);
    expectSpectrum(magenta, got);
    ASSERT_EQ(ink.getPaper(got, 36), nxoNoErr);
    expectSpectrum(white, got);
    EXPECT_STREQ(ink.inkName(), ""); // a measured recipe names no ink
    EXPECT_STREQ(ink.paperName(), "Art paper");

    const std::string inkOnly = "[MeasValue]\nID=\"Recipe: measured\"\n" + remission(magenta) + "\n";
    EXPECT_EQ(nxoParseInkText(inkOnly.data(), inkOnly.size(), &ink), nxoErrInkIncomplete);
    EXPECT_TRUE(ink.hasInkSample());
    EXPECT_FALSE(ink.hasPaper());
}

// The ink name comes from the first block while its spectrum comes from the later one. The "Recipe
// on black substrate" block replaces neither. Remission lines with 37 or 2 numbers are passed
// over, so the paper takes the last, 36-number line. The empty ID clears the paper name set
// beforehand.
TEST(NxoInkText, BlockPrioritiesNamesAndLinesThatDoNotRead)
{
    const std::string text = "ID=\"Warm Red\"\n" + remission(yellow) + "\n" // the first block: the ink
                             + "ID=\"later\"\n" + remission(magenta) + "\n" // a later block wins over it
                             + "ID=\"Recipe on black substrate: calculated\"\n" + remission(white) + "\n"
                             + "[MeasValuePaper]\nID=\"\"\n" // an ID line too short for a name
                             + remission(white) + " 0.5\n"   // 37 numbers
                             + "Remission=0.1 0.2\n"         // 2 numbers
                             + remission(white) + "\n";
    spectralInk ink;
    ink.setPaperName("Old paper");
    ASSERT_EQ(nxoParseInkText(text.data(), text.size(), &ink), nxoNoErr);
    EXPECT_STREQ(ink.inkName(), "Warm Red");
    EXPECT_STREQ(ink.paperName(), "");
    double got[36];
    ink.getInkSample(got, 36);
    expectSpectrum(magenta, got);

    // The first half of the text holds no complete paper block. The parse therefore fails, and it
    // leaves the ink with no paper.
    const std::string truncated = text.substr(0, text.size() / 2);
    EXPECT_EQ(nxoParseInkText(truncated.data(), truncated.size(), &ink), nxoErrInkIncomplete);
    EXPECT_FALSE(ink.hasPaper());
    // A missing file gives nxoErrInkFileOpen from the text reader. The general loader is only
    // required to fail.
    EXPECT_EQ(nxoReadInkText(scratchPath("missing.txt").c_str(), &ink), nxoErrInkFileOpen);
    EXPECT_NE(nxoLoadInkFile(scratchPath("missing.txt").c_str(), &ink), nxoNoErr);
}

// Only the key ID with a quoted value starts a block: keys that end in ID,
// and an ID whose value is not quoted, belong to the block they are in.
TEST(NxoInkText, KeysEndingInIDStartNoBlock)
{
    // If any of these lines opened a new block, the paper block would lose its name or its
    // spectrum, and the checks below would fail.
    for (const char* key : {"DeviceID=1", "GUID={0A1B2C3D-0000-4000-8000-00000000000F}", "  SampleID=\"7\"", "ID=7",
                            "ID \"7\"", "I D=\"7\""}) {
        const std::string text = "ID=\"Rubine\"\n" + remission(magenta) + "\n[MeasValuePaper]\nID=\"Art paper\"\n" + key
                                 + "\n" + remission(white) + "\n";
        spectralInk ink;
        ASSERT_EQ(nxoParseInkText(text.data(), text.size(), &ink), nxoNoErr) << key;
        EXPECT_STREQ(ink.paperName(), "Art paper") << key;
        double got[36];
        ASSERT_EQ(ink.getPaper(got, 36), nxoNoErr) << key;
        expectSpectrum(white, got);
    }
}

// A block starts at a line whose first text, after a byte-order mark that
// opens the file and blanks, is the key ID, then "=", then a quote; its
// name is the quoted text.
TEST(NxoInkText, BlocksStartAfterAByteOrderMarkAndBlanks)
{
    const struct {
        const char* what;
        const char* inkLine;
        const char* paperLine;
    } cases[] = {
        {"a byte-order mark", "\xEF\xBB\xBFID=\"Rubine\"", "ID=\"Art paper\""},
        {"indented", "  ID=\"Rubine\"", "\tID=\"Art paper\""},
        {"blanks around =", "ID = \"Rubine\"", " \t ID\t=  \"Art paper\""},
        {"all of them", "\xEF\xBB\xBF  ID =\"Rubine\"", "ID= \"Art paper\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = std::string(c.inkLine) + "\r\n" + remission(magenta) + "\r\n[MeasValuePaper]\r\n"
                                 + c.paperLine + "\r\n" + remission(white) + "\r\n";
        spectralInk ink;
        // Every case overwrites the same scratch file. Loading through a file lets the byte-order
        // mark reach the reader as the first bytes.
        ASSERT_EQ(nxoLoadInkFile(writeFile("bom_and_blanks.txt", text).c_str(), &ink), nxoNoErr);
        EXPECT_STREQ(ink.inkName(), "Rubine");
        EXPECT_STREQ(ink.paperName(), "Art paper");
        double got[36];
        ASSERT_EQ(ink.getInkSample(got, 36), nxoNoErr);
        expectSpectrum(magenta, got);
        ASSERT_EQ(ink.getPaper(got, 36), nxoNoErr);
        expectSpectrum(white, got);
    }
}

// Thirty-five numbers with mixed separators (", ", tab, ";") precede the tested last token.
// std::to_string writes six decimals, so "0.040000" reads back exactly as 0.04 and EXPECT_EQ
// holds. NaN, infinity, an overflowing 1e999, a 37th number, trailing text and a missing 36th
// number each make the line unreadable.
TEST(NxoInkText, RemissionsAreExactly36FiniteNumbers)
{
    std::string numbers;
    for (int k = 0; k < 35; ++k)
        numbers += std::to_string(0.01 * k) + (k % 3 == 0 ? ", " : k % 3 == 1 ? "\t" : ";");
    double spectrum[36];
    EXPECT_TRUE(nxoParseRemission((numbers + "0.5").c_str(), spectrum));
    EXPECT_EQ(spectrum[35], 0.5);
    EXPECT_EQ(spectrum[4], 0.04);
    for (const char* last : {"nan", "inf", "1e999", "0.5 0.5", "0.5x", ""})
        EXPECT_FALSE(nxoParseRemission((numbers + last).c_str(), spectrum)) << last;
}

// A CxF spectral value starting at the given wavelength and copying count values. The defaults
// give 36 bands from 380.
cxf::ColorValue reflectance(const double* spectrum, int start = 380, int count = 36)
{
    cxf::ColorValue value;
    value.kind = cxf::ColorKind::Spectrum;
    value.startWavelength = start;
    value.values.assign(spectrum, spectrum + count);
    return value;
}

// The object's id repeats its name; the type "Ink" is used unless another is given.
cxf::Object object(const char* name, std::vector<cxf::ColorValue> colours, const char* type = "Ink")
{
    cxf::Object o;
    o.type = type;
    o.name = name;
    o.id = name;
    o.colors = std::move(colours);
    return o;
}

// A non-spectral colour value, placed before a spectrum to show that the reader picks the spectral
// one.
cxf::ColorValue labValue()
{
    cxf::ColorValue lab;
    lab.kind = cxf::ColorKind::Lab;
    lab.values = {48, 74, -3};
    return lab;
}

std::string writeDocument(const std::string& name, const cxf::Document& document)
{
    return writeFile(name, cxf::write(document));
}

// The same ink and paper, written as text and as CxF, must load to colorants that compare equal in
// both directions. The CxF order (paper object first, Lab before spectrum) differs from the
// text's, so the reader cannot depend on order.
TEST(NxoInkFiles, TextAndCxFOfTheSameInksGiveTheSameColorants)
{
    const std::string text =
        "ID=\"Rubine\"\n" + remission(magenta) + "\n[MeasValuePaper]\nID=\"Art paper\"\n" + remission(white) + "\n";
    const std::string textPath = writeFile("ink.txt", text);
    cxf::Document document;
    // The paper first, and the ink's spectrum after its Lab value.
    document.objects.push_back(object("Art paper", {reflectance(white)}));
    document.objects.push_back(object("Rubine", {labValue(), reflectance(magenta)}));
    const std::string cxfPath = writeDocument("ink.cxf", document);

    TColorant fromText;
    TColorant fromCxf;
    ASSERT_EQ(nxoLoadInkFile(textPath.c_str(), &fromText), nxoNoErr);
    ASSERT_EQ(nxoLoadInkFile(cxfPath.c_str(), &fromCxf), nxoNoErr);
    EXPECT_TRUE(fromText.equals(fromCxf));
    EXPECT_TRUE(fromCxf.equals(fromText));
    EXPECT_STREQ(fromCxf.inkName(), "Rubine");
    EXPECT_STREQ(fromText.inkName(), "Rubine");
    EXPECT_STREQ(fromCxf.paperName(), fromText.paperName());
    // Only element 1 of the full-tone Lab is compared, bit for bit.
    double a[10];
    double b[10];
    fromText.fullToneLab(a, 0);
    fromCxf.fullToneLab(b, 0);
    EXPECT_EQ(a[1], b[1]);
    std::remove(textPath.c_str());
    std::remove(cxfPath.c_str());
}

// Each document is rejected with nxoErrCxfRead. The ink keeps its earlier name and gains no
// sample, so a failed read changes nothing.
TEST(NxoInkFiles, CxFDocumentsThatAreNoInkDescription)
{
    // A copy of the magenta reflectance flagged as emissive. The spectrum values are unchanged;
    // only the flag makes the document unusable.
    cxf::ColorValue emissive = reflectance(magenta);
    emissive.emissive = true;
    const std::vector<std::vector<cxf::Object>> documents = {
        // two sample sets
        {object("Paper", {reflectance(white)}), object("Ink", {labValue(), reflectance(magenta)}, "Other")},
        // an emission spectrum
        {object("Paper", {reflectance(white)}), object("Ink", {labValue(), emissive})},
        // a spectrum off the 380 nm grid start, and one too short
        {object("Paper", {reflectance(white, 390, 35)}), object("Ink", {labValue(), reflectance(magenta)})},
        {object("Paper", {reflectance(white, 380, 31)}), object("Ink", {labValue(), reflectance(magenta)})},
        // two papers, or three spectral samples
        {object("Paper", {reflectance(white)}), object("Ink", {reflectance(magenta)})},
        {object("Paper", {reflectance(white)}), object("Ink", {labValue(), reflectance(magenta)}),
         object("Ink 2", {labValue(), reflectance(yellow)})},
    };
    for (std::size_t d = 0; d < documents.size(); ++d) {
        cxf::Document document;
        document.objects = documents[d];
        const std::string path = writeDocument("bad" + std::to_string(d) + ".cxf", document);
        spectralInk ink;
        ink.setInkName("Kept");
        EXPECT_EQ(nxoLoadInkFile(path.c_str(), &ink), nxoErrCxfRead) << "document " << d;
        EXPECT_STREQ(ink.inkName(), "Kept");
        EXPECT_FALSE(ink.hasInkSample());
        std::remove(path.c_str());
    }
}

} // namespace
