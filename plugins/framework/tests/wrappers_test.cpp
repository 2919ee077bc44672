// The plug-in-side wrappers give back every reference they hold and read and
// write the framework's objects as the device classes expect.
#include <cvdevice/CVDeviceFramework.h>

#include <gtest/gtest.h>

#include "CalvoraDevice/Command.h"
#include "CalvoraDevice/Device.h"
#include "CalvoraDevice/Measurement.h"
#include "CalvoraDevice/ModuleVersion.h"
#include "CalvoraDevice/Response.h"

using namespace CalvoraDevice;

namespace {

// A null CVTypeRef turns into "<null>", because building a std::string from a null char pointer is
// undefined behaviour.
std::string text(CVTypeRef object)
{
    return object ? CVStringGetCString(object) : "<null>";
}

} // namespace

TEST(Wrappers, ReceiptsHoldOneOrTwoReferencesAndGiveAllBack)
{
    // The count is read before the inner block, and every wrapper is destroyed when the block
    // ends. The final check therefore proves that every reference taken was given back.
    const size_t live = CVGetLiveObjectCount();
    {
        const CVStringRef label = CVStringCreateWithCString("x");
        const CVReceiptRef created = CVReceiptCreate(label);
        CVRelease(label);
        const Receipt fromSend = Receipt::fromSend(created);
        // created is never released explicitly, yet the live count returns, so the wrapper also
        // gives back the send's reference when it is destroyed.
        EXPECT_EQ(CVGetRetainCount(created), 2) << "the send's reference plus the wrapper's";

        Receipt empty;
        // A Receipt with nothing sent reports "" rather than null for its process identifier.
        EXPECT_STREQ(empty.processIdentifier(), "");
        Receipt moved = std::move(empty);
        // The moved-to receipt is not null while the source is, so a default Receipt holds an
        // object, and a move hands it over and empties the source.
        EXPECT_TRUE(empty.isNull());
        EXPECT_FALSE(moved.isNull());
    }
    EXPECT_EQ(CVGetLiveObjectCount(), live);
}

TEST(Wrappers, CommandArgumentsAndStamps)
{
    const size_t live = CVGetLiveObjectCount();
    {
        Command command("Measure");
        EXPECT_STREQ(command.name(), "Measure");
        EXPECT_NE(command.argumentForKey("source"), nullptr);
        // A missing argument reads as "", never as nullptr.
        EXPECT_STREQ(command.argumentForKey("source"), "");
        command.setArgument("source", "hardware");
        EXPECT_STREQ(command.argumentForKey("source"), "hardware");
        command.setDeviceName("TestDevice");
        command.setDevicePath("sim:x/1");
        // setDeviceName is visible both as the "Device" argument and through the framework's own
        // device-name getter.
        EXPECT_STREQ(command.argumentForKey("Device"), "TestDevice");
        EXPECT_EQ(text(CVDeviceCommandGetDeviceName(command.command())), "TestDevice");
        EXPECT_STREQ(command.devicePath(), "sim:x/1");

        // A received command is retained for the wrapper's life only.
        const Command received(command.command());
        // The count is 2: command's own reference plus the one received took.
        EXPECT_EQ(CVGetRetainCount(command.command()), 2);

        Receipt receipt;
        command.receipt(receipt); // never sent: no receipt
        EXPECT_TRUE(receipt.isNull());
    }
    EXPECT_EQ(CVGetLiveObjectCount(), live);
}

TEST(Wrappers, DeviceRecordFields)
{
    const size_t live = CVGetLiveObjectCount();
    {
        MutableDevice record;
        // A fresh record starts enabled, available and connected, and is not a proxy.
        EXPECT_TRUE(CVDeviceGetEnabled(record.device()));
        EXPECT_TRUE(CVDeviceGetAvailable(record.device()));
        EXPECT_TRUE(CVDeviceGetConnected(record.device()));
        EXPECT_FALSE(CVDeviceGetProxy(record.device()));

        EXPECT_STREQ(record.mode(), "");
        EXPECT_TRUE(record.modes().empty());
        record.setModes({"SingleEmission", "SingleAmbientLight"});
        record.setMode("SingleAmbientLight");
        EXPECT_EQ(record.modes(), (std::vector<std::string>{"SingleEmission", "SingleAmbientLight"}));
        EXPECT_STREQ(record.mode(), "SingleAmbientLight");

        // A missing attribute reads as "".
        EXPECT_STREQ(record.stringAttributeForKey("IsBlackCalibrated"), "");
        record.setAttributeForKey("IsBlackCalibrated", "false");
        EXPECT_STREQ(record.stringAttributeForKey("IsBlackCalibrated"), "false");

        record.setLockHolder("1001");
        EXPECT_EQ(text(CVDeviceGetLockHolder(record.device())), "1001");
        record.setLockHolder("");
        // Setting an empty lock holder clears it to null instead of storing "".
        EXPECT_EQ(CVDeviceGetLockHolder(record.device()), nullptr);

        record.setSoftwareMeasurementAvailable(true);
        EXPECT_TRUE(record.softwareMeasurementAvailable());
        // Status -1 is stored as given; Huemaro::calibrate sets -1 while it runs.
        record.setCalibrationStatus(-1);
        EXPECT_EQ(record.calibrationStatus(), -1);
    }
    EXPECT_EQ(CVGetLiveObjectCount(), live);
}

TEST(Wrappers, ColourValuesTravelAsExactNumberTexts)
{
    const size_t live = CVGetLiveObjectCount();
    {
        ColorRepresentation empty("Spectral");
        empty.setValues({});
        // An empty value list still yields an array, with count 0.
        EXPECT_EQ(CVArrayGetCount(CVMeasurementColorGetValues(empty.color())), 0u);

        // Values such as 1/3 and -2.5e-300 need full precision, so the exact equality below shows
        // the texts round-trip without rounding.
        const std::vector<double> values = {0.1, 1.0 / 3.0, -2.5e-300, 95.047};
        ColorRepresentation xyz("XYZ");
        xyz.setValues(values);
        xyz.setAttributeForKey("Range", "380,730");
        const CVArrayRef texts = CVMeasurementColorGetValues(xyz.color());
        ASSERT_EQ(CVArrayGetCount(texts), values.size());
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(CVStringGetDoubleValue(CVArrayGetValueAtIndex(texts, i)), values[i]);
        EXPECT_EQ(text(CVMeasurementColorGetAttribute(xyz.color(), CVConstStringCreateWithCString("Range"))),
                  "380,730");

        Measurement measurement("Emissive");
        measurement.addColor(xyz);
        MutableMeasurementSet set;
        set.addMeasurement(measurement);
        EXPECT_EQ(set.count(), 1u);

        Command command("Measure");
        MutableResponse response(command);
        response.setMeasurementSet(set);
        response.setMessage("fine");
        EXPECT_STREQ(response.message(), "fine");
        // After setMeasurementSet, the framework's response reports that it holds a set.
        EXPECT_TRUE(CVDeviceCommandResponseContainsMeasurementSet(response.response()));
    }
    EXPECT_EQ(CVGetLiveObjectCount(), live);
}

TEST(ModuleVersion, AModuleWithoutAVersionRecordHasAnEmptyVersion)
{
    // The test binary carries no version record, so both fields come back empty.
    EXPECT_EQ(CalvoraDevice::moduleVersion().fileVersion, "");
    EXPECT_EQ(CalvoraDevice::moduleVersion().productName, "");
}
