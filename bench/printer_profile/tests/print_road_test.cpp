// The benchmark's print road on one simulated printer at a small size: the
// profiles it writes open in LittleCMS and in the engine, which agree on
// them, and describe the printer roughly; a profile that cannot be written
// leaves no file behind.
#include "print_road.h"
#include "profile_scoring.h"

#include "colour_math.h"
#include "sim/printer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace huemaro::bench;
namespace fs = std::filesystem;
using huemaro::verify::deltaE2000;

huemaro::sim::Printer glossyInkjet()
{
    return huemaro::sim::printerFromFile(std::string(HUEMARO_SIMULATIONS) + "/printers.json",
                                         huemaro::sim::kGlossyInkjet);
}

TEST(PrintRoad, SmallProfilesDescribeThePrinterAndBothEnginesAgree)
{
    const auto printer = glossyInkjet();
    RoadSettings settings;
    settings.chartPatches = 400;
    settings.maxFits = 8;
    settings.a2bGrid = 9;
    settings.b2aGrid = 11;
    const PrinterRoad road = runPrintRoad(printer, settings);
    ASSERT_EQ(road.error, nxoNoErr) << road.failedStep;
    ASSERT_GT(road.inverseDevice->count(), 20);

    // The test's own data folder (a fresh one per run, kept when it fails).
    const char* data = std::getenv("XDG_DATA_HOME");
    const fs::path folder = fs::path(data != nullptr ? data : fs::temp_directory_path().string()) / "print_road";
    fs::create_directories(folder);
    const Chart held = printerChart(printer, 60, 7, false);
    for (int version : {2, 4}) {
        SCOPED_TRACE(version);
        const std::string path = (folder / ("glossy_v" + std::to_string(version) + ".icc")).string();
        ASSERT_EQ(writeOutputProfile(road, settings, path, version, "Glossy inkjet"), nxoNoErr);
        const auto lcms = answersByLittleCms(path);
        const auto ours = answersByEngine(path);
        ASSERT_TRUE(lcms && ours);
        std::vector<double> toTruth, between, roundTrip, betweenB2A;
        double inkTotal = 0;
        for (const auto& device : held) {
            const Lab3 truth = simulatedLab(printer, device);
            toTruth.push_back(deltaE2000(lcms->toLab(device), truth));
            between.push_back(deltaE2000(lcms->toLab(device), ours->toLab(device)));
            const auto inks = lcms->toDevice(truth);
            inkTotal = std::max(inkTotal, inks[0] + inks[1] + inks[2] + inks[3]);
            roundTrip.push_back(deltaE2000(simulatedLab(printer, lcms->toDevice(truth)), truth));
            betweenB2A.push_back(
                deltaE2000(simulatedLab(printer, lcms->toDevice(truth)), simulatedLab(printer, ours->toDevice(truth))));
        }
        // A coarse model and coarse tables: loose bounds that a wrong PCS
        // encoding, white scaling or channel order would break by far.
        EXPECT_LT(statsOf(toTruth).mean, 3.0);
        EXPECT_LT(statsOf(roundTrip).mean, 4.0);
        EXPECT_LE(statsOf(between).max, 0.5);
        EXPECT_LE(statsOf(betweenB2A).max, 0.5);
        EXPECT_LE(inkTotal, road.inkLimit + 0.5);
    }

    const std::string blocked = (folder / "no_such_folder" / "profile.icc").string();
    EXPECT_NE(writeOutputProfile(road, settings, blocked, 2, "Glossy inkjet"), nxoNoErr);
    EXPECT_FALSE(fs::exists(blocked));
}

} // namespace
