// The scanning table's SDK: a C interface over a simulated table that carries
// a spectrophotometer head over a printed chart. The SDK serves one table and
// takes no device handle; its options are process-wide text. Every call but
// the option read and the handler registration returns a status (0 = success,
// VuStatus below). Any call may also throw VUSDK::Exception.
#ifndef VUIOSDK_OCULENIO_H
#define VUIOSDK_OCULENIO_H

#ifdef __cplusplus
#include <stdexcept>
#include <string>
extern "C" {
#endif

// Status numbers the simulated SDK returns by itself; a test can make any
// call return any other number through the control interface.
enum VuStatus {
    VU_SUCCESS = 0,
    VU_ERR_NO_TABLE = 3,          // no table answers
    VU_ERR_UNSUPPORTED = 8,       // colour space or mode the head does not offer
    VU_ERR_INVALID_ARGUMENT = 10, // position outside the table, bad sample index, null pointer
    VU_ERR_WRONG_MODE = 12,       // the call needs the other measurement mode
    VU_ERR_NO_HEAD = 100,         // no head is mounted in the table
    VU_WARN_TABLE_IDLE = 100      // VU_IsTableConnected: a table answers, idle
};

// Number of spectral values per sample: 380 nm to 730 nm in 10 nm steps.
#define VU_SPECTRUM_SIZE 36

// Event numbers the handler receives; other numbers are to be ignored.
#define VU_EVENT_BUTTON 0

typedef void (*VU_EventHandler)(int event);

int VU_Calibrate(void);
int VU_TriggerMeasurement(void);
int VU_GetNumberOfAvailableSamples(void);
int VU_GetSpectrum(float* spectrum, int sampleIndex);
// L*, a*, b* (the only colour space offered: "ColorSpaceDescription.Type"
// "CIELab", "Colorimetric.Illumination" "D50", "Colorimetric.Observer" "TwoDegree").
int VU_GetTriStimulus(float* values, int sampleIndex);
int VU_SetOption(const char* key, const char* value);
// The option's text (valid until the next read of the same key in this
// process), or null for an option the SDK does not know.
const char* VU_GetOption(const char* key);
// Registers the handler (null unregisters); it runs on an SDK thread.
void VU_SetEventHandler(VU_EventHandler handler);
int VU_GetPosition(float* x, float* y);
int VU_SetPosition(float x, float y);
int VU_GoToHomePosition(void);
// Scans the strip from (x0, y0) to (x1, y1); the patches recognised on it
// become the available samples, in the order met.
int VU_Scan(float x0, float y0, float x1, float y1);
// 0 or VU_WARN_TABLE_IDLE when a table answers.
int VU_IsTableConnected(void);

#ifdef __cplusplus
}

namespace VUSDK {
// What the SDK throws when it fails inside (the simulation throws it when a
// test injects it).
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& what)
        : std::runtime_error(what)
    {
    }
};
} // namespace VUSDK
#endif

#endif
