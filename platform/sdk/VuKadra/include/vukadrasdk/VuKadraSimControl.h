// Control interface of the simulated chart reader, for tests. The state lives
// in files under $XDG_RUNTIME_DIR/huemaro-sdk/ (vukadra-*), so a test steers
// the SDK inside a plug-in host process: the instrument, the chart in it,
// faults, gates and the log of SDK calls.
#ifndef VUKADRASDK_VUKADRASIMCONTROL_H
#define VUKADRASDK_VUKADRASIMCONTROL_H

#include "chartsim/Chart.h"
#include "chartsim/SdkState.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vukadrasim {

struct Reader {
    bool attached = true; // the instrument answers
    std::string path;     // its device identifier: the hardware path
    std::string serial;
    bool chartInserted = false; // a chart lies in the instrument
    bool prescanned = false;
    int nextRow = 0;       // first row of the next pair to measure
    std::string barcode;   // of the chart; empty: none
    int largeFormat = 300; // option "24034"
    double noise = 0.002;  // standard deviation of the reflectance noise
    std::map<std::string, std::string> options;
    std::optional<chartsim::Chart> chart;
};

// Forgets every change: the reader of the simulation file (its first
// "VuKadra" instrument, with the chart declared for it inserted), no faults,
// no gates, an empty call log.
void reset();
Reader reader();
void setReader(const Reader& reader);
void insertChart(const chartsim::Chart& chart);
void removeChart();

void injectFault(const std::string& function, int status, int times = 1);
void injectException(const std::string& function, int times = 1);
void clearFaults();

void holdCalls(const std::string& function);
bool waitForHeldCall(const std::string& function, int timeoutMs);
void releaseCalls(const std::string& function);

std::vector<chartsim::CallRecord> callLog();
void clearCallLog();

// What the instrument reads under the second illumination (M2: no UV), and
// the Lab of a reflectance.
chartsim::Spectrum underM2(const chartsim::Spectrum& reflectance);
chartsim::Lab labOf(const chartsim::Spectrum& reflectance);

} // namespace vukadrasim

#endif
