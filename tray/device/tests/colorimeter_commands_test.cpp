// The display colorimeter's commands: calibration matrices, the matrix set
// before a measurement, LED patterns; and the measurement-set readers.
#include "device/CVMeasurementSetWrapper.h"
#include "device/DeviceClock.h"
#include "device/IVuD3DisplayContext.h"
#include "TestInstrument.h"
#include "device/VuD3SDKWrapper.h"

#include "TestApplication.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Names = std::vector<std::string>;

CVStringRef S(const char* text)
{
    return CVConstStringCreateWithCString(text);
}

// One display with a fixed matrix key; the active index is passed in, and the tests use -1 where
// no display is active.
class OneDisplay : public IVuD3DisplayContext {
public:
    explicit OneDisplay(QString matrixKey, int active = 0)
        : key(std::move(matrixKey))
        , activeIndex(active)
    {
    }
    int activeDisplayIndex() const override { return activeIndex; }
    int displayCount() const override { return 1; }
    // The index is ignored: every display index gives the same key.
    QString calibrationMatrixKey(int) const override { return key; }

private:
    QString key;
    int activeIndex;
};

class ColorimeterCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureTestApplication();
        setDeviceClock(&clock);
    }
    void TearDown() override
    {
        layer.reset();
        pumpFramework();
        setDeviceClock(nullptr);
    }

    void makeLayer(IVuD3DisplayContext* context = nullptr)
    {
        // A test may call this twice; the new layer replaces and destroys the old one, while
        // errors and matrices keep collecting.
        layer = std::make_unique<VuD3SDKWrapper>(nullptr, context, clientCentre());
        QObject::connect(layer.get(), &BrumoSDKWrapperBase::sgMeasurementError,
                         [this](int code) { errors.push_back(code); });
        QObject::connect(layer.get(), &VuD3SDKWrapper::sgFoundCalibrationMatrices,
                         [this](const CalibrationMatrixList& list) { matrices.push_back(list); });
        // Observers are registered and the framework pumped before the test sends any command.
        layer->registerObservers();
        pumpFramework();
    }

    VirtualDeviceClock clock;
    TestInstrument colorimeter{"vud3", "sim:tray-colorimeter-7"};
    std::unique_ptr<VuD3SDKWrapper> layer;
    std::vector<int> errors;
    std::vector<CalibrationMatrixList> matrices;
};

// One matrix entry of string values; only Type and InternalKey vary between entries.
CVDictionaryRef matrixEntry(const char* type, const char* internalKey)
{
    const CVMutableDictionaryRef entry = CVDictionaryCreate();
    CVDictionarySetObjectForKey(entry, S("Type"), S(type));
    CVDictionarySetObjectForKey(entry, S("TypeString"), S("LCD"));
    CVDictionarySetObjectForKey(entry, S("DisplayName"), S("Panel"));
    CVDictionarySetObjectForKey(entry, S("CalibrationSource"), S("3"));
    CVDictionarySetObjectForKey(entry, S("InternalKey"), S(internalKey));
    return entry;
}

TEST_F(ColorimeterCommands, CalibrationMatricesWithANumberTypeOfOneOrMore)
{
    makeLayer();
    // Of the four types, "0" and "abc" are left out; the "3" entry reads generic type 9 from its
    // key "Generic Type 9" and is named White LED, while "4" with its own key gets generic type 0
    // and takes the type text as its name.
    ASSERT_TRUE(layer->requestCalibrationMatrices());
    pumpFramework();
    ASSERT_EQ(colorimeter.names(), Names{"GetCalibrations"});

    const CVMutableArrayRef entries = CVArrayCreate();
    for (const auto& [type, key] : std::vector<std::pair<const char*, const char*>>{
             {"0", "Generic Type 2"}, {"abc", "Generic Type 3"}, {"3", "Generic Type 9"}, {"4", "Own panel"}}) {
        const CVDictionaryRef entry = matrixEntry(type, key);
        CVArrayAppendValue(entries, entry);
        CVRelease(entry);
    }
    // The array goes back encoded as the answer's data.
    const CVDataRef data = CVCoderCopyEncodedDataWithRootObject(entries);
    colorimeter.answer(0, 0, nullptr, data);
    CVRelease(data);
    CVRelease(entries);

    ASSERT_EQ(matrices.size(), 1u);
    ASSERT_EQ(matrices[0].size(), 2);
    EXPECT_EQ(matrices[0][0].genericType, 9);
    EXPECT_EQ(matrices[0][0].typeName, QStringLiteral("White LED"));
    EXPECT_EQ(matrices[0][0].typeString, QStringLiteral("LCD"));
    EXPECT_EQ(matrices[0][1].genericType, 0);
    EXPECT_EQ(matrices[0][1].typeName, QStringLiteral("4"));
    EXPECT_EQ(matrices[0][1].internalKey, QStringLiteral("Own panel"));
}

