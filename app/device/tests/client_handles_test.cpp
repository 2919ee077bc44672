// The client's handles over framework objects, the device readers and the
// device centre's bookkeeping.
#include "device/ClientKeys.h"
#include "device/Command.h"
#include "device/CommandResponse.h"
#include "device/Data.h"
#include "device/Device.h"
#include "device/DeviceCenter.h"
#include "device/DeviceException.h"
#include "device/Measurement.h"
#include "tests/TestSupport.h"

#include <cvdevice/CVDeviceFramework.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

using namespace CalvoraDevice;

namespace {

// Makes a framework string from C text with the constant-string constructor. Callers pass the
// result straight into framework calls and never release it.
CVStringRef word(const char* text)
{
    return CVConstStringCreateWithCString(text);
}

// Returns the message of a DeviceException thrown by the action, or "(nothing raised)" so that a
// missing throw shows up as a mismatched string. Exceptions of any other type propagate out of the
// call.
std::string raisedMessage(const std::function<void()>& action)
{
    try {
        action();
    } catch (const DeviceException& e) {
        return e.what();
    }
    return "(nothing raised)";
}

// A measurement with the given colour spaces, three values each.
CVMeasurementRef newMeasurement(std::initializer_list<const char*> spaces)
{
    CVMeasurementRef measurement = CVMeasurementCreate(word("Emissive"));
    // The values step by 10 per colour: the first space gets 1,2,3, the second 11,12,13 and the
    // third 21,22,23. Every colour carries the same "Range" attribute.
    double value = 1.0;
    for (const char* space : spaces) {
        CVMeasurementColorRef colour = CVMeasurementColorCreate(word(space));
        const double values[] = {value, value + 1, value + 2};
        CVMeasurementColorSetDoubleValues(colour, values, 3);
        CVMeasurementColorSetAttribute(colour, word("Range"), word("380,730"));
        CVMeasurementAddColor(measurement, colour);
        // Dropping the local reference here balances the create; the leak check in HandleTest
        // counts on this.
        CVRelease(colour);
        value += 10;
    }
    return measurement;
}

// Fails when a test leaves framework objects alive.
class HandleTest : public ::testing::Test {
protected:
    // Takes a snapshot of the count of live framework objects, so TearDown can compare against it.
    void SetUp() override { liveAtStart = CVGetLiveObjectCount(); }
    void TearDown() override { EXPECT_EQ(CVGetLiveObjectCount(), liveAtStart) << "framework objects leaked"; }
    size_t liveAtStart = 0;
};

} // namespace

TEST_F(HandleTest, EveryHandleGivesBackExactlyTheReferenceItTook)
{
    // The created object starts with one reference, and the final release below gives that one
    // back.
    CVDataRef borrowed = CVDataCreateWithBytes("abc", 3);
    {
        // Passing false makes the handle retain the object rather than take over the creation
        // reference, so the count goes from 1 to 2.
        const Data lent(borrowed, false);
        EXPECT_EQ(CVGetRetainCount(borrowed), 2);
        Data copy = lent;
        EXPECT_EQ(CVGetRetainCount(borrowed), 3);
        copy = copy; // self-assignment neither retains nor releases
        EXPECT_EQ(CVGetRetainCount(borrowed), 3);
        Data other = Data::dataWithBytes("xyz", 3);
        // The created "xyz" object is released, and borrowed gains a fourth reference.
        other = lent; // gives back the created object, takes the lent one
        EXPECT_EQ(CVGetRetainCount(borrowed), 4);
    }
    // Leaving the scope releases the three handles that hold borrowed (4 − 3 = 1).
    EXPECT_EQ(CVGetRetainCount(borrowed), 1);
    CVRelease(borrowed);
}

TEST_F(HandleTest, EndingTwiceIsHarmlessAndAnEndedHandleRaises)
{
    Command command("Measure");
    // Ending the handle twice must not throw; after the first end, every use of the handle raises.
    command.deallocate();
    EXPECT_NO_THROW(command.deallocate());
    EXPECT_EQ(raisedMessage([&] { command.name(); }), "NULL CVTypeRef");
    EXPECT_EQ(raisedMessage([&] { command.isEqualTo(Command("Other")); }), "NULL CVTypeRef");
    // Assigning from an ended handle raises as well, even when the target is a live command.
    EXPECT_EQ(raisedMessage([&] { Command("Other") = command; }), "NULL CVTypeRef");
    // A null given at construction raises "NULL value", which is a different message from the one
    // an ended handle raises.
    EXPECT_EQ(raisedMessage([] { Data(nullptr, false); }), "NULL value");
} // the ended handle's destructor throws nothing

