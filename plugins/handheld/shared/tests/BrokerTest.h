#pragma once

// What the broker tests of the handheld plug-ins share: the broker started
// for the plug-in module's folder, the SDK calls counted in a simulation's
// call log, and a measured colour read back as the light it stands for.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "BrokerClient.h"
#include "sim/spectra.h"
#include "simkit/shared_state.h"

// Starts the broker before the first test, with the folder of the plug-in
// module as its plug-in folder, and stops it after the last.
class BrokerEnvironment : public ::testing::Environment {
public:
    BrokerEnvironment(std::string module, std::string simulation)
        : mModule(std::move(module))
        , mSimulation(std::move(simulation))
    {
    }
    void SetUp() override { useBroker(mModule.substr(0, mModule.rfind('/')), mSimulation); }
    void TearDown() override { stopBroker(); }

private:
    std::string mModule;
    std::string mSimulation;
};

// The calls of the SDK function in the log; with a path, only those for that instrument.
inline std::size_t callsIn(const std::vector<simkit::CallRecord>& log, const std::string& function,
                           const std::string& path = std::string())
{
    return static_cast<std::size_t>(std::count_if(log.begin(), log.end(), [&](const simkit::CallRecord& call) {
        return call.function == function && (path.empty() || call.path == path);
    }));
}

// The bands of a spectral colour.
inline huemaro::sim::Spectrum spectrumOf(const Colour& colour)
{
    huemaro::sim::Spectrum spectrum{};
    EXPECT_EQ(colour.values.size(), spectrum.size());
    std::copy_n(colour.values.begin(), std::min(colour.values.size(), spectrum.size()), spectrum.begin());
    return spectrum;
}

// The emitted spectrum integrates to the light of the screen.
inline void expectScreenLight(const Colour& spectral, const huemaro::sim::Xyz& screen)
{
    const huemaro::sim::Xyz emitted = huemaro::sim::emittedXyz(spectrumOf(spectral));
    EXPECT_NEAR(emitted.X, screen.X, 1e-4 * screen.Y);
    EXPECT_NEAR(emitted.Y, screen.Y, 1e-4 * screen.Y);
    EXPECT_NEAR(emitted.Z, screen.Z, 1e-4 * screen.Y);
}
