// Colour data sets through CxF documents: export, import by signature and
// spectrum type, the document cache and the loader's detection of CxF files.
#include "charts/NxoChartCxf.h"
#include "charts/NxoChartTextReader.h"
#include "charts/NxoCxfChartAdapter.h"

#include <cxf/cxf_document.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

struct SetDeleter {
    void operator()(TestChartDataInterface* set) const { nxoDeleteChartData(set); }
};
using SetPtr = std::unique_ptr<TestChartDataImplementation, SetDeleter>;

std::string tempPath(const char* name)
{
    return ::testing::TempDir() + "/" + name;
}

void writeDocument(const std::string& path, const huemaro::cxf::Document& document)
{
    std::ofstream(path, std::ios::binary) << huemaro::cxf::write(document);
}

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
    SetPtr device(nxoCreateChartData(nxoSigCMYK, 10, 0));
    const std::string path = tempPath("chart_roundtrip.cxf");
    ASSERT_EQ(nxoExportChartCxF(path.c_str(), set.get(), device.get()), 0);

    TestChartDataImplementation* read = nullptr;
    ASSERT_EQ(nxoImportChartCxF(path.c_str(), nxoSigLab, &read), 0);
    SetPtr back(read);
    ASSERT_EQ(back->count(), 10);
    EXPECT_EQ(back->rowLength(), 3);
    double lab[3];
    back->getValues(7, lab);
    EXPECT_DOUBLE_EQ(lab[2], 17.5);
    char name[32];
    nxoChartPatchName(back.get(), 4, name, sizeof name);
    EXPECT_STREQ(name, "middle");

    // The reference ("Reference" objects) answers a device wish.
    read = nullptr;
    ASSERT_EQ(nxoImportChartCxF(path.c_str(), nxoSigCMYK, &read), 0);
    EXPECT_EQ(read->signature(), nxoSigCMYK);
    nxoDeleteChartData(read);
    read = nullptr;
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
    ASSERT_EQ(nxoImportChartCxF(path.c_str(), nxoSigLab, &read), 0);
    EXPECT_EQ(read->signature(), nxoSigLab);
    EXPECT_EQ(read->count(), 2);
    nxoDeleteChartData(read);
    // An XYZ wish is answered by the Lab samples, as a Lab set.
    ASSERT_EQ(nxoImportChartCxF(path.c_str(), nxoSigXYZ, &read), 0);
    EXPECT_EQ(read->signature(), nxoSigLab);
    nxoDeleteChartData(read);
    ASSERT_EQ(nxoImportReflectanceChartCxF(path.c_str(), &read), 0);
    ASSERT_EQ(read->count(), 3);
    double spectrum[36];
    read->getValuesAny(0, spectrum);
    EXPECT_EQ(spectrum[1], 0.0);
    EXPECT_EQ(spectrum[2], 0.5); // 400 nm is band 2
    EXPECT_EQ(spectrum[32], 0.5);
    EXPECT_EQ(spectrum[33], 0.0);
    nxoDeleteChartData(read);
    read = nullptr;
    EXPECT_EQ(nxoImportEmissionChartCxF(path.c_str(), &read), nxoErrCxfRead);
    EXPECT_EQ(read, nullptr);
    unlink(path.c_str());
}

TEST(NxoChartCxf, EmissionAndMisplacedSpectra)
{
    SetPtr set(nxoCreateChartData(nxoSigSpectrum, 1, 1));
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

    nxoSetChartLoadMode(1);
    long before = nxoCxfDocumentsParsed();
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(nxoImportChartCxF(path.c_str(), nxoSigRGB, &read), 0);
        nxoDeleteChartData(read);
    }
    EXPECT_EQ(nxoCxfDocumentsParsed() - before, 1);

    // A changed file is read again even with the cache on.
    SetPtr bigger(nxoCreateChartData(nxoSigRGB, 6, 2));
    ASSERT_EQ(nxoExportChartCxF(path.c_str(), bigger.get(), nullptr), 0);
    ASSERT_EQ(nxoImportChartCxF(path.c_str(), nxoSigRGB, &read), 0);
    EXPECT_EQ(read->count(), 6);
    nxoDeleteChartData(read);

    nxoSetChartLoadMode(0);
    before = nxoCxfDocumentsParsed();
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(nxoImportChartCxF(path.c_str(), nxoSigRGB, &read), 0);
        nxoDeleteChartData(read);
    }
    EXPECT_EQ(nxoCxfDocumentsParsed() - before, 2);

    // The loader under every device signature sets the load mode for its
    // attempts. The file-type detection knows CxF by the letters "CXF" after "xml".
    huemaro::cxf::Document document;
    ASSERT_TRUE(
        huemaro::cxf::parse(std::string(std::istreambuf_iterator<char>(std::ifstream(path).rdbuf()), {}), document));
    document.description = "CXF export";
    writeDocument(path, document);
    before = nxoCxfDocumentsParsed();
    ASSERT_EQ(nxoLoadChartFileAnySignature(path.c_str(), 0, 1, 0, &read), 0);
    EXPECT_EQ(read->signature(), nxoSigRGB);
    EXPECT_EQ(nxoCxfDocumentsParsed() - before, 1);
    EXPECT_EQ(nxoChartLoadMode(), 0);
    nxoDeleteChartData(read);
    unlink(path.c_str());
}

} // namespace
