// The test's side of the simulated chart reader.
// The controls that every chart SDK declares alike are chartsim's.
#include "reader_state.h"

#include "chartsim/SdkControls.h"

namespace vukadrasim {

CHARTSIM_CONTROLS(Session)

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