TEST_F(ColorimeterCommands, AFailedOrBrokenMatrixAnswerGivesNoList)
{
    makeLayer();
    // Two requests go out; the first is answered with failure code 7, the second with success and
    // bytes that do not decode.
    layer->requestCalibrationMatrices();
    layer->requestCalibrationMatrices();
    pumpFramework();
    colorimeter.answer(0, 7);
    const unsigned char garbage[] = {'C', 'V', 'C', '1', 0xff, 0x00};
    const CVDataRef data = CVDataCreateWithBytes(garbage, sizeof garbage);
    colorimeter.answer(1, 0, nullptr, data);
    CVRelease(data);
    // Only the undecodable success yields a list; the failed answer yields none.
    ASSERT_EQ(matrices.size(), 1u) << "a broken answer still reports an (empty) list";
    EXPECT_TRUE(matrices[0].isEmpty());
}

TEST_F(ColorimeterCommands, TheActiveDisplaysMatrixIsSetBeforeMeasuringWhenItDiffers)
{
    // The instrument publishes its current matrix as the Calibration_InternalKey attribute, which
    // the layer compares with the active display's key.
    colorimeter.setAttribute("Calibration_InternalKey", "generic type 9");
    OneDisplay sameMatrix(QStringLiteral("Generic Type 9"));
    makeLayer(&sameMatrix);
    ASSERT_TRUE(layer->measure(DisplayColorimeter));
    pumpFramework();
    // Keys are compared regardless of letter case, so no SetAttribute is sent.
    EXPECT_EQ(colorimeter.names(), Names{"Measure"}) << "the same key in other letter case needs no change";

    OneDisplay otherMatrix(QStringLiteral("Generic Type 3"));
    // A fresh layer whose display key differs: only SetAttribute goes out, and its Measure waits
    // for an answer this test never gives.
    makeLayer(&otherMatrix);
    ASSERT_TRUE(layer->measure(DisplayColorimeter));
    pumpFramework();
    ASSERT_EQ(colorimeter.names(), (Names{"Measure", "SetAttribute"}));
    // Index 1, because the first layer's Measure is still first in the list.
    EXPECT_EQ(colorimeter.received()[1].arguments.at("key"), "Calibration_InternalKey");
    EXPECT_EQ(colorimeter.received()[1].arguments.at("value"), "Generic Type 3");
}

TEST_F(ColorimeterCommands, AFailedMatrixDropsTheMeasurementBehindIt)
{
    colorimeter.setAttribute("Calibration_InternalKey", "Generic Type 9");
    OneDisplay otherMatrix(QStringLiteral("Generic Type 3"));
    makeLayer(&otherMatrix);
    layer->measure(DisplayColorimeter);
    pumpFramework();
    ASSERT_EQ(colorimeter.names(), Names{"SetAttribute"});
    // Code 9 on the matrix change is reported as a measurement error with that code, and the
    // measurement queued behind it is dropped.
    colorimeter.answer(0, 9);
    EXPECT_EQ(errors, std::vector<int>{9});
    EXPECT_EQ(colorimeter.names(), Names{"SetAttribute"}) << "the measurement must not go out";
    // An LED command still goes out after the failure.
    layer->setLEDIdle();
    pumpFramework();
    EXPECT_EQ(colorimeter.names(), (Names{"SetAttribute", "SetLed"}));
}

