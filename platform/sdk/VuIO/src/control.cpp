// The test's side of the simulated table.
// The controls that every chart SDK declares alike are chartsim's.
#include "table_state.h"

#include "chartsim/SdkControls.h"

namespace vuiosim {

CHARTSIM_CONTROLS(Session)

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

chartsim::Lab labOf(const chartsim::Spectrum& reflectance)
{
    return chartsim::labD50(reflectance);
}

} // namespace vuiosim
