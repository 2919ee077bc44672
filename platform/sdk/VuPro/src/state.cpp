/*
 * Builds the simulated VuPro device records and sorts SDK measurement-mode strings into kinds.
 * fromInstrument turns a simulation instrument into a Device through simkit::deviceFromInstrument,
 * handing it makeDevice, then copies the button-press timings. makeDevice builds a fresh device
 * from a path and serial through simkit::newDevice with defaultOptions, the option table every new
 * device starts with. The three mode tests are plain substring checks on the mode name.
 */
#include "state.h"

#include "sim/simulation.h"

namespace vuprosim {

Device SdkTraits::fromInstrument(const huemaro::sim::Instrument& instrument)
{
    Device device = simkit::deviceFromInstrument(instrument, makeDevice);
    // The millisecond press times are set after the generic conversion, so the instrument's values
    // replace whatever that conversion left in the field.
    device.buttonPressesMs = instrument.buttonPressesMs;
    return device;
}

bool isReflectanceMode(const std::string& sdkMode)
{
    // Matches anywhere in the name, so "ReflectanceSpot" and "DualReflectanceScan" both count,
    // while "EmissionSpot" does not.
    return sdkMode.find("Reflectance") != std::string::npos;
}

bool isAmbientMode(const std::string& sdkMode)
{
    // rfind from position 0 is a prefix test: "AmbientLightScan" matches, but a name with
    // "AmbientLight" later in it would not.
    return sdkMode.rfind("AmbientLight", 0) == 0;
}

bool isScanMode(const std::string& sdkMode)
{
    // Suffix test; the strict size check makes "Scan" alone false, and for "ReflectanceScan" (15
    // characters) it compares from index 11.
    return sdkMode.size() > 4 && sdkMode.compare(sdkMode.size() - 4, 4, "Scan") == 0;
}

std::map<std::string, std::string> defaultOptions(const std::string& serial, const std::string& path)
{
    // Every value is a string, with flags as "0" or "1". MeasurementMode starts undefined, so a
    // caller must choose a mode before calibrating and measuring.
    return {
        {"SerialNumber", serial},
        {"DevicePath", path},
        {"HWRevision", "D"},
        {"SupplierName", "Calvora"},
        {"AvailableMeasurementModes", "ReflectanceSpot;ReflectanceScan;EmissionSpot;AmbientLightSpot;"
                                      "AmbientLightScan;DualReflectanceSpot;DualReflectanceScan"},
        {"MeasurementMode", "MeasurementModeUndefined"},
        {"AvailableIlluminationsKey", "M0;M1;M2"},
        {"ResultIndexKey", ""},
        {"MeasurementGeometryKey", "45/0"},
        {"LowResolution", "0"},
        {"ScanDirectionKey", "0"},
        {"LastScanDirectionKey", "0"},
        {"PatchesPerLine", "0"},
        {"AdaptiveMeasurement", "1"},
        {"AvailableRecognitionsKey", "RecognitionBasic;RecognitionDisabled"},
        {"RecognitionKey", "RecognitionDisabled"},
        {"RecognitionRecognizedPatches", "0"},
        {"MaxRulerLength", "260"},
        {"IndicatorLedKey", "IndicatorLedOff"},
        {"OnMeasurementSuccessNoLedIndication", "0"},
        {"ColorSpaceDescription.Type", "CIELab"},
        {"Colorimetric.Illumination", "D50"},
        {"Colorimetric.Observer", "TwoDegree"},
        {"HasUVLed", "1"},
        {"HasUVcutFilter", "1"},
        {"HasWavelengthLed", "0"},
        {"HasZebraRulerSensor", "1"},
        {"HasIndicatorLed", "1"},
        {"HasAmbientLight", "1"},
        {"HasLowResolution", "0"},
        {"IsEmssionOnly", "0"},
        {"1004", "CMT-" + serial},
    };
}

Device makeDevice(const std::string& path, const std::string& serial)
{
    return simkit::newDevice<Device>(path, serial, defaultOptions);
}

} // namespace vuprosim