TEST_F(ColorimeterCommands, NoMeasurementWithoutADisplayOrAMatrixToCompare)
{
    OneDisplay noActiveDisplay(QStringLiteral("Generic Type 9"), -1);
    makeLayer(&noActiveDisplay);
    // Both refusals return false at once, each reports -1000 as the error, and nothing is sent.
    EXPECT_FALSE(layer->measure(DisplayColorimeter)) << "the instrument publishes no matrix";
    colorimeter.setAttribute("Calibration_InternalKey", "Generic Type 9");
    EXPECT_FALSE(layer->measure(DisplayColorimeter)) << "no active display";
    EXPECT_EQ(errors, (std::vector<int>{-1000, -1000}));
    pumpFramework();
    EXPECT_TRUE(colorimeter.received().empty());
}

TEST_F(ColorimeterCommands, LedPatterns)
{
    makeLayer();
    // Fields are matched to the named arguments LEDOnTime and LEDOffTime, so their order here need
    // not follow setLed's parameters.
    struct Case {
        void (VuD3SDKWrapper::*slot)();
        const char *config, *onTime, *offTime, *repetition;
    };
    const std::vector<Case> cases{
        {&VuD3SDKWrapper::setLEDMeasurement, "FLASH", "0.08", "0", "1"},
        {&VuD3SDKWrapper::flashLED, "FLASH", "0.08", "0", "1"},
        {&VuD3SDKWrapper::setLEDMeasurementDone, "FLASH", "1", "1", "2"},
        {&VuD3SDKWrapper::setLEDIdle, "PULSE", "1.4", "7.5", "128"},
        {&VuD3SDKWrapper::setLEDWrongPosition, "FLASH", "0.1", "0.1", "128"},
        {&VuD3SDKWrapper::setLEDOff, "OFF", "0", "0", "0"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        (layer.get()->*cases[i].slot)();
        pumpFramework();
        ASSERT_EQ(colorimeter.received().size(), i + 1);
        const auto& arguments = colorimeter.received()[i].arguments;
        EXPECT_EQ(colorimeter.received()[i].name, "SetLed");
        EXPECT_EQ(arguments.at("LEDConfig"), cases[i].config) << i;
        EXPECT_EQ(arguments.at("LEDOnTime"), cases[i].onTime) << i;
        EXPECT_EQ(arguments.at("LEDOffTime"), cases[i].offTime) << i;
        EXPECT_EQ(arguments.at("LEDRepetition"), cases[i].repetition) << i;
        // Each command is answered before the next slot runs.
        colorimeter.answer(i, 0);
    }
}

TEST(MeasurementSetWrapper, ReadsEachSpaceAndFallsBackToTheSpectrumForLux)
{
    // 36 spectral values of 0.01 each.
    std::vector<double> spectrum(36, 0.01);
    const CVMeasurementSetRef set = makeMeasurementSet(
        {{"Lab", {50.0, 10.0, -20.0}}, {"Spectral", spectrum}, {"Lux", {321.0}}, {"XYZ", {1.5, 2.5, 3.5}}});
    CVMeasurementSetWrapper wrapper(set);
    EXPECT_EQ(wrapper.count(), 1);
    EXPECT_EQ(wrapper.labValues(0), (QList<double>{50.0, 10.0, -20.0}));
    EXPECT_EQ(wrapper.spectralValues(0).size(), 36);
    // The fallback reader takes the "Lux" space that luxValue does not, giving 321.
    EXPECT_DOUBLE_EQ(wrapper.luxWithSpectralFallback(0), 321.0);
    EXPECT_DOUBLE_EQ(wrapper.luxValue(0), -1.0) << "\"Lux\" is not \"LUX\"";
    // Index 1 is past the only measurement and gives an empty list.
    EXPECT_TRUE(wrapper.xyzValues(1).isEmpty()) << "no measurement at that index";

    CVMeasurementSetWrapper spectralOnly(makeMeasurementSet({{"Spectral", spectrum}}));
    // With only a spectrum, a positive lux is computed from it; with neither lux nor spectrum the
    // result is -1.
    EXPECT_GT(spectralOnly.luxWithSpectralFallback(0), 0.0);
    CVMeasurementSetWrapper nothing(makeMeasurementSet({{"XYZ", {1.0, 2.0, 3.0}}}));
    EXPECT_DOUBLE_EQ(nothing.luxWithSpectralFallback(0), -1.0);
    EXPECT_TRUE(nothing.labValues(0).isEmpty());
}

} // namespace
