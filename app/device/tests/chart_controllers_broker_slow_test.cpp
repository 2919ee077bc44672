// The chart instruments' controllers of the client layer, driving a chart
// measurement through the real broker: cvdeviced runs the VuKadra and VuIO
// plug-ins in host processes of their own over the simulated instruments of
// this test's simulation file.
#include "device/ChartClientKeys.h"
#include "device/DeviceController.h"
#include "device/Devices/VUIODeviceController.h"
#include "device/Devices/VuKadraDeviceController.h"
#include "device/SpectrophotometerKeys.h"
#include "tests/TestSupport.h"
#include "vukadrasdk/VuKadraSimControl.h"
#include "vuiosdk/VuIOSimControl.h"

#include <cvdevice/CVDeviceFramework.h>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

#include <unistd.h>

namespace {

using namespace CalvoraDevice;

// Upper bound, in seconds, for every eventuallyQt poll in this file. The same value times 1000
// (60000) is the millisecond limit for waiting on a held scan call.
const double kWaitSeconds = 60;
// The simulation file sets "noise" to 0.002 for both instruments, so six deviations come to 6 ×
// 0.002 = 0.012. The tolerance is applied to each band on its own.
const double kSpectrumTolerance = 0.012; // six standard deviations of the instruments' noise

// Wraps an integer in a framework number and stores it under the key. It then drops its own
// reference, balancing the create.
void setNumber(CVMutableDictionaryRef dictionary, CVStringRef key, long long value)
{
    const CVNumberRef number = CVNumberCreateWithInteger(value);
    CVDictionarySetObjectForKey(dictionary, key, number);
    CVRelease(number);
}

// Announces one piece of hardware to the broker with its path, class, parent path, vendor ID and
// product ID. The simulation file marks both instruments "attached": false, so the tests call this
// with the same hardwarePath to bring them up. An empty parent is passed for the reader.
void attach(const char* path, const char* deviceClass, long long productId, const char* parent)
{
    const CVMutableDictionaryRef description = CVDictionaryCreate();
    const CVStringRef pathText = CVStringCreateWithCString(path);
    const CVStringRef classText = CVStringCreateWithCString(deviceClass);
    const CVStringRef parentText = CVStringCreateWithCString(parent);
    CVDictionarySetObjectForKey(description, kCVHardwarePath, pathText);
    CVDictionarySetObjectForKey(description, kCVHardwareDeviceClass, classText);
    CVDictionarySetObjectForKey(description, kCVHardwareParentPath, parentText);
    setNumber(description, kCVHardwareVendorID, 0x2F3C);
    setNumber(description, kCVHardwareProductID, productId);
    CVDeviceBrokerAttachHardware(description);
    // Releases the three strings and the description made above, once the broker call has
    // returned.
    for (CVTypeRef object : {static_cast<CVTypeRef>(pathText), static_cast<CVTypeRef>(classText),
                             static_cast<CVTypeRef>(parentText), static_cast<CVTypeRef>(description)})
        CVRelease(object);
}

// The broker this test started: its two instruments, and its end.
class ChartBroker : public ::testing::Environment {
public:
    // Runs once before all tests, as a global environment. It writes the simulation file and sets
    // the environment before the application object is made and the simulators are reset, so
    // whatever those start sees the broker transport and this file.
    void SetUp() override
    {
        const std::string simulation = TestFiles::dataHome().toStdString() + "/chart-controllers.json";
        // Each instrument gets a 3 × 4 chart with its own seed. The table's chart also carries an
        // origin and a pitch, which fix where its corner patches lie.
        std::ofstream(simulation) << R"({
          "displays": [],
          "instruments": [
            { "kind": "VuKadra", "serial": "KD-1", "hardwarePath": "sim:kadra", "attached": false,
              "options": { "noise": "0.002" } },
            { "kind": "VuIO", "serial": "VUT-1", "hardwarePath": "sim:table", "attached": false,
              "options": { "headSerial": "VP-1", "noise": "0.002" } } ],
          "charts": [
            { "instrument": "sim:kadra", "rows": 3, "columns": 4, "seed": 5 },
            { "instrument": "sim:table", "rows": 3, "columns": 4, "seed": 6,
              "origin": { "x": 50, "y": 80 }, "pitch": { "x": 10, "y": 12 } } ]
        })";
        // The third argument 1 overwrites any value already in the environment, so an outer
        // setting cannot redirect the test.
        setenv("HUEMARO_SIMULATION", simulation.c_str(), 1);
        setenv("CVDEVICE_TRANSPORT", "broker", 1);
        setenv("CVDEVICE_BROKER_PROGRAM", CVDEVICED_PROGRAM, 1);
        setenv("CVDEVICE_HOST_PROGRAM", CVDEVICEHOST_PROGRAM, 1);
        const std::string module = VUIO_MODULE;
        // The plug-in path is the folder of the VuIO module, cut at its last '/'; for example
        // "/b/plugins/vuio.so" gives "/b/plugins". With no '/' at all, rfind gives npos and substr
        // keeps the whole string.
        setenv("CVDEVICE_PLUGIN_PATH", module.substr(0, module.rfind('/')).c_str(), 1);
        TestSupport::application<QCoreApplication>();
        vukadrasim::reset();
        vuiosim::reset();
    }

    // Runs once after all tests. It stops the broker by reading its pid from the lock file in the
    // runtime folder, then removes the broker's socket file.
    void TearDown() override
    {
        const std::string runtime = TestFiles::runtimeDir().toStdString();
        std::ifstream lock(runtime + "/cvdeviced.lock");
        long pid = 0;
        // No signal is sent when the lock file is missing, unreadable or holds no positive pid. A
        // pid of 0 or below would make kill address process groups rather than one process.
        if (lock >> pid && pid > 0)
            kill(static_cast<pid_t>(pid), SIGTERM);
        unlink((runtime + "/cvdeviced.socket").c_str());
    }
};

