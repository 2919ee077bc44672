// What a client does with the display colorimeter, for each deployment of
// the plug-in and through the transport this executable is built for (in
// process, or through the broker and a plug-in host process). Every test has
// a colorimeter of its own on the simulated display.
#include <cvdevice/CVDeviceFramework.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClientHarness.h"
#include "ColorimeterClient.h"
#include "Expectations.h"
#include "sim/simulation.h"

namespace {

using Strings = std::vector<std::string>;

// Parameterised by the deployment name that openColorimeter gets; the same name decides whether
// the plug-in serves the ActiveCalibration key.
class Vud3Road : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite()
    {
        useNoiseFreeSimulation();
        // Runs once for the whole suite, so devices added by SetUp of earlier tests are still
        // attached in later ones.
        vud3sim::reset();
    }

    // The colorimeters of earlier tests stay attached (their plug-ins may live
    // on in this process), so each test's colorimeter has a path of its own.
    void SetUp() override
    {
        // Static, so it keeps counting across tests: the first test's colorimeter is
        // sim:vud3-road/1 with serial V3-R1, the second's sim:vud3-road/2 with V3-R2.
        static int count = 0;
        // Faults and logged calls of an earlier test would otherwise leak into this test's codes
        // and call counts.
        vud3sim::clearFaults();
        vud3sim::clearCallLog();
        vud3sim::Device instrument;
        instrument.path = "sim:vud3-road/" + std::to_string(++count);
        instrument.serial = "V3-R" + std::to_string(count);
        instrument.display = 0;
        colorimeter = openColorimeter(GetParam(), instrument);
        // Only a successful connect sets the calibration status to 1, so 0 here means the plug-in
        // never found or opened this path.
        ASSERT_EQ(colorimeter->calibrationStatus(), 1) << "the colorimeter did not connect";
        ASSERT_EQ(colorimeter->serialNumber(), instrument.serial);
    }

    // The client is dropped before the next SetUp opens another colorimeter.
    void TearDown() override { colorimeter.reset(); }

    // Reads the simulated device's state as it is now, by path, so tests see what the plug-in
    // actually sent it; the device must exist.
    vud3sim::Device instrument() const { return *vud3sim::device(colorimeter->path()); }

    // The one deployment whose name makes the plug-in publish and accept ActiveCalibration.
    bool displayLite() const { return GetParam() == "HuemaroDisplayLite"; }

    std::unique_ptr<ColorimeterClient> colorimeter;
};

TEST_P(Vud3Road, GetCommandsListsTheCalibrationListCommand)
{
    ASSERT_TRUE(colorimeter->send("GetCommands"));
    EXPECT_EQ(colorimeter->lastCode("GetCommands"), 0);
    using Table = std::vector<std::pair<std::string, Strings>>;
    // The comparison keeps order, so GetCalibrations, which the plug-in's constructor registers,
    // must come after all the other commands.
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
        {"SetAttribute", {"key", "value"}},
        {"GetCalibrations", {}},
    };
    EXPECT_EQ(decodeCommandTable(CVDeviceCommandResponseGetData(colorimeter->lastResponse("GetCommands"))), expected);
}

TEST_P(Vud3Road, MeasuresTheScreenAsXyz)
{
    // After connect the diffuser is away, so the forced diffuser read puts SingleEmission as the
    // only mode.
    EXPECT_EQ(colorimeter->modes(), Strings{"SingleEmission"});
    for (const vud3sim::Rgb& rgb : {vud3sim::Rgb{200, 120, 40}, vud3sim::Rgb{255, 255, 255}}) {
        vud3sim::setDisplayedRgb(colorimeter->path(), rgb);
        ASSERT_TRUE(colorimeter->send("Measure"));
        ASSERT_EQ(colorimeter->lastCode("Measure"), 0);
        std::string mode;
        // In emission mode the plug-in returns a single XYZ colour from vud3MeasureXYZ, in Foot
        // Lamberts like every colour it builds.
        const std::vector<MeasuredColour> colours = colorimeter->measuredColours(&mode);
        EXPECT_EQ(mode, "SingleEmission");
        ASSERT_EQ(colours.size(), 1u);
        EXPECT_EQ(colours[0].space, "XYZ");
        EXPECT_EQ(colours[0].luminanceUnits, "Foot Lamberts");
        // The noise-free simulation lets the reading be compared to a prediction from the same
        // RGB, first for a mixed colour and then for white.
        expectXyz(colours[0].values, predictedXyz(rgb.r, rgb.g, rgb.b));
    }
}

