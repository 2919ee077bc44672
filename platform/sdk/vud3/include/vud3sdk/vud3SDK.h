// The display colorimeter's SDK: a C interface over a simulated instrument.
//
// Every call returns a status (0 = success, vud3Status below), except
// vud3GetNumberOfDevices. A handle is the 32-bit value vud3GetDeviceHandle
// delivers; it stays valid until vud3Destroy. Memory the SDK hands out
// (calibration entries and lists) stays the SDK's.
#ifndef VUD3SDK_VUD3SDK_H
#define VUD3SDK_VUD3SDK_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t vud3Handle;

// Status numbers the simulated SDK returns by itself; a test can make any
// call return any other number through the control interface.
enum vud3Status {
    VUD3_SUCCESS = 0,
    VUD3_ERR_NOT_INITIALIZED = -101,  // library used before vud3Initialize
    VUD3_ERR_NO_DEVICE = -102,        // no device at this index, or it is gone
    VUD3_ERR_NOT_SUPPORTED = -504,    // call not available for this device
    VUD3_ERR_INVALID_ARGUMENT = -505, // value out of range, foreign entry pointer
    VUD3_WARN_ALREADY_OPEN = -508,    // the device was open already (harmless)
    VUD3_ERR_NULL_POINTER = -509,     // an out-argument or buffer is null
    VUD3_ERR_DEVICE_NOT_OPEN = -510,  // call needs vud3DeviceQuickOpen first
    VUD3_ERR_CALIBRATION_NOT_FOUND = -517,
    VUD3_ERR_INVALID_HANDLE = -519,    // handle not delivered by this session
    VUD3_ERR_INTERNAL = -520,          // the simulation's files cannot be used
    VUD3_ERR_MEASUREMENT_FAILED = -600 // the sensor could not take a reading
};

// Sizes of the text buffers the caller passes or the records carry.
#define VUD3_DEVICE_PATH_SIZE 4096
#define VUD3_SERIAL_NUMBER_SIZE 255
#define VUD3_INFO_TEXT_SIZE 32

// Display measurement modes (vud3Get/SetMeasurementMode).
enum vud3MeasurementMode {
    VUD3_MODE_CRT = 0,
    VUD3_MODE_LCD = 1,
    VUD3_MODE_LCD_SIM = 2,
    VUD3_MODE_LCD_SEQ = 3,
    VUD3_MODE_CRT_FIXED = 4,
    VUD3_MODE_CRT_AUTO_DARK = 5,
    VUD3_MODE_LCD_SIM_FIXED = 6
};

// LED configurations (vud3SetLEDControl); other numbers behave as off.
enum vud3LEDConfig {
    VUD3_LED_OFF = 0,
    VUD3_LED_FLASH = 1,
    VUD3_LED_PULSE = 3
};

typedef struct vud3XYZ {
    double X, Y, Z; // cd/m2
} vud3XYZ;

typedef struct vud3AmbientReading {
    double lux;  // illuminance
    double x, y; // chromaticity
} vud3AmbientReading;

typedef struct vud3DeviceInfo {
    char productName[VUD3_INFO_TEXT_SIZE];
    uint16_t productType; // 1 VuDisplay 3, 2 Huemaro Display
    char firmwareVersion[VUD3_INFO_TEXT_SIZE];
    char firmwareDate[VUD3_INFO_TEXT_SIZE];
} vud3DeviceInfo;

// One stored calibration. The layout is fixed (offsets in the comments).
typedef struct vud3CalibrationEntry {
    int32_t source;        // 0: 0 factory, 1 generic CMF, 2 custom CMF,
                           //    3 generic display, 4 user supplied
    int64_t time;          // 8: seconds since 1970; fits in its low 32 bits
    char fileName[512];    // 16
    char displayName[64];  // 528
    char displayMfg[64];   // 592
    char displayModel[64]; // 656
    char internalKey[32];  // 720
    int16_t displayType;   // 752: 0 CMF ... 17 PLASMA
} vud3CalibrationEntry;

// Library lifetime. Destroy closes every device and invalidates all handles.
int vud3Initialize(void);
int vud3Destroy(void);

// Enumeration: the devices attached when the call is made.
unsigned int vud3GetNumberOfDevices(void);
int vud3GetDeviceHandle(unsigned int index, vud3Handle* handle);
int vud3FuncGetDevicePath(vud3Handle handle, char* buffer, unsigned int bufferSize);

// Opening and closing. QuickOpen makes the device usable; DeviceOpen also
// loads its stored settings and answers VUD3_WARN_ALREADY_OPEN when repeated.
int vud3DeviceQuickOpen(vud3Handle handle);
int vud3OverrideDeviceDefaults(int a, int b, int c);
int vud3DeviceOpen(vud3Handle handle);
int vud3SetSupportFilePath(vud3Handle handle, const char* path);
int vud3DeviceClose(vud3Handle handle);

// Identity. buffer holds at least VUD3_SERIAL_NUMBER_SIZE bytes.
int vud3GetSerialNumber(vud3Handle handle, char* buffer);
int vud3GetDeviceInfo(vud3Handle handle, vud3DeviceInfo* info);

// LED behaviour.
int vud3SetLEDControl(vud3Handle handle, int config, double offTime, double onTime, uint8_t repetition);
int vud3GetLEDControlSettings(vud3Handle handle, int* config, double* offTime, double* onTime, uint8_t* repetition);

// Diffuser arm: 0 away from the sensor, 1 over it.
int vud3ReadDiffuserPosition(vud3Handle handle, uint8_t* position);

// Measuring: emitted light of the screen, or ambient light.
int vud3MeasureXYZ(vud3Handle handle, vud3XYZ* xyz);
int vud3MeasureAmbient(vud3Handle handle, vud3AmbientReading* reading);

// Settings.
int vud3GetMeasurementMode(vud3Handle handle, int* mode);
int vud3SetMeasurementMode(vud3Handle handle, int mode);
int vud3GetIntegrationTime(vud3Handle handle, double* value);
int vud3SetIntegrationTime(vud3Handle handle, double value);
int vud3GetTargetLCDTime(vud3Handle handle, double* value);
int vud3SetTargetLCDTime(vud3Handle handle, double value);

// Stored calibrations. The list and its entries stay valid until the next
// vud3GetCalibrationList for the same device whose contents differ, or
// vud3Destroy. vud3SetCalibration takes one pointer of that list;
// vud3GetCalibration delivers the selected entry (null when none is).
int vud3GetCalibrationList(vud3Handle handle, int* count, vud3CalibrationEntry*** list);
int vud3SetCalibration(vud3Handle handle, const vud3CalibrationEntry* entry);
int vud3GetCalibration(vud3Handle handle, const vud3CalibrationEntry** entry);

#ifdef __cplusplus
}
#endif

#endif
