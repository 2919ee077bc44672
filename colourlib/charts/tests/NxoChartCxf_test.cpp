// Colour data sets through CxF documents: export, import by signature and
// spectrum type, the document cache and the loader's detection of CxF files.
#include "charts/NxoChartCxf.h"
#include "charts/NxoChartTextReader.h"
#include "charts/NxoCxfChartAdapter.h"
#include "colour/NxoColorConversion.h"

#include <cxf/cxf_document.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

struct SetDeleter {
    void operator()(TestChartDataInterface* set) const { nxoDeleteChartData(set); }
};
using SetPtr = std::unique_ptr<TestChartDataImplementation, SetDeleter>;

// Test files go under gtest's temporary directory, and each test unlinks its own.
std::string tempPath(const char* name)
{
    return ::testing::TempDir() + "/" + name;
}

// Binary mode writes the serialised XML byte for byte.
void writeDocument(const std::string& path, const huemaro::cxf::Document& document)
{
    std::ofstream(path, std::ios::binary) << huemaro::cxf::write(document);
}

// Makes count equal values starting at start nm. The increment is left at its default.
huemaro::cxf::ColorValue spectrumValue(int start, int count, double value, bool emissive = false)
{
    huemaro::cxf::ColorValue colour;
    colour.kind = huemaro::cxf::ColorKind::Spectrum;
    colour.startWavelength = start;
    colour.values.assign(std::size_t(count), value);
    colour.emissive = emissive;
    return colour;
}

TEST(NxoChartCxf, ExportAndImportRoundTrip)
{
    SetPtr set(nxoCreateChartData(nxoSigLab, 10, 0));
    for (int i = 0; i < 10; ++i) {
        const double lab[3] = {10.0 * i, i - 5.0, 2.5 * i};
        set->setValues(std::int16_t(i), lab);
    }
    nxoSetChartPatchName(set.get(), 4, "middle");
    // The CMYK set is written as the reference beside the Lab data.
    SetPtr device(nxoCreateChartData(nxoSigCMYK, 10, 0));
    const std::string path = tempPath("chart_roundtrip.cxf");
    ASSERT_EQ(nxoExportChartCxF(path.c_str(), set.get(), device.get()), 0);

    TestChartDataImplementation* read = nullptr;
    ASSERT_EQ(nxoImportChartCxF(path.c_str(), nxoSigLab, &read), 0);
    SetPtr back(read);
    ASSERT_EQ(back->count(), 10);
    // The set was created with row length 0 and reads back with 3.
    EXPECT_EQ(back->rowLength(), 3);
    double lab[3];
    back->getValues(7, lab);
    // Patch 7's b is 2.5 * 7 = 17.5.
    EXPECT_DOUBLE_EQ(lab[2], 17.5);
    char name[32];
    nxoChartPatchName(back.get(), 4, name, sizeof name);
    EXPECT_STREQ(name, "middle");

    // The reference ("Reference" objects) answers a device wish.
    read = nullptr;
    // A CMYK wish is answered from the reference objects the export wrote.
    ASSERT_EQ(nxoImportChartCxF(path.c_str(), nxoSigCMYK, &read), 0);
    EXPECT_EQ(read->signature(), nxoSigCMYK);
    nxoDeleteChartData(read);
    read = nullptr;
    // The document holds no RGB data, so the import fails and read stays null.
    EXPECT_EQ(nxoImportChartCxF(path.c_str(), nxoSigRGB, &read), nxoErrCxfRead);
    EXPECT_EQ(read, nullptr);
    unlink(path.c_str());
}

