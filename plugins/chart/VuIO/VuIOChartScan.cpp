/*
 * Scans a chart of colour patches row by row with the table's head and answers with the readings.
 * chartScanThread runs on a worker thread: it pauses polling, marks the table as measuring, and
 * hands the command either to measureChart, which sends each row as its own response, or to
 * measureChartRow, which fills one response that the thread sends itself. Both paths read the
 * corners and counts, set the patch pitches in beginScan, check the chart with chartIsUsable, and
 * pass each row's plan to scanRow. scanRow tries strip scans at several speeds and resolutions,
 * then falls back to measuring the patches one spot at a time. Readings gather in mSpectra and
 * mLab, and addRowMeasurements turns them into a measurement set; the table's mScanReversed
 * records which end of the strip the head is at, across scans and commands.
 */
#include "VuIOChartScan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

#include <cvdevice/CVCommand.h>
#include <cvdevice/CVLog.h>

#include "CalvoraDevice/RemoteObjectPerformer.h"
#include "VuIOTables.h"
#include "vuiosdk/OculenIO.h"

using namespace CalvoraDevice;
using namespace vuio;

namespace {

// The most spots one patch is measured at in spot mode. beginScan caps the requested count to
// this, and spotMeasureRow's offset table has exactly this many entries, so the cap keeps its
// index in range.
constexpr int kMaxSpotsPerPatch = 5;
// A row's error before any attempt: no strip was recognised.
constexpr int kNotScanned = 11;

// One strip attempt: the recognition limits to apply and the motor speed to scan at.
struct ScanType {
    bool lowResolution;
    int speed;
};

// Wraps a fresh copy of the command's underlying object, then releases the reference that the
// create call returned.
Command copyOf(const Command& original)
{
    const CVDeviceCommandRef created = CVDeviceCommandCreateCopy(original.command());
    Command copy(created);
    CVRelease(created);
    return copy;
}

std::string decimal(long value)
{
    return std::to_string(value);
}

std::string numberText(int value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

} // namespace

// The worker thread gets a command of its own, built through copyOf, rather than the caller's
// object.
ScanThreadParameters::ScanThreadParameters(VuIO& scanningTable, const Command& original)
    : table(scanningTable)
    , command(copyOf(original))
{
}

// Moves the strip's start onto column k. It interpolates with the strip's current column count, so
// it must run before that count is reduced, as measureChartRow does.
void advanceStripStart(ChartStrip& strip, int k)
{
    strip.start = pointOnStrip(strip, k);
}

// Linear interpolation from start (k = 0) to end (k = columns - 1). Example: with 5 columns, k = 2
// gives f = 0.5, the midpoint. The count must be at least 2, which chartIsUsable requires.
VuIOChartScan::Point pointOnStrip(const ChartStrip& strip, int k)
{
    const double f = static_cast<double>(k) / (strip.columns - 1);
    return {strip.start.x - (strip.start.x - strip.end.x) * f, strip.start.y - (strip.start.y - strip.end.y) * f};
}

VuIOChartScan::VuIOChartScan(VuIO& table, const Command& command, bool wholeChart)
    : mTable(table)
    , mCommand(command)
    , mWholeChart(wholeChart)
{
}

// The function owns the parameters until it returns, so the command reference taken from them
// stays valid for the whole scan.
void VuIOChartScan::chartScanThread(std::unique_ptr<ScanThreadParameters> parameters)
{
    VuIO* const table = &parameters->table;
    const Command& command = parameters->command;
    MutableResponse response(command);
    const std::string rowText = command.argumentForKey("RowToScan");
    // An absent RowToScan selects the whole chart (-1). Any text selects a single row, including
    // text that is no number, which reads as 0.
    const long rowToScan = rowText.empty() ? -1 : std::strtol(rowText.c_str(), nullptr, 10);

    // Polling pauses for the scan. It restarts only if it ran before, if nothing else restarted it
    // (count at zero or below), and if no new measurement has begun.
    bool wasPolling;
    {
        const ScopedLock guard(table->pollingLock);
        wasPolling = table->pollingCount > 0;
    }
    if (wasPolling)
        table->stopPolling();
    table->setMeasuring(true);

    const bool wholeChart = rowToScan < 0;
    VuIOChartScan scan(*table, command, wholeChart);
    try {
        if (wholeChart)
            scan.measureChart();
        else
            scan.measureChartRow(response);
    } catch (const VUSDK::Exception& error) {
        // An SDK exception ends the scan: the head is sent home, with only a log if that also
        // throws, measuring is cleared and an SDK error is set. A whole-chart scan sends this
        // answer here; a single row's answer goes out at the end like any other.
        CVLogError("VuIO: SDK exception during the chart scan: %s\n", error.what());
        try {
            table->goHome();
        } catch (const VUSDK::Exception&) {
            CVLogError("VuIO: SDK exception sending the head home\n");
        }
        table->setMeasuring(false);
        response.setCode(kCVResponseSdkError);
        response.setMessage(std::string("VuIO SDK exception: ") + error.what());
        if (wholeChart)
            sendResponseOnRunLoop(response);
    }
    table->setMeasuring(false);

    bool restartPolling;
    {
        const ScopedLock guard(table->pollingLock);
        restartPolling = wasPolling && table->pollingCount <= 0;
    }
    if (restartPolling && !table->isMeasuring())
        table->beginPolling();
    // A single row has one response, filled by measureChartRow or by the handler above, and it is
    // sent only here. Whole-chart rows were already sent one by one.
    if (!wholeChart)
        sendResponseOnRunLoop(response);
}

// ---- Arguments and geometry ----

VuIOChartScan::Arguments VuIOChartScan::readArguments(bool adjustCorners) const
{
    // Text that is no number reads as 0 through strtod and strtol.
    auto number = [this](const char* key) {
        return static_cast<float>(std::strtod(mCommand.argumentForKey(key), nullptr));
    };
    auto integer = [this](const char* key) { return std::strtol(mCommand.argumentForKey(key), nullptr, 10); };
    // A count sent as a framework number, or as text. A number that is no
    // whole count reads as 0, and one past an int as just past it: both are
    // refused, as text that is no number is.
    auto count = [this, &integer](const char* key) -> long {
        const std::optional<double> sent = mCommand.numberArgumentForKey(key);
        if (!sent)
            return integer(key);
        // Example: 3.0 gives 3 and 2.5 gives 0. 1e12 is clamped to 2147483648, one past the int
        // range, which chartIsUsable then refuses.
        constexpr double kPastInt = static_cast<double>(std::numeric_limits<int>::max()) + 1;
        const double bounded = std::clamp(*sent, -kPastInt, kPastInt);
        return std::trunc(bounded) == bounded ? static_cast<long>(bounded) : 0;
    };
    Arguments a;
    a.topLeftX = number("TopLeftX");
    a.topLeftY = number("TopLeftY");
    a.botLeftX = number("BotLeftX");
    a.botLeftY = number("BotLeftY");
    a.botRightX = number("BotRightX");
    a.botRightY = number("BotRightY");
    if (adjustCorners) {
        // The strip ends half a unit inside the outer patches' centres.
        a.topLeftX += 0.5f;
        a.botLeftX += 0.5f;
        a.botRightX -= 0.5f;
    }
    a.rows = count("Rows");
    a.columns = count("Columns");
    // LastRowColumns and SpotMeasureCount are read only as text.
    a.lastRowColumns = integer("LastRowColumns");
    a.spotCount = integer("SpotMeasureCount");
    const std::string row = mCommand.argumentForKey("RowToScan");
    // This is parsed as chartScanThread parses it, so rowToScan agrees with mWholeChart.
    a.rowToScan = row.empty() ? -1 : std::strtol(row.c_str(), nullptr, 10);
    return a;
}

// A chart the scan can cover: rows, at least two columns (the patch pitch
// divides by columns - 1), a shorter last row that fits, a row that exists.
// Rows and columns are counted in int, so larger numbers are refused too.
// Rows closer together than the table can tell apart are refused as well.
bool VuIOChartScan::chartIsUsable(const Arguments& a, const Corners& corners) const
{
    constexpr long kMostRowsOrColumns = std::numeric_limits<int>::max();
    if (a.rows < 1 || a.columns < 2 || a.rows > kMostRowsOrColumns || a.columns > kMostRowsOrColumns
        || a.lastRowColumns < 0 || a.lastRowColumns > a.columns)
        return false;
    // mPatchSizeY comes from beginScan, which must therefore run before this check. With one row
    // it equals the column pitch and is not compared.
    if (a.rows > 1 && mPatchSizeY < positionStep(corners))
        return false;
    // A whole-chart command must carry no row. A single-row command's row must lie below the row
    // count; it is never negative here, because a negative row selects the whole chart.
    return mWholeChart ? a.rowToScan == -1 : a.rowToScan < a.rows;
}

// Positions reach the table as floats, whose step grows with the coordinate:
// the coarsest step over the chart is the least distance between two rows
// that the table is sure to be given apart.
double VuIOChartScan::positionStep(const Corners& corners)
{
    double largest = 0.0;
    for (const Point& corner : {corners.topLeft, corners.botLeft, corners.botRight, corners.topRight})
        largest = std::max({largest, std::fabs(corner.x), std::fabs(corner.y)});
    const float coordinate = static_cast<float>(largest);
    // Example: if the largest coordinate is 300, it lies between 256 and 512, so the float step
    // there is 2^-15, about 0.00003.
    return std::nextafter(coordinate, std::numeric_limits<float>::infinity()) - coordinate;
}

void VuIOChartScan::logGeometry(const Arguments& a) const
{
    CVLogInfo("Beginning scan...\n");
    CVLogInfo("TopLeft: %f %f\n", a.topLeftX, a.topLeftY);
    // TopRight is not an argument. It completes the parallelogram as the top-left corner plus the
    // bottom edge's vector, the same way beginScan computes it.
    CVLogInfo("TopRight: %f %f\n", a.topLeftX + (a.botRightX - a.botLeftX), a.topLeftY + (a.botRightY - a.botLeftY));
    CVLogInfo("BotLeft: %f %f\n", a.botLeftX, a.botLeftY);
    CVLogInfo("BotRight: %f %f\n", a.botRightX, a.botRightY);
    CVLogInfo("NumRows: %ld NumCols %ld lastRowNumCols %ld\n", a.rows, a.columns, a.lastRowColumns);
    CVLogInfo("rowToScan: %ld\n", a.rowToScan);
    CVLogInfo("measureFullInSpotMode: %d\n", mSpotMode ? 1 : 0);
    CVLogInfo("numMeasureForSpot: %d\n", mSpotCount);
    if (mWholeChart) {
        CVLogInfo("PatchSizeY: %f\n", mPatchSizeY);
        CVLogInfo("PatchSizeX: %f\n", mPatchSizeX);
    } else {
        CVLogInfo("PatchSizeX: %f\n", mPatchSizeX);
        CVLogInfo("PatchSizeY: %f\n", mPatchSizeY);
    }
}

VuIOChartScan::Point VuIOChartScan::map(double u, double v) const
{
    const double point[] = {u, v, 1.0};
    // The row (u, v, 1) times mTransform gives the chart position of unit coordinates u across and
    // v down. mTransform must be built first, as measureChart does before its first row.
    const cMatrixDC row(1, point);
    const cMatrixDC mapped = row * mTransform;
    return {mapped(0, 0), mapped(0, 1)};
}

// ---- The whole chart ----

VuIOChartScan::Corners VuIOChartScan::beginScan(const Arguments& a)
{
    // Spot mode means SpotMeasureCount is above zero, capped at kMaxSpotsPerPatch, so 8 gives 5.
    // Otherwise each patch gets one reading.
    mSpotMode = a.spotCount > 0;
    mSpotCount = mSpotMode ? static_cast<int>(std::min<long>(a.spotCount, kMaxSpotsPerPatch)) : 1;
    const Point tl{a.topLeftX, a.topLeftY}, bl{a.botLeftX, a.botLeftY}, br{a.botRightX, a.botRightY};
    const Point tr{tl.x + (br.x - bl.x), tl.y + (br.y - bl.y)};
    const double bottom = std::hypot(bl.x - br.x, bl.y - br.y);
    const double left = std::hypot(tl.x - bl.x, tl.y - bl.y);
    // Example: bl (10, 200) and br (250, 200) with 25 columns give a bottom edge of 240 and a
    // pitch of 10.
    mPatchSizeX = a.columns > 1 ? bottom / (a.columns - 1) : 0.0;
    // One row has no row pitch: its spots use the column pitch.
    mPatchSizeY = a.rows > 1 ? left / (a.rows - 1) : mPatchSizeX;
    logGeometry(a);
    // These options are set before the chart is checked, so even a refused chart leaves them at
    // "no".
    mTable.setOption("VUTHoldPosition", "no");
    mTable.setOption("VUTIsVisorCoordinate", "no");
    return {tl, bl, br, tr};
}

void VuIOChartScan::measureChart()
{
    // The whole chart gets no half-unit corner adjustment, unlike a single row.
    const Arguments a = readArguments(false);
    const Corners chartCorners = beginScan(a);
    const auto& [tl, bl, br, tr] = chartCorners;

    // This refusal sends the invalid-chart answer itself, because the whole-chart path sends every
    // answer on its own.
    auto refuse = [this] {
        mTable.goHome();
        CVLogInfo("numrows <= 0 or numcols <= 0, bailling on scan\n");
        mTable.setMeasuring(false);
        MutableResponse response(mCommand);
        response.setCode(kCVResponseInvalidChart);
        response.setMessage(CVResponseCodeGetDescription(kCVResponseInvalidChart));
        sendResponseOnRunLoop(response);
    };
    if (!chartIsUsable(a, chartCorners)) {
        refuse();
        return;
    }
    // A whole chart always begins with the head scanning forward.
    mTable.mScanReversed = false;

    const double corners[] = {tl.x, tl.y, 1.0, bl.x, bl.y, 1.0, br.x, br.y, 1.0};
    const double unitCorners[] = {0.0, 0.0, 1.0, 0.0, 1.0, 1.0, 1.0, 1.0, 1.0};
    const cMatrixDC p(3, corners);
    const cMatrixDC u(3, unitCorners);
    // The unit corners (0,0), (0,1) and (1,1) form an invertible matrix (determinant -1), so the
    // pseudo-inverse is its inverse. The product then maps each unit corner onto tl, bl and br,
    // and maps any other (u, v) affinely.
    mTransform = u.pseudoInverse() * p;

    const int rows = static_cast<int>(a.rows);
    const int columns = static_cast<int>(a.columns);
    for (int r = 0; r < rows; ++r) {
        if (respondIfCancelled())
            return;
        CVLogInfo("VuIODeviceService::advancedMeasure - measuring row %d...\n", r);
        // Example: with 11 rows, row 3 gives t = 0.3.
        const double t = rows > 1 ? static_cast<double>(r) / (rows - 1) : 0.0;
        RowPlan plan;
        plan.row = r;
        plan.last = r == rows - 1;
        plan.start = map(0.0, t);
        plan.end = map(1.0, t);
        // The first and last rows use the given corners themselves, not mapped ones.
        if (r == 0) {
            plan.start = tl;
            plan.end = tr;
        } else if (plan.last) {
            plan.start = bl;
            plan.end = br;
        }
        plan.columns = columns;
        // Example: 12 columns with 9 in the last row give 3 spacers. The strip then starts at
        // map(3/12, t).x and its patches are numbered from column 3. Only x moves; y keeps the
        // row's mapped start.
        if (plan.last && a.lastRowColumns != 0) {
            const long spacers = a.columns - a.lastRowColumns;
            CVLogInfo("will scan last row with %ld spacers at start\n", spacers);
            plan.start.x = map(static_cast<double>(spacers) / columns, t).x;
            plan.firstColumn = static_cast<int>(spacers);
            plan.columns = static_cast<int>(a.lastRowColumns);
        }
        // Patch centres span columns - 1 pitches of the full row, whatever the last row's spacers.
        plan.centre = [this, t, columns](int column) { return map(static_cast<double>(column) / (columns - 1), t); };
        plan.pitch = mPatchSizeX;
        // The row pitch picks the scan delay in scanRow.
        plan.delayBasis = mPatchSizeY;

        MutableResponse response(mCommand);
        response.setCode(kCVResponseSuccess);
        response.setMessage("");
        switch (scanRow(plan, response)) {
        case RowOutcome::Cancelled:
            return;
        case RowOutcome::BadGeometry:
            refuse();
            return;
        // A failed row carries the error that scanRow set, and it ends the whole scan.
        case RowOutcome::Failed:
            mTable.setMeasuring(false);
            sendResponseOnRunLoop(response);
            return;
        case RowOutcome::Measured:
            break;
        }
        CVLogInfo("isDoneForNow: %d\n", 0);
        response.setCode(kCVResponseSuccess);
        response.setMessage("");
        // The scan is over before its last answer goes out: a client that
        // sends its next command on that answer finds the table free.
        if (plan.last)
            mTable.setMeasuring(false);
        sendResponseOnRunLoop(response);
        // Cancellation is checked after every row except the last, whose answer has already
        // cleared measuring.
        if (!plan.last && respondIfCancelled())
            return;
    }
    mTable.setMeasuring(false);
}

// ---- One row ----

void VuIOChartScan::measureChartRow(MutableResponse& response)
{
    // cancelled() writes to this response during the row, so the pointer must be set before any
    // check.
    mRowResponse = &response;
    // The corners move half a unit inward in x for a single row.
    const Arguments a = readArguments(true);
    const Corners chartCorners = beginScan(a);
    const auto& [tl, bl, br, tr] = chartCorners;
    // The column pitch uses only the bottom edge's x extent. Example: 239 across 24 gaps gives
    // about 9.96.
    const double columnPitch = a.columns > 1 ? std::fabs(br.x - bl.x) / (a.columns - 1) : 0.0;

    // This refusal only fills the response; chartScanThread sends it.
    auto refuse = [this, &response] {
        mTable.goHome();
        CVLogInfo("numrows <= 0 or numcols <= 0, bailling on scan\n");
        response.setCode(kCVResponseInvalidChart);
        response.setMessage(CVResponseCodeGetDescription(kCVResponseInvalidChart));
    };
    if (!chartIsUsable(a, chartCorners)) {
        refuse();
        return;
    }
    // Row 0 begins forward. Later rows keep the direction that the previous row's command left in
    // the table, so the head continues from the end where it stopped.
    if (a.rowToScan <= 0)
        mTable.mScanReversed = false;

    const int r = static_cast<int>(a.rowToScan);
    const int columns = static_cast<int>(a.columns);
    RowPlan plan;
    plan.row = r;
    plan.last = r == a.rows - 1;
    if (plan.last)
        CVLogDebug("Scanning LastRow\n");
    if (isMeasureCancelled(response))
        return;
    CVLogInfo("VuIODeviceService::advancedMeasure - measuring row %d...\n", r);
    ChartStrip strip{tl, tr, columns, 1, 0};
    // Example: tl.y 20, bl.y 220, 11 rows and row 3 give oy = 3 × (−200) / 10 = −60, so the strip
    // runs at y 80.
    if (r > 0) {
        const double ox = r * (static_cast<double>(tl.x) - bl.x) / (a.rows - 1);
        const double oy = r * (static_cast<double>(tl.y) - bl.y) / (a.rows - 1);
        strip.start = {tl.x - ox, tl.y - oy};
        strip.end = {tr.x - ox, tr.y - oy};
        strip.rowNumber = r + 1;
    }
    // Patch centres count from the full row's start, before any spacer shift.
    const ChartStrip fullStrip = strip;
    // A LastRowColumns of 0 means the last row is full.
    if (plan.last && a.lastRowColumns > 0) {
        strip.spacers = static_cast<int>(a.columns - a.lastRowColumns);
        advanceStripStart(strip, strip.spacers);
        strip.columns = static_cast<int>(a.lastRowColumns);
    }
    plan.start = strip.start;
    plan.end = strip.end;
    plan.columns = strip.columns;
    plan.firstColumn = strip.spacers;
    plan.centre = [fullStrip](int column) { return pointOnStrip(fullStrip, column); };
    plan.pitch = columnPitch;
    plan.delayBasis = columnPitch;
    response.setCode(kCVResponseSuccess);
    response.setMessage("");

    // Cancelled and failed outcomes have already set the response's code; only bad geometry needs
    // the refusal.
    switch (scanRow(plan, response)) {
    case RowOutcome::BadGeometry:
        refuse();
        return;
    case RowOutcome::Cancelled:
    case RowOutcome::Failed:
        return;
    case RowOutcome::Measured:
        break;
    }
    response.setCode(kCVResponseSuccess);
    response.setMessage("");
    // On the last row, a cancel that arrived late still replaces the success code.
    if (!plan.last)
        CVLogInfo("Done for now, returning control to app\n");
    else
        isMeasureCancelled(response);
}

// ---- Scanning a row ----

VuIOChartScan::RowOutcome VuIOChartScan::scanRow(const RowPlan& plan, MutableResponse& response)
{
    const float integrationTime = static_cast<float>(std::strtod(mTable.option("IntegrationTime").c_str(), nullptr));
    const double minimumIntegration = integrationTime > 0.011 ? 0.00884 : 0.0046;
    // Example: an IntegrationTime of 0.01 gives w = 0.0346. A pitch of 10 then gives maxSpeed 187
    // and minSpeed 158, and a delayBasis of at least 10 gives a delay of 200.
    const double w = 3.0 * integrationTime + minimumIntegration;
    const int maxSpeed = static_cast<int>((plan.pitch - 3.5) / w);
    const int minSpeed = static_cast<int>((plan.pitch - 4.5) / w);
    int delay = plan.delayBasis >= 10.0 ? 200 : 300;
    if (integrationTime > 0.011)
        delay += 100;
    if (!mWholeChart) {
        CVLogInfo("Integration Time: %f\n", integrationTime);
        CVLogInfo("maxSpeed: %d\n", maxSpeed);
        CVLogInfo("minSpeed: %d\n", minSpeed);
        CVLogInfo("delay: %d\n", delay);
    }
    // Patches this small would send the motor a speed of zero or less.
    if (maxSpeed <= 0 || minSpeed <= 0)
        return RowOutcome::BadGeometry;
    // A failure of these first settings is only logged; each attempt below sets the speed again.
    mTable.logIfError("VU_SetOption VUT_SCAN_SPEED", mTable.setOption("VUTScanSpeed", numberText(maxSpeed)));
    mTable.logIfError("VU_SetOption VUT_SCAN_DELAY", mTable.setOption("VUTScanDelay", numberText(delay)));

    // Both formulas give the same midpoint for positive speeds. Example: 158 and 187 give 172.
    const int midSpeed =
        mWholeChart ? minSpeed + static_cast<int>((maxSpeed - minSpeed) * 0.5) : (minSpeed + maxSpeed) / 2;
    // A low-resolution table makes two attempts, both at low resolution. Otherwise there are four:
    // full and then low resolution at the top speed, then the same pair at the middle speed.
    const std::vector<ScanType> scanTypes =
        mTable.mLowResolutionScan
            ? std::vector<ScanType>{{true, maxSpeed}, {true, midSpeed}}
            : std::vector<ScanType>{{false, maxSpeed}, {true, maxSpeed}, {false, midSpeed}, {true, midSpeed}};

    // In spot mode no strip is tried, so this value stands until spotMeasureRow resets it.
    int error = kNotScanned;
    if (!mSpotMode) {
        if (mWholeChart)
            CVLogInfo("measure in scanning mode, scanTypes.size() = %d, err = %d\n", static_cast<int>(scanTypes.size()),
                      error);
        for (const ScanType& type : scanTypes) {
            if (cancelled())
                return RowOutcome::Cancelled;
            mTable.setOption("VUTScanSpeed", numberText(type.speed));
            if (!mWholeChart)
                mTable.setOption("VUTScanDelay", numberText(delay));
            mTable.setRecognitionLimits(type.lowResolution);
            if (mWholeChart)
                CVLogInfo("Will scan row %d at speed %d in LowRes=%d\n", plan.row, type.speed,
                          type.lowResolution ? 1 : 0);
            else
                CVLogInfo("Scanning Row {%d} with: speed %d, low resolution %d, reversed %d\n", plan.row + 1,
                          type.speed, type.lowResolution ? 1 : 0, mTable.mScanReversed ? 1 : 0);
            // An attempt that failed part-way leaves nothing behind.
            mSpectra.clear();
            mLab.clear();
            // The scan uses the head's current direction. On success, mScanReversed still names
            // the direction this strip was read in.
            error = measureOneStrip(plan.start, plan.end, plan.columns, mTable.mScanReversed);
            if (error != 0)
                mTable.mScanReversed = !mTable.mScanReversed; // the head ended at the strip's other end
            if (mWholeChart)
                CVLogInfo("Scanned row %d at speed %d in LowRes=%d - err: %d\n", plan.row, type.speed,
                          type.lowResolution ? 1 : 0, error);
            else
                CVLogInfo("Scan Result: %d\n", error);
            if (cancelled())
                return RowOutcome::Cancelled;
            if (error == 0)
                break;
        }
        if (error == 0) {
            if (cancelled())
                return RowOutcome::Cancelled;
            CVLogInfo("Measured full row, formatting and sending measurements\n");
            // The readings are passed with that direction, so addRowMeasurements can put them back
            // in column order. Only after that is the direction flipped for the next strip.
            addRowMeasurements(response, plan.row, plan.firstColumn, plan.columns, mTable.mScanReversed, 1);
            mTable.mScanReversed = !mTable.mScanReversed;
            if (plan.last)
                mTable.goHome();
            return RowOutcome::Measured;
        }
    }

    if (cancelled())
        return RowOutcome::Cancelled;
    mTable.mScanReversed = !mTable.mScanReversed;
    CVLogInfo("Error scanning, trying to scan using spot\n");
    CVLogInfo("numColumnsExpeted: %d, firstColumToScan: %d\n", plan.columns, plan.firstColumn);
    // Spot readings need the single measurement mode.
    mTable.setOption("MeasurementMode", kSingleMode);
    mSpectra.clear();
    mLab.clear();
    const int perPatch = mSpotMode ? mSpotCount : 1;
    // spotMeasureRow sets error itself. Its outcome is checked only for cancellation; the error
    // alone decides whether the row failed.
    const RowOutcome spotOutcome = spotMeasureRow(plan, perPatch, error);
    // Strips after this row need the scanning mode again.
    mTable.setOption("MeasurementMode", kScanningMode);
    if (spotOutcome == RowOutcome::Cancelled)
        return spotOutcome;
    if (error != 0) {
        CVLogInfo("Error scanning, bailling out\n");
        mTable.goHome();
        // The SDK error becomes the framework's code, and the head's last error text becomes the
        // message.
        response.setCode(mTable.sdkError2Error(error));
        response.setMessage(mTable.option("LastError"));
        return RowOutcome::Failed;
    }
    if (cancelled())
        return RowOutcome::Cancelled;
    CVLogInfo("Measured full row, formatting and sending measurements\n");
    // Spots are read in column order, so they are never reversed, and each patch has perPatch
    // readings.
    addRowMeasurements(response, plan.row, plan.firstColumn, plan.columns, false, perPatch);
    if (plan.last)
        mTable.goHome();
    return RowOutcome::Measured;
}

VuIOChartScan::RowOutcome VuIOChartScan::spotMeasureRow(const RowPlan& plan, int perPatch, int& error)
{
    // Example: a 10-unit patch gives offsets of about 1.67, so the four extra spots sit on the
    // diagonals around the centre.
    const double dx = mPatchSizeX / 6.0;
    const double dy = mPatchSizeY / 6.0;
    CVLogInfo("patch size x: %f patch size y: %f\n", mPatchSizeX, mPatchSizeY);
    CVLogInfo("fourthPatchX x: %f fourthPatchY: %f\n", dx, dy);
    // Spot k's offset from the patch centre.
    const double offsets[kMaxSpotsPerPatch][2] = {{0, 0}, {-dx, dy}, {-dx, -dy}, {dx, -dy}, {dx, dy}};
    error = 0;
    // Columns run from firstColumn, which skips the spacers, while the centres still come from the
    // full row.
    for (int c = plan.firstColumn; c < plan.firstColumn + plan.columns; ++c) {
        if (cancelled())
            return RowOutcome::Cancelled;
        const Point centre = plan.centre(c);
        for (int k = 0; k < perPatch; ++k) {
            if (cancelled())
                return RowOutcome::Cancelled;
            CVLogInfo("measuring in spot mode with measureIndex patch part %d for column %d \n", k, c);
            const float x = static_cast<float>(centre.x + offsets[k][0]);
            const float y = static_cast<float>(centre.y + offsets[k][1]);
            int e;
            {
                // The SDK lock is held only for each call, not across the whole spot.
                const ScopedLock guard(mTable.sdkLock);
                e = VU_SetPosition(x, y);
            }
            mTable.logIfError("VU_SetPosition", e);
            if (cancelled())
                return RowOutcome::Cancelled;
            int samples = 0;
            if (e == 0) {
                const ScopedLock guard(mTable.sdkLock);
                e = VU_TriggerMeasurement();
                mTable.logIfError("VU_TriggerMeasurement", e);
                if (e == 0)
                    samples = VU_GetNumberOfAvailableSamples();
            }
            if (e != 0) {
                error = e;
                return RowOutcome::Failed;
            }
            // One trigger must yield exactly one sample. Any other count fails the row with
            // kWrongSampleCount.
            if (samples != 1) {
                error = kWrongSampleCount;
                return RowOutcome::Failed;
            }
            std::vector<double> spectrum;
            // A spot without its spectrum fails the row: the spectra and Lab
            // values must stay paired.
            if (const int result = mTable.readSpectrum(0, spectrum)) {
                error = result;
                return RowOutcome::Failed;
            }
            // Readings are stored column by column, with each patch's spots next to each other,
            // which matches the index n × perPatch + j in addRowMeasurements.
            mSpectra.push_back(spectrum);
            float values[3] = {0.0f, 0.0f, 0.0f};
            {
                // The colour space, illuminant and observer are set before each read under the
                // same lock, so the Lab values match the D50 and two-degree attributes that
                // addRowMeasurements gives them.
                const ScopedLock guard(mTable.sdkLock);
                VU_SetOption("ColorSpaceDescription.Type", "CIELab");
                VU_SetOption("Colorimetric.Illumination", "D50");
                VU_SetOption("Colorimetric.Observer", "TwoDegree");
                e = VU_GetTriStimulus(values, 0);
            }
            mTable.logIfError("VU_GetTriStimulus", e);
            if (e != 0) {
                error = e;
                return RowOutcome::Failed;
            }
            mLab.push_back(std::array<double, 3>{values[0], values[1], values[2]});
        }
        if (cancelled())
            return RowOutcome::Cancelled;
    }
    return RowOutcome::Measured;
}

int VuIOChartScan::measureOneStrip(const Point& start, const Point& end, int columns, bool reversed)
{
    CVLogInfo("Scanning { %f, %f } to { %f, %f }\n", start.x, start.y, end.x, end.y);
    // The lock is held through both the scan and the read, so no other SDK call falls between
    // them.
    const ScopedLock guard(mTable.sdkLock);
    CVLogInfo("[VuIO] - measureOneStrip IN\n");
    const float x0 = static_cast<float>(start.x), y0 = static_cast<float>(start.y);
    const float x1 = static_cast<float>(end.x), y1 = static_cast<float>(end.y);
    // A reversed scan runs from end to start and leaves the head at the start.
    int error = reversed ? VU_Scan(x1, y1, x0, y0) : VU_Scan(x0, y0, x1, y1);
    mTable.logIfError("VU_Scan", error);
    if (error == 0)
        error = mTable.getMeasurementData(columns, mSpectra, mLab);
    CVLogInfo("[VuIO] - measureOneStrip OUT err=%d\n", error);
    return error;
}

void VuIOChartScan::addRowMeasurements(MutableResponse& response, int row, int firstColumn, int columnsPerRow,
                                       bool reversed, int perPatch)
{
    // Integer division drops any readings beyond a whole multiple of perPatch.
    const int patches = static_cast<int>(mSpectra.size()) / perPatch;
    std::string flag = "1";
    if (mTable.mVuIsConnected)
        flag = std::atoi(mTable.option("PhysicalFilter").c_str()) == 1 ? "1" : "0";
    // Flag "0" is labelled M2; anything else is labelled M0.
    const std::string illumination = flag == "0" ? "M2" : "M0";

    MutableMeasurementSet set;
    int column = 0;
    for (int i = 0; i < patches; ++i) {
        // The row advances only when there are more patches than columnsPerRow.
        if (column == columnsPerRow) {
            ++row;
            column = 0;
        }
        // Example: with 5 patches read in reverse, position 0 takes reading 4.
        const int n = reversed ? patches - 1 - i : i;
        Measurement measurement("Reflective");
        for (int j = 0; j < perPatch; ++j) {
            const size_t entry = static_cast<size_t>(n) * perPatch + j;
            auto describe = [&](ColorRepresentation& colour) {
                colour.setAttributeForKey("Row", decimal(row));
                colour.setAttributeForKey("Column", decimal(firstColumn + column));
                colour.setAttributeForKey("SpotIndex", decimal(j));
                colour.setAttributeForKey("IlluminationMode", flag);
                colour.setAttributeForKey("Illumination", illumination);
            };
            ColorRepresentation spectral("Spectral");
            spectral.setValues(mSpectra[entry]);
            // 36 values from 380 to 730 means one value every 10.
            spectral.setAttributeForKey("Range", "380,730");
            describe(spectral);
            measurement.addColor(spectral);
            // Lab is added only when a reading exists at this entry, so a failed tristimulus read
            // leaves only the spectrum.
            if (entry < mLab.size() && mLab[entry]) {
                const std::array<double, 3>& lab = *mLab[entry];
                ColorRepresentation colorimetric("Lab");
                colorimetric.setValues({lab[0], lab[1], lab[2]});
                describe(colorimetric);
                colorimetric.setAttributeForKey("Obs", "2");
                colorimetric.setAttributeForKey("Ill", "D50");
                measurement.addColor(colorimetric);
            }
        }
        set.addMeasurement(measurement);
        ++column;
    }
    response.setMeasurementSet(set);
}

// ---- Cancellation ----

bool VuIOChartScan::cancelled()
{
    // For the whole chart, a cancel sends its own answer and clears measuring. For a single row,
    // it only marks mRowResponse, which chartScanThread sends; that pointer is set only on the
    // single-row path.
    return mWholeChart ? respondIfCancelled() : isMeasureCancelled(*mRowResponse);
}

bool VuIOChartScan::isMeasureCancelled(MutableResponse& response)
{
    // A cancel request counts only while the table is measuring.
    if (!mTable.isMeasuring() || !mTable.isCancelRequested())
        return false;
    CVLogInfo("Cancelling measure...\n");
    mTable.goHome();
    response.setCode(kCVResponseMeasurementCancelled);
    response.setMessage("Measure Cancelled");
    return true;
}

bool VuIOChartScan::respondIfCancelled()
{
    // A fresh response to the scan's command, sent only when a cancel is found.
    MutableResponse response(mCommand);
    if (!isMeasureCancelled(response))
        return false;
    mTable.setMeasuring(false);
    sendResponseOnRunLoop(response);
    return true;
}
