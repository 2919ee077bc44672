// The handheld spectrophotometer's SDK, simulated over the simulation file
// (README.md). Every function is safe to call from any thread; texts it
// returns stay valid until the same option is read again in this process.
#ifndef VUPROSDK_VUPROSDK_H
#define VUPROSDK_VUPROSDK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t VU_DeviceHandle;

// Event numbers of the device event handler.
#define VU_EVENT_BUTTON_PRESSED 1

// Status numbers; 0 is success.
#define VU_SUCCESS 0
#define VU_ERR_NO_DEVICE 2           // the handle's instrument is not attached (any more)
#define VU_ERR_NOT_OPEN 12           // the device is not open
#define VU_ERR_NOT_CALIBRATED 13     // the measurement mode is not calibrated
#define VU_ERR_NOTHING_TO_MEASURE 16 // no display, surface or light under the instrument
#define VU_ERR_NO_MEASUREMENT 17     // no measurement, or no such sample
#define VU_ERR_INVALID_ARGUMENT 18   // a null pointer or a colorimetric setting it cannot give
#define VU_ERR_READ_ONLY 51          // the option cannot be written
#define VU_ERR_INVALID_VALUE 60      // a value the option does not take
#define VU_ERR_INTERNAL 66           // the simulation or its state cannot be used

typedef void (*VU_DeviceEventHandler)(VU_DeviceHandle device, int event, void* context);

// The attached instruments: *handles points to *count handles, valid until the next call.
int VU_GetDevices(const VU_DeviceHandle** handles, int* count);
int VU_OpenDevice(VU_DeviceHandle device);
void VU_CloseDevice(VU_DeviceHandle device);
// An option's text; null for an option the instrument does not have.
const char* VU_GetOptionD(VU_DeviceHandle device, const char* key);
int VU_SetOption(VU_DeviceHandle device, const char* key, const char* value);
// "LastErrorText", "LastErrorNumber": of the last failed call in this process.
const char* VU_GetGlobalOptionD(const char* key);
// "Reset" "All": closes every device and forgets the measurements.
void VU_SetGlobalOption(const char* key, const char* value);
// One handler for every open device, called on a thread of the SDK; null unregisters.
void VU_RegisterDeviceEventHandler(VU_DeviceEventHandler handler, void* context);
// Calibrates the current measurement mode.
int VU_Calibrate(VU_DeviceHandle device);
int VU_TriggerMeasurement(VU_DeviceHandle device);
// Samples of the last measurement under the current "ResultIndexKey".
int VU_GetNumberOfAvailableSamples(VU_DeviceHandle device);
// 36 values, 380 to 730 nm in 10 nm steps, of one sample.
int VU_GetSpectrum(VU_DeviceHandle device, float* spectrum, int sample);
// L*, a*, b* of one sample in the colorimetric settings.
int VU_GetTriStimulus(VU_DeviceHandle device, float* values, int sample);

#ifdef __cplusplus
}
#endif

#endif