TEST(NxoChartCxf, SampleSetsBySignatureAndSpectrumType)
{
    huemaro::cxf::Document document;
    for (int i = 0; i < 3; ++i) {
        huemaro::cxf::Object object;
        object.type = "Spectra";
        object.name = "s" + std::to_string(i);
        object.id = object.name;
        // Each spectrum has 31 values starting at 400 nm.
        object.colors.push_back(spectrumValue(400, 31, 0.5));
        document.objects.push_back(object);
    }
    for (int i = 0; i < 2; ++i) {
        huemaro::cxf::Object object;
        object.type = "Measured";
        object.name = "lab" + std::to_string(i);
        object.id = object.name;
        huemaro::cxf::ColorValue colour;
        colour.kind = huemaro::cxf::ColorKind::Lab;
        colour.values = {50.0 + i, 1, 2};
        object.colors.push_back(colour);
        document.objects.push_back(object);
    }
    const std::string path = tempPath("chart_sets.cxf");
    writeDocument(path, document);

    TestChartDataImplementation* read = nullptr;
    // Only the two Lab objects answer a Lab wish, so the count is 2 and not 5.
    ASSERT_EQ(nxoImportChartCxF(path.c_str(), nxoSigLab, &read), 0);
    EXPECT_EQ(read->signature(), nxoSigLab);
    EXPECT_EQ(read->count(), 2);
    nxoDeleteChartData(read);
    // An XYZ wish is answered by the Lab samples, converted into an XYZ set.
    ASSERT_EQ(nxoImportChartCxF(path.c_str(), nxoSigXYZ, &read), 0);
    EXPECT_EQ(read->signature(), nxoSigXYZ);
    // Patch 1 is object lab1, whose L is 51.
    NxoColorValues lab{{51, 1, 2}};
    NxoColorValues xyz{};
    ASSERT_EQ(nxoConvertColor(nxoSigLab, lab, nxoSigXYZ, &xyz), 0);
    double got[3];
    read->getValues(1, got);
    for (int k = 0; k < 3; ++k)
        EXPECT_DOUBLE_EQ(got[k], xyz.v[k]);
    nxoDeleteChartData(read);
    ASSERT_EQ(nxoImportReflectanceChartCxF(path.c_str(), &read), 0);
    ASSERT_EQ(read->count(), 3);
    double spectrum[36];
    read->getValuesAny(0, spectrum);
    // Bands start at 380 nm in 10 nm steps. The 31 values from 400 nm fill bands 2 to 32 (400 to
    // 700 nm), and bands 1 and 33 stay 0.
    EXPECT_EQ(spectrum[1], 0.0);
    EXPECT_EQ(spectrum[2], 0.5); // 400 nm is band 2
    EXPECT_EQ(spectrum[32], 0.5);
    EXPECT_EQ(spectrum[33], 0.0);
    nxoDeleteChartData(read);
    read = nullptr;
    // The three spectra are not emissive, so an emission import finds nothing.
    EXPECT_EQ(nxoImportEmissionChartCxF(path.c_str(), &read), nxoErrCxfRead);
    EXPECT_EQ(read, nullptr);
    unlink(path.c_str());
}

TEST(NxoChartCxf, EmissionAndMisplacedSpectra)
{
    SetPtr set(nxoCreateChartData(nxoSigSpectrum, 1, 1));
    // The keyword value "Emission" makes the set an emission set, and the keyword itself survives
    // the round trip.
    set->setKeyword("ILLUMINATION_NAME", "Emission");
    const std::string path = tempPath("chart_emission.cxf");
    ASSERT_EQ(nxoExportChartCxF(path.c_str(), set.get(), nullptr), 0);
    TestChartDataImplementation* read = nullptr;
    ASSERT_EQ(nxoImportEmissionChartCxF(path.c_str(), &read), 0);
    EXPECT_STREQ(read->keyword("ILLUMINATION_NAME", ""), "Emission");
    nxoDeleteChartData(read);

    huemaro::cxf::Document document;
    huemaro::cxf::Object object;
    object.type = "Bad";
    object.id = "bad";
    // 36 values from 390 nm in 10 nm steps end at 740 nm.
    object.colors.push_back(spectrumValue(390, 36, 0.5)); // runs past 730 nm
    document.objects.push_back(object);
    writeDocument(path, document);
    read = nullptr;
    EXPECT_EQ(nxoImportSpectralChartCxF(path.c_str(), &read, 0), nxoErrCxfRead);
    EXPECT_EQ(read, nullptr);
    unlink(path.c_str());
}

TEST(NxoChartCxf, LoadModeSharesTheParsedDocument)
{
    SetPtr set(nxoCreateChartData(nxoSigRGB, 4, 2));
    const std::string path = tempPath("chart_cache.cxf");
    ASSERT_EQ(nxoExportChartCxF(path.c_str(), set.get(), nullptr), 0);
    TestChartDataImplementation* read = nullptr;

    // Load mode 1 keeps the parsed document. nxoCxfDocumentsParsed counts parses, so two imports
    // of the unchanged file cost one parse.
    nxoSetChartLoadMode(1);
    long before = nxoCxfDocumentsParsed();
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(nxoImportChartCxF(path.c_str(), nxoSigRGB, &read), 0);
        nxoDeleteChartData(read);
    }
    EXPECT_EQ(nxoCxfDocumentsParsed() - before, 1);

    // A changed file is read again even with the cache on.
    SetPtr bigger(nxoCreateChartData(nxoSigRGB, 6, 2));
    // Exporting six patches changes the file, so the cached document is not reused and the count
    // is 6.
    ASSERT_EQ(nxoExportChartCxF(path.c_str(), bigger.get(), nullptr), 0);
    ASSERT_EQ(nxoImportChartCxF(path.c_str(), nxoSigRGB, &read), 0);
    EXPECT_EQ(read->count(), 6);
    nxoDeleteChartData(read);

    // Mode 0 parses on every import: two imports, two parses.
    nxoSetChartLoadMode(0);
    before = nxoCxfDocumentsParsed();
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(nxoImportChartCxF(path.c_str(), nxoSigRGB, &read), 0);
        nxoDeleteChartData(read);
    }
    EXPECT_EQ(nxoCxfDocumentsParsed() - before, 2);

    // The loader under every device signature sets the load mode for its
    // attempts; the file-type detection knows the exported document as CxF.
    // Writing the file drops the document the cache held.
    ASSERT_EQ(nxoExportChartCxF(path.c_str(), bigger.get(), nullptr), 0);
    before = nxoCxfDocumentsParsed();
    ASSERT_EQ(nxoLoadChartFileAnySignature(path.c_str(), 0, 1, 0, &read), 0);
    EXPECT_EQ(read->signature(), nxoSigRGB);
    // The loader may try several device signatures but parses only once. Afterwards the mode is
    // back at the 0 set before the call.
    EXPECT_EQ(nxoCxfDocumentsParsed() - before, 1);
    EXPECT_EQ(nxoChartLoadMode(), 0);
    nxoDeleteChartData(read);
    unlink(path.c_str());
}