::testing::Environment* const gBroker = ::testing::AddGlobalTestEnvironment(new ChartBroker);

// Records every controller callback so the tests can poll from outside. It keeps steps, each
// measurement answer as its own list, and error codes in arrival order, while calibrations and
// pre-scans are only counted.
struct Listener : IKadraDeviceControllerListener {
    void deviceControllerDidChangeStep(DeviceController*, int step) override { steps.push_back(step); }
    void deviceControllerDidReceiveMeasurement(DeviceController*, const std::vector<Measurement>& list) override
    {
        measurements.push_back(list);
    }
    void deviceControllerDidReceiveError(DeviceController*, int code) override { errors.push_back(code); }
    void deviceControllerDidCalibrate(DeviceController*, bool, int) override { ++calibrations; }
    void deviceControllerDidPrescan(DeviceController*) override { ++prescans; }

    std::vector<int> steps;
    std::vector<std::vector<Measurement>> measurements;
    std::vector<int> errors;
    int calibrations = 0;
    int prescans = 0;
};

// Counts the answers to one command of a device that reach this process.
struct AnswerCounter {
    // Registers this object's own address as the observer context with the distributed centre, for
    // responses of the named device. The destructor unregisters it, so counting lasts as long as
    // the object's scope.
    AnswerCounter(const char* device, std::string command)
        : deviceName(CVStringCreateWithCString(device))
        , commandName(std::move(command))
    {
        CVDeviceCenterRegisterCommandResponseObserver(CVDeviceCenterGetDistributedCenter(), this, deviceName, answered,
                                                      false);
    }
    ~AnswerCounter()
    {
        CVDeviceCenterUnregisterCommandResponseObserver(CVDeviceCenterGetDistributedCenter(), this, deviceName);
        CVRelease(deviceName);
    }
    // Static callback that turns the context back into the counter. A response whose command has
    // no name yields a null text and is ignored, and only an exact match on the command name is
    // counted.
    static void answered(void* context, CVDeviceCommandResponseRef response)
    {
        auto* self = static_cast<AnswerCounter*>(context);
        const CVStringRef name = CVDeviceCommandGetCommandName(CVDeviceCommandResponseGetCommand(response));
        const char* text = name ? CVStringGetCString(name) : nullptr;
        if (text && self->commandName == text)
            ++self->count;
    }

    CVStringRef deviceName;
    std::string commandName;
    int count = 0;
};