TEST_P(Vud3Road, TheDiffuserChoosesTheModeAtTheNextPoll)
{
    vud3sim::setDiffuser(colorimeter->path(), true);
    // Only the polling thread notices the diffuser: pollHardware sees the changed position, makes
    // SingleAmbientLight the only mode and publishes DiffuserPosition.
    ASSERT_TRUE(colorimeter->waitUntil([&] { return colorimeter->mode() == "SingleAmbientLight"; }));
    EXPECT_EQ(colorimeter->modes(), Strings{"SingleAmbientLight"});
    EXPECT_EQ(colorimeter->attribute("DiffuserPosition"), "on");

    ASSERT_TRUE(colorimeter->send("Measure"));
    ASSERT_EQ(colorimeter->lastCode("Measure"), 0);
    std::string mode;
    const std::vector<MeasuredColour> colours = colorimeter->measuredColours(&mode);
    EXPECT_EQ(mode, "SingleAmbientLight");
    // An ambient reading gives two colours, yxY then LUX.
    ASSERT_EQ(colours.size(), 2u);
    const huemaro::sim::Ambient ambient = huemaro::sim::Simulation::fromEnvironment()->ambient();
    EXPECT_EQ(colours[0].space, "yxY");
    ASSERT_EQ(colours[0].values.size(), 3u);
    // The plug-in packs the yxY values as y, x, lux, so values[0] is compared with the y
    // chromaticity and values[1] with x.
    EXPECT_NEAR(colours[0].values[0], ambient.chromaticity.y, 1e-9);
    EXPECT_NEAR(colours[0].values[1], ambient.chromaticity.x, 1e-9);
    EXPECT_NEAR(colours[0].values[2], ambient.lux, 1e-9);
    EXPECT_EQ(colours[1].space, "LUX");
    EXPECT_EQ(colours[1].values, std::vector<double>{ambient.lux});
    for (const MeasuredColour& colour : colours)
        EXPECT_EQ(colour.luminanceUnits, "Foot Lamberts");

    vud3sim::setDiffuser(colorimeter->path(), false);
    // Moving the diffuser away switches back to SingleEmission at a later poll, with the attribute
    // turning "off".
    ASSERT_TRUE(colorimeter->waitUntil([&] { return colorimeter->mode() == "SingleEmission"; }));
    EXPECT_EQ(colorimeter->attribute("DiffuserPosition"), "off");
}

TEST_P(Vud3Road, SelectsAStoredCalibrationByKeyAndRefusesUnknownKeys)
{
    ASSERT_TRUE(colorimeter->send("SetAttribute", {{"key", "Calibration_InternalKey"}, {"value", "Generic Type 3"}}));
    EXPECT_EQ(colorimeter->lastCode("SetAttribute"), 0);
    // The selection is checked on the simulated instrument as well as in the published attribute,
    // so a key that is only echoed back would not pass.
    EXPECT_EQ(instrument().selectedCalibration, "Generic Type 3");
    EXPECT_EQ(colorimeter->attribute("Calibration_InternalKey"), "Generic Type 3");
    EXPECT_EQ(colorimeter->attribute("DiffuserPosition"), "off") << "published after every refresh";

    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"Calibration_InternalKey", "generic type 12"}, {"Brightness", "80"}}) {
        ASSERT_TRUE(colorimeter->send("SetAttribute", {{"key", key}, {"value", value}}));
        EXPECT_EQ(colorimeter->lastCode("SetAttribute"), 9) << key;
        EXPECT_EQ(instrument().selectedCalibration, "Generic Type 3") << key;
        EXPECT_EQ(colorimeter->attribute("Calibration_InternalKey"), "Generic Type 3") << key;
        EXPECT_EQ(colorimeter->attribute("DiffuserPosition"), "off") << key;
    }
}