TEST_F(HandleTest, CommandArgumentsAsText)
{
    Command command("SetAttribute");
    EXPECT_EQ(command.name(), "SetAttribute");
    // The argument setters store text: -5 becomes "-5", and 0.5 becomes "0.500000", with six
    // decimals as printf's %f gives.
    command.setIntArgumentForKey(-5, "int");
    command.setFloatArgumentForKey(0.5f, "float");
    command.setArgumentForKey("Generic Type 3", "key");
    EXPECT_EQ(command.argumentForKey("int"), "-5");
    EXPECT_EQ(command.argumentForKey("float"), "0.500000");
    EXPECT_EQ(command.floatAttributeForKey("float"), 0.5f);
    EXPECT_EQ(command.argumentForKey("key"), "Generic Type 3");
    // A missing key reads as an empty string, and as 0.0f through the float reader.
    EXPECT_EQ(command.argumentForKey("missing"), "");
    EXPECT_EQ(command.floatAttributeForKey("missing"), 0.0f);
    EXPECT_EQ(command.devicePath(), "");
    EXPECT_EQ(raisedMessage([&] { command.receipt(); }), "NULL value"); // never sent
    command.setData(Data::dataWithBytes("\x01", 1));
    // The data set through the handle is visible through the raw command reference, with its
    // single byte.
    EXPECT_EQ(CVDataGetLength(CVDeviceCommandGetData(command.ref())), 1u);
}