std::vector<double> spectrumOf(const Measurement& measurement)
{
    return measurement.representationForColorspace("Spectral").values();
}

// Reads the attribute from the first representation and converts it with atoi. A missing attribute
// comes back as "", and atoi turns that, or any non-numeric text, into 0.
int attributeOf(const Measurement& measurement, const char* key)
{
    return std::atoi(measurement.representationAtIndex(0).attributeForKey(key).c_str());
}

// Expects 36 spectral bands. Because the ASSERT sits in a void helper, a size mismatch returns
// from this helper only and the caller's loop goes on.
void expectSpectrum(const std::vector<double>& measured, const chartsim::Spectrum& expected)
{
    ASSERT_EQ(measured.size(), 36u);
    for (int band = 0; band < 36; ++band)
        EXPECT_NEAR(measured[band], expected[band], kSpectrumTolerance) << "band " << band;
}

TEST(ChartControllersThroughTheBroker, TheChartReaderControllerMeasuresAPrescannedChart)
{
    // The factory hands out one controller per name; the next line checks that asking again gives
    // the same pointer.
    auto* controller = dynamic_cast<VuKadraDeviceController*>(DeviceController::controllerFromFactory("VuKadra"));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(DeviceController::controllerFromFactory("VuKadra"), controller);
    Listener listener;
    controller->addListener(&listener);
    attach("sim:kadra", "VuKadra", 8204, "");
    // The wait covers the broker start, the plug-in host start and the attach; the reader must
    // also report that a chart is in the device.
    ASSERT_TRUE(huemaro_test::eventuallyQt([&] { return controller->step() == 1 && controller->isChartInDevice(); },
                                           kWaitSeconds));

    controller->advanceStep(); // a chart lies in the reader
    EXPECT_EQ(controller->step(), VuKadraDeviceController::kStepChartInDevice);
    // Both options are set before the pre-scan, which reads the chart's geometry. The answers
    // checked below show the effect of the two-passes option.
    controller->setReadGeometryOnPrescan(true);
    controller->setTwoPassesPerRow(true);
    controller->prescan();
    ASSERT_TRUE(huemaro_test::eventuallyQt([&] { return listener.prescans == 1; }, kWaitSeconds));
    EXPECT_EQ(controller->rows(), 3);
    EXPECT_EQ(controller->columns(), 4);
    EXPECT_FLOAT_EQ(controller->patchWidthValue(), 10.0f);

    // Two advances from the chart-in-device step reach the row-measuring step, as the assert
    // confirms.
    controller->advanceStep();
    controller->advanceStep();
    ASSERT_EQ(controller->step(), VuKadraDeviceController::kStepMeasuringRows);
    controller->measure();
    ASSERT_TRUE(huemaro_test::eventuallyQt(
        [&] { return controller->step() == VuKadraDeviceController::kStepChartMeasured; }, kWaitSeconds));
    EXPECT_TRUE(listener.errors.empty());
    // Two row pairs, each under two illuminations.
    ASSERT_EQ(listener.measurements.size(), 4u);
    // A copy of the simulated reader's chart, which supplies the reference spectra for every
    // patch.
    const chartsim::Chart chart = *vukadrasim::reader().chart;
    // The answers alternate: indices 0 and 2 carry the plain chart spectra, while 1 and 3 come
    // under the second illumination and are compared with underM2 of the same patch.
    for (size_t answer = 0; answer < 4; ++answer) {
        const bool second = answer % 2 == 1;
        for (const Measurement& patch : listener.measurements[answer]) {
            const int row = attributeOf(patch, "Row");
            const int column = attributeOf(patch, "Column");
            const chartsim::Spectrum expected =
                second ? vukadrasim::underM2(chart.at(row, column)) : chart.at(row, column);
            expectSpectrum(spectrumOf(patch), expected);
        }
    }
    // Rows are numbered from 0, so 2 is the last of the three rows.
    EXPECT_EQ(controller->lastMeasuredRow(), 2);

    // Measuring again without a new pre-scan fails in the reader; the relay
    // through the instrument brings its code back.
    controller->setStep(VuKadraDeviceController::kStepMeasuringRows, false);
    controller->measure();
    ASSERT_TRUE(
        huemaro_test::eventuallyQt([&] { return controller->step() == DeviceController::kStepError; }, kWaitSeconds));
    ASSERT_EQ(listener.errors.size(), 1u);
    // Code 3 is the reader's own error code, carried back to the controller's listener.
    EXPECT_EQ(listener.errors[0], 3);

    // A chart without rows is refused before anything is sent.
    controller->setNumberOfRows(0);
    controller->measure();
    // back() is checked because the reader's earlier error 3 is still first in the list.
    EXPECT_EQ(listener.errors.back(), -1);
    EXPECT_EQ(controller->step(), DeviceController::kStepError);
}

