// The test's side of the simulated chart reader.
#include "reader_state.h"

#include <algorithm>

namespace vukadrasim {

void reset()
{
    Session session;
    session.state() = seededState();
    session.save();
    session.file().clearCalls();
}

Reader reader()
{
    Session session;
    return session.state().reader;
}

void setReader(const Reader& reader)
{
    Session session;
    session.state().reader = reader;
    session.save();
}

void insertChart(const chartsim::Chart& chart)
{
    Session session;
    session.state().reader.chart = chart;
    session.state().reader.chartInserted = true;
    session.state().reader.prescanned = false;
    session.save();
}

void removeChart()
{
    Session session;
    session.state().reader.chartInserted = false;
    session.state().reader.prescanned = false;
    session.save();
}

void injectFault(const std::string& function, int status, int times)
{
    Session session;
    session.state().controls.faults.push_back({function, status, false, times});
    session.save();
}

void injectException(const std::string& function, int times)
{
    Session session;
    session.state().controls.faults.push_back({function, 0, true, times});
    session.save();
}

void clearFaults()
{
    Session session;
    session.state().controls.faults.clear();
    session.save();
}

void holdCalls(const std::string& function)
{
    Session session;
    if (!session.state().controls.findGate(function))
        session.state().controls.gates.push_back({function, false});
    session.save();
}

bool waitForHeldCall(const std::string& function, int timeoutMs)
{
    return chartsim::waitForHeldCall(kStateName, function, timeoutMs);
}

void releaseCalls(const std::string& function)
{
    Session session;
    auto& gates = session.state().controls.gates;
    gates.erase(
        std::remove_if(gates.begin(), gates.end(), [&](const chartsim::Gate& g) { return g.function == function; }),
        gates.end());
    session.save();
}

std::vector<chartsim::CallRecord> callLog()
{
    Session session;
    return session.file().calls();
}

void clearCallLog()
{
    Session session;
    session.file().clearCalls();
}

chartsim::Spectrum underM2(const chartsim::Spectrum& reflectance)
{
    // Without UV the optical brighteners stay dark: the shortest bands read lower.
    chartsim::Spectrum result = reflectance;
    for (int band = 0; band < 5; ++band)
        result[band] *= 0.8 + 0.04 * band;
    return result;
}

chartsim::Lab labOf(const chartsim::Spectrum& reflectance)
{
    return chartsim::labD50(reflectance);
}

} // namespace vukadrasim
