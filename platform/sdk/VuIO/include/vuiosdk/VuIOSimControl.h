// Control interface of the simulated scanning table, for tests.
//
// The state lives in files under $XDG_RUNTIME_DIR/huemaro-sdk/ (vuio-*) so
// that a test steers the SDK inside a plug-in host process the same way as one
// in its own process: the table, the head, the chart on it, faults, gates and
// the log of SDK calls.
#ifndef VUIOSDK_VUIOSIMCONTROL_H
#define VUIOSDK_VUIOSIMCONTROL_H

#include "chartsim/Chart.h"
#include "chartsim/SdkState.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vuiosim {

struct Table {
    bool attached = false; // a table answers VU_IsTableConnected
    std::string path;      // its device identifier: the hardware path
    std::string serial;
    std::string headSerial;  // the mounted head's serial; empty: no head
    double x = 0.0, y = 0.0; // head position
    double homeX = 0.0, homeY = 0.0;
    double maxX = 600.0, maxY = 450.0; // travel: 0..max on each axis
    // Strips scanned faster than this recognise no patch.
    int maxRecognitionSpeed = 2000;
    // The next this many strip scans miss their last patch.
    int recognitionMisses = 0;
    // Standard deviation of the reflectance noise of every sample.
    double noise = 0.002;
    bool calibrated = false;
    std::map<std::string, std::string> options; // the SDK's option texts
    std::optional<chartsim::Chart> chart;       // the chart lying on the table
};

// Forgets every change: the table of the simulation file (its first "VuIO"
// instrument and the chart declared for it), no faults, no gates, an empty
// call log.
void reset();
Table table();
void setTable(const Table& table);

void setHeadMounted(const std::string& headSerial); // empty: the head is removed
void setChart(const chartsim::Chart& chart);
void setRecognitionMisses(int scans);

// Makes the SDK function (its exact name, e.g. "VU_Scan") return status, or
// throw VUSDK::Exception, once or on every call (-1) until clearFaults.
void injectFault(const std::string& function, int status, int times = 1);
void injectException(const std::string& function, int times = 1);
void clearFaults();

// Gates: calls of the function wait at their start until releaseCalls.
void holdCalls(const std::string& function);
bool waitForHeldCall(const std::string& function, int timeoutMs);
void releaseCalls(const std::string& function);

std::vector<chartsim::CallRecord> callLog();
void clearCallLog();

// The Lab the head reports for a reflectance spectrum.
chartsim::Lab labOf(const chartsim::Spectrum& reflectance);

} // namespace vuiosim

#endif