TEST(ChartControllersThroughTheBroker, TheScanningTableControllerTakesTheCornersAndScansRowByRow)
{
    auto* controller = dynamic_cast<VUIODeviceController*>(DeviceController::controllerFromFactory("VuIO"));
    ASSERT_NE(controller, nullptr);
    Listener listener;
    controller->addListener(&listener);
    // The head is attached before the table, and both sit under the same parent path.
    attach("sim:head", "VuPro", 8192, "sim:hub");
    attach("sim:table", "VuIO", 8196, "sim:hub");
    // The wait requires step 1 and two modes, so the table and its head must both be known to the
    // controller before calibrating.
    ASSERT_TRUE(huemaro_test::eventuallyQt([&] { return controller->step() == 1 && controller->modes().size() == 2; },
                                           kWaitSeconds));

    controller->calibrate();
    ASSERT_TRUE(huemaro_test::eventuallyQt([&] { return listener.calibrations == 1; }, kWaitSeconds));
    // A calibration status of 1 and the spot reflectance mode are what the next advance needs, as
    // its comment states.
    ASSERT_EQ(controller->calibrationStatus(), 1);
    ASSERT_EQ(controller->mode(), CalvoraDevice::kCVDeviceModeSpotReflectance);
    // The 3 and 4 match the rows and columns of the table's chart in the simulation file.
    controller->setChart(3, 4, 0, 0);

    controller->advanceStep(); // calibrated, spot mode: to the preset position
    ASSERT_EQ(controller->step(), VUIODeviceController::kStepPresetPosition);
    // The table moves asynchronously in the simulator, so the test polls its x position until it
    // is within 0.01 of the preset value.
    ASSERT_TRUE(huemaro_test::eventuallyQt([] { return std::abs(vuiosim::table().x - 283.3) < 0.01; }, kWaitSeconds));
    controller->advanceStep(); // the foil goes on, through its button first
    ASSERT_EQ(controller->step(), VUIODeviceController::kStepTopLeft);
    ASSERT_TRUE(huemaro_test::eventuallyQt(
        [] { return vuiosim::table().options["VUTEnableElectrostaticFoil"] == "yes"; }, kWaitSeconds));
    EXPECT_EQ(vuiosim::table().options["VUTEnableElectrostaticFoilButton"], "yes");

    // The user puts the visor on each corner patch; a measure reads the position.
    const double corners[3][2] = {{50, 80}, {50, 104}, {80, 104}};
    for (int corner = 0; corner < 3; ++corner) {
        // Copies the simulated table state, moves the visor and writes it back, which stands for
        // the user placing the visor.
        vuiosim::Table table = vuiosim::table();
        table.x = corners[corner][0];
        table.y = corners[corner][1];
        vuiosim::setTable(table);
        // The step is noted before each measure so the wait can check that this one measure moved
        // the controller on by one step.
        const int before = controller->step();
        controller->measure();
        ASSERT_TRUE(huemaro_test::eventuallyQt(
            [&] { return controller->step() == before + 1 || controller->step() == 105; }, kWaitSeconds))
            << "corner " << corner;
    }
    ASSERT_EQ(controller->step(), VUIODeviceController::kStepCornersTaken);
    // The top-left Y comes from the first corner and the bottom-right X from the third.
    EXPECT_FLOAT_EQ(controller->cornerTopLeftY(), 80.0f);
    EXPECT_FLOAT_EQ(controller->cornerBotRightX(), 80.0f);

    // The mode change is answered asynchronously, so the test waits for the controller to report
    // the new mode.
    controller->setMode("ScanningReflectance");
    ASSERT_TRUE(huemaro_test::eventuallyQt([&] { return controller->mode() == "ScanningReflectance"; }, kWaitSeconds));
    controller->setLowResolutionScan(false); // its answer leads to scanning
    ASSERT_TRUE(huemaro_test::eventuallyQt(
        [&] { return controller->step() == VUIODeviceController::kStepScanningRows; }, kWaitSeconds));
    controller->measure();
    ASSERT_TRUE(huemaro_test::eventuallyQt([&] { return controller->step() == VUIODeviceController::kStepScanned; },
                                           kWaitSeconds));
    // Once scanning ends, the foil is switched off in the simulator without a further call from
    // the test.
    ASSERT_TRUE(huemaro_test::eventuallyQt(
        [] { return vuiosim::table().options["VUTEnableElectrostaticFoil"] == "no"; }, kWaitSeconds));
    EXPECT_TRUE(listener.errors.empty());

    // One answer per row: 3 rows of 4 patches each. Unlike the reader test, there is no second
    // illumination.
    ASSERT_EQ(listener.measurements.size(), 3u);
    const chartsim::Chart chart = *vuiosim::table().chart;
    for (int row = 0; row < 3; ++row) {
        ASSERT_EQ(listener.measurements[row].size(), 4u);
        for (const Measurement& patch : listener.measurements[row]) {
            EXPECT_EQ(attributeOf(patch, "Row"), row);
            expectSpectrum(spectrumOf(patch), chart.at(row, attributeOf(patch, "Column")));
        }
    }

    // A cancel while a row is scanned: the plug-in answers it at once, the
    // row's answer follows, and only then does the foil go off.
    controller->setElectrostaticFoil("yes");
    ASSERT_TRUE(huemaro_test::eventuallyQt(
        [] { return vuiosim::table().options["VUTEnableElectrostaticFoil"] == "yes"; }, kWaitSeconds));
    // Rewinding to corners-taken and advancing starts scanning again without taking the corners a
    // second time.
    controller->setStep(VUIODeviceController::kStepCornersTaken, false);
    controller->advanceStep();
    ASSERT_EQ(controller->step(), VUIODeviceController::kStepScanningRows);
    // Holding VU_Scan keeps the simulator's scan call from returning, so the cancel below arrives
    // while a row is still in progress.
    vuiosim::holdCalls("VU_Scan");
    controller->measure();
    ASSERT_TRUE(vuiosim::waitForHeldCall("VU_Scan", static_cast<int>(kWaitSeconds * 1000)));
    // Created after the scan call is held and before the cancel, so it counts only cancel answers
    // from here on. Its destructor unregisters it when the test ends.
    AnswerCounter cancels("VuIO", "CancelMeasure");
    controller->cancelScan();
    ASSERT_TRUE(huemaro_test::eventuallyQt([&] { return cancels.count > 0; }, kWaitSeconds));
    // The step stays at cancelling while the row's scan is held.
    EXPECT_EQ(controller->step(), VUIODeviceController::kStepCancelling);
    // Releasing the call lets the row's answer arrive; only after that does the controller reach
    // the cancelled step.
    vuiosim::releaseCalls("VU_Scan");
    ASSERT_TRUE(huemaro_test::eventuallyQt([&] { return controller->step() == VUIODeviceController::kStepCancelled; },
                                           kWaitSeconds));
    ASSERT_TRUE(huemaro_test::eventuallyQt(
        [] { return vuiosim::table().options["VUTEnableElectrostaticFoil"] == "no"; }, kWaitSeconds));
    // The foil's answer has come in: nothing was refused and the cancel is no error.
    ASSERT_TRUE(huemaro_test::eventuallyQt([&] { return controller->step() != VUIODeviceController::kStepError; },
                                           kWaitSeconds));
    // gtest evaluates the streamed message only when the expectation fails, so front() is reached
    // only when the list is non-empty.
    EXPECT_TRUE(listener.errors.empty()) << listener.errors.front();
    // Still three lists: the cancelled scan added no measurement.
    EXPECT_EQ(listener.measurements.size(), 3u);
}

} // namespace
