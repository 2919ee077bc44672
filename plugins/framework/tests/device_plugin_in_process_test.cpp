// The test plug-in, loaded into this process through its DevicePluginEntry with
// "-norunloop", answers two clients through the in-process centre. Time is
// virtual, so the 30 s client lock and the 3 s polling run at once.
#include <dlfcn.h>
#include <unistd.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ClientHarness.h"
#include "TestInstrument.h"

namespace {

using EntryFunction = int (*)(int, const wchar_t*[]);

constexpr long long kClientA = 1001;
constexpr long long kClientB = 1002;
constexpr char kDeviceName[] = "TestDevice";

class DevicePluginInProcess : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CVClockUseVirtualTime(1000.0); }

    // Every test serves an instrument of its own: the plug-ins of earlier tests
    // live on (a plug-in is never destroyed) and must ignore this one.
    void SetUp() override
    {
        static int instrument = 0;
        mPath = "sim:test-device/" + std::to_string(++instrument);
        ASSERT_EQ(attachTestInstrument(mPath), kCVSuccess);
        startPlugin(mPath);
        a = std::make_unique<Client>(kClientA, kDeviceName, mPath);
        b = std::make_unique<Client>(kClientB, kDeviceName, mPath);
        pumpAll();
        ASSERT_FALSE(a->statuses().empty()) << "the instrument was never announced";
    }

    static void startPlugin(const std::string& hardwarePath)
    {
        ASSERT_EQ(startPluginInProcess(TEST_DEVICE_MODULE, hardwarePath), 0);
    }

    void pumpAll() { pump({a.get(), b.get()}); }

    void advance(double seconds)
    {
        ASSERT_EQ(CVClockAdvanceVirtualTime(seconds), kCVSuccess);
        pumpAll();
    }

    // Sends from the client and lets everything happen.
    void send(Client& client, const std::string& name,
              const std::vector<std::pair<std::string, std::string>>& arguments = {})
    {
        ASSERT_TRUE(client.send(name, arguments)) << name;
        pumpAll();
    }

    // The one response the client saw to the command; fails unless exactly one.
    const SeenResponse& only(const Client& client, const std::string& command)
    {
        const auto found = client.responsesTo(command);
        static const SeenResponse none{};
        EXPECT_EQ(found.size(), 1u) << "responses to " << command;
        return found.empty() ? none : *found.back();
    }

    int lastResponseCode(const Client& client) { return client.responses().back().code; }

    std::string measureCount() { return a->statuses().back().attribute("MeasureCount"); }

    std::string mPath;
    std::unique_ptr<Client> a;
    std::unique_ptr<Client> b;
};

TEST_F(DevicePluginInProcess, NothingIsAnnouncedBeforeTheInstrumentIsAttached)
{
    const std::string laterPath = mPath + "-later";
    startPlugin(laterPath);
    Client c(1003, kDeviceName, laterPath);
    pump({&c});
    advance(6.0); // polling runs, but announces nothing yet
    pump({&c});
    EXPECT_TRUE(c.statuses().empty());

    ASSERT_EQ(attachTestInstrument(laterPath), kCVSuccess);
    pump({&c});
    ASSERT_FALSE(c.statuses().empty());
    EXPECT_EQ(c.statuses().front().attribute("DevicePath"), laterPath);
}

TEST_F(DevicePluginInProcess, AnUnchangedButtonCalibrationFlagIsNotAnnounced)
{
    const std::vector<std::pair<std::string, size_t>> cases = {{"true", 1}, {"false", 2}, {"0", 1}, {"Yes", 2}};
    for (const auto& [value, announcements] : cases) {
        const size_t before = a->statuses().size();
        send(*a, "SetAttribute", {{"key", "AutoCalibratesOnButtonPress"}, {"value", value}});
        EXPECT_EQ(a->statuses().size() - before, announcements) << value;
        EXPECT_EQ(a->responsesTo("SetAttribute").back()->code, 0);
    }
}

