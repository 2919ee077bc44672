// The display colorimeter plug-in loaded in process, each test on a
// colorimeter of its own that the simulated SDK serves, talked to by a client
// through the in-process device centre.
#include <cvdevice/CVDeviceFramework.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PluginSession.h"
#include "Expectations.h"
#include "sim/simulation.h"
#include "vud3sdk/vud3SDK.h"

namespace {

using Strings = std::vector<std::string>;

class Vud3Plugin : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        useNoiseFreeSimulation();
        vud3sim::reset();
    }

    void SetUp() override
    {
        vud3sim::clearFaults();
        vud3sim::clearCallLog();
    }

    // A new colorimeter on the simulated display. The plug-ins of earlier
    // tests live on, so every instrument has a path of its own, and the
    // instruments of earlier tests stay attached: the SDK then hands every
    // path the same handle on each connect, and an earlier plug-in's polling
    // never reaches this test's instrument.
    static vud3sim::Device colorimeter()
    {
        static int count = 0;
        vud3sim::Device instrument;
        instrument.path = "sim:vud3-test/" + std::to_string(++count);
        instrument.serial = "V3-9" + std::to_string(count);
        instrument.display = 0;
        return instrument;
    }

    void start(const vud3sim::Device& instrument, const char* module = "vud3", const std::string& hardwarePath = {})
    {
        session = std::make_unique<PluginSession>(module, instrument, hardwarePath);
        ASSERT_EQ(session->entryResult(), 0);
        ASSERT_EQ(session->calibrationStatus(), 1) << "the colorimeter did not connect";
    }

    void start() { start(colorimeter()); }

    vud3sim::Device instrumentNow() const { return *vud3sim::device(session->path()); }

    std::unique_ptr<PluginSession> session;
};

TEST_F(Vud3Plugin, ConnectsAndPublishesTheColorimeter)
{
    start();
    EXPECT_EQ(session->serialNumber(), instrumentNow().serial);
    EXPECT_EQ(session->modes(), Strings{"SingleEmission"});
    EXPECT_EQ(session->mode(), "SingleEmission");
    EXPECT_TRUE(CVDeviceGetSoftwareMeasureAvailable(session->device()));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"AutoCalibratesOnButtonPress", "false"},
        {"DisplayName", "VuDisplay 3"},
        {"DiffuserPosition", "off"},
        {"MeasurementMode", "LCD"},
        {"LEDConfig", "PULSE"},
        {"LEDOffTime", "7.500000"},
        {"LEDOnTime", "1.400000"},
        {"LEDRepetition", "128"},
        {"Calibration_InternalKey", "Generic Type 9"},
        {"ProductName", "VuDisplay3 "},
        {"ProductType", "1"},
        {"Firmware", "1.04"},
        {"ProductFirmwareVersion", "1.04"},
        {"ProductFirmwareDate", "2012-03-19"},
        {"IntegrationTime", "0.05"},
        {"TargetLDCTime", "0.5"},
        {"ActiveCalibration", "<absent>"},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(session->attribute(key), value) << key;

    const std::string moduleFolder = std::filesystem::path(modulePathFor("vud3")).parent_path().string();
    EXPECT_EQ(instrumentNow().supportPath, moduleFolder + "/Calibrations/");
    EXPECT_EQ(instrumentNow().led.repetition, 128);
}

// A plug-in loaded into a program whose locale writes a decimal comma still
// publishes its numbers in the "C" notation.
TEST_F(Vud3Plugin, PublishesLedTimesInTheCNotationWhateverTheLocale)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder = std::string(runtime ? runtime : "/tmp") + "/locales";
    const std::string make =
        "mkdir -p '" + folder + "' && localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
    setenv("LOCPATH", folder.c_str(), 1);
    if (std::system(make.c_str()) != 0 || !std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma can be made here";
    start();
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(session->attribute("LEDOffTime"), "7.500000");
    EXPECT_EQ(session->attribute("LEDOnTime"), "1.400000");
}

TEST_F(Vud3Plugin, StaysConnectedWithoutItsStoredSettings)
{
    const vud3sim::Device instrument = colorimeter();
    vud3sim::injectFault("vud3DeviceOpen", -520, vud3sim::Repeat::Once, instrument.path);
    start(instrument);
    EXPECT_EQ(instrumentNow().supportPath, "") << "the support path is set only after a full open";
    EXPECT_EQ(session->serialNumber(), instrument.serial);
}

