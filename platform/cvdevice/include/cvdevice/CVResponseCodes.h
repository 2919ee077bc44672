/* Response codes: the code a plug-in answers a command with (0 success), one
 * vocabulary for the plug-ins that answer and the clients that read them.
 *
 * Verdicts have a meaning of their own: the framework's (the command
 * dispatcher's and the plug-in base class's) and the device classes' own
 * refusals. Device errors are what an instrument library's error number
 * becomes through the plug-in's table; where the libraries agree on what the
 * code means it has a name that says so, the others carry their number and
 * mean what the instrument's library meant.
 *
 * Every code has a short English description for a response that carries no
 * text of its own.
 */
#ifndef CVDEVICE_CVRESPONSECODES_H
#define CVDEVICE_CVRESPONSECODES_H

#include "CVBase.h"

/* X(name, code, description) for every verdict. */
#define CV_RESPONSE_VERDICTS(X)                                                                                        \
    X(kCVResponseSuccess, 0, "")                                                                                       \
    /* The framework's */                                                                                              \
    X(kCVResponseNotImplemented, -1, "The device does not implement this operation")                                   \
    X(kCVResponseLockedByAnotherClient, -1022, "Another program holds the instrument's lock")                          \
    X(kCVResponseMeasurementCancelled, -1023, "The measurement was cancelled")                                         \
    X(kCVResponseModeChangeWhileCalibrating, 8, "The mode cannot change while the instrument calibrates")              \
    X(kCVResponseNotCalibrated, 11, "The instrument is not calibrated")                                                \
    X(kCVResponseSoftwareMeasurementUnavailable, 13, "In this mode the instrument measures from its own button only")  \
    X(kCVResponseCommandNotHandled, 15, "The device does not handle this command")                                     \
    X(kCVResponseNotCalibratedNoButtonCalibration, 47,                                                                 \
      "The instrument is not calibrated, and it does not calibrate on a button press")                                 \
    /* The device classes' own */                                                                                      \
    X(kCVResponseModeChangeRefused, 4, "The instrument's mode cannot be changed now")                                  \
    X(kCVResponseCalibrateWhileMeasuring, 5, "The instrument cannot calibrate while it measures")                      \
    X(kCVResponseMeasureWhileMeasuring, 6, "A measurement is running already")                                         \
    X(kCVResponseUnsupportedMode, 7, "The instrument has no such mode, or cannot measure in it")                       \
    X(kCVResponseInvalidChart, 22, "The chart is empty or does not fit the instrument")                                \
    X(kCVResponseBusyScanning, 23, "A chart scan is running")                                                          \
    X(kCVResponseNoHead, 35, "No measuring head is mounted")

/* X(name, code, description) for every device error. */
#define CV_RESPONSE_DEVICE_ERRORS(X)                                                                                   \
    X(kCVResponseNotConnected, 1, "The instrument is not connected")                                                   \
    X(kCVResponseDeviceGone, 2, "The instrument is gone")                                                              \
    X(kCVResponseRefused, 3, "The instrument refused the request")                                                     \
    X(kCVResponseInvalidArgument, 9, "The instrument refused an argument")                                             \
    X(kCVResponseUnsupported, 10, "The instrument does not offer this")                                                \
    X(kCVResponseSdkError, 14, "The instrument's library failed")                                                      \
    X(kCVResponseInvalidValue, 25, "The instrument refused a value")                                                   \
    X(kCVResponseWrongMode, 26, "The instrument is in the wrong mode for this")                                        \
    X(kCVResponseNotReady, 29, "The instrument is not ready")                                                          \
    X(kCVResponseDialPosition, 30, "The instrument's dial is in the wrong position for this")                          \
    X(kCVResponseNoChart, 40, "No chart is in the instrument")                                                         \
    X(kCVResponseNotPrescanned, 41, "The chart needs a pre-scan first")                                                \
    X(kCVResponseLibraryUnusable, 56, "The instrument's library cannot be used")                                       \
    X(kCVResponseNoReading, 57, "The instrument could not take a reading")                                             \
    CV_RESPONSE_NUMBERED_DEVICE_ERRORS(X)