TEST_P(Vud3Road, TheActiveCalibrationKeyBelongsToTheCalibrationProgramsDevice)
{
    // The plug-in publishes the ActiveCalibration key only in the HuemaroDisplayLite deployment,
    // so the same request gets a different answer depending on the deployment.
    ASSERT_TRUE(colorimeter->send("SetAttribute", {{"key", "ActiveCalibration"}, {"value", "1"}}));
    if (displayLite()) {
        EXPECT_EQ(colorimeter->lastCode("SetAttribute"), 0);
        EXPECT_EQ(instrument().selectedCalibration, "Generic Type 3");
        EXPECT_EQ(colorimeter->attribute("ActiveCalibration"), "1");
    } else {
        // Elsewhere the key is refused with 9, the instrument keeps "Generic Type 9", and the
        // attribute is never published, which the client reports as "<absent>".
        EXPECT_EQ(colorimeter->lastCode("SetAttribute"), 9);
        EXPECT_EQ(instrument().selectedCalibration, "Generic Type 9");
        EXPECT_EQ(colorimeter->attribute("ActiveCalibration"), "<absent>");
    }
}

TEST_P(Vud3Road, GetCalibrationsAnswersTheStoredList)
{
    ASSERT_TRUE(colorimeter->send("GetCalibrations"));
    ASSERT_EQ(colorimeter->lastCode("GetCalibrations"), 0);
    const CVTypeRef decoded =
        CVCoderCopyDecodedObjectFromData(CVDeviceCommandResponseGetData(colorimeter->lastResponse("GetCalibrations")));
    // The response data must decode to an array, with one dictionary per stored calibration and in
    // the same order as the stored list.
    ASSERT_TRUE(decoded && CVGetTypeID(decoded) == kCVTypeIDArray);
    const std::vector<vud3sim::Calibration> stored = vud3sim::defaultCalibrations();
    ASSERT_EQ(CVArrayGetCount(decoded), stored.size());
    // Order counts: each entry's keys must come in exactly this sequence.
    const Strings keys = {"CalibrationSource", "Cal_time_t",  "FileName", "DisplayName", "DisplayMfg",
                          "DisplayModel",      "InternalKey", "Type",     "TypeString"};
    for (size_t i = 0; i < stored.size(); ++i) {
        const CVDictionaryRef entry = CVArrayGetValueAtIndex(decoded, i);
        Strings entryKeys;
        for (size_t j = 0; j < CVDictionaryGetCount(entry); ++j)
            entryKeys.push_back(CVStringGetCString(CVDictionaryGetKeyAtIndex(entry, j)));
        EXPECT_EQ(entryKeys, keys);
        // Reads a string field of the current entry; CVStringGetCString receives the looked-up
        // object, so every key read here must exist in the entry.
        const auto field = [&](const char* key) {
            return std::string(CVStringGetCString(CVDictionaryGetObjectForCStringKey(entry, key)));
        };
        EXPECT_EQ(field("InternalKey"), stored[i].internalKey);
        EXPECT_EQ(field("Type"), std::to_string(stored[i].displayType));
        EXPECT_EQ(field("DisplayName"), stored[i].displayName);
    }
    // Index 2 is the third stored calibration, whose source and type names are checked as text,
    // unlike the numeric Type checked above.
    const CVDictionaryRef third = CVArrayGetValueAtIndex(decoded, 2);
    EXPECT_STREQ(CVStringGetCString(CVDictionaryGetObjectForCStringKey(third, "CalibrationSource")),
                 "CS_GENERIC_DISPLAY");
    EXPECT_STREQ(CVStringGetCString(CVDictionaryGetObjectForCStringKey(third, "TypeString")), "CCFL_IPS");
    CVRelease(decoded);
}

