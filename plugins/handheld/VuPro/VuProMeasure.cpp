// One measurement: a spectrum and CIELAB values per sample and illumination
// condition, conditions in the SDK's order.
#include <cvdevice/CVLog.h>

#include "ReadColours.h"
#include "VuPro.h"
#include "VuProTables.h"

using namespace CalvoraDevice;

// Turns the framework mode name into the mode text each Measurement carries. A name outside the
// seven handled, "MeasurementModeUndefined" included, gives "Unknown".
std::string VuPro::measurementModeName(const std::string& mode)
{
    if (mode == "SingleEmission")
        return "Emissive";
    if (mode == "SingleReflectance" || mode == "ScanningReflectance")
        return "Reflective";
    if (mode == "SingleAmbientLight" || mode == "ScanningAmbientLight")
        return "Ambient";
    if (mode == "SingleReflectanceDual" || mode == "ScanningReflectanceDual")
        return "OBC";
    return "Unknown";
}

// Triggers one reading, then selects each condition listed in "AvailableResultIndexesKey" in turn
// and reads every sample under it. Sample i always lands in measurements[i], so one measurement
// holds its colours in condition order, a spectrum then a CIELAB value for each: three conditions
// give six colours.
Error VuPro::measure(MutableMeasurementSet& set)
{
    const int triggered = VU_TriggerMeasurement(mDeviceHandle);
    logIfError("VU_TriggerMeasurement", triggered);
    if (triggered != 0)
        return sdkError2Error(triggered);

    const std::string name = measurementModeName(device()->mode());
    const std::string geometry = option("MeasurementGeometryKey");
    std::vector<Measurement> measurements;
    for (const std::string& condition : vupro::splitOptionList(option("AvailableResultIndexesKey"))) {
        logIfError("VU_SetOption filter", VU_SetOption(mDeviceHandle, "ResultIndexKey", condition.c_str()));
        // Only "M2" is marked illumination mode "0"; M0, M1 and any other condition get "1".
        const std::string illuminationMode = condition == "M2" ? "0" : "1";
        const int samples = VU_GetNumberOfAvailableSamples(mDeviceHandle);
        for (int i = 0; i < samples; ++i) {
            // The first condition creates the entries and later conditions add colours to them. A
            // later condition with more samples grows the list.
            if (static_cast<int>(measurements.size()) <= i)
                measurements.emplace_back(name);

            float spectrum[handheld::kSpectrumBands] = {};
            const int read = VU_GetSpectrum(mDeviceHandle, spectrum, i);
            logIfError("VU_GetSpectrum", read);
            if (read != 0)
                return sdkError2Error(read); // nothing of this measurement reaches the set

            ColorRepresentation spectral = handheld::spectralColour(spectrum);
            spectral.setAttributeForKey("IlluminationMode", illuminationMode);
            spectral.setAttributeForKey("Illumination", condition);
            spectral.setAttributeForKey("Geometry", geometry);
            measurements[static_cast<size_t>(i)].addColor(spectral);

            // The colorimetric options are set before each read, so every CIELAB value is D50 with
            // the 2° observer, which matches the "Ill" and "Obs" attributes set below.
            VU_SetOption(mDeviceHandle, "ColorSpaceDescription.Type", "CIELab");
            VU_SetOption(mDeviceHandle, "Colorimetric.Illumination", "D50");
            VU_SetOption(mDeviceHandle, "Colorimetric.Observer", "TwoDegree");
            float lab[3] = {};
            const int labRead = VU_GetTriStimulus(mDeviceHandle, lab, i);
            logIfError("VU_GetTriStimulus", labRead);
            // A failed read has no values: the measurement keeps its spectrum
            // and goes without a CIELAB colour rather than show 0, 0, 0 as read.
            if (labRead != 0)
                continue;
            ColorRepresentation cielab = handheld::labColour(lab);
            cielab.setAttributeForKey("IlluminationMode", illuminationMode);
            cielab.setAttributeForKey("Obs", "2");
            cielab.setAttributeForKey("Ill", "D50");
            cielab.setAttributeForKey("Illumination", condition);
            cielab.setAttributeForKey("Geometry", geometry);
            measurements[static_cast<size_t>(i)].addColor(cielab);
        }
    }
    // This loop runs only when no spectrum read failed, so the set receives either all of the
    // reading's measurements or none.
    for (const Measurement& measurement : measurements)
        set.addMeasurement(measurement);
    updateAttributes();
    return kCVResponseSuccess;
}
