// The chart measurement: a worker thread reads the pre-scanned chart two rows
// at a time, once per illumination, and answers the one "Measure" with a
// partial response per row pair and illumination, each handed to the run
// loop and waited for.
#include "VuKadra.h"

#include <cstdlib>
#include <memory>
#include <system_error>
#include <thread>

#include <cvdevice/CVCommand.h>
#include <cvdevice/CVLog.h>

#include "CalvoraDevice/RemoteObjectPerformer.h"
#include "VuKadraTables.h"
#include "vukadrasdk/Oculen_Kadra.h"

using namespace CalvoraDevice;
using namespace vukadra;

// Holds one chart measurement on the worker thread. mCommand refers to the copy owned by
// measureThreadProc, so the object must not outlive that call. mSpectra and mLab are parallel
// lists for the current pass, where entry j of each belongs to the same patch.
class VuKadraMeasurement {
public:
    VuKadraMeasurement(VuKadra& reader, const Command& command)
        : mReader(reader)
        , mCommand(command)
    {
    }

    // The worker's entry: owns the command copy.
    static void measureThreadProc(VuKadra* reader, std::unique_ptr<Command> command);

private:
    void measureChart();
    // The end of every measurement: the chart transport home, the flags down.
    void finish();
    void answer(Error code, const std::string& message);
    // Reads one pass and answers it; the last pass ends the measurement first.
    void readPass(int firstRow, int rows, int columns, const std::string& illumination, bool last);
    int readRows(int firstRow, int rows, int columns);
    void buildMeasurementSet(MutableResponse& response, int firstRow, int columns, const std::string& illumination);

    VuKadra& mReader;
    const Command& mCommand;
    // The user's illumination choice at the start. finish writes it back to the SDK after the
    // passes have switched it.
    std::string mIllumination;
    // Records whether polling ran before the measurement, so that finish restarts it only in that
    // case.
    bool mWasPolling = false;
    std::vector<std::vector<double>> mSpectra;
    std::vector<VuKadra::LabValues> mLab;
};

namespace {

std::unique_ptr<Command> copyOf(const Command& original)
{
    // The worker gets its own copy because it answers after advancedMeasure has returned. The
    // created reference is released once it is wrapped.
    const CVDeviceCommandRef created = CVDeviceCommandCreateCopy(original.command());
    auto copy = std::make_unique<Command>(created);
    CVRelease(created);
    return copy;
}

} // namespace

void VuKadra::advancedMeasure(const Command& command)
{
    // A second "Measure" is answered at once with kErrorMeasureWhileMeasuring.
    if (isMeasuring()) {
        MutableResponse response(command);
        refuseWhileMeasuring(response, kErrorMeasureWhileMeasuring);
        return;
    }
    // Clears a cancel left by an earlier "CancelMeasure", so it cannot stop this run.
    setCancelRequested(false);
    {
        const PollingPause pause(*this);
        if (!isChartLoaded()) {
            MutableResponse response(command);
            // Without a pre-scanned chart, status 1 maps through the table to kCVResponseRefused.
            response.setCode(sdkError2Error(1));
            response.setMessage("");
            response.post();
            turnRunLoopIfOwn();
            return;
        }
    }
    // Raised here, on the run loop, so that a second "Measure" that arrives
    // before the worker runs is refused rather than starting a second one.
    setMeasuring(true);
    try {
        // The detached thread takes ownership of the command copy. If the thread cannot start,
        // measuring is lowered again and the error is posted here.
        std::thread(&VuKadraMeasurement::measureThreadProc, this, copyOf(command)).detach();
    } catch (const std::system_error& error) {
        CVLogError("VuKadra: cannot start the chart measurement: %s\n", error.what());
        setMeasuring(false);
        MutableResponse response(command);
        response.setCode(kErrorSdk);
        response.setMessage("The chart measurement could not be started");
        response.post();
    }
}

