#pragma once

// The chart scan of the scanning table, run on a worker thread. The head
// scans each row as one strip (the SDK's patch recognition finds the patches)
// at the speeds of a list of attempts; when none succeeds, or when the client
// asked for spot measurement, it measures every patch in place. Two forms: the
// whole chart for one "Measure" (one response per row, row positions through
// the affine map of the chart's corners) or one row ("RowToScan", one
// response). The worker builds its responses itself and hands each to the run
// loop, waiting until it is posted.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CalvoraDevice/Command.h"
#include "CalvoraDevice/Response.h"
#include "VuIO.h"
#include "cMatrixDC.h"

// What the worker thread is handed: the table and its own copy of the
// "Measure" command; the worker deletes it when it ends.
struct ScanThreadParameters {
    ScanThreadParameters(VuIO& scanningTable, const CalvoraDevice::Command& original);
    VuIO& table;
    CalvoraDevice::Command command;
};

class VuIOChartScan {
public:
    // The worker thread's entry: runs the form the command asks for, then
    // ends the scan (flags, polling) and posts the single-row answer.
    static void chartScanThread(std::unique_ptr<ScanThreadParameters> parameters);

    struct Point {
        double x = 0.0, y = 0.0;
    };

private:
    enum class RowOutcome {
        Measured,
        Failed,      // the response carries the error
        Cancelled,   // the cancel answer is given
        BadGeometry, // patches too small for any scan speed
    };

    struct RowPlan {
        int row = 0;
        bool last = false;
        Point start, end; // the strip: centres of the first and last patch to measure
        int firstColumn = 0;
        int columns = 0;
        std::function<Point(int column)> centre; // a patch centre for spot measurement
        double pitch = 0.0;                      // basis of the scan speeds
        double delayBasis = 0.0;                 // 10 or more: the shorter delay
    };

    struct Arguments {
        float topLeftX = 0, topLeftY = 0, botLeftX = 0, botLeftY = 0, botRightX = 0, botRightY = 0;
        long rows = 0, columns = 0, lastRowColumns = 0, spotCount = 0, rowToScan = -1;
    };

    // The chart's corners; the top right one completes the parallelogram.
    struct Corners {
        Point topLeft, botLeft, botRight, topRight;
    };

    VuIOChartScan(VuIO& table, const CalvoraDevice::Command& command, bool wholeChart);

    // Takes the spot count and the patch sizes from the arguments, logs the
    // geometry and readies the table for a strip scan; the chart's corners.
    Corners beginScan(const Arguments& arguments);

    void measureChart();
    void measureChartRow(CalvoraDevice::MutableResponse& response);
    RowOutcome scanRow(const RowPlan& plan, CalvoraDevice::MutableResponse& response);
    RowOutcome spotMeasureRow(const RowPlan& plan, int perPatch, int& error);
    int measureOneStrip(const Point& start, const Point& end, int columns, bool reversed);
    void addRowMeasurements(CalvoraDevice::MutableResponse& response, int row, int firstColumn, int columnsPerRow,
                            bool reversed, int perPatch);
    Arguments readArguments(bool adjustCorners) const;
    bool chartIsUsable(const Arguments& arguments, const Corners& corners) const;
    static double positionStep(const Corners& corners);
    void logGeometry(const Arguments& arguments) const;

    // Cancellation checkpoints: the single-row form marks the worker's
    // response; the whole-chart form posts a cancel answer of its own.
    bool cancelled();
    bool isMeasureCancelled(CalvoraDevice::MutableResponse& response);
    bool respondIfCancelled();

    // (u, v, 1) through the chart's affine map: u across the columns, v down the rows.
    Point map(double u, double v) const;

    VuIO& mTable;
    const CalvoraDevice::Command& mCommand;
    bool mWholeChart;
    CalvoraDevice::MutableResponse* mRowResponse = nullptr; // single-row form: the worker's response
    bool mSpotMode = false;
    int mSpotCount = 1;
    double mPatchSizeX = 0.0, mPatchSizeY = 0.0;
    cMatrixDC mTransform;
    std::vector<std::vector<double>> mSpectra;
    std::vector<VuIO::LabValues> mLab;
};

// One row's strip in the single-row form: the centres of the first and last
// patch to measure, the number of columns, the 1-based row number (for the
// log) and the spacers before the first patch.
struct ChartStrip {
    VuIOChartScan::Point start, end;
    int columns = 0;
    int rowNumber = 1;
    int spacers = 0;
};

// Moves the strip's start k patch pitches toward its end.
void advanceStripStart(ChartStrip& strip, int k);
// The point k patch pitches from the strip's start.
VuIOChartScan::Point pointOnStrip(const ChartStrip& strip, int k);