TEST_F(DevicePluginInProcess, AnnouncesTheFrameworkAttributesAfterAttach)
{
    const SeenStatus& status = a->statuses().back();
    EXPECT_EQ(status.attribute("AutoCalibratesOnButtonPress"), "true");
    EXPECT_EQ(status.attribute("DisplayName"), "Test Device");
    EXPECT_EQ(status.attribute("DevicePath"), mPath);
    EXPECT_EQ(status.attribute("DeviceProcessPID"), std::to_string(getpid()));
    EXPECT_EQ(status.attribute("DeviceLogName"), "TestDevice_" + std::to_string(getpid()) + ".log");
    EXPECT_EQ(status.serviceVersion, "1,2,3,4");
    EXPECT_EQ(status.lockHolder, "");
}

TEST_F(DevicePluginInProcess, GetCommandsAnswersTheRegisteredTable)
{
    send(*a, "GetCommands");
    const SeenResponse& response = only(*a, "GetCommands");
    EXPECT_EQ(response.code, 0);
    ASSERT_NE(response.data, nullptr);
    using Table = std::vector<std::pair<std::string, std::vector<std::string>>>;
    const Table expected = {
        {"GetCommands", {}},
        {"Poll", {}},
        {"poll", {}},
        {"Status", {}},
        {"Disable", {}},
        {"Enable", {}},
        {"Quit", {}},
        {"Measure", {"source"}},
        {"SetMode", {"Mode"}},
        {"Calibrate", {"source"}},
        {"SetAttribute", {"key", "value", "extra"}},
        {"PressButton", {"button"}},
        {"Polling", {"action"}},
    };
    EXPECT_EQ(decodeCommandTable(response.data), expected);
}

TEST_F(DevicePluginInProcess, TheLockHolderShutsOtherClientsOut)
{
    send(*a, "Lock");
    EXPECT_EQ(only(*a, "Lock").code, 0);
    EXPECT_EQ(a->statuses().back().lockHolder, std::to_string(kClientA));

    send(*b, "Measure");
    EXPECT_EQ(only(*b, "Measure").code, -1022);
    EXPECT_FALSE(only(*b, "Measure").hasMeasurementSet);
    EXPECT_EQ(measureCount(), "<absent>") << "nothing may be measured for B";
    send(*b, "Unlock");
    EXPECT_EQ(only(*b, "Unlock").code, -1022);
    EXPECT_EQ(a->statuses().back().lockHolder, std::to_string(kClientA));

    // Status requests and the command table stay open to everyone.
    const size_t statusesBefore = b->statuses().size();
    send(*b, "Status");
    EXPECT_TRUE(b->responsesTo("Status").empty());
    EXPECT_GT(b->statuses().size(), statusesBefore);
    send(*b, "GetCommands");
    EXPECT_EQ(only(*b, "GetCommands").code, 0);

    // The holder measures; a button-started command passes any lock.
    send(*a, "Measure");
    EXPECT_EQ(a->responsesTo("Measure").back()->code, 0);
    EXPECT_EQ(measureCount(), "1");
    send(*b, "Measure", {{"source", "hardware"}});
    EXPECT_EQ(b->responsesTo("Measure").back()->code, 0);

    a->forget(); // A also saw B's refused Unlock
    send(*a, "Unlock");
    EXPECT_EQ(only(*a, "Unlock").code, 0);
    EXPECT_EQ(a->statuses().back().lockHolder, "");
    b->forget();
    send(*b, "Measure");
    EXPECT_EQ(only(*b, "Measure").code, 0);
}

TEST_F(DevicePluginInProcess, UnlockWithoutALockChangesNothing)
{
    send(*b, "Unlock");
    EXPECT_EQ(only(*b, "Unlock").code, 0);
    EXPECT_EQ(b->statuses().back().lockHolder, "");
}

TEST_F(DevicePluginInProcess, TheLockExpiresThirtySecondsAfterTheHoldersLastCommand)
{
    send(*a, "Lock");
    advance(20.0);
    send(*a, "Status"); // the holder's command restarts the time
    advance(20.0);
    send(*b, "Measure");
    EXPECT_EQ(b->responsesTo("Measure").back()->code, -1022) << "40 s after Lock, 20 s after Status";
    EXPECT_EQ(a->statuses().back().lockHolder, std::to_string(kClientA));

    advance(10.0);
    EXPECT_EQ(a->statuses().back().lockHolder, "") << "the expiry is announced";
    send(*b, "Measure");
    EXPECT_EQ(b->responsesTo("Measure").back()->code, 0);
}

