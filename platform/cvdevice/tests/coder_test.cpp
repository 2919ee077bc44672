// The coder: every object kind round-trips; damaged input is refused without
// leaking what was decoded before the damage.
#include <functional>
#include <vector>

#include "TestSupport.h"

using namespace cvtest;

namespace {

// Every test below releases each object it makes, through Ref or CVRelease, under the
// LeakCheckedTest base.
class Coder : public LeakCheckedTest {};

// Builds a set holding one measurement with one spectral colour of three doubles and an attribute
// on each level. The caller owns the returned set. The measurement and the colour are released
// here once added.
CVTypeRef makeMeasurementSet()
{
    CVMeasurementSetRef set = CVMeasurementSetCreate();
    CVMeasurementRef measurement = CVMeasurementCreate(S("Reflective"));
    CVMeasurementColorRef spectral = CVMeasurementColorCreate(S("Spectral"));
    // 1/3 has no exact binary form, so DecodedFieldsMatch's exact comparison shows doubles survive
    // bit for bit.
    const double values[] = {0.125, 0.5, 1.0 / 3.0};
    CVMeasurementColorSetDoubleValues(spectral, values, 3);
    CVMeasurementColorSetAttribute(spectral, S("Range"), S("380,730"));
    CVMeasurementAddColor(measurement, spectral);
    CVMeasurementSetAttribute(measurement, S("Row"), S("2"));
    CVMeasurementSetAddMeasurement(set, measurement);
    CVRelease(spectral);
    CVRelease(measurement);
    return set;
}

// Sets fields away from plain values: disabled, calibrating, with software measurement, and with a
// lock holder. Each one must come back after decoding.
CVTypeRef makeDevice()
{
    CVMutableDeviceRef device = CVDeviceCreate(S("vud3"));
    CVDeviceSetPath(device, S("sim:usb-1"));
    CVDeviceSetSerialNumber(device, S("SN-7"));
    const char* modes[] = {"SingleEmission", "SingleAmbientLight"};
    CVArrayRef modeList = CVArrayCreateWithCStrings(modes, 2);
    CVDeviceSetModes(device, modeList);
    CVRelease(modeList);
    CVDeviceSetMode(device, S("SingleEmission"));
    CVDeviceSetCalibrationStatus(device, kCVDeviceCalibrating);
    CVDeviceSetSoftwareMeasureAvailable(device, true);
    CVDeviceSetEnabled(device, false);
    CVDeviceSetAttributeForKey(device, S("DisplayName"), S("Vu Display"));
    // -1.0 has an integral value. DecodedFieldsMatch checks it still decodes as a float number, so
    // an encoder that narrowed it to an integer would fail.
    CVNumberRef time = CVNumberWithDouble(-1.0);
    CVDeviceSetAttributeForKey(device, kCVDeviceAttributeIntegrationTime, time);
    CVRelease(time);
    CVDeviceSetLockHolder(device, S("4242"));
    return device;
}

// One root that nests a command, a measurement set and raw data. Encoding it walks four object
// kinds at once.
CVTypeRef makeResponse()
{
    CVDeviceCommandRef command = CVDeviceCommandCreate(kCVDeviceCommandMeasure);
    CVDeviceCommandSetArgument(command, S("source"), S("hardware"));
    CVDeviceCommandSetDevicePath(command, S("sim:usb-1"));
    CVDeviceCommandResponseRef response = CVDeviceCommandResponseCreate(command);
    CVDeviceCommandResponseSetCode(response, -1022);
    CVDeviceCommandResponseSetMessage(response, S("locked"));
    CVTypeRef set = makeMeasurementSet();
    CVDeviceCommandResponseSetMeasurementSet(response, set);
    // The explicit length of 3 keeps the embedded zero byte and the 0xff byte as data.
    CVDataRef data = CVDataCreateWithBytes("\x00\x01\xff", 3);
    CVDeviceCommandResponseSetData(response, data);
    CVRelease(data);
    CVRelease(set);
    CVRelease(command);
    return response;
}

// Covers edge values in one dictionary: an empty and a non-ASCII string, a negative integer, a
// tiny double, a boolean, a receipt and zero-length data.
CVTypeRef makeDictionaryOfEverything()
{
    CVMutableDictionaryRef root = CVDictionaryCreate();
    const char* words[] = {"a", "", "ü"};
    CVArrayRef array = CVArrayCreateWithCStrings(words, 3);
    CVDictionarySetObjectForKey(root, S("array"), array);
    CVRelease(array);
    CVNumberRef numbers[] = {CVNumberCreateWithInteger(-7), CVNumberCreateWithDouble(1e-300),
                             CVNumberCreateWithBoolean(true)};
    const char* keys[] = {"int", "double", "bool"};
    for (int i = 0; i < 3; ++i) {
        CVDictionarySetObjectForKey(root, S(keys[i]), numbers[i]);
        CVRelease(numbers[i]);
    }
    CVReceiptRef receipt = CVReceiptCreate(S("label"));
    CVDictionarySetObjectForKey(root, S("receipt"), receipt);
    CVRelease(receipt);
    // Zero-length data built from a null pointer must encode and decode like any other.
    CVDataRef empty = CVDataCreateWithBytes(nullptr, 0);
    CVDictionarySetObjectForKey(root, S("data"), empty);
    CVRelease(empty);
    return root;
}

// make returns a new object that the caller owns and wraps in Ref. name labels failures through
// SCOPED_TRACE.
struct Case {
    const char* name;
    std::function<CVTypeRef()> make;
};

const std::vector<Case>& cases()
{
    // Built once on first call and shared by three tests. Each make call still yields fresh
    // objects.
    static const std::vector<Case> all = {
        {"string", [] { return CVStringCreateWithCString("GetCommands"); }},
        {"dictionary of values", makeDictionaryOfEverything},
        {"measurement set", makeMeasurementSet},
        {"device", makeDevice},
        {"response with command, data and set", makeResponse},
        {"colour", [] { return CVMeasurementColorCreate(S("Lab")); }},
        {"command with data and a number argument",
         [] {
             CVDeviceCommandRef command = CVDeviceCommandCreate(kCVDeviceCommandSetAttribute);
             CVNumberRef value = CVNumberWithDouble(0.25);
             CVDeviceCommandSetArgument(command, kCVDeviceCommandArgValue, value);
             CVRelease(value);
             CVDataRef data = CVDataCreateWithBytes("abc", 3);
             CVDeviceCommandSetData(command, data);
             CVRelease(data);
             CVDeviceCommandSetDeviceName(command, S("vud3"));
             return command;
         }},
    };
    return all;
}

// Copies the bytes out so the CVData can be released on return, and so two encodings compare with
// vector equality.
std::vector<uint8_t> encode(CVTypeRef object)
{
    Ref data(CVCoderCopyEncodedDataWithRootObject(object));
    EXPECT_NE(data.get(), nullptr);
    const uint8_t* bytes = CVDataGetBytePtr(data);
    return std::vector<uint8_t>(bytes, bytes + CVDataGetLength(data));
}

// Compares by re-encoding rather than field by field, so any field the decoder drops changes the
// bytes.
TEST_F(Coder, EveryKindRoundTrips)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        Ref original(c.make());
        Ref data(CVCoderCopyEncodedDataWithRootObject(original));
        Ref decoded(CVCoderCopyDecodedObjectFromData(data));
        ASSERT_NE(decoded.get(), nullptr);
        EXPECT_EQ(CVGetTypeID(decoded), CVGetTypeID(original));
        // Encoding the decoded object gives the same bytes: nothing was lost.
        EXPECT_EQ(encode(decoded), encode(original));
    }
}