// With the cache on, names differing only in letter case are two files.
TEST(NxoChartCxf, TheCacheTellsPathsApartByLetterCase)
{
    const std::string upper = tempPath("Chart_case.cxf");
    const std::string lower = tempPath("chart_case.cxf");
    SetPtr four(nxoCreateChartData(nxoSigRGB, 4, 2));
    SetPtr five(nxoCreateChartData(nxoSigRGB, 5, 2));
    ASSERT_EQ(nxoExportChartCxF(upper.c_str(), four.get(), nullptr), 0);
    ASSERT_EQ(nxoExportChartCxF(lower.c_str(), five.get(), nullptr), 0);
    nxoSetChartLoadMode(1);
    // Reading the upper-case path again after the lower-case one still gives 4, so the two paths
    // never share a cache entry.
    for (const auto& [path, count] : {std::pair{upper, 4}, std::pair{lower, 5}, std::pair{upper, 4}}) {
        TestChartDataImplementation* read = nullptr;
        ASSERT_EQ(nxoImportChartCxF(path.c_str(), nxoSigRGB, &read), 0);
        EXPECT_EQ(read->count(), count) << path;
        nxoDeleteChartData(read);
    }
    nxoSetChartLoadMode(0);
    unlink(upper.c_str());
    unlink(lower.c_str());
}

// Every kind of set comes back from its document as it was written: the
// signature, the row length, the patch names and every value.
TEST(NxoChartCxf, WrittenSetsReadBackEqual)
{
    struct Case {
        NxoSignature signature;
        bool emission;
    };
    // The cases cover each colorimetric and device space, a six-channel set, and a reflectance and
    // an emission spectrum.
    const Case cases[] = {{nxoSigLab, false},  {nxoSigXYZ, false},      {nxoSigRGB, false},
                          {nxoSigCMYK, false}, {nxoSigGray, false},     {nxoNColorSignature(6), false},
                          {nxoSigYxy, false},  {nxoSigSpectrum, false}, {nxoSigSpectrum, true}};
    const std::string path = tempPath("chart_equal.cxf");
    for (const Case& c : cases) {
        char text[8];
        const std::string what = nxoSignatureToString(c.signature, text) + std::string(c.emission ? " emission" : "");
        // nxoChannelCount gives the number of values a patch holds. The arrays beyond that count
        // stay zero and are not compared.
        const int channels = nxoChannelCount(c.signature);
        SetPtr set(nxoCreateChartData(c.signature, 7, 4));
        if (c.emission)
            set->setKeyword("ILLUMINATION_NAME", "Emission");
        for (int i = 0; i < 7; ++i) {
            double values[nxoMaxChannels] = {};
            for (int k = 0; k < channels; ++k)
                values[k] = 0.1 + i * 13.37 + k / 3.0; // not exact in binary
            set->setValuesAny(std::int16_t(i), values);
            nxoSetChartPatchName(set.get(), i, ("patch " + std::to_string(i)).c_str());
        }
        ASSERT_EQ(nxoExportChartCxF(path.c_str(), set.get(), nullptr), 0) << what;
        TestChartDataImplementation* read = nullptr;
        // Spectra go through the spectral import, with 1 for the emission case and 2 for
        // reflectance. Every other space goes through the import by signature.
        const NxoErr code = c.signature == nxoSigSpectrum
                                ? nxoImportSpectralChartCxF(path.c_str(), &read, c.emission ? 1 : 2)
                                : nxoImportChartCxF(path.c_str(), c.signature, &read);
        ASSERT_EQ(code, 0) << what;
        SetPtr back(read);
        EXPECT_EQ(back->signature(), c.signature) << what;
        EXPECT_EQ(back->rowLength(), 4) << what;
        EXPECT_EQ(back->isEmission(), set->isEmission()) << what;
        ASSERT_EQ(back->count(), 7) << what;
        for (int i = 0; i < 7; ++i) {
            double wrote[nxoMaxChannels] = {}, got[nxoMaxChannels] = {};
            set->getValuesAny(std::int16_t(i), wrote);
            back->getValuesAny(std::int16_t(i), got);
            for (int k = 0; k < channels; ++k)
                EXPECT_EQ(got[k], wrote[k]) << what << " patch " << i << " channel " << k;
            char a[64], b[64];
            nxoChartPatchName(set.get(), i, a, sizeof a);
            nxoChartPatchName(back.get(), i, b, sizeof b);
            EXPECT_STREQ(b, a) << what;
        }
    }
    unlink(path.c_str());
}