TEST_P(Vud3Road, LedPresetsReachTheColorimeter)
{
    // PULSE is the word for the idle LED setting that connect writes before any client asks for
    // one.
    EXPECT_EQ(colorimeter->attribute("LEDConfig"), "PULSE") << "the idle preset";
    // The "vud3" controller's flash before each measurement.
    ASSERT_TRUE(colorimeter->send(
        "SetLed", {{"LEDConfig", "FLASH"}, {"LEDOffTime", "0"}, {"LEDOnTime", "0.08"}, {"LEDRepetition", "1"}}));
    EXPECT_EQ(colorimeter->lastCode("SetLed"), 0);
    expectLed(instrument().led, {1, 0.0, 0.08, 1});
    EXPECT_EQ(colorimeter->attribute("LEDConfig"), "FLASH");
    // LED times are published with six decimals, so 0.08 reads "0.080000".
    EXPECT_EQ(colorimeter->attribute("LEDOnTime"), "0.080000");

    ASSERT_TRUE(colorimeter->send("SetAttribute", {{"key", "LEDRepetition"}, {"value", "300"}}));
    EXPECT_EQ(colorimeter->lastCode("SetAttribute"), 0);
    // The repetition is an 8-bit value on the instrument: 300 - 256 = 44, while config and times
    // keep what SetLed gave them.
    expectLed(instrument().led, {1, 0.0, 0.08, 44}); // the low 8 bits of 300
}

TEST_P(Vud3Road, TextThatIsNotANumberNeverReachesTheColorimeter)
{
    const vud3sim::Device before = instrument();
    // Cleared after the snapshot, so the call count below sees only calls caused by these three
    // commands.
    vud3sim::clearCallLog();
    // One non-number LED time, one integration time and one repetition with trailing letters; each
    // one must be refused before the plug-in calls the SDK.
    const std::vector<std::pair<std::string, Arguments>> cases = {
        {"SetLed", {{"LEDConfig", "FLASH"}, {"LEDOffTime", "0"}, {"LEDOnTime", "short"}, {"LEDRepetition", "1"}}},
        {"SetAttribute", {{"key", "IntegrationTime"}, {"value", "fast"}}},
        {"SetAttribute", {{"key", "LEDRepetition"}, {"value", "3x"}}},
    };
    for (const auto& [command, arguments] : cases) {
        ASSERT_TRUE(colorimeter->send(command, arguments));
        EXPECT_EQ(colorimeter->lastCode(command), 9) << command;
    }
    EXPECT_EQ(colorimeter->callsOf({"vud3SetLEDControl", "vud3SetIntegrationTime"}), 0u);
    EXPECT_EQ(instrument().led.config, before.led.config);
    EXPECT_DOUBLE_EQ(instrument().integrationTime, before.integrationTime);
}

TEST_P(Vud3Road, AFailedMeasurementAnswersTheMappedCodeAndPollingGoesOn)
{
    vud3sim::injectFault("vud3MeasureXYZ", -600, vud3sim::Repeat::Once, colorimeter->path());
    ASSERT_TRUE(colorimeter->send("Measure"));
    // vud3MeasureXYZ answers -600 once, and the status table maps it to 57, with that code's own
    // message.
    EXPECT_EQ(colorimeter->lastCode("Measure"), 57);
    EXPECT_EQ(colorimeter->lastMessage("Measure"), "The instrument could not take a reading");
    EXPECT_FALSE(CVDeviceCommandResponseContainsMeasurementSet(colorimeter->lastResponse("Measure")));

    // Polling runs again: the diffuser is followed.
    vud3sim::setDiffuser(colorimeter->path(), true);
    // measure() stops polling while it reads and starts it again if it was running, even when the
    // reading failed, so the diffuser change is still picked up.
    EXPECT_TRUE(colorimeter->waitUntil([&] { return colorimeter->mode() == "SingleAmbientLight"; }));
}

