// The chart reader's SDK: a C interface over a simulated chart-reading
// spectrophotometer. A chart is inserted, pre-scanned (which recognises its
// geometry) and then measured two rows at a time; each pair is read under two
// illuminations ("IlluminationMode" "0": M0, "1": M2, chosen by the option at
// read time). The SDK serves one instrument; options are process-wide text.
// Statuses: 0 = success (KadraStatus below). Any call may throw
// KADRASDK::Exception.
#ifndef VUKADRASDK_OCULEN_KADRA_H
#define VUKADRASDK_OCULEN_KADRA_H

#ifdef __cplusplus
#include <stdexcept>
#include <string>
extern "C" {
#endif

enum KadraStatus {
    KADRA_SUCCESS = 0,
    KADRA_ERR_NOT_CONNECTED = 1,     // no instrument answers
    KADRA_ERR_INVALID_ARGUMENT = 10, // row or column outside the measured pair, null pointer
    KADRA_ERR_NO_CHART = 5,          // no chart in the instrument
    KADRA_ERR_NOT_PRESCANNED = 6,    // measuring needs a pre-scan; every row pair was measured
    KADRA_ERR_UNSUPPORTED = 8        // colour space not offered
};

#define KADRA_SPECTRUM_SIZE 36 // 380 nm to 730 nm in 10 nm steps

int KADRA_IsConnected(void);
// The option's text (valid until the next read of the same key in this
// process); null for the device identifier of an absent instrument.
const char* KADRA_GetOption(const char* key);
int KADRA_SetOption(const char* key, const char* value);
int KADRA_MoveHome(void);
int KADRA_TriggerPreScan(void);
// 0 when a chart is in the instrument.
int KADRA_IsChartLoaded(void);
// The chart's barcode; null when it has none or nothing was pre-scanned.
const char* KADRA_GetBarcode(void);
// Measures the next row pair of the pre-scanned chart.
int KADRA_TriggerMeasurement(int reserved);
int KADRA_GetSpectrum(float* spectrum, int row, int column);
// L*, a*, b* under D50, 2 degree observer (the only colour space offered).
int KADRA_GetTriStimulus(float* values, int row, int column);

#ifdef __cplusplus
}

namespace KADRASDK {
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& what)
        : std::runtime_error(what)
    {
    }
};
} // namespace KADRASDK
#endif

#endif
