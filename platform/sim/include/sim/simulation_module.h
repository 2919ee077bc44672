// The C interface of the simulation module, "huemaro-simulation.so".
//
// Programs never link the simulation: when HUEMARO_SIMULATION names a file, the
// layers that stand in for hardware (the engine's displays and video card, the
// device framework's hardware manager) load this module at run time through
// sim/module_loader.h and ask it what the simulated machine has.
//
// Every call answers for the simulation named by HUEMARO_SIMULATION, loaded once
// per process. Strings handed out stay valid while the process runs. Calls that
// can fail write a message of at most `size` bytes (terminated) into `message`.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Raised whenever a call or a structure below changes meaning.
#define HSIM_MODULE_VERSION 1

#define HSIM_RAMP_SIZE 256

typedef struct HsimDisplay {
    const char* name;       // what the EDID monitor descriptor would give
    const char* output;     // the X output it stands for
    const char* hardwareId; // EDID manufacturer and product code
    int x, y, width, height;
    int primary;
} HsimDisplay;

typedef struct HsimInstrument {
    const char* kind; // the SDK it stands behind
    const char* serial;
    const char* hardwarePath;
    int attached;
} HsimInstrument;

typedef int (*HsimVersionFunction)(void);
// 1 when a simulation is named and loads, 0 when HUEMARO_SIMULATION is unset or
// empty, -1 with a message when the file cannot be used.
typedef int (*HsimOpenFunction)(char* message, size_t size);
typedef int (*HsimDisplayCountFunction)(void);
typedef int (*HsimInstrumentCountFunction)(void);
// 0, or -1 for an index out of range (or no simulation open).
typedef int (*HsimDisplayFunction)(int index, HsimDisplay* display);
typedef int (*HsimInstrumentFunction)(int index, HsimInstrument* instrument);
// The instrument's kind-specific option `key`, or null when it has none.
typedef const char* (*HsimInstrumentOptionFunction)(int index, const char* key);
// The display's ramp on the virtual card, red, green and blue, HSIM_RAMP_SIZE entries
// each; 0, or -1 with a message.
typedef int (*HsimReadRampFunction)(int display, uint16_t* ramp, char* message, size_t size);
typedef int (*HsimWriteRampFunction)(int display, const uint16_t* ramp, char* message, size_t size);

// The names the module exports, one per function type above.
#define HSIM_VERSION_SYMBOL "hsim_module_version"
#define HSIM_OPEN_SYMBOL "hsim_open"
#define HSIM_DISPLAY_COUNT_SYMBOL "hsim_display_count"
#define HSIM_DISPLAY_SYMBOL "hsim_display"
#define HSIM_INSTRUMENT_COUNT_SYMBOL "hsim_instrument_count"
#define HSIM_INSTRUMENT_SYMBOL "hsim_instrument"
#define HSIM_INSTRUMENT_OPTION_SYMBOL "hsim_instrument_option"
#define HSIM_READ_RAMP_SYMBOL "hsim_read_ramp"
#define HSIM_WRITE_RAMP_SYMBOL "hsim_write_ramp"

// The module's definitions of the functions above, under those names. Nothing
// links them: the loader finds them with dlsym.
int hsim_module_version(void);
int hsim_open(char* message, size_t size);
int hsim_display_count(void);
int hsim_display(int index, HsimDisplay* display);
int hsim_instrument_count(void);
int hsim_instrument(int index, HsimInstrument* instrument);
const char* hsim_instrument_option(int index, const char* key);
int hsim_read_ramp(int display, uint16_t* ramp, char* message, size_t size);
int hsim_write_ramp(int display, const uint16_t* ramp, char* message, size_t size);

#ifdef __cplusplus
}
#endif
