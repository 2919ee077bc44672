// The test's side of the simulated table.
#include "table_state.h"

#include "chartsim/SdkControls.h"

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

chartsim::Lab labOf(const chartsim::Spectrum& reflectance)
{
    return chartsim::labD50(reflectance);
}

} // namespace vuiosim
