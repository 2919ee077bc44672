// The test's side of the simulated table.
#include "table_state.h"

#include <algorithm>

namespace vuiosim {

void reset()
{
    Session session;
    session.state() = seededState();
    session.save();
    session.file().clearCalls();
}

Table table()
{
    Session session;
    return session.state().table;
}

void setTable(const Table& table)
{
    Session session;
    session.state().table = table;
    session.save();
}

void setHeadMounted(const std::string& headSerial)
{
    Session session;
    session.state().table.headSerial = headSerial;
    session.save();
}

void setChart(const chartsim::Chart& chart)
{
    Session session;
    session.state().table.chart = chart;
    session.save();
}

void setRecognitionMisses(int scans)
{
    Session session;
    session.state().table.recognitionMisses = scans;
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

chartsim::Lab labOf(const chartsim::Spectrum& reflectance)
{
    return chartsim::labD50(reflectance);
}

} // namespace vuiosim