// Qt sets the process locale from the environment; numbers sent to or read
// from plug-ins keep the "C" notation all the same.
TEST_F(HandleTest, NumbersAsTextIgnoreTheProcessLocale)
{
    // Builds a German locale, which uses a decimal comma, in a private folder named by LOCPATH, so
    // the test does not depend on system locales. GTEST_SKIP returns when the locale cannot be
    // made or selected.
    const std::string folder = TestFiles::runtimeDir().toStdString() + "/locales";
    const std::string make =
        "mkdir -p '" + folder + "' && localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
    setenv("LOCPATH", folder.c_str(), 1);
    if (std::system(make.c_str()) != 0 || !std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma can be made here";

    Command command("SetAttribute");
    command.setFloatArgumentForKey(0.08f, "float");
    command.setArgumentForKey("2.5", "text");
    CVMutableDeviceRef record = CVDeviceCreate(word("HuemaroDisplayLite"));
    CVDeviceSetAttributeForKey(record, word("Half"), word("0.5"));
    // With true, the handle takes over the creation reference; the record is not released
    // separately and the leak check still holds.
    const Device device(record, true);
    // All three values are read while LC_NUMERIC is German, where printf-style formatting would
    // give "0,080000".
    const std::string sent = command.argumentForKey("float");
    const float read = command.floatAttributeForKey("text");
    const float attribute = device.floatAttributeForKey("Half");
    // The locale goes back to "C" before any expectation, so the rest of the run uses "C" whatever
    // the checks show.
    std::setlocale(LC_NUMERIC, "C");

    EXPECT_EQ(sent, "0.080000");
    EXPECT_EQ(read, 2.5f);
    EXPECT_EQ(attribute, 0.5f);
}

TEST_F(HandleTest, AResponseWithoutDataOrMeasurementsStillAnswers)
{
    const Command command("Calibrate");
    // true hands the created response to the handle, as with the Device above.
    const CommandResponse response(CVDeviceCommandResponseCreate(command.ref()), true);
    CVDeviceCommandResponseSetCode(response.ref(), 47);
    EXPECT_EQ(response.errorCode(), 47);
    EXPECT_FALSE(response.containsMeasurements());
    EXPECT_EQ(response.command().name(), "Calibrate");
    // A response with no data or measurements raises "NULL value" on those readers, while code,
    // flag and command still answer.
    EXPECT_EQ(raisedMessage([&] { response.data(); }), "NULL value");
    EXPECT_EQ(raisedMessage([&] { response.measurements(); }), "NULL value");
}

TEST_F(HandleTest, MeasurementRepresentations)
{
    // XYZ appears twice: names are listed once in first-seen order, and
    // representationForColorspace("XYZ") returns the first one, with values 1,2,3.
    CVMeasurementRef reference = newMeasurement({"XYZ", "Lab", "XYZ"});
    CVMeasurementSetRef set = CVMeasurementSetCreate();
    CVMeasurementSetAddMeasurement(set, reference);
    const Command command("Measure");
    const CommandResponse response(CVDeviceCommandResponseCreate(command.ref()), true);
    CVDeviceCommandResponseSetMeasurementSet(response.ref(), set);
    // The local references are dropped once the set is inside the response; the measurements are
    // then read back through the response.
    CVRelease(set);
    CVRelease(reference);

    const std::vector<Measurement> measurements = response.measurements();
    ASSERT_EQ(measurements.size(), 1u);
    const Measurement copy = measurements[0]; // builds its list again
    EXPECT_EQ(copy.availableColorspaceRepresentations(), (std::vector<std::string>{"XYZ", "Lab"}));
    EXPECT_EQ(copy.representationForColorspace("XYZ").values(), (std::vector<double>{1, 2, 3}));
    // The index counts every colour, duplicates included: index 1 is Lab (11..13), and index 2 is
    // the second XYZ, whose Range is checked next.
    EXPECT_EQ(copy.representationAtIndex(1).values(), (std::vector<double>{11, 12, 13}));
    EXPECT_EQ(copy.representationAtIndex(2).attributeForKey("Range"), "380,730");
    EXPECT_EQ(copy.representationAtIndex(2).attributeForKey("Missing"), "");
    // Index 3 is one past the three colours.
    EXPECT_EQ(raisedMessage([&] { copy.representationAtIndex(3); }), "Out of bounds");
    EXPECT_EQ(raisedMessage([&] { copy.representationForColorspace("Spectral"); }), "NULL value");
}

TEST_F(HandleTest, DataDecodesAnArrayOfTextDictionaries)
{
    CVMutableArrayRef array = CVArrayCreate();
    CVMutableDictionaryRef row = CVDictionaryCreate();
    CVDictionarySetObjectForKey(row, word("Type"), word("3"));
    CVDictionarySetObjectForKey(row, word("InternalKey"), word("Generic Type 3"));
    CVArrayAppendValue(array, row);
    // The array is encoded with the framework coder, and the Data handle takes the encoded bytes.
    const Data data(CVCoderCopyEncodedDataWithRootObject(array), true);
    CVRelease(row);
    CVRelease(array);

    // Each dictionary becomes a map from string to string.
    const auto rows = data.arrayFromData();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("InternalKey"), "Generic Type 3");
    // Bytes that do not decode to an array raise "NULL value".
    EXPECT_EQ(raisedMessage([] { Data::dataWithBytes("junk", 4).arrayFromData(); }), "NULL value");
}