/* Builds one device-error entry from a bare number. ## pastes the number onto the name and # turns
   it into a literal that joins its neighbours, so CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 16) hands X
   kCVResponseDeviceError16, 16 and "The instrument failed (error 16)". The number must be a plain
   integer token, since it becomes part of an identifier. CV_RESPONSE_DEVICE_ERRORS uses these
   macros before they are defined, which works because a macro body is expanded only where the
   macro is used. */
#define CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, n) X(kCVResponseDeviceError##n, n, "The instrument failed (error " #n ")")
/* The numbered device errors, ascending, expanded at the end of CV_RESPONSE_DEVICE_ERRORS, so any
   X given to that list receives these entries too. Each code appears once across the verdicts, the
   named device errors and this list. An enum accepts two names with one value without complaint,
   so a repeated number would only show where the lists are expanded into something that rejects
   repeats, such as the case labels of a switch. Codes 12, 17, 18, 21, 48 and 50 to 53 appear in no
   list. */
#define CV_RESPONSE_NUMBERED_DEVICE_ERRORS(X)                                                                          \
    CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 16)                                                                           \
    CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 19)                                                                           \
    CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 20)                                                                           \
    CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 24)                                                                           \
    CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 27)                                                                           \
    CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 28)                                                                           \
    CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 31)                                                                           \
    CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 32)                                                                           \
    CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 33)                                                                           \
    CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 34)                                                                           \
    CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 36)                                                                           \
    CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 37)                                                                           \
    CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 38)                                                                           \
    CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 39)                                                                           \
    CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 42)                                                                           \
    CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 43)                                                                           \
    CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 44)                                                                           \
    CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 45)                                                                           \
    CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 46)                                                                           \
    CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 49)                                                                           \
    CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 54)                                                                           \
    CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 55)                                                                           \
    CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 58)                                                                           \
    CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 59)                                                                           \
    CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 60)                                                                           \
    CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 61)                                                                           \
    CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 62)                                                                           \
    CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 63)                                                                           \
    CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 64)                                                                           \
    CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 65)                                                                           \
    CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 66)                                                                           \
    CV_RESPONSE_NUMBERED_DEVICE_ERROR(X, 67)

/* Only the enum and the two function declarations fall inside the C linkage block. The X-macro
   lists above are plain preprocessor text without linkage, so a source file can expand them with
   an X of its own, for instance to build a table of descriptions or a set of case labels. */
CV_EXTERN_C_BEGIN

#define CV_RESPONSE_CODE_ENUMERATOR(name, code, description) name = code,
enum CVResponseCode {
    /* Each entry becomes name = code, with the description dropped: X(kCVResponseNotCalibrated,
       11, ...) yields kCVResponseNotCalibrated = 11,. Every enumerator gets an explicit value, so
       the order of the lists does not change any number, and the comma after the last entry is
       allowed in C99 and C++11. With -1, -1022 and -1023 among the codes, the enum needs a signed
       type, and the int32_t the functions below take holds every listed code. The helper macro is
       undefined right after, so its name does not reach files that include this header. */
    CV_RESPONSE_VERDICTS(CV_RESPONSE_CODE_ENUMERATOR) CV_RESPONSE_DEVICE_ERRORS(CV_RESPONSE_CODE_ENUMERATOR)
};
#undef CV_RESPONSE_CODE_ENUMERATOR

/* The code's description (a constant string); null for a code not listed. */
CV_EXPORT const char* CVResponseCodeGetDescription(int32_t code);
/* True for a device error: an instrument library's error passed on, whose own
 * text (the library's last error) says more than the description. */
CV_EXPORT bool CVResponseCodeIsDeviceError(int32_t code);

CV_EXTERN_C_END

#endif