// A failure carries the text of this failure, never the base class's
// placeholder or an earlier failure's; a success carries none.
TEST_P(Vud3Road, EachFailureCarriesItsOwnTextAndASuccessNone)
{
    struct Case {
        const char* command;
        Arguments arguments;
        // code and message are what the command must answer; an empty message means the response
        // carries no text.
        int sdkFault; // vud3MeasureXYZ answers this once; 0: no fault
        int code;
        const char* message;
    };
    // The order matters: the clean Measure right after two failures shows their texts are gone,
    // and the last Measure fails with 47 only because ClearCalibration came just before it.
    const Case cases[] = {
        {"Measure", {}, -600, 57, "The instrument could not take a reading"},
        {"Measure", {}, -999, 14, "The instrument's library failed"},
        {"Measure", {}, 0, 0, ""},
        {"SetMode", {{"Mode", "SingleEmission"}}, 0, 4, "The instrument's mode cannot be changed now"},
        {"Frobnicate", {}, 0, 15, "The device does not handle this command"},
        {"SetAttribute", {{"key", "IntegrationTime"}, {"value", "fast"}}, 0, 9, "The instrument refused an argument"},
        {"GetCalibrations", {}, 0, 0, ""},
        {"ClearCalibration", {}, 0, 0, ""},
        {"Measure", {}, 0, 47, "The instrument is not calibrated, and it does not calibrate on a button press"},
    };
    vud3sim::setDisplayedRgb(colorimeter->path(), {128, 128, 128}); // something to read
    for (const Case& c : cases) {
        // Fault 0 means nothing is injected, so that command runs against the clean simulation.
        if (c.sdkFault != 0)
            vud3sim::injectFault("vud3MeasureXYZ", c.sdkFault, vud3sim::Repeat::Once, colorimeter->path());
        ASSERT_TRUE(colorimeter->send(c.command, c.arguments)) << c.command;
        EXPECT_EQ(colorimeter->lastCode(c.command), c.code) << c.command;
        EXPECT_EQ(colorimeter->lastMessage(c.command), c.message) << c.command << " " << c.code;
    }
}

TEST_P(Vud3Road, CalibrateMakesTheColorimeterMeasurableAfterClearCalibration)
{
    vud3sim::setDisplayedRgb(colorimeter->path(), {128, 128, 128});
    ASSERT_TRUE(colorimeter->send("ClearCalibration"));
    // ClearCalibration drops the status to 0, and since the plug-in does not calibrate on a button
    // press, Measure then answers 47.
    EXPECT_EQ(colorimeter->calibrationStatus(), 0);
    ASSERT_TRUE(colorimeter->send("Measure"));
    EXPECT_EQ(colorimeter->lastCode("Measure"), 47);

    // The plug-in's calibrate only sets the status back to 1 when the device is open; no reference
    // reading is taken.
    ASSERT_TRUE(colorimeter->send("Calibrate"));
    EXPECT_EQ(colorimeter->lastCode("Calibrate"), 0);
    EXPECT_EQ(colorimeter->calibrationStatus(), 1);
    ASSERT_TRUE(colorimeter->send("Measure"));
    ASSERT_EQ(colorimeter->lastCode("Measure"), 0);
    expectXyz(colorimeter->measuredColours().at(0).values, predictedXyz(128, 128, 128));
}

// Each deployment becomes a test name suffix, so deployment names must use only letters, digits
// and underscores, as gtest requires for parameter names.
INSTANTIATE_TEST_SUITE_P(Deployments, Vud3Road, ::testing::ValuesIn(deploymentsUnderTest()),
                         [](const ::testing::TestParamInfo<std::string>& deployment) { return deployment.param; });

} // namespace
