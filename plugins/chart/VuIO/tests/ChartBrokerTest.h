#pragma once

// What the chart plug-ins' broker tests share: the test process as a client of
// cvdeviced over a simulation file of its own, and the check of a patch read
// from the simulated chart.
#include <string>

#include <gtest/gtest.h>

#include "TableClient.h"
#include "chartsim/Chart.h"

// The reflectance noise (standard deviation) the tests' simulation files give
// the instruments, and what a reading may differ by: six standard deviations,
// and the Lab those move.
constexpr double kNoise = 0.002;
constexpr double kSpectrumTolerance = 6 * kNoise;
constexpr double kLabTolerance = 1.5;

// Writes the simulation file, points the client at the broker and the broker
// at the plug-in module's folder; ends the broker after the last test.
class ChartBrokerEnvironment : public ::testing::Environment {
public:
    ChartBrokerEnvironment(std::string fileName, std::string simulation, std::string modulePath);
    void SetUp() override;
    void TearDown() override;

private:
    std::string mFileName;
    std::string mSimulation;
    std::string mModulePath;
};

// The patch read the expected reflectance: every band and L*, a*, b* (D50)
// within the tolerances above; `where` names the patch in a failure.
void expectPatchReads(const MeasuredPatch& patch, const chartsim::Spectrum& expected, const std::string& where);