// Broken documents fail with 20205 and hand back nothing, never a set that
// lacks some of the document's patches.
TEST(NxoChartCxf, BrokenDocumentsAreRefused)
{
    // Builds a serialised document with one Spectra object for each given colour.
    auto spectra = [](std::vector<huemaro::cxf::ColorValue> colours) {
        huemaro::cxf::Document document;
        for (std::size_t i = 0; i < colours.size(); ++i) {
            huemaro::cxf::Object object;
            object.type = "Spectra";
            object.id = "s" + std::to_string(i);
            object.colors.push_back(colours[i]);
            document.objects.push_back(object);
        }
        return huemaro::cxf::write(document);
    };
    huemaro::cxf::ColorValue halfStep = spectrumValue(380, 36, 0.5);
    // 36 values start at 380 nm, but in 5 nm steps.
    halfStep.increment = 5;
    struct Case {
        const char* what;
        std::string text;
    };
    // Starts at 370 and 385 nm fall off the grid of 380 nm in 10 nm steps. The last case shows
    // that one bad object fails the whole document instead of being skipped.
    const Case cases[] = {
        {"not XML", "Lab 50 0 0"},
        {"XML, not a CxF document", "<?xml version=\"1.0\"?><chart><patch/></chart>"},
        {"cut short", spectra({spectrumValue(380, 36, 0.5)}).substr(0, 200)},
        {"no colour sets", huemaro::cxf::write(huemaro::cxf::Document())},
        {"spectrum from 370 nm", spectra({spectrumValue(370, 36, 0.5)})},
        {"spectrum from 385 nm", spectra({spectrumValue(385, 30, 0.5)})},
        {"spectrum in 5 nm steps", spectra({halfStep})},
        {"one misplaced spectrum among good ones",
         spectra({spectrumValue(380, 36, 0.5), spectrumValue(385, 30, 0.5), spectrumValue(380, 36, 0.5)})},
    };
    const std::string path = tempPath("chart_broken.cxf");
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
        // The adapter's spectral reader and its plain reader must both refuse each case and leave
        // read null.
        CXFInterface* adapter = nxoCreateCXFInterface();
        ASSERT_NE(adapter, nullptr);
        TestChartDataImplementation* read = nullptr;
        EXPECT_EQ(adapter->readSpectralChartData(path.c_str(), &read, 0), nxoErrCxfRead) << c.what;
        EXPECT_EQ(adapter->readChartData(path.c_str(), 0, &read), nxoErrCxfRead) << c.what;
        EXPECT_EQ(read, nullptr) << c.what;
        adapter->release();
    }
    // A patch that carries a usable colour beside a misplaced spectrum is
    // read by that colour.
    huemaro::cxf::Document document;
    huemaro::cxf::Object object;
    object.type = "Mixed";
    object.id = "m";
    // This spectrum starts at 385 nm, which on its own would fail.
    object.colors.push_back(spectrumValue(385, 30, 0.5));
    huemaro::cxf::ColorValue lab;
    lab.kind = huemaro::cxf::ColorKind::Lab;
    lab.values = {50, 1, 2};
    object.colors.push_back(lab);
    document.objects.push_back(object);
    writeDocument(path, document);
    TestChartDataImplementation* read = nullptr;
    // With no signature wished, the patch is read by its Lab value.
    ASSERT_EQ(nxoImportChartCxF(path.c_str(), 0, &read), 0);
    EXPECT_EQ(read->signature(), nxoSigLab);
    nxoDeleteChartData(read);

    CXFInterface* adapter = nxoCreateCXFInterface();
    // A null output pointer or a null set is refused with nxoErrBadArgument.
    EXPECT_EQ(adapter->readChartData(path.c_str(), 0, nullptr), nxoErrBadArgument);
    EXPECT_EQ(adapter->writeChartData(path.c_str(), nullptr, nullptr), nxoErrBadArgument);
    adapter->release();
    unlink(path.c_str());
}

} // namespace
