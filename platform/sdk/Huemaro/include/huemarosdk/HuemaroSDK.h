// The dial spectrophotometer's SDK, simulated over the simulation file
// (README.md). The SDK serves one instrument: the first attached one. Every
// function is safe to call from any thread; texts it returns stay valid until
// the same option is read again in this process.
#ifndef HUEMAROSDK_HUEMAROSDK_H
#define HUEMAROSDK_HUEMAROSDK_H

#ifdef __cplusplus
extern "C" {
#endif

// Event numbers of the event callback.
#define MARO_EVENT_BUTTON_PRESSED 0
#define MARO_EVENT_DIAL_TURNED 2

// Button codes: a press with the dial at the calibration tile asks for a
// calibration, any other press for a measurement.
#define MARO_BUTTON_CALIBRATE 2001
#define MARO_BUTTON_MEASURE 2000

// Status numbers; 0 is success.
#define MARO_SUCCESS 0
#define MARO_ERR_NOT_CONNECTED 2      // no instrument attached (any more)
#define MARO_ERR_DIAL_POSITION 5      // the dial stands where the call cannot be done
#define MARO_ERR_NOT_CALIBRATED 6     // the measurement mode is not calibrated
#define MARO_ERR_NOTHING_TO_MEASURE 7 // no display, surface or light under the instrument
#define MARO_ERR_NO_SAMPLE 8          // no measurement, or no such sample
#define MARO_ERR_INVALID_VALUE 9      // a value the option does not take
#define MARO_ERR_READ_ONLY 11         // the option cannot be written
#define MARO_ERR_INVALID_ARGUMENT 13  // a null pointer
#define MARO_ERR_INTERNAL 15          // the simulation or its state cannot be used

typedef void (*MARO_EventCallback)(int event, int detail, void* context);

// Calibrates the current measurement mode; the dial must stand at "WhiteTile".
int MARO_Calibrate(void);
int MARO_GetNumberOfSamples(void);
// An option's text; null for an option the instrument does not have.
const char* MARO_GetOption(const char* key);
int MARO_GetButtonCode(void);
// 36 values, 380 to 730 nm in 10 nm steps, of one sample.
int MARO_GetSpectrum(float* values, int sample);
// L*, a*, b* of one sample in the colorimetric settings.
int MARO_GetTriStimulus(float* values, int sample);
// 0 when an instrument is attached.
int MARO_IsConnected(void);
int MARO_SetOption(const char* key, const char* value);
int MARO_TriggerMeasurement(void);
// One callback, called on a thread of the SDK.
void MARO_RegisterEventCallback(MARO_EventCallback callback, void* context);
void MARO_UnregisterEventCallback(MARO_EventCallback callback);

#ifdef __cplusplus
}
#endif

#endif