TEST_F(HandleTest, DeviceReadersGiveEmptyValuesForMissingOrMistypedAttributes)
{
    // The attributes are of different kinds: a numeric string, a number, an array, a string where
    // a dictionary of features is read, and a calibration token.
    CVMutableDeviceRef record = CVDeviceCreate(word("HuemaroDisplayLite"));
    CVDeviceSetAttributeForKey(record, word("Twelve"), word("12"));
    CVNumberRef seven = CVNumberCreateWithInteger(7);
    CVDeviceSetAttributeForKey(record, word("Seven"), seven);
    CVMutableArrayRef list = CVArrayCreate();
    CVDeviceSetAttributeForKey(record, word("List"), list);
    CVDeviceSetAttributeForKey(record, word("Features"), word("none"));
    CVDeviceSetAttributeForKey(record, word("CalibrationMatrixToken"), word("token"));
    const Device device(record, true);

    int value = 0;
    EXPECT_EQ(device.intAttributeForKey("Twelve"), 12);
    EXPECT_TRUE(device.intAttributeForKey("Twelve", value));
    EXPECT_EQ(value, 12);
    EXPECT_EQ(device.intAttributeForKey("Seven"), 7);
    // An attribute of the wrong type reads as -1. The two-argument form still returns true for it,
    // since the key is present, and writes -1; only a missing key returns false.
    EXPECT_EQ(device.intAttributeForKey("List"), -1);
    EXPECT_TRUE(device.intAttributeForKey("List", value));
    EXPECT_EQ(value, -1);
    EXPECT_FALSE(device.intAttributeForKey("Missing", value));
    EXPECT_EQ(device.floatAttributeForKey("Missing"), -1.0f);
    EXPECT_EQ(device.floatAttributeForKey("Seven"), 7.0f);
    // The string reader gives "" for a number, and attributes() keeps only the three string-valued
    // entries.
    EXPECT_EQ(device.stringAttributeForKey("Seven"), "");
    EXPECT_TRUE(device.features().empty());
    EXPECT_EQ(device.calibrationMatrix(), "token");
    const std::map<std::string, std::string> strings{
        {"Twelve", "12"}, {"Features", "none"}, {"CalibrationMatrixToken", "token"}};
    EXPECT_EQ(device.attributes(), strings);
    EXPECT_TRUE(device.modes().empty());

    // The Device handle sees changes made to the record after it was built. In the features
    // dictionary, only boolean entries are kept, so the string "Name" is dropped.
    CVMutableDictionaryRef features = CVDictionaryCreate();
    CVNumberRef yes = CVNumberCreateWithBoolean(true);
    CVDictionarySetObjectForKey(features, word("HasIndicatorLed"), yes);
    CVDictionarySetObjectForKey(features, word("Name"), word("text"));
    CVDeviceSetAttributeForKey(record, word("Features"), features);
    EXPECT_EQ(device.features(), (std::map<std::string, bool>{{"HasIndicatorLed", true}}));
    for (CVTypeRef object : {CVTypeRef(seven), CVTypeRef(list), CVTypeRef(features), CVTypeRef(yes)})
        CVRelease(object);
}