TEST_F(Coder, DecodedFieldsMatch)
{
    Ref response(makeResponse());
    Ref data(CVCoderCopyEncodedDataWithRootObject(response));
    Ref decoded(CVCoderCopyDecodedObjectFromData(data));
    EXPECT_EQ(CVDeviceCommandResponseGetCode(decoded), -1022);
    EXPECT_EQ(text(CVDeviceCommandResponseGetMessage(decoded)), "locked");
    Ref set(CVDeviceCommandResponseCopyMeasurementSet(decoded));
    CVMeasurementColorRef color =
        CVMeasurementGetColorForColorSpace(CVMeasurementSetGetMeasurementAtIndex(set, 0), S("Spectral"));
    // The copied buffer belongs to the caller and is freed with CVRuntimeDeallocate.
    double* values = CVMeasurementColorCopyDoubleValues(color);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values[2], 1.0 / 3.0);
    CVRuntimeDeallocate(&values);
    EXPECT_EQ(text(CVMeasurementColorGetAttribute(color, S("Range"))), "380,730");

    Ref device(makeDevice());
    Ref deviceData(CVCoderCopyEncodedDataWithRootObject(device));
    Ref decodedDevice(CVCoderCopyDecodedObjectFromData(deviceData));
    // The decoded calibration status is checked as a plain -1 against the value set in makeDevice.
    EXPECT_EQ(CVDeviceGetCalibrationStatus(decodedDevice), -1);
    EXPECT_FALSE(CVDeviceGetEnabled(decodedDevice));
    EXPECT_TRUE(CVDeviceGetSoftwareMeasureAvailable(decodedDevice));
    EXPECT_EQ(text(CVDeviceGetLockHolder(decodedDevice)), "4242");
    EXPECT_TRUE(CVNumberIsFloat(CVDeviceGetAttributeForKey(decodedDevice, kCVDeviceAttributeIntegrationTime)));
}

