/*
 * Builds the simulated instruments' Device records: fromInstrument converts a simulation
 * instrument through simkit and then sets its dial position, and makeDevice gives new devices the
 * default option set, which a Reset "All" restores.
 */
#include "state.h"

#include "sim/simulation.h"

namespace huemarosim {

Device SdkTraits::fromInstrument(const huemaro::sim::Instrument& instrument)
{
    Device device = simkit::deviceFromInstrument(instrument, makeDevice);
    // Overrides whatever deviceFromInstrument set, so the simulation's dial number decides the
    // starting position.
    device.sensorPosition = positionForDial(instrument.dial);
    return device;
}

std::string positionForDial(int dial)
{
    static const char* const positions[] = {"WhiteTile", "Substrate", "Projector", "Ambient"};
    // Out-of-range numbers such as -1 or 4 fall back to "WhiteTile".
    return dial >= 0 && dial < 4 ? positions[dial] : "WhiteTile";
}

std::map<std::string, std::string> defaultOptions(const std::string& serial, const std::string& path)
{
    return {
        {"ZandorDeviceIdentifier", path},
        {"SerialNumber", serial},
        {"AvailableMeasurementModes", "SingleReflectance;ScanningReflectance;SingleEmission;SingleAmbientLight"},
        {"MeasurementMode", ""},
        {"ChipId", "MC-" + serial},
        {"VersionString", "2.3.1"},
        {"Supplier", "Calvora"},
        {"IsLirven", "yes"},
        {"IsSabrel", "no"},
        {"Recognition", "RecognitionDisabled"},
        {"ColorSpaceDescription.Type", "CIELab"},
        {"Colorimetric.Illumination", "D50"},
        {"Colorimetric.Observer", "TwoDegree"},
    };
}

Device makeDevice(const std::string& path, const std::string& serial)
{
    return simkit::newDevice<Device>(path, serial, defaultOptions);
}

} // namespace huemarosim
