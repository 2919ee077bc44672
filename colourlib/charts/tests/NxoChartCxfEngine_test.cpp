// The CxF3 document that a display profiling run embeds in its profile, read
// as colour data sets: the targets as an RGB set, the measurements as an XYZ
// set, patch for patch the colours the run measured.
#include "charts/NxoChartCxf.h"
#include "charts/NxoChartTextReader.h"

#include "sim/simulation.h"
#include "vireon/vireon.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct SetDeleter {
    void operator()(TestChartDataInterface* set) const { nxoDeleteChartData(set); }
};
using SetPtr = std::unique_ptr<TestChartDataImplementation, SetDeleter>;

CVUniStringRef engineString(const std::string& s)
{
    const std::u16string u(s.begin(), s.end());
    return CVUniStringCreate(u.c_str());
}

std::string utf8Of(CVUniStringRef text)
{
    char16_t* chars = CVUniStringCopyCStringData(text);
    const std::u16string u(chars);
    CVUniCStringRelease(chars);
    return std::string(u.begin(), u.end()); // the engine's documents are ASCII
}

struct ProfilingRun {
    std::vector<std::array<double, 3>> targets, measurements;
    std::string document; // the CxF3 text the profile carries
};

// A profiling run of the engine's two target rounds on the default simulated
// display, its CxF3 data made as the calibration program makes them, the
// profile saved; answers what was measured and the document read back from
// the profile.
ProfilingRun profileRun(const fs::path& folder)
{
    ProfilingRun run;
    const auto sim =
        huemaro::sim::Simulation::load(std::string(HUEMARO_SOURCE_DIR) + "/platform/sim/simulations/default.json");
    int error = 0;
    CVProfileDisplayParamsRef params = CVProfileDisplayParamsCreate(&error);
    CVDisplayProfileObjectRef object = CVDisplayProfileObjectRefCreate(params, &error);
    std::vector<CVColorRef> targets, measurements;
    for (int round = 0; round < 2 && error == 0; ++round) {
        int count = 0;
        CVColorRef* chart = CVDisplayProfileObjectGetNextTarget(object, &count, &error);
        for (int i = 0; i < count; ++i) {
            double rgb[3];
            CVColorGetCoordinates(chart[i], rgb, 3, nullptr);
            const auto xyz =
                sim->xyzForPixel(0, int(rgb[0]), int(rgb[1]), int(rgb[2]), huemaro::sim::identityRamp(), true);
            const double v[3] = {xyz.X, xyz.Y, xyz.Z};
            targets.push_back(CVColorCopy(chart[i], nullptr));
            measurements.push_back(CVColorCreate(v, 3, CV_COLORSPACE_XYZ, nullptr));
            run.targets.push_back({rgb[0], rgb[1], rgb[2]});
            run.measurements.push_back({v[0], v[1], v[2]});
        }
        CVReleaseChart(chart, count);
        if (error == 0)
            error = CVDiplayProfileObjectSetPatches(object, targets.data(), measurements.data(), int(targets.size()));
    }
    EXPECT_EQ(error, 0);
    EXPECT_EQ(CVDiplayProfileObjectBuildProfile(object), 0);

    CVCxf3StreamRef stream = CVCxf3OpenStream(&error);
    for (const auto& [name, colours] : {std::pair{"Targets", &targets}, std::pair{"Measurements", &measurements}}) {
        CVUniStringRef type = engineString(name);
        CVUniStringRelease(CVCxf3AddColors(stream, type, colours->data(), int(colours->size()), params, &error));
        CVUniStringRelease(type);
    }
    CVCxf3AddProfileParams(stream, params, &error);
    const char* text = CVCxf3WriteStream(stream, nullptr, &error);
    EXPECT_EQ(error, 0);
    CVUniStringRef document = engineString(text ? text : "");
    const fs::path profilePath = folder / "display.icc";
    CVUniStringRef path = engineString(profilePath.string());
    EXPECT_EQ(CVDisplayProfileObjectSaveProfile(object, document, path), 0);
    CVUniStringRef embedded = CVProfileGetCxfDataBuffer(path, &error);
    EXPECT_EQ(error, 0);
    if (embedded)
        run.document = utf8Of(embedded);
    CVUniStringRelease(embedded);
    CVUniStringRelease(path);
    CVUniStringRelease(document);
    CVCxf3CloseStream(stream);
    for (CVColorRef c : targets)
        CVColorRelease(c);
    for (CVColorRef c : measurements)
        CVColorRelease(c);
    CVDisplayProfileObjectRefRelease(object);
    CVProfileDisplayParamsRelease(params);
    return run;
}

void expectSet(const TestChartDataImplementation& set, const std::vector<std::array<double, 3>>& expected)
{
    ASSERT_EQ(set.count(), int(expected.size()));
    for (int i = 0; i < set.count(); ++i) {
        double values[3];
        set.getValues(std::int16_t(i), values);
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(values[k], expected[std::size_t(i)][std::size_t(k)]) << "patch " << i << " channel " << k;
    }
}

TEST(NxoChartCxfEngine, AProfilingRunsDocumentLoadsAsTargetAndMeasurementSets)
{
    const fs::path folder = fs::path(::testing::TempDir()) / "cxf_engine";
    fs::create_directories(folder);
    const ProfilingRun run = profileRun(folder);
    ASSERT_FALSE(run.document.empty());
    ASSERT_GT(run.targets.size(), 100u);
    const fs::path documentPath = folder / "run.cxf";
    std::ofstream(documentPath, std::ios::binary) << run.document;

    // Through the chart loader, as a chart file chosen by the user would go.
    TestChartDataImplementation* read = nullptr;
    ASSERT_EQ(nxoLoadChartFile(documentPath.c_str(), nxoSigRGB, 1, 0, &read), 0);
    SetPtr targets(read);
    EXPECT_EQ(targets->signature(), nxoSigRGB);
    expectSet(*targets, run.targets);

    read = nullptr;
    ASSERT_EQ(nxoLoadChartFile(documentPath.c_str(), nxoSigXYZ, 1, 0, &read), 0);
    SetPtr measurements(read);
    EXPECT_EQ(measurements->signature(), nxoSigXYZ);
    expectSet(*measurements, run.measurements);

    // Written as a data set with the targets as its reference and read back.
    const fs::path copyPath = folder / "copy.cxf";
    ASSERT_EQ(nxoExportChartCxF(copyPath.c_str(), measurements.get(), targets.get()), 0);
    read = nullptr;
    ASSERT_EQ(nxoImportChartCxF(copyPath.c_str(), nxoSigXYZ, &read), 0);
    SetPtr measurementsAgain(read);
    expectSet(*measurementsAgain, run.measurements);
    read = nullptr;
    ASSERT_EQ(nxoImportChartCxF(copyPath.c_str(), nxoSigRGB, &read), 0);
    SetPtr targetsAgain(read);
    expectSet(*targetsAgain, run.targets);
    fs::remove_all(folder);
}

} // namespace