void VuKadraMeasurement::measureThreadProc(VuKadra* reader, std::unique_ptr<Command> command)
{
    VuKadraMeasurement measurement(*reader, *command);
    // If the SDK throws, finish restores the reader. If finish also throws, only the three flags
    // are cleared. Either way the client gets kErrorSdk.
    try {
        measurement.measureChart();
    } catch (const KADRASDK::Exception& error) {
        CVLogError("VuKadra: SDK exception during the chart measurement: %s\n", error.what());
        try {
            measurement.finish();
        } catch (const KADRASDK::Exception&) {
            reader->setCancelRequested(false);
            reader->setChartLoaded(false);
            reader->setMeasuring(false);
        }
        measurement.answer(kErrorSdk, std::string("VuKadra SDK exception: ") + error.what());
    }
}

void VuKadraMeasurement::answer(Error code, const std::string& message)
{
    MutableResponse response(mCommand);
    response.setCode(code);
    response.setMessage(message);
    // Answers go through the run loop rather than from this thread.
    sendResponseOnRunLoop(response);
}

void VuKadraMeasurement::finish()
{
    // The order here is restore the SDK illumination, home the chart, drop the flags, and only
    // then restart polling.
    mReader.setOption("IlluminationMode", mIllumination);
    {
        const ScopedLock guard(mReader.sdkLock);
        KADRA_MoveHome();
    }
    mReader.setCancelRequested(false);
    mReader.setChartLoaded(false);
    mReader.setMeasuring(false);
    if (mWasPolling)
        mReader.beginPolling();
}

void VuKadraMeasurement::measureChart()
{
    mReader.setMeasuring(true);
    {
        const ScopedLock guard(mReader.pollingLock);
        // The polling count is read under pollingLock before polling stops, so finish knows
        // whether to restart it.
        mWasPolling = mReader.pollingCount > 0;
    }
    mReader.stopPolling();
    mIllumination = mReader.illuminationMode();
    // A missing or non-numeric option parses as 0, which takes the empty-chart answer below.
    const int rows = std::atoi(mReader.option("NumberOfRows").c_str());
    const int columns = std::atoi(mReader.option("NumberOfColumns").c_str());
    // A chart without rows or columns gets an answer, not silence.
    if (rows < 1 || columns < 1) {
        CVLogError("VuKadra: the chart has %d rows and %d columns; nothing to measure\n", rows, columns);
        finish();
        answer(kErrorEmptyChart, "The pre-scanned chart has no rows or columns to measure");
        return;
    }
    // MeasurementFlow is "1" for single illumination ("0") and "0" otherwise.
    mReader.setOption("MeasurementFlow", mIllumination == "0" ? "1" : "0");

    // For example, 5 rows gives r = 0, 2, 4 with 2, 2 and 1 rows per pass, and lastPair becomes
    // true at r = 4 because 6 ≥ 5. With two illuminations, only the "1" pass of that pair carries
    // last.
    for (int r = 0; r < rows; r += 2) {
        CVLogInfo("Measuring rows %d and %d...\n", r + 1, r + 2);
        // Cancel is checked only between row pairs, so a pair already triggered is read to its
        // end.
        if (mReader.isCancelRequested()) {
            CVLogInfo("Cancelling measure...\n");
            // The end steps come first, so that a "Prescan" accepted after the
            // answer keeps its chart.
            finish();
            answer(kErrorMeasurementCancelled, "Measure Cancelled");
            return;
        }
        int status;
        {
            const ScopedLock guard(mReader.sdkLock);
            status = KADRA_TriggerMeasurement(0);
            mReader.logIfError("KADRA_TriggerMeasurement", status);
        }
        if (status != 0) {
            CVLogInfo("KADRA_TriggerMeasurement extended error: %s\n",
                      mReader.option("ExtendedErrorInformation").c_str());
            // LastError is captured before the chart is homed. This path ends the measurement
            // itself, without calling finish.
            const std::string message = mReader.option("LastError");
            {
                const ScopedLock guard(mReader.sdkLock);
                KADRA_MoveHome();
            }
            mReader.setChartLoaded(false);
            mReader.setMeasuring(false);
            if (mWasPolling)
                mReader.beginPolling();
            answer(mReader.sdkError2Error(status), message);
            return;
        }
        const int rowsInPass = r + 2 < rows ? 2 : rows - r;
        const bool lastPair = r + 2 >= rows;
        const bool dual = mIllumination != "0";
        readPass(r, rowsInPass, columns, "0", lastPair && !dual);
        if (dual)
            readPass(r, rowsInPass, columns, "1", lastPair);
    }
}