TEST(DeviceExceptionLog, OneLineNamingFileLineAndFunction)
{
    const std::string path = TestFiles::runtimeDir().toStdString() + "/device-exception.log";
    CVLogSetOutputFile(path.c_str());
    // The arguments are line, function, file and message; building the exception writes one log
    // line.
    const DeviceException raised(42, "void f(int)", "src/f.cpp", "NULL value");
    const DeviceException copy = raised;
    // The log output is reset before the file is read, and the copy above adds no second line, as
    // the final count of newlines checks.
    CVLogSetOutputFile(nullptr);
    EXPECT_STREQ(copy.what(), "NULL value");

    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    const std::string log = text.str();
    EXPECT_NE(log.find("DeviceException in 'src/f.cpp' at line 42 in function 'void f(int)'\n"), std::string::npos)
        << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

namespace {

// Both callbacks count the call and then throw, so the test can check that the centre's static
// callbacks contain the throw.
struct RaisingObserver final : IDeviceObserver, ICommandResponseObserver {
    int calls = 0;
    void deviceDidChange(const Device&, int) override
    {
        ++calls;
        CV_DEVICE_THROW("NULL value");
    }
    void didReceiveCommandResponse(const CommandResponse&) override
    {
        ++calls;
        CV_DEVICE_THROW("NULL value");
    }
};

// Returns a new record that the caller must release, with only its path set.
CVMutableDeviceRef recordAt(const char* path)
{
    CVMutableDeviceRef record = CVDeviceCreate(word("Tracked"));
    CVDeviceSetPath(record, word(path));
    return record;
}

} // namespace

TEST(DeviceCenterTracking, OneEntryPerPathUntilItIsRemoved)
{
    TestSupport::application<QCoreApplication>();
    DeviceCenter* centre = DeviceCenter::distributedCenter();
    // The distributed centre is one instance: a second call returns the same pointer.
    ASSERT_EQ(DeviceCenter::distributedCenter(), centre);
    CVMutableDeviceRef first = recordAt("/sim/tracked/1");
    CVMutableDeviceRef again = recordAt("/sim/tracked/1");

    EXPECT_EQ(centre->deviceByPath("/sim/tracked/1"), nullptr);
    DeviceCenter::deviceCallback(centre, first, kCVDeviceChangeUpdated);
    const Device* entry = centre->deviceByPath("/sim/tracked/1");
    ASSERT_NE(entry, nullptr);
    DeviceCenter::deviceCallback(centre, again, kCVDeviceChangeUpdated);
    // A second update for a path already tracked keeps the first entry; the handle pointer does
    // not change, and it still refers to the first record.
    EXPECT_EQ(centre->deviceByPath("/sim/tracked/1"), entry); // the first report's handle stays
    EXPECT_TRUE(CVEqual(entry->ref(), first));

    DeviceCenter::deviceCallback(centre, first, kCVDeviceChangeRemoved);
    EXPECT_EQ(centre->deviceByPath("/sim/tracked/1"), nullptr);
    // After the removal, an update for the same path creates a fresh entry from the new record.
    DeviceCenter::deviceCallback(centre, again, kCVDeviceChangeUpdated);
    ASSERT_NE(centre->deviceByPath("/sim/tracked/1"), nullptr);
    EXPECT_TRUE(CVEqual(centre->deviceByPath("/sim/tracked/1")->ref(), again));
    // A removal of a path never seen leaves nothing behind.
    CVMutableDeviceRef stranger = recordAt("/sim/tracked/2");
    DeviceCenter::deviceCallback(centre, stranger, kCVDeviceChangeRemoved);
    EXPECT_EQ(centre->deviceByPath("/sim/tracked/2"), nullptr);

    // Removing the path at the end leaves the shared centre with no entry for later tests.
    DeviceCenter::deviceCallback(centre, again, kCVDeviceChangeRemoved);
    for (CVTypeRef record : {first, again, stranger})
        CVRelease(record);
}

TEST(DeviceCenterTracking, TheFrameworkNeverSeesAnObserversException)
{
    RaisingObserver observer;
    CVMutableDeviceRef record = recordAt("/sim/tracked/3");
    CVDeviceCommandRef command = CVDeviceCommandCreate(word("Measure"));
    CVDeviceCommandResponseRef response = CVDeviceCommandResponseCreate(command);
    // The observer derives from two interfaces, so the pointer is cast to the exact base each
    // callback expects; the two bases sit at different addresses.
    EXPECT_NO_THROW(DeviceCenter::deviceObserverCallback(static_cast<IDeviceObserver*>(&observer), record, 3));
    EXPECT_NO_THROW(
        DeviceCenter::commandResponseObserverCallback(static_cast<ICommandResponseObserver*>(&observer), response));
    EXPECT_EQ(observer.calls, 2);
    // With a null observer or a null response, the callbacks call nothing, and the count stays at
    // 2.
    DeviceCenter::deviceObserverCallback(nullptr, record, 3);
    DeviceCenter::commandResponseObserverCallback(static_cast<ICommandResponseObserver*>(&observer), nullptr);
    EXPECT_EQ(observer.calls, 2);
    for (CVTypeRef object : {CVTypeRef(record), CVTypeRef(command), CVTypeRef(response)})
        CVRelease(object);
}

TEST(ClientKeys, TheWordsTheBaseControllerSendsAreTheWordsItRoutesBy)
{
    // Each pair holds a reference to the client's key constant and the literal it must equal, so a
    // renamed key in one place fails here.
    const std::pair<const std::string&, const char*> words[] = {
        {CalvoraDevice::kCVDeviceCommandMeasure, "Measure"},
        {CalvoraDevice::kCVDeviceCommandCalibrate, "Calibrate"},
        {CalvoraDevice::kCVDeviceVuProCommandCalibrateBlack, "CalibrateBlack"},
        {CalvoraDevice::kCVDeviceCommandSetMode, "SetMode"},
        {CalvoraDevice::kCVDeviceCommandSetAttribute, "SetAttribute"},
        {CalvoraDevice::kCVDeviceVuDisplay3CommandSetLed, "SetLed"},
        {CalvoraDevice::kCVDeviceVuDisplay3CommandGetCalibrations, "GetCalibrations"},
        {CalvoraDevice::kCVDeviceCommandArgKey, "key"},
        {CalvoraDevice::kCVDeviceAttributeActiveCalibration, "ActiveCalibration"},
        {CalvoraDevice::kDeviceIdentifierHuemaroDisplayLite, "HuemaroDisplayLite"},
        {CalvoraDevice::kDeviceIdentifierVuD3, "vud3"},
    };
    for (const auto& [key, word] : words)
        EXPECT_EQ(key, word);
}
