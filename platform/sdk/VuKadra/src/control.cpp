// The test's side of the simulated chart reader.
#include "reader_state.h"

#include "chartsim/SdkControls.h"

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
    chartsim::injectFaultIn<Session>(function, status, times);
}

void injectException(const std::string& function, int times)
{
    chartsim::injectExceptionIn<Session>(function, times);
}

void clearFaults()
{
    chartsim::clearFaultsIn<Session>();
}

void holdCalls(const std::string& function)
{
    chartsim::holdCallsIn<Session>(function);
}

bool waitForHeldCall(const std::string& function, int timeoutMs)
{
    return chartsim::waitForHeldCall(kStateName, function, timeoutMs);
}

void releaseCalls(const std::string& function)
{
    chartsim::releaseCallsIn<Session>(function);
}

std::vector<chartsim::CallRecord> callLog()
{
    return chartsim::callLogIn<Session>();
}

void clearCallLog()
{
    chartsim::clearCallLogIn<Session>();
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
