/* The framework's key constants: the words of commands, arguments, modes,
 * device identifiers and attributes that clients and plug-ins share.
 *
 * Each constant is a constant string (never freed, nothing to release) that
 * holds exactly the word shown beside it; the plug-ins use the same words as
 * literals. The constants are ready before any constructor of the program
 * runs, so global initialisers may read them.
 */
#ifndef CVDEVICE_CVKEYS_H
#define CVDEVICE_CVKEYS_H

#include "CVBase.h"

/* X(name, word) for every key constant. */
#define CV_KEY_CONSTANTS(X)                                                                                            \
    /* Default commands and notifications */                                                                           \
    X(kCVDeviceCommandGetCommands, "GetCommands")                                                                      \
    X(kCVDeviceCommandPoll, "Poll")                                                                                    \
    X(kCVDeviceCommandStatus, "Status")                                                                                \
    X(kCVDeviceCommandEnable, "Enable")                                                                                \
    X(kCVDeviceCommandDisable, "Disable")                                                                              \
    X(kCVDeviceCommandQuit, "Quit")                                                                                    \
    X(kCVDeviceCommandLock, "Lock")                                                                                    \
    X(kCVDeviceCommandUnlock, "Unlock")                                                                                \
    X(kCVDeviceCommandClearCalibration, "ClearCalibration")                                                            \
    X(kCVDeviceCommandCalibrate, "Calibrate")                                                                          \
    X(kCVDeviceCommandMeasure, "Measure")                                                                              \
    X(kCVDeviceCommandSetMode, "SetMode")                                                                              \
    X(kCVDeviceCommandSetAttribute, "SetAttribute")                                                                    \
    X(kCVDeviceCommandSetAttributes, "SetAttributes")                                                                  \
    X(kCVDeviceCommandCancelMeasure, "CancelMeasure")                                                                  \
    X(kCVDeviceCommandDieAQuickDeath, "DieAQuickDeath")                                                                \
    X(kCVDeviceCommandUnproxy, "__Unproxy__")                                                                          \
    X(kCVDeviceCommandBeginCalibrate, "BeginCalibrate")                                                                \
    X(kCVDeviceCommandBeginMeasure, "BeginMeasure")                                                                    \
    /* Device-specific commands */                                                                                     \
    X(kCVDeviceVuProCommandCalibrateBlack, "CalibrateBlack")                                                           \
    X(kCVDeviceVuKadraCommandPrescan, "Prescan")                                                                       \
    X(kCVDeviceVuiOCommandSetDevicePosition, "SetDevicePosition")                                                      \
    X(kCVDeviceVuDisplay3CommandGetCalibrations, "GetCalibrations")                                                    \
    X(kCVDeviceVuDisplay3CommandSetLed, "SetLed")                                                                      \
    /* Command arguments and argument values */                                                                        \
    X(kCVDeviceCommandArgSource, "source")                                                                             \
    X(kCVDeviceCommandArgHardware, "hardware")                                                                         \
    X(kCVDeviceCommandArgMode, "Mode")                                                                                 \
    X(kCVDeviceCommandArgKey, "key")                                                                                   \
    X(kCVDeviceCommandArgValue, "value")                                                                               \
    X(kCVDeviceCommandArgDevice, "Device")                                                                             \
    X(kCVDeviceVuiOCmdArgChartTopLeftX, "TopLeftX")                                                                    \
    X(kCVDeviceVuiOCmdArgChartTopLeftY, "TopLeftY")                                                                    \
    X(kCVDeviceVuiOCmdArgChartBotLeftX, "BotLeftX")                                                                    \
    X(kCVDeviceVuiOCmdArgChartBotLeftY, "BotLeftY")                                                                    \
    X(kCVDeviceVuiOCmdArgChartBotRightX, "BotRightX")                                                                  \
    X(kCVDeviceVuiOCmdArgChartBotRightY, "BotRightY")                                                                  \
    X(kCVDeviceVuiOCmdArgChartNumberOfRows, "Rows")                                                                    \
    X(kCVDeviceVuiOCmdArgChartNumberOfColumns, "Columns")                                                              \
    X(kCVDeviceVuiOCmdArgChartNumberOfColumnsInLastRow, "LastRowColumns")                                              \
    X(kCVDeviceVuiOCmdArgChartRowToScan, "RowToScan")                                                                  \
    X(kCVDeviceVuiOCmdArgChartNumberOfMeasurementsPerSpot, "SpotMeasureCount")                                         \
    /* Device identifiers (device names of the plug-ins) */                                                            \
    X(kCVDeviceIdentifierVuPro, "Vu Pro")                                                                              \
    X(kCVDeviceIdentifierVuiO, "VuIO")                                                                                 \
    X(kCVDeviceIdentifierVuKadra, "VuKadra")                                                                           \
    X(kCVDeviceIdentifierHuemaro, "Huemaro")                                                                           \
    /* Modes */                                                                                                        \
    X(kCVDeviceModeSpotReflectance, "SingleReflectance")                                                               \
    X(kCVDeviceModeScanningReflectance, "ScanningReflectance")                                                         \
    X(kCVDeviceModeSpotEmission, "SingleEmission")                                                                     \
    X(kCVDeviceModeSpotAmbientLight, "SingleAmbientLight")                                                             \
    X(kCVDeviceModeScanningAmbientLight, "ScanningAmbientLight")                                                       \
    X(kCVDeviceModeSpotReflectanceDual, "SingleReflectanceDual")                                                       \
    X(kCVDeviceModeScanningReflectanceDual, "ScanningReflectanceDual")                                                 \
    /* Framework status attributes and values */                                                                       \
    X(kCVDeviceAttributeCalibratesOnButtonPress, "AutoCalibratesOnButtonPress")                                        \
    X(kCVDeviceAttributeDisplayName, "DisplayName")                                                                    \
    X(kCVDeviceAttributeDevicePath, "DevicePath")                                                                      \
    X(kCVDeviceAttributeDeviceProcessPID, "DeviceProcessPID")                                                          \
    X(kCVDeviceAttributeDeviceLogName, "DeviceLogName")                                                                \
    X(kCVDeviceLastLaunchErrorCode, "LastLaunchErrorCode")                                                             \
    X(kCVDeviceTrue, "true")                                                                                           \
    X(kCVDeviceFalse, "false")                                                                                         \
    /* Device attributes */                                                                                            \
    X(kCVDeviceAttributeActiveCalibration, "ActiveCalibration")                                                        \
    X(kCVDeviceAttributeIlluminationMode, "IlluminationMode")                                                          \
    X(kCVDeviceAttributeLowResolutionScan, "LowResolutionScan")                                                        \
    X(kCVDeviceAttributeIntegrationTime, "IntegrationTime")                                                            \
    X(kCVDeviceAttributeTargetLCDTime, "TargetLDCTime")                                                                \
    X(kCVDeviceHardwareRevision, "HWRevision")                                                                         \
    X(kCVDeviceVuProAttributeOnMeasurementSuccessNoLedIndication, "OnMeasurementSuccessNoLedIndication")               \
    X(kCVDeviceVuProAttributeScanningDirection, "ScanDirectionKey")                                                    \
    X(kCVDeviceVuProAttributeRecognition, "RecognitionKey")                                                            \
    X(kCVDeviceVuProRecognitionBasic, "RecognitionBasic")                                                              \
    X(kCVDeviceVuProFeatureHasUVCutFilter, "HasUVcutFilter")                                                           \
    X(kCVDeviceVuProFeatureHasZebraRulerSensor, "HasZebraRulerSensor")                                                 \
    X(kCVDeviceVuProFeatureHasIndicatorLed, "HasIndicatorLed")                                                         \
    X(kCVDeviceVuProFeatureHasAmbientLight, "HasAmbientLight")                                                         \
    X(kCVDeviceVuProFeatureHasLowResolution, "HasLowResolution")                                                       \
    X(kCVDeviceVuProFeatureHasUVLed, "HasUVLed")                                                                       \
    X(kCVDeviceVuProFeatureHasWavelengthLed, "HasWavelengthLed")                                                       \
    X(kCVDeviceVuiOAttributeEnableElectrostaticFoil, "VUTEnableElectrostaticFoil")                                     \
    X(kCVDeviceVuiOAttributeEnableElectrostaticFoilButton, "VUTEnableElectrostaticFoilButton")                         \
    X(kCVDeviceVuKadraAttributeIsChartInDevice, "ChartInDevice")                                                       \
    X(kCVDeviceVuKadraAttributeChartType, "ChartType")                                                                 \
    X(kCVDeviceVuKadraChartTypeBarcodeChartInfo, "41")                                                                 \
    X(kCVDeviceVuKadraAttributeChartWidth, "ChartSizeX")                                                               \
    X(kCVDeviceVuKadraAttributeChartNumberOfRows, "NumberOfRows")                                                      \
    X(kCVDeviceVuKadraAttributeChartNumberOfColumns, "NumberOfColumns")                                                \
    X(kCVDeviceVuKadraAttributeChartPatchWidth, "PatchSizeX")                                                          \
    X(kCVDeviceVuKadraAttributeChartPatchHeight, "PatchSizeY")                                                         \
    X(kCVDeviceVuKadraAttributeChartLargeBarWidth, "LargeBarSizeX")                                                    \
    X(kCVDeviceVuKadraAttributeChartLargeBarHeight, "LargeBarSizeY")                                                   \
    X(kCVDeviceVuKadraAttributeChartDistanceToLargeBar, "DistToLargeBar")                                              \
    X(kCVDeviceVuKadraAttributeChartMarkerDistance, "MarkerDistance")                                                  \
    X(kCVDeviceVuKadraAttributeChartDistanceToFirstField, "DistToFirstField")                                          \
    X(kCVDeviceVuKadraAttributeChartDistanceToFirstLineY, "DistToFirstLineY")                                          \
    /* Hardware description and matching keys (CVHardware.h) */                                                        \
    X(kCVHardwarePath, "Path")                                                                                         \
    X(kCVHardwareVendorID, "VendorID")                                                                                 \
    X(kCVHardwareProductID, "ProductID")                                                                               \
    X(kCVHardwareDeviceClass, "DeviceClass")                                                                           \
    X(kCVHardwareSerialNumber, "SerialNumber")                                                                         \
    X(kCVHardwareParentPath, "ParentPath")                                                                             \
    /* Plug-in library property (CVLibrary.h): boolean number */                                                       \
    X(kCVHardwareHandlesDisconnection, "CVHardwareHandlesDisconnection")

CV_EXTERN_C_BEGIN

#define CV_DECLARE_KEY_CONSTANT(name, word) CV_EXPORT extern const CVStringRef name;
CV_KEY_CONSTANTS(CV_DECLARE_KEY_CONSTANT)
#undef CV_DECLARE_KEY_CONSTANT

CV_EXTERN_C_END

#endif
