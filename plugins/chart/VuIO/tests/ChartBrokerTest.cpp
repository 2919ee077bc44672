/*
 * Provides a gtest global environment for the broker tests and a shared patch check. Before any
 * test, SetUp writes the simulation text to a file in gtest's temporary folder and exports the
 * variables that route the client through cvdeviced and direct it to the plug-in's folder. After
 * the last test, TearDown reads the broker's process id from its lock file in the runtime folder,
 * sends it SIGTERM and removes its socket. expectPatchReads compares every band and the D50 Lab of
 * a read patch against an expected spectrum.
 */
#include "ChartBrokerTest.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <utility>

namespace {

std::string runtimeFile(const char* name)
{
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    // If XDG_RUNTIME_DIR is unset, the path falls back to the root folder, e.g. "/cvdeviced.lock".
    return std::string(folder ? folder : "") + "/" + name;
}

} // namespace

ChartBrokerEnvironment::ChartBrokerEnvironment(std::string fileName, std::string simulation, std::string modulePath)
    : mFileName(std::move(fileName))
    , mSimulation(std::move(simulation))
    , mModulePath(std::move(modulePath))
{
}

void ChartBrokerEnvironment::SetUp()
{
    // gtest's TempDir ends with a separator, so the file name is appended directly.
    const std::string simulation = std::string(::testing::TempDir()) + mFileName;
    std::ofstream(simulation) << mSimulation;
    setenv("HUEMARO_SIMULATION", simulation.c_str(), 1);
    setenv("CVDEVICE_TRANSPORT", "broker", 1);
    setenv("CVDEVICE_BROKER_PROGRAM", CVDEVICED_PROGRAM, 1);
    setenv("CVDEVICE_HOST_PROGRAM", CVDEVICEHOST_PROGRAM, 1);
    // Only the folder of the module is passed, e.g. "/x/build/VuIO.so" gives "/x/build". A path
    // with no '/' is passed whole.
    setenv("CVDEVICE_PLUGIN_PATH", mModulePath.substr(0, mModulePath.rfind('/')).c_str(), 1);
}

void ChartBrokerEnvironment::TearDown()
{
    std::ifstream lock(runtimeFile("cvdeviced.lock"));
    long pid = 0;
    // A pid of 0 or less is skipped, because kill with 0 would signal the whole process group.
    if (lock >> pid && pid > 0)
        kill(static_cast<pid_t>(pid), SIGTERM);
    unlink(runtimeFile("cvdeviced.socket").c_str());
}

void expectPatchReads(const MeasuredPatch& patch, const chartsim::Spectrum& expected, const std::string& where)
{
    // ASSERT stops this check early, so a spectrum that is too short is never indexed by band.
    ASSERT_EQ(patch.spectrum.size(), static_cast<size_t>(chartsim::kBands)) << where;
    for (int band = 0; band < chartsim::kBands; ++band)
        EXPECT_NEAR(patch.spectrum[band], expected[band], kSpectrumTolerance) << where << " band " << band;
    // The Lab values are only dereferenced after this check has confirmed they are present.
    ASSERT_TRUE(patch.lab.has_value()) << where;
    const chartsim::Lab lab = chartsim::labD50(expected);
    EXPECT_NEAR((*patch.lab)[0], lab.L, kLabTolerance) << where;
    EXPECT_NEAR((*patch.lab)[1], lab.a, kLabTolerance) << where;
    EXPECT_NEAR((*patch.lab)[2], lab.b, kLabTolerance) << where;
}
