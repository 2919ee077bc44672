// "Measure" on the table: the visor position in "SingleReflectance", else a
// chart scan on a worker thread (VuIOChartScan), and the SDK readers it uses.
#include "VuIO.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include <cvdevice/CVLog.h>

#include "VuIOChartScan.h"
#include "VuIOTables.h"
#include "vuiosdk/OculenIO.h"

using namespace CalvoraDevice;
using namespace vuio;

namespace {

// Posts a finished answer straight away, for refusals and failures where no worker will answer.
void answerAtOnce(const Command& command, Error code, const std::string& message = std::string())
{
    MutableResponse response(command);
    response.setCode(code);
    response.setMessage(message);
    response.post();
}

// Uses the printf "%f" form with six decimals, e.g. 1.5 gives "1.500000".
std::string formatted(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

} // namespace

// Checks run in order: no head, then a running scan, then the mode. The single-reflectance case
// answers synchronously on this thread; every other mode hands off to a detached worker.
void VuIO::advancedMeasure(const Command& command)
{
    const std::string mode = device()->mode();
    CVLogInfo("VuIODeviceService::advancedMeasure MODE: %s\n", mode.c_str());
    if (!mVuIsConnected) {
        answerAtOnce(command, kErrorNoHead);
        return;
    }
    if (isMeasuring()) {
        answerAtOnce(command, kErrorBusyScanning, kScanRunningText);
        return;
    }
    if (mode == kSingleMode) {
        try {
            measureVisorPosition(command);
        } catch (const VUSDK::Exception& error) {
            answerAtOnce(command, kErrorSdk, std::string("VuIO SDK exception: ") + error.what());
        }
        return;
    }
    // Cleared first so that a cancel left over from an earlier scan cannot stop this one.
    setCancelRequested(false);
    // Raised here, on the run loop, so that a second "Measure" that arrives
    // before the worker runs is refused rather than starting a second scan.
    setMeasuring(true);
    auto parameters = std::make_unique<ScanThreadParameters>(*this, command);
    try {
        std::thread(&VuIOChartScan::chartScanThread, std::move(parameters)).detach();
    } catch (const std::system_error& error) {
        CVLogError("VuIO: cannot start the chart scan: %s\n", error.what());
        setMeasuring(false);
        answerAtOnce(command, kErrorNoScanWorker, "The chart scan could not be started");
    }
}

void VuIO::measureVisorPosition(const Command& command)
{
    // Polling stays paused for the whole read and answer.
    const PollingPause pause(*this);
    int error = setOption("VUTIsVisorCoordinate", "yes");
    MutableResponse response(command);
    if (error == 0) {
        float x = 0.0f, y = 0.0f;
        {
            const ScopedLock guard(sdkLock);
            error = VU_GetPosition(&x, &y);
        }
        logIfError("VU_GetPosition", error);
        // One measurement carries two colours, "Spectral" and "Position", both holding the same x
        // and y. On any error the response has no measurement set.
        if (error == 0) {
            Measurement measurement;
            for (const char* space : {"Spectral", "Position"}) {
                ColorRepresentation colour(space);
                colour.setAttributeForKey("x", formatted(x));
                colour.setAttributeForKey("y", formatted(y));
                measurement.addColor(colour);
            }
            MutableMeasurementSet set;
            set.addMeasurement(measurement);
            response.setMeasurementSet(set);
        }
    }
    {
        // The answer is always posted, with the first failing code, and with the SDK's LastError
        // text as the message even on success.
        const ScopedLock guard(sdkLock);
        response.setCode(sdkError2Error(error));
        response.setMessage(option("LastError"));
        response.post();
    }
}

// Appends VU_SPECTRUM_SIZE values to spectrum rather than replacing it; on failure spectrum is
// untouched and the SDK code is returned.
int VuIO::readSpectrum(int sampleIndex, std::vector<double>& spectrum)
{
    const ScopedLock guard(sdkLock);
    float values[VU_SPECTRUM_SIZE] = {};
    const int result = VU_GetSpectrum(values, sampleIndex);
    logIfError("VU_GetSpectrum", result);
    if (result != 0)
        return result;
    spectrum.insert(spectrum.end(), values, values + VU_SPECTRUM_SIZE);
    return 0;
}

// Needs exactly columns samples, else it returns kWrongSampleCount with nothing appended. Each
// sample adds one spectrum and one Lab entry, so both vectors grow in step; a failed spectrum read
// stops early with the SDK code.
int VuIO::getMeasurementData(int columns, std::vector<std::vector<double>>& spectra, std::vector<LabValues>& lab)
{
    const ScopedLock guard(sdkLock);
    const int available = VU_GetNumberOfAvailableSamples();
    if (available != columns) {
        CVLogError("VuIODeviceService::getMeasurementData - looking for %d cols but only got %d\n", columns, available);
        return kWrongSampleCount;
    }
    for (int i = 0; i < columns; ++i) {
        std::vector<double> spectrum;
        if (const int result = readSpectrum(i, spectrum))
            return result;
        spectra.push_back(spectrum);
        // The CIELab, D50 and two-degree settings are applied before every tristimulus read; their
        // results are not checked.
        VU_SetOption("ColorSpaceDescription.Type", "CIELab");
        VU_SetOption("Colorimetric.Illumination", "D50");
        VU_SetOption("Colorimetric.Observer", "TwoDegree");
        float values[3] = {0.0f, 0.0f, 0.0f};
        const int result = VU_GetTriStimulus(values, i);
        logIfError("VU_GetTriStimulus", result);
        // A failed read is no reading: 0, 0, 0 would pass for black.
        if (result == 0)
            lab.push_back(std::array<double, 3>{values[0], values[1], values[2]});
        else
            lab.push_back(std::nullopt);
    }
    return 0;
}

// Returns without SDK calls when no head is connected. Otherwise recognition is switched on, and
// the low-resolution choice picks the larger limits, 1.5 and 2.0, against 0.6 and 0.2.
void VuIO::setRecognitionLimits(bool lowResolution)
{
    const ScopedLock guard(sdkLock);
    if (!mVuIsConnected)
        return;
    logIfError("VU_SetOption VU_IS_RECOGNITION_ENABLED", VU_SetOption("Recognition", "yes"));
    logIfError("VU_SetOption RECOGNITION_EDGE_LIMIT_FACTOR",
               VU_SetOption("RECOGNITION_EDGE_LIMIT_FACTOR", lowResolution ? "1.5" : "0.6"));
    logIfError("VU_SetOption RECOGNITION_LOWEST_LIMIT",
               VU_SetOption("RECOGNITION_LOWEST_LIMIT", lowResolution ? "2.0" : "0.2"));
}