TEST_F(DevicePluginInProcess, PollAnnouncesTwiceAndAnswersNothing)
{
    for (const char* request : {"Poll", "poll", "Status"}) {
        const size_t before = a->statuses().size();
        send(*a, request);
        EXPECT_TRUE(a->responsesTo(request).empty()) << request;
        EXPECT_EQ(a->statuses().size(), before + 2) << request;
    }
}

TEST_F(DevicePluginInProcess, AButtonStartedMeasureIsPrecededByBeginMeasure)
{
    send(*a, "PressButton", {{"button", "measure"}});
    EXPECT_EQ(only(*a, "PressButton").code, 0);

    std::vector<std::string> order;
    for (const SeenResponse& response : a->responses()) {
        if (response.command == "BeginMeasure" || response.command == "Measure") {
            order.push_back(response.command);
            EXPECT_EQ(response.code, 0) << response.command;
            EXPECT_EQ(response.source, "hardware") << response.command;
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"BeginMeasure", "Measure"}));
    EXPECT_TRUE(a->responsesTo("Measure").back()->hasMeasurementSet);
}

TEST_F(DevicePluginInProcess, CalibrateIsPrecededByBeginCalibrate)
{
    send(*a, "Calibrate");
    std::vector<std::string> order;
    for (const SeenResponse& response : a->responses())
        order.push_back(response.command);
    EXPECT_EQ(order, (std::vector<std::string>{"BeginCalibrate", "Calibrate"}));
    EXPECT_EQ(only(*a, "BeginCalibrate").code, 0);
    EXPECT_EQ(only(*a, "Calibrate").code, 0);
}

TEST_F(DevicePluginInProcess, GuardsAnswerWithTheirCodes)
{
    using Arguments = std::vector<std::pair<std::string, std::string>>;
    struct Step {
        const char* command;
        Arguments arguments;
        int code;
    };
    const std::vector<Step> steps = {
        {"ClearCalibration", {}, 0},
        {"Measure", {}, 11},
        {"SetAttribute", {{"key", "AutoCalibratesOnButtonPress"}, {"value", "no"}}, 0},
        {"Measure", {}, 47},
        {"PressButton", {{"button", "calibrate"}}, 0},
        {"SetAttribute", {{"key", "AutoCalibratesOnButtonPress"}, {"value", "Yes"}}, 0},
        {"Calibrate", {}, 0},
        {"SetAttribute", {{"key", "SoftwareMeasurement"}, {"value", "0"}}, 0},
        {"Measure", {}, 13},
        {"SetAttribute", {{"key", "CalibrationStatus"}, {"value", "-1"}}, 0},
        {"SetMode", {{"Mode", "SingleAmbientLight"}}, 8},
        {"SetAttribute", {{"key", "CalibrationStatus"}, {"value", "1"}}, 0},
        {"SetMode", {{"Mode", "SingleAmbientLight"}}, 0},
        {"SetMode", {{"Mode", "Nonsense"}}, 7},
    };
    for (const Step& step : steps) {
        a->forget();
        send(*a, step.command, step.arguments);
        const auto responses = a->responsesTo(step.command);
        ASSERT_FALSE(responses.empty()) << step.command;
        EXPECT_EQ(responses.back()->code, step.code) << step.command;
        // The button's calibration while calibration on button press is off.
        if (std::string(step.command) == "PressButton") {
            ASSERT_EQ(a->responsesTo("Calibrate").size(), 1u);
            EXPECT_EQ(a->responsesTo("Calibrate").back()->code, 47);
            EXPECT_EQ(a->responsesTo("BeginCalibrate").size(), 1u);
        }
    }
    EXPECT_EQ(a->statuses().back().attribute("AutoCalibratesOnButtonPress"), "true");
}