// Every proper prefix must fail. A 10-byte encoding tries lengths 0 through 9, including the empty
// input.
TEST_F(Coder, EveryTruncationIsRefused)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        Ref original(c.make());
        std::vector<uint8_t> bytes = encode(original);
        for (size_t length = 0; length < bytes.size(); ++length) {
            // Preset to success, so a decoder that leaves the out-parameter untouched fails the
            // next check.
            CVResult result = kCVSuccess;
            EXPECT_EQ(CVCoderCopyDecodedObjectFromBytes(bytes.data(), length, &result), nullptr) << length;
            EXPECT_EQ(result, kCVErrorCorruptData);
        }
    }
}

// Each byte is damaged three ways: its low bit, its high bit and all bits. A 20-byte encoding
// gives 60 decodes. Anything that still decodes must release with success.
TEST_F(Coder, CorruptBytesNeverCrashOrLeak)
{
    // Flip each byte in turn; whatever still decodes must be a whole object.
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        Ref original(c.make());
        std::vector<uint8_t> bytes = encode(original);
        for (size_t i = 0; i < bytes.size(); ++i)
            for (uint8_t flip : {0x01, 0x80, 0xff}) {
                std::vector<uint8_t> damaged = bytes;
                damaged[i] ^= flip;
                // The result pointer is null here, since only crashes and leaks matter.
                CVTypeRef decoded = CVCoderCopyDecodedObjectFromBytes(damaged.data(), damaged.size(), nullptr);
                if (decoded) {
                    EXPECT_EQ(CVRelease(decoded), kCVSuccess);
                }
            }
    }
}

// A whole encoding followed by one extra byte is refused, not decoded with the tail ignored.
TEST_F(Coder, TrailingBytesHugeCountsAndDeepNestingAreRefused)
{
    Ref string(CVStringCreateWithCString("x"));
    std::vector<uint8_t> bytes = encode(string);
    bytes.push_back(0);
    EXPECT_EQ(CVCoderCopyDecodedObjectFromBytes(bytes.data(), bytes.size(), nullptr), nullptr);

    // An array that claims four billion elements.
    const uint8_t huge[] = {'C', 'V', 'C', '1', 0x03, 0xff, 0xff, 0xff, 0xff, 0x01};
    EXPECT_EQ(CVCoderCopyDecodedObjectFromBytes(huge, sizeof huge, nullptr), nullptr);

    // 100 identical prefixes around an innermost one give a nesting deep enough that decoding must
    // be refused.
    std::vector<uint8_t> deep = {'C', 'V', 'C', '1'};
    for (int i = 0; i < 100; ++i)
        deep.insert(deep.end(), {0x03, 0x01, 0x00, 0x00, 0x00});
    deep.insert(deep.end(), {0x03, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(CVCoderCopyDecodedObjectFromBytes(deep.data(), deep.size(), nullptr), nullptr);

    // Null data, and a null pointer with a nonzero length, both give null.
    EXPECT_EQ(CVCoderCopyDecodedObjectFromData(nullptr), nullptr);
    EXPECT_EQ(CVCoderCopyDecodedObjectFromBytes(nullptr, 4, nullptr), nullptr);
}

// A run loop cannot be encoded.
TEST_F(Coder, ServiceObjectsCannotBeEncoded)
{
    Ref loop(CVRunLoopCreate());
    EXPECT_EQ(CVCoderCopyEncodedDataWithRootObject(loop), nullptr);
    Ref array(CVArrayCreate());
    // Holding the run loop inside an array makes the whole encoding fail, not just the element.
    CVArrayAppendValue(array, loop);
    EXPECT_EQ(CVCoderCopyEncodedDataWithRootObject(array), nullptr);
}

} // namespace
