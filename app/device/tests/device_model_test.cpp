// The instrument model as the QML sees it, over the colorimeter controllers
// and a scripted device on the framework's in-process centre.
#include "DeviceModel.h"
#include "DeviceModelFactory.h"
#include "DeviceModelVuD3.h"
#include "QmlTypeRegistration.h"
#include "ScriptedDevice.h"
#include "tests/TestSupport.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <gtest/gtest.h>

#include <memory>

using TestDevice::Reply;
using TestDevice::ScriptedDevice;
using TestDevice::xyzReply;
using Names = std::vector<std::string>;

namespace {

// Each call gives a new path, for example "/sim/usb/model/1" then "/sim/usb/model/2", so no two
// scripted devices in the process share one.
std::string uniquePath()
{
    static int counter = 0;
    return "/sim/usb/model/" + std::to_string(++counter);
}

// Reads the measurement through the Qt property system, as QML does, so the property's path is
// tested and not only the C++ getter.
PatchMeasurementData measurementOf(const QObject* model)
{
    return model->property("measurement").value<PatchMeasurementData>();
}

// Counts the emissions of one of the model's signals.
template <typename Signal>
std::shared_ptr<int> counter(DeviceModel* model, Signal signal)
{
    // The lambda holds a copy of the shared count, so it stays valid for as long as either the
    // connection or the test holds it.
    auto count = std::make_shared<int>(0);
    QObject::connect(model, signal, model, [count] { ++*count; });
    return count;
}

// Only the code is set. The other fields keep the Reply defaults.
Reply failure(int code)
{
    Reply reply;
    reply.code = code;
    return reply;
}

class DeviceModelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestSupport::application<QCoreApplication>(); }

    // A connected instrument of the key's name, measuring, with a clean model state.
    void connect(const QByteArray& key, const std::map<std::string, std::string>& attributes)
    {
        // The factory keeps models across tests, so one key gives the same model every time. State
        // left from earlier tests is cleared below.
        DeviceModelFactory::instance()->setDevice(key);
        model = DeviceModelFactory::instance()->currentModel();
        ASSERT_NE(model, nullptr);
        device = std::make_unique<ScriptedDevice>(key.toStdString(), uniquePath());
        for (const auto& [name, value] : attributes)
            device->setAttribute(name, value);
        device->answer("Measure", xyzReply(95.05, 100.0, 108.88));
        device->appear();
        // Settling lets the adoption traffic finish. reset then clears the error and measurement
        // left by earlier tests on this shared model.
        ASSERT_TRUE(device->turnUntil([&] { return model->connected(); }));
        device->settle();
        model->reset();
    }

    void TearDown() override
    {
        device.reset();
        // The !model check covers a connect that failed before model was set. Putting the display
        // key back makes each test start from the same current model.
        TestDevice::turnUntil(nullptr, [&] { return !model || !model->connected(); });
        DeviceModelFactory::instance()->setDevice("HuemaroDisplayLite");
    }

    // The whole program log is read each time, so a check finds lines written by earlier tests
    // too.
    QString log() const { return QString::fromUtf8(TestFiles::contents(TestFiles::programLogPath())); }

    DeviceModel* model = nullptr;
    std::unique_ptr<ScriptedDevice> device;
};

class DisplayModelTest : public DeviceModelTest {
protected:
    void SetUp() override
    {
        // The display starts with matrix 0 active. Any selection is answered by publishing 1 as
        // the active calibration.
        connect("HuemaroDisplayLite", {{"ActiveCalibration", "0"}});
        Reply selected;
        selected.publish = {{"ActiveCalibration", "1"}};
        device->answer("SetAttribute", selected);
    }
};

} // namespace

