#include "ChartBrokerTest.h"

#include <cstdlib>
#include <fstream>
#include <utility>

#include "BrokerProcess.h"

ChartBrokerEnvironment::ChartBrokerEnvironment(std::string fileName, std::string simulation, std::string modulePath)
    : mFileName(std::move(fileName))
    , mSimulation(std::move(simulation))
    , mModulePath(std::move(modulePath))
{
}

void ChartBrokerEnvironment::SetUp()
{
    const std::string simulation = std::string(::testing::TempDir()) + mFileName;
    std::ofstream(simulation) << mSimulation;
    setenv("HUEMARO_SIMULATION", simulation.c_str(), 1);
    pointAtBroker(mModulePath.substr(0, mModulePath.rfind('/')));
}

void ChartBrokerEnvironment::TearDown()
{
    stopBroker();
}

void expectPatchReads(const MeasuredPatch& patch, const chartsim::Spectrum& expected, const std::string& where)
{
    ASSERT_EQ(patch.spectrum.size(), static_cast<size_t>(chartsim::kBands)) << where;
    for (int band = 0; band < chartsim::kBands; ++band)
        EXPECT_NEAR(patch.spectrum[band], expected[band], kSpectrumTolerance) << where << " band " << band;
    ASSERT_TRUE(patch.lab.has_value()) << where;
    const chartsim::Lab lab = chartsim::labD50(expected);
    EXPECT_NEAR((*patch.lab)[0], lab.L, kLabTolerance) << where;
    EXPECT_NEAR((*patch.lab)[1], lab.a, kLabTolerance) << where;
    EXPECT_NEAR((*patch.lab)[2], lab.b, kLabTolerance) << where;
}