void VuKadraMeasurement::readPass(int firstRow, int rows, int columns, const std::string& illumination, bool last)
{
    // Each pass sets the SDK illumination and starts with empty buffers. On a read failure the
    // answer carries the status and LastError, with no measurement set.
    mReader.setOption("IlluminationMode", illumination);
    mSpectra.clear();
    mLab.clear();
    MutableResponse response(mCommand);
    if (const int status = readRows(firstRow, rows, columns)) {
        response.setCode(mReader.sdkError2Error(status));
        response.setMessage(mReader.option("LastError"));
    } else {
        response.setCode(kErrorSuccess);
        response.setMessage("");
        buildMeasurementSet(response, firstRow, columns, illumination);
    }
    // The measurement is over before its last answer goes out: a client that
    // sends its next command on that answer finds the reader free.
    if (last)
        finish();
    sendResponseOnRunLoop(response);
}

int VuKadraMeasurement::readRows(int firstRow, int rows, int columns)
{
    // Patches are read row by row. A spectrum failure stops the pass with its status, while a
    // tristimulus failure only leaves that patch without Lab.
    for (int row = firstRow; row < firstRow + rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            float spectrum[KADRA_SPECTRUM_SIZE] = {};
            int status;
            {
                const ScopedLock guard(mReader.sdkLock);
                status = KADRA_GetSpectrum(spectrum, row, column);
                mReader.logIfError("KADRA_GetSpectrum", status);
            }
            if (status != 0)
                return status;
            mSpectra.emplace_back(spectrum, spectrum + KADRA_SPECTRUM_SIZE);
            float lab[3] = {0.0f, 0.0f, 0.0f};
            {
                const ScopedLock guard(mReader.sdkLock);
                // The Lab settings and the read share one lock, so no other SDK call can change
                // them in between.
                KADRA_SetOption("ColorSpaceDescription.Type", "CIELab");
                KADRA_SetOption("Colorimetric.Illumination", "D50");
                KADRA_SetOption("Colorimetric.Observer", "TwoDegree");
                status = KADRA_GetTriStimulus(lab, row, column);
                mReader.logIfError("VU_GetTriStimulus", status);
            }
            // A failed read is no reading: 0, 0, 0 would pass for black.
            if (status == 0)
                mLab.push_back(std::array<double, 3>{lab[0], lab[1], lab[2]});
            else
                mLab.push_back(std::nullopt);
        }
    }
    return 0;
}

void VuKadraMeasurement::buildMeasurementSet(MutableResponse& response, int firstRow, int columns,
                                             const std::string& illumination)
{
    // Illumination "0" is named M0, and any other value M2.
    const std::string name = illumination == "0" ? "M0" : "M2";
    MutableMeasurementSet set;
    // Row and column follow the same row-major order as readRows. For example, with columns = 3
    // and firstRow = 4, j = 0 to 5 gives (4,0), (4,1), (4,2), (5,0), (5,1), (5,2).
    int row = firstRow;
    int column = 0;
    for (size_t j = 0; j < mSpectra.size(); ++j) {
        auto describe = [&](ColorRepresentation& colour) {
            colour.setAttributeForKey("Row", std::to_string(row));
            colour.setAttributeForKey("Column", std::to_string(column));
            colour.setAttributeForKey("IlluminationMode", illumination);
            colour.setAttributeForKey("Illumination", name);
        };
        Measurement measurement("Reflective");
        ColorRepresentation spectral("Spectral");
        spectral.setValues(mSpectra[j]);
        spectral.setAttributeForKey("Range", "380,730");
        describe(spectral);
        measurement.addColor(spectral);
        // A patch whose tristimulus read failed carries only its spectrum.
        if (mLab[j]) {
            ColorRepresentation lab("Lab");
            lab.setValues({(*mLab[j])[0], (*mLab[j])[1], (*mLab[j])[2]});
            describe(lab);
            lab.setAttributeForKey("Obs", "2");
            lab.setAttributeForKey("Ill", "D50");
            measurement.addColor(lab);
        }
        set.addMeasurement(measurement);
        if (++column == columns) {
            ++row;
            column = 0;
        }
    }
    response.setMeasurementSet(set);
}