// A model created in QML and the factory's model see the same measurement. One measure through QML
// fills both.
TEST_F(DisplayModelTest, MeasuresWithTheDisplaysMatrixAndHandsTheXyzToTheQml)
{
    registerQmlTypes();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import com.calvora.qml 1.0\nDeviceModel {}\n", QUrl());
    std::unique_ptr<QObject> fromQml(component.create());
    ASSERT_NE(fromQml, nullptr) << qPrintable(component.errorString());
    auto* qmlModel = qobject_cast<DeviceModel*>(fromQml.get());
    ASSERT_NE(qmlModel, nullptr);
    const auto received = counter(qmlModel, &DeviceModel::sgMeasurementReceived);
    EXPECT_FALSE(measurementOf(fromQml.get()).isMeasured());

    // Another matrix is active: it is selected first.
    QMetaObject::invokeMethod(fromQml.get(), "measure", Q_ARG(int, 1));
    ASSERT_TRUE(device->turnUntil([&] { return *received == 1; }));
    EXPECT_EQ(device->names(), (Names{"SetAttribute", "Measure"}));
    EXPECT_EQ(device->received[0].argument("value"), "1");
    const PatchMeasurementData first = measurementOf(fromQml.get());
    EXPECT_EQ(first.X, 95.05);
    EXPECT_EQ(first.Y, 100.0);
    EXPECT_EQ(first.Z, 108.88);
    // L stays -1: the model hands on the XYZ and does not fill L here.
    EXPECT_EQ(first.L, -1.0);
    EXPECT_EQ(measurementOf(model), first); // every model shares the measurement road

    // Now it is the active one: only "Measure".
    device->received.clear();
    device->answer("Measure", xyzReply(0.5, 0.52, 0.6));
    model->measure(1);
    ASSERT_TRUE(device->turnUntil([&] { return *received == 2; }));
    EXPECT_EQ(device->names(), Names{"Measure"});
    EXPECT_EQ(measurementOf(fromQml.get()).Y, 0.52);
    // The second measure needs no selection, since the published 1 is now active.
    EXPECT_EQ(model->error(), 0);
}

TEST_F(DisplayModelTest, AMeasurementWithoutXyzIsAnErrorAndNoMeasurement)
{
    // The reply carries only Lab values. With no XYZ, the model reports error -1001, leaves the
    // last measurement as it was, and emits no measurement signal.
    Reply lab;
    lab.colours.push_back({"Lab", {50.0, 1.0, 2.0}});
    device->answer("Measure", lab);
    const auto received = counter(model, &DeviceModel::sgMeasurementReceived);
    const auto errors = counter(model, &DeviceModel::sgErrorChanged);
    const PatchMeasurementData before = model->measurement();

    model->measure(0);
    ASSERT_TRUE(device->turnUntil([&] { return *errors == 1; }));
    EXPECT_EQ(model->error(), -1001);
    EXPECT_EQ(*received, 0);
    EXPECT_EQ(model->measurement(), before);
    EXPECT_TRUE(log().contains(QStringLiteral("]  ERROR  DeviceModelSharedState.cpp:")));
    EXPECT_TRUE(log().contains(QStringLiteral(
        " : DeviceModelPrivate::deviceControllerDidReceiveMeasurement: Error converting measurement data\n")));
}

TEST_F(DisplayModelTest, InstrumentErrorsReachTheQmlAndMeasuringGoesOn)
{
    // Error 14 is kept through the next successful measurement. Only reset clears it, and reset
    // emits no sgErrorChanged, so the count stays at 1.
    device->answer("Measure", failure(14));
    const auto errors = counter(model, &DeviceModel::sgErrorChanged);
    const auto received = counter(model, &DeviceModel::sgMeasurementReceived);
    model->measure(0);
    ASSERT_TRUE(device->turnUntil([&] { return *errors == 1; }));
    EXPECT_EQ(model->error(), 14);
    EXPECT_TRUE(log().contains(QStringLiteral(" : Device got error: 14\n")));

    // The error stays until reset, which tells nobody; the next patch is measured.
    device->answer("Measure", xyzReply(1, 2, 3));
    model->measure(0);
    ASSERT_TRUE(device->turnUntil([&] { return *received == 1; }));
    EXPECT_EQ(model->error(), 14);
    model->reset();
    EXPECT_EQ(model->error(), 0);
    EXPECT_EQ(*errors, 1);
    EXPECT_EQ(model->measurement().Z, 3.0);
}