TEST_F(DevicePluginInProcess, UnhandledAndRefusedCommandsCarryTheRightMessage)
{
    send(*a, "Frobnicate");
    EXPECT_EQ(only(*a, "Frobnicate").code, 15);
    EXPECT_EQ(only(*a, "Frobnicate").message, "The device does not handle this command");

    send(*a, "SetAttribute", {{"key", "NoSuchKey"}, {"value", "1"}});
    EXPECT_EQ(only(*a, "SetAttribute").code, 15);

    // The device class's own reason is not overwritten by the generic text.
    a->forget();
    send(*a, "SetAttribute", {{"key", "Refuse"}, {"value", "1"}});
    EXPECT_EQ(only(*a, "SetAttribute").code, 9);
    EXPECT_EQ(only(*a, "SetAttribute").message, "Refused by the device");
}

TEST_F(DevicePluginInProcess, EveryResponseIsPostedOnce)
{
    send(*a, "PostTwice");
    EXPECT_EQ(only(*a, "PostTwice").code, 0);
    for (const char* command : {"Quit", "Enable", "Disable", "Lock", "Unlock", "ClearCalibration"}) {
        send(*a, command);
        EXPECT_EQ(only(*a, command).code, 0) << command;
    }
    send(*a, "__Unproxy__");
    EXPECT_TRUE(a->responsesTo("__Unproxy__").empty());
}

TEST_F(DevicePluginInProcess, PollsEveryThreeSecondsWithNestedBeginAndStop)
{
    auto polls = [this] { return a->statuses().back().attribute("PollCount"); };
    advance(3.0);
    EXPECT_EQ(polls(), "1");
    advance(3.0);
    EXPECT_EQ(polls(), "2");

    // Nested: begin (2), stop (1) keeps polling; stop (0) ends it; a stop
    // more changes nothing; begin again polls with one timer, not two.
    send(*a, "Polling", {{"action", "begin"}});
    send(*a, "Polling", {{"action", "stop"}});
    advance(3.0);
    EXPECT_EQ(polls(), "3");
    send(*a, "Polling", {{"action", "stop"}});
    send(*a, "Polling", {{"action", "stop"}});
    advance(9.0);
    EXPECT_EQ(polls(), "3");
    send(*a, "Polling", {{"action", "begin"}});
    advance(3.0);
    EXPECT_EQ(polls(), "4");
}

// The instrument answers busy to its first connect; the retry waits its 5 s on
// the framework clock, which in virtual time passes at once.
class BusyInstrument : public DevicePluginInProcess {
protected:
    void SetUp() override
    {
        setenv("TEST_DEVICE_CONNECT_RESULT", "3,0", 1);
        clockBeforeAttach = CVClockGetCurrentTime();
        DevicePluginInProcess::SetUp();
        unsetenv("TEST_DEVICE_CONNECT_RESULT");
    }
    double clockBeforeAttach = 0;
};

TEST_F(BusyInstrument, IsTriedAgainFiveSecondsLaterOnTheFrameworkClock)
{
    EXPECT_EQ(CVClockGetCurrentTime() - clockBeforeAttach, 5.0);
    send(*a, "Measure");
    EXPECT_EQ(only(*a, "Measure").code, 0) << "the second connect attached the instrument";
    EXPECT_EQ(measureCount(), "1");
}

TEST(DevicePluginExports, TooFewArgumentsAndTheDeviceInfo)
{
    void* module = dlopen(TEST_DEVICE_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto entry = reinterpret_cast<EntryFunction>(dlsym(module, "DevicePluginEntry"));
    auto copyInfo = reinterpret_cast<CVDictionaryRef (*)()>(dlsym(module, "DevicePluginCopyDeviceInfo"));
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(copyInfo, nullptr);

    const std::string logBefore = CVLogGetOutputFile();
    const size_t live = CVGetLiveObjectCount();
    const wchar_t* argv[] = {L"sim:test-device/none"};
    EXPECT_EQ(entry(1, argv), 1);
    const CVDictionaryRef info = copyInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(CVDictionaryGetCount(info), 0u);
    CVRelease(info);
    EXPECT_EQ(CVGetLiveObjectCount(), live) << "the throw-away plug-in gave back all it held";
    EXPECT_EQ(CVLogGetOutputFile(), logBefore) << "no log file was opened";
    dlclose(module);
}

} // namespace