TEST_F(Vud3Plugin, ReadsThatFailDuringARefreshPublishSubstitutes)
{
    start();
    for (const char* function : {"vud3GetDeviceInfo", "vud3GetMeasurementMode", "vud3GetLEDControlSettings",
                                 "vud3GetTargetLCDTime", "vud3GetCalibration"})
        vud3sim::injectFault(function, -520, vud3sim::Repeat::Always, session->path());
    ASSERT_TRUE(session->send("SetAttribute", {{"key", "IntegrationTime"}, {"value", "2"}}));
    EXPECT_EQ(session->lastCode("SetAttribute"), 0);
    vud3sim::clearFaults();

    const std::vector<std::pair<std::string, std::string>> expected = {
        {"DisplayName", "Unknown Device"},
        {"MeasurementMode", "CRT"},
        {"ProductName", ""},
        {"ProductType", ""},
        {"ProductFirmwareVersion", ""},
        {"ProductFirmwareDate", ""},
        {"Firmware", "<absent>"},
        {"LEDConfig", "<absent>"},
        {"LEDRepetition", "<absent>"},
        {"Calibration_InternalKey", "<absent>"},
        {"IntegrationTime", "2"},
        {"TargetLDCTime", "-1"},
        {"DiffuserPosition", "off"},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(session->attribute(key), value) << key;
}

TEST_F(Vud3Plugin, PicksTheColorimeterAtItsOwnPathWhateverTheCase)
{
    vud3sim::Device other = colorimeter();
    vud3sim::addDevice(other);
    vud3sim::Device own = colorimeter();
    std::string upperCasePath = own.path;
    std::transform(upperCasePath.begin(), upperCasePath.end(), upperCasePath.begin(), ::toupper);
    start(own, "vud3", upperCasePath);
    EXPECT_EQ(session->serialNumber(), own.serial);
}

TEST_F(Vud3Plugin, ProductTypesNameTheDevice)
{
    struct Case {
        uint16_t type;
        std::string productName;
        std::string displayName;
        std::string productAttribute;
    };
    for (const Case& c :
         {Case{2, "Huemaro Display", "Huemaro Display", "Huemaro Display "},
          Case{5, "Lab Colorimeter", "Lab Colorimeter", "Lab Colorimeter"}, Case{5, "", "Unknown Device", ""}}) {
        vud3sim::Device instrument = colorimeter();
        instrument.productType = c.type;
        instrument.productName = c.productName;
        start(instrument);
        EXPECT_EQ(session->attribute("DisplayName"), c.displayName) << c.type;
        EXPECT_EQ(session->attribute("ProductName"), c.productAttribute) << c.type;
        EXPECT_EQ(session->attribute("ProductType"), std::to_string(c.type));
    }
}

TEST_F(Vud3Plugin, TheDiffuserIsLookedAtEveryThreeSeconds)
{
    start();
    vud3sim::setDiffuser(session->path(), true);
    session->advance(1.0);
    EXPECT_EQ(session->modes(), Strings{"SingleEmission"}) << "no poll yet";
    session->advance(2.0);
    EXPECT_EQ(session->modes(), Strings{"SingleAmbientLight"});

    // A measurement holds the polling back and starts it afresh.
    vud3sim::setDiffuser(session->path(), false);
    session->advance(2.0);
    ASSERT_TRUE(session->send("Measure"));
    session->advance(1.5);
    EXPECT_EQ(session->mode(), "SingleAmbientLight") << "3 s have not passed since the measurement";
    session->advance(1.5);
    EXPECT_EQ(session->mode(), "SingleEmission");
}

TEST_F(Vud3Plugin, AnUnreadableDiffuserCountsAsAwayFromTheSensor)
{
    start();
    vud3sim::setDiffuser(session->path(), true);
    session->advance(3.0);
    ASSERT_EQ(session->mode(), "SingleAmbientLight");
    const std::size_t before = session->statusCount();
    vud3sim::injectFault("vud3ReadDiffuserPosition", -600, vud3sim::Repeat::Once, session->path());
    session->advance(3.0);
    EXPECT_EQ(session->modes(), Strings{"SingleEmission"});
    EXPECT_GT(session->statusCount(), before) << "the change is announced";
}

TEST_F(Vud3Plugin, SetModeIsRefusedBecauseTheDiffuserChoosesTheMode)
{
    start();
    for (const char* mode : {"SingleEmission", "SingleAmbientLight", "SingleReflectance"}) {
        session->send("SetMode", {{"Mode", mode}});
        EXPECT_EQ(session->lastCode("SetMode"), 4) << mode;
        EXPECT_EQ(session->modes(), Strings{"SingleEmission"});
    }
}

TEST_F(Vud3Plugin, AFailedMeasurementAnswersTheMappedCodeAndPollingGoesOn)
{
    start();
    struct Case {
        int sdkStatus;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {-600, 57, "The instrument could not take a reading"},
        {-519, 29, "The instrument is not ready"},
        {96, 59, "The instrument failed (error 59)"},
        {-999, 14, "The instrument's library failed"},
    };
    for (const Case& c : cases) {
        vud3sim::injectFault("vud3MeasureXYZ", c.sdkStatus, vud3sim::Repeat::Once, session->path());
        session->send("Measure");
        EXPECT_EQ(session->lastCode("Measure"), c.code) << c.sdkStatus;
        EXPECT_STREQ(CVStringGetCString(CVDeviceCommandResponseGetMessage(session->lastResponse("Measure"))),
                     c.message);
        EXPECT_FALSE(CVDeviceCommandResponseContainsMeasurementSet(session->lastResponse("Measure")));
    }
    // Polling runs again: the diffuser is followed.
    vud3sim::setDiffuser(session->path(), true);
    session->advance(3.0);
    EXPECT_EQ(session->mode(), "SingleAmbientLight");

    vud3sim::injectFault("vud3MeasureAmbient", -601, vud3sim::Repeat::Once, session->path());
    session->send("Measure");
    EXPECT_EQ(session->lastCode("Measure"), 57);
    session->send("Measure");
    EXPECT_EQ(session->lastCode("Measure"), 0);
}

TEST_F(Vud3Plugin, SelectsAStoredCalibrationByItsKey)
{
    start();
    struct Case {
        std::string key;
        int code;
        std::string selected;
    };
    for (const Case& c : {Case{"Generic Type 3", 0, "Generic Type 3"}, Case{"generic type 12", 9, "Generic Type 3"},
                          Case{"Generic Type", 9, "Generic Type 3"}, Case{"CMF Standard", 0, "CMF Standard"}}) {
        session->send("SetAttribute", {{"key", "Calibration_InternalKey"}, {"value", c.key}});
        EXPECT_EQ(session->lastCode("SetAttribute"), c.code) << c.key;
        EXPECT_EQ(instrumentNow().selectedCalibration, c.selected) << c.key;
        EXPECT_EQ(session->attribute("Calibration_InternalKey"), c.selected) << c.key;
    }

    // A selection that the colorimeter does not take is reported, and the
    // record shows what it really has selected.
    vud3sim::setSelectionSticks(session->path(), false);
    session->send("SetAttribute", {{"key", "Calibration_InternalKey"}, {"value", "Generic Type 15"}});
    EXPECT_EQ(session->lastCode("SetAttribute"), 14);
    EXPECT_EQ(session->attribute("Calibration_InternalKey"), "CMF Standard");
}

TEST_F(Vud3Plugin, UnknownAttributeKeysAreRefused)
{
    start();
    struct Case {
        std::string key;
        int code;
        bool refreshed;
    };
    for (const Case& c :
         {Case{"Brightness", 9, true}, Case{"ActiveCalibration", 9, true}, Case{"LuminanceUnits", 15, false}}) {
        vud3sim::clearCallLog();
        const std::size_t statuses = session->statusCount();
        session->send("SetAttribute", {{"key", c.key}, {"value", "1"}});
        EXPECT_EQ(session->lastCode("SetAttribute"), c.code) << c.key;
        EXPECT_EQ(session->callsOf({"vud3GetMeasurementMode"}) > 0, c.refreshed) << c.key;
        EXPECT_GT(session->statusCount(), statuses) << c.key;
        EXPECT_EQ(instrumentNow().selectedCalibration, "Generic Type 9");
    }
}

TEST_F(Vud3Plugin, MeasurementModeNamesAreExact)
{
    start();
    for (const auto& [name, number] : std::vector<std::pair<std::string, int>>{{"LCDseq", 3}, {"lcd", 0}}) {
        session->send("SetAttribute", {{"key", "MeasurementMode"}, {"value", name}});
        EXPECT_EQ(session->lastCode("SetAttribute"), 0);
        EXPECT_EQ(instrumentNow().measurementMode, number) << name;
    }
}

TEST_F(Vud3Plugin, LedPresetsReachTheColorimeter)
{
    start();
    struct Case {
        Arguments arguments;
        vud3sim::LedSettings led;
        std::string config;
    };
    const Case cases[] = {
        {{{"LEDConfig", "FLASH"}, {"LEDOffTime", "0"}, {"LEDOnTime", "0.08"}, {"LEDRepetition", "1"}},
         {1, 0.0, 0.08, 1},
         "FLASH"},
        {{}, {0, 0.0, 0.0, 0}, "OFF"},
        {{{"LEDConfig", "PULSE"}, {"LEDOffTime", " 7.5 "}, {"LEDOnTime", "+1.4"}, {"LEDRepetition", "300"}},
         {3, 7.5, 1.4, 44},
         "PULSE"},
    };
    for (const Case& c : cases) {
        session->send("SetLed", c.arguments);
        EXPECT_EQ(session->lastCode("SetLed"), 0);
        expectLed(instrumentNow().led, c.led);
        EXPECT_EQ(session->attribute("LEDConfig"), c.config);
    }

    // One LED setting at a time keeps the others.
    session->send("SetAttribute", {{"key", "LEDConfig"}, {"value", "FLASH"}});
    session->send("SetAttribute", {{"key", "LEDRepetition"}, {"value", "300"}});
    session->send("SetAttribute", {{"key", "LEDOnTime"}, {"value", "0.25"}});
    EXPECT_EQ(session->lastCode("SetAttribute"), 0);
    expectLed(instrumentNow().led, {1, 7.5, 0.25, 44});
    EXPECT_EQ(session->attribute("LEDOnTime"), "0.250000");
    EXPECT_EQ(session->attribute("LEDRepetition"), "44");

    // A negative time is the SDK's to refuse.
    session->send("SetLed", {{"LEDOffTime", "-1"}});
    EXPECT_EQ(session->lastCode("SetLed"), 3);

    // Settings that cannot be read are not changed.
    vud3sim::injectFault("vud3GetLEDControlSettings", -510, vud3sim::Repeat::Once, session->path());
    session->send("SetAttribute", {{"key", "LEDOffTime"}, {"value", "2"}});
    EXPECT_EQ(session->lastCode("SetAttribute"), 29);
    EXPECT_DOUBLE_EQ(instrumentNow().led.offTime, 7.5);
}

TEST_F(Vud3Plugin, TextThatIsNotANumberNeverReachesTheColorimeter)
{
    start();
    const vud3sim::Device before = instrumentNow();
    const std::vector<std::pair<std::string, Arguments>> cases = {
        {"SetLed", {{"LEDConfig", "FLASH"}, {"LEDOffTime", "abc"}, {"LEDOnTime", "1"}, {"LEDRepetition", "1"}}},
        {"SetLed", {{"LEDOnTime", "0.08s"}}},
        {"SetLed", {{"LEDRepetition", "12.5"}}},
        {"SetAttribute", {{"key", "IntegrationTime"}, {"value", "fast"}}},
        {"SetAttribute", {{"key", "TargetLDCTime"}, {"value", "1,5"}}},
        {"SetAttribute", {{"key", "LEDOffTime"}, {"value", "nan"}}},
        {"SetAttribute", {{"key", "LEDOnTime"}, {"value", "1e999"}}},
        {"SetAttribute", {{"key", "LEDRepetition"}, {"value", "lots"}}},
    };
    for (const auto& [command, arguments] : cases) {
        vud3sim::clearCallLog();
        session->send(command, arguments);
        EXPECT_EQ(session->lastCode(command), 9) << command << " " << arguments.back().second;
        EXPECT_EQ(session->callsOf({"vud3SetLEDControl", "vud3SetIntegrationTime", "vud3SetTargetLCDTime"}), 0u)
            << command << " " << arguments.back().second;
    }
    const vud3sim::Device after = instrumentNow();
    EXPECT_EQ(after.led.config, before.led.config);
    EXPECT_DOUBLE_EQ(after.led.offTime, before.led.offTime);
    EXPECT_DOUBLE_EQ(after.integrationTime, before.integrationTime);
    EXPECT_DOUBLE_EQ(after.targetLCDTime, before.targetLCDTime);
}

TEST_F(Vud3Plugin, TimesComeAsTextOrAsNumbers)
{
    start();
    session->send("SetAttribute", {{"key", "IntegrationTime"}, {"value", "12.5"}});
    EXPECT_EQ(session->lastCode("SetAttribute"), 0);
    EXPECT_DOUBLE_EQ(instrumentNow().integrationTime, 12.5);
    EXPECT_EQ(session->attribute("IntegrationTime"), "12.5");

    session->sendNumberAttribute("IntegrationTime", 2.25);
    EXPECT_EQ(session->lastCode("SetAttribute"), 0);
    EXPECT_DOUBLE_EQ(instrumentNow().integrationTime, 2.25);

    session->sendNumberAttribute("TargetLDCTime", 0.75);
    EXPECT_EQ(session->lastCode("SetAttribute"), 0);
    EXPECT_EQ(session->attribute("TargetLDCTime"), "0.75");

    // The SDK refuses a time of 0.
    session->send("SetAttribute", {{"key", "TargetLDCTime"}, {"value", "0"}});
    EXPECT_EQ(session->lastCode("SetAttribute"), 3);

    // Times the SDK cannot report are published as -1.
    vud3sim::injectFault("vud3GetIntegrationTime", -504, vud3sim::Repeat::Once, session->path());
    session->send("SetAttribute", {{"key", "MeasurementMode"}, {"value", "LCD"}});
    EXPECT_EQ(session->attribute("IntegrationTime"), "-1");
}

// The calibration list decoded from a "GetCalibrations" response.
std::vector<std::vector<std::pair<std::string, std::string>>> decodeCalibrations(CVDataRef data)
{
    std::vector<std::vector<std::pair<std::string, std::string>>> list;
    const CVTypeRef decoded = CVCoderCopyDecodedObjectFromData(data);
    if (!decoded || CVGetTypeID(decoded) != kCVTypeIDArray) {
        ADD_FAILURE() << "not an encoded array";
        if (decoded)
            CVRelease(decoded);
        return list;
    }
    for (size_t i = 0; i < CVArrayGetCount(decoded); ++i) {
        const CVDictionaryRef entry = CVArrayGetValueAtIndex(decoded, i);
        std::vector<std::pair<std::string, std::string>> fields;
        for (size_t j = 0; j < CVDictionaryGetCount(entry); ++j)
            fields.emplace_back(CVStringGetCString(CVDictionaryGetKeyAtIndex(entry, j)),
                                CVStringGetCString(CVDictionaryGetObjectAtIndex(entry, j)));
        list.push_back(fields);
    }
    CVRelease(decoded);
    return list;
}

TEST_F(Vud3Plugin, GetCalibrationsAnswersTheStoredCalibrations)
{
    vud3sim::Device instrument = colorimeter();
    vud3sim::Calibration odd;
    odd.source = 7;
    odd.time = (int64_t{5} << 32) | 0xFFFFFFFE; // only its low 32 bits count: -2
    odd.fileName = "odd.edr";
    odd.displayName = "Odd";
    odd.displayMfg = "Maker";
    odd.displayModel = "M1";
    odd.internalKey = "Odd Key";
    odd.displayType = -1;
    vud3sim::Calibration plasma = odd;
    plasma.source = 4;
    plasma.time = 1300000000;
    plasma.internalKey = "Beyond";
    plasma.displayType = 18;
    instrument.calibrations = {vud3sim::defaultCalibrations().front(), odd, plasma};
    start(instrument);

    session->send("GetCalibrations");
    ASSERT_EQ(session->lastCode("GetCalibrations"), 0);
    const auto list = decodeCalibrations(CVDeviceCommandResponseGetData(session->lastResponse("GetCalibrations")));
    ASSERT_EQ(list.size(), 3u);
    const vud3sim::Calibration cmf = vud3sim::defaultCalibrations().front();
    const std::vector<std::pair<std::string, std::string>> first = {{"CalibrationSource", "CS_GENERIC_CMF"},
                                                                    {"Cal_time_t", std::to_string(cmf.time)},
                                                                    {"FileName", cmf.fileName},
                                                                    {"DisplayName", cmf.displayName},
                                                                    {"DisplayMfg", cmf.displayMfg},
                                                                    {"DisplayModel", cmf.displayModel},
                                                                    {"InternalKey", "CMF Standard"},
                                                                    {"Type", "0"},
                                                                    {"TypeString", "CMF"}};
    EXPECT_EQ(list[0], first);
    const std::vector<std::pair<std::string, std::string>> second = {
        {"CalibrationSource", "Invalid"}, {"Cal_time_t", "-2"},    {"FileName", "odd.edr"},
        {"DisplayName", "Odd"},           {"DisplayMfg", "Maker"}, {"DisplayModel", "M1"},
        {"InternalKey", "Odd Key"},       {"Type", "-1"},          {"TypeString", "Unknown"}};
    EXPECT_EQ(list[1], second);
    EXPECT_EQ(list[2][0].second, "CS_USER_SUPPLIED");
    EXPECT_EQ(list[2][1].second, "1300000000");
    EXPECT_EQ(list[2][7].second, "18");
    EXPECT_EQ(list[2][8].second, "Unknown");
}

TEST_F(Vud3Plugin, GetCalibrationsOfAnEmptyOrUnreadableList)
{
    vud3sim::Device instrument = colorimeter();
    instrument.calibrations.clear();
    instrument.selectedCalibration.clear();
    start(instrument);
    EXPECT_EQ(session->attribute("Calibration_InternalKey"), "<absent>");
    session->send("GetCalibrations");
    ASSERT_EQ(session->lastCode("GetCalibrations"), 0);
    EXPECT_TRUE(decodeCalibrations(CVDeviceCommandResponseGetData(session->lastResponse("GetCalibrations"))).empty());

    vud3sim::injectFault("vud3GetCalibrationList", -520, vud3sim::Repeat::Once, session->path());
    session->send("GetCalibrations");
    EXPECT_EQ(session->lastCode("GetCalibrations"), 56);
    EXPECT_EQ(CVDeviceCommandResponseGetData(session->lastResponse("GetCalibrations")), nullptr);
}

// ---- Deployed as the calibration program's "HuemaroDisplayLite" ----

class DisplayLite : public Vud3Plugin {
protected:
    void startLite(const vud3sim::Device& instrument) { start(instrument, "HuemaroDisplayLite"); }
};

TEST_F(DisplayLite, PublishesTheActiveCalibrationMatrix)
{
    startLite(colorimeter());
    EXPECT_EQ(session->attribute("ActiveCalibration"), "0") << "Generic Type 9 is a white-LED calibration";
    EXPECT_EQ(session->attribute("Calibration_InternalKey"), "Generic Type 9");

    vud3sim::Device cmf = colorimeter();
    cmf.selectedCalibration = "CMF Standard";
    startLite(cmf);
    EXPECT_EQ(session->attribute("ActiveCalibration"), "-1");
}

TEST_F(DisplayLite, SelectsTheGenericCalibrationOfTheMatrix)
{
    startLite(colorimeter());
    struct Case {
        std::string value;
        int code;
        std::string selected;
        std::string active;
    };
    for (const Case& c : {Case{"1", 0, "Generic Type 3", "1"}, Case{"0", 0, "Generic Type 9", "0"},
                          Case{"-1", 0, "Generic Type 3", "1"}, Case{"2", 9, "Generic Type 3", "1"},
                          Case{"LED", 9, "Generic Type 3", "1"}, Case{"", 9, "Generic Type 3", "1"}}) {
        vud3sim::clearCallLog();
        session->send("SetAttribute", {{"key", "ActiveCalibration"}, {"value", c.value}});
        EXPECT_EQ(session->lastCode("SetAttribute"), c.code) << c.value;
        EXPECT_EQ(instrumentNow().selectedCalibration, c.selected) << c.value;
        EXPECT_EQ(session->attribute("ActiveCalibration"), c.active) << c.value;
        EXPECT_EQ(session->attribute("Calibration_InternalKey"), c.selected) << c.value;
        EXPECT_EQ(session->callsOf({"vud3SetCalibration"}) > 0, c.code == 0) << c.value;
    }

    // The calibration program's road: select, then measure.
    vud3sim::setDisplayedRgb(session->path(), {30, 60, 90});
    session->send("Measure");
    ASSERT_EQ(session->lastCode("Measure"), 0);
    expectXyz(session->measuredColours().at(0).values, predictedXyz(30, 60, 90));
}

TEST_F(DisplayLite, AColorimeterWithoutThatCalibrationRefusesTheMatrix)
{
    vud3sim::Device instrument = colorimeter();
    instrument.calibrations.erase(std::remove_if(instrument.calibrations.begin(), instrument.calibrations.end(),
                                                 [](const vud3sim::Calibration& c) { return c.displayType == 3; }),
                                  instrument.calibrations.end());
    startLite(instrument);
    session->send("SetAttribute", {{"key", "ActiveCalibration"}, {"value", "1"}});
    EXPECT_EQ(session->lastCode("SetAttribute"), 9);
    EXPECT_EQ(session->attribute("ActiveCalibration"), "0");
}

} // namespace