TEST_F(DisplayModelTest, WithoutAnInstrumentMeasuringIsAnErrorNotASilentWait)
{
    EXPECT_TRUE(model->connected());
    EXPECT_EQ(model->serialNumber(), QStringLiteral("SN-0001"));
    const auto connectedChanged = counter(model, &DeviceModel::sgConnectedChanged);
    const auto serialChanged = counter(model, &DeviceModel::sgSerialNumber);
    // After removal the model reports itself disconnected, with the serial text "Serial Number
    // Invalid" in place of a number.
    device->goAway();
    ASSERT_TRUE(device->turnUntil([&] { return !model->connected(); }));
    EXPECT_GE(*connectedChanged, 1);
    EXPECT_GE(*serialChanged, 1);
    EXPECT_EQ(model->serialNumber(), QStringLiteral("Serial Number Invalid"));

    const auto errors = counter(model, &DeviceModel::sgErrorChanged);
    // Without an instrument, measure emits error -1002 at once, within the call and without
    // turning the loop, and sends nothing.
    model->measure(0);
    EXPECT_EQ(*errors, 1);
    EXPECT_EQ(model->error(), -1002);
    EXPECT_TRUE(device->received.empty());

    // Back again: adopted, connected, measuring.
    device->appear();
    ASSERT_TRUE(device->turnUntil([&] { return model->connected(); }));
    const auto received = counter(model, &DeviceModel::sgMeasurementReceived);
    model->measure(0);
    ASSERT_TRUE(device->turnUntil([&] { return *received == 1; }));
}

TEST_F(DeviceModelTest, TheFactoryKeepsOneModelPerKeyAndNoneForOtherKeys)
{
    // Keys are matched exactly. Unknown names, "" and a differently cased key leave no current
    // model, on repeated calls too, and switching back returns the same instances.
    DeviceModelFactory* factory = DeviceModelFactory::instance();
    EXPECT_EQ(DeviceModelFactory::instance(), factory);
    factory->setDevice("HuemaroDisplayLite");
    DeviceModel* display = factory->currentModel();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(dynamic_cast<DeviceModelVuD3*>(display), nullptr);

    factory->setDevice("vud3");
    DeviceModel* vud3 = factory->currentModel();
    EXPECT_NE(dynamic_cast<DeviceModelVuD3*>(vud3), nullptr);

    for (const char* other : {"Vu Pro", "", "HUEMARODISPLAYLITE"}) {
        factory->setDevice(other);
        EXPECT_EQ(factory->currentModel(), nullptr) << other;
        factory->setDevice(other);
        EXPECT_EQ(factory->currentModel(), nullptr) << other;
    }
    factory->setDevice("vud3");
    EXPECT_EQ(factory->currentModel(), vud3);
    factory->setDevice("HuemaroDisplayLite");
    EXPECT_EQ(factory->currentModel(), display);
}

TEST_F(DeviceModelTest, TheVud3ModelSelectsTheGenericCalibrationOfTheMatrix)
{
    // The model maps matrix 0 to "Generic Type 9" and any other matrix, -1 included, to "Generic
    // Type 3". It sends SetAttribute only when that key is not already selected.
    connect("vud3", {{"ProductType", "1"}, {"Calibration_InternalKey", "Factory"}});
    struct Case {
        int calMatrix;
        const char* selected; // before the measurement
        Names sent;
    };
    const Case cases[] = {
        {0, "Factory", {"SetAttribute", "SetLed", "Measure"}},
        {1, "Generic Type 9", {"SetAttribute", "SetLed", "Measure"}},
        {-1, "Generic Type 9", {"SetAttribute", "SetLed", "Measure"}},
        {1, "Generic Type 3", {"SetLed", "Measure"}},
        {0, "Generic Type 9", {"SetLed", "Measure"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calMatrix);
        const std::string wanted = c.calMatrix == 0 ? "Generic Type 9" : "Generic Type 3";
        // Each case publishes its starting key and scripts the SetAttribute answer to publish the
        // wanted key. Settling before measuring makes the model see both.
        device->setAttribute("Calibration_InternalKey", c.selected);
        device->publish();
        Reply selected;
        selected.publish = {{"Calibration_InternalKey", wanted}};
        device->answer("SetAttribute", selected);
        device->settle();
        device->received.clear();
        const auto received = counter(model, &DeviceModel::sgMeasurementReceived);

        model->measure(c.calMatrix);
        ASSERT_TRUE(device->turnUntil([&] { return *received == 1; }));
        EXPECT_EQ(device->names(), c.sent);
        // With three commands the selection comes first, and its value is the generic key chosen
        // for the matrix.
        if (c.sent.size() == 3) {
            EXPECT_EQ(device->received[0].argument("value"), wanted);
        }
    }
    // No case left an error behind on the model.
    EXPECT_EQ(model->error(), 0);
    // The "vud3" model names no serial number of its own.
    EXPECT_EQ(model->serialNumber(), QStringLiteral("SN-0001"));
}
