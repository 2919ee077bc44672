// Reference counting, type checks and the value types.
#include <thread>
#include <vector>

#include "TestSupport.h"

using namespace cvtest;

namespace {

class Objects : public LeakCheckedTest {};

TEST_F(Objects, RetainAndReleaseBalanceAndTheLastReleaseFrees)
{
    // Creating one string raises the live count by exactly one; two releases after one retain
    // bring it back to the baseline.
    size_t before = CVGetLiveObjectCount();
    CVStringRef s = CVStringCreateWithCString("abc");
    EXPECT_EQ(CVGetLiveObjectCount(), before + 1);
    // CVRetain returns the same reference it was given, raising the count from 1 to 2.
    EXPECT_EQ(CVRetain(s), s);
    EXPECT_EQ(CVGetRetainCount(s), 2);
    EXPECT_EQ(CVRelease(s), kCVSuccess);
    EXPECT_EQ(CVRelease(s), kCVSuccess);
    EXPECT_EQ(CVGetLiveObjectCount(), before);
}

TEST_F(Objects, ReleasingTwiceOrReleasingGarbageIsAnErrorNotACrash)
{
    CVNumberRef n = CVNumberCreateWithInteger(5);
    EXPECT_EQ(CVRelease(n), kCVSuccess);
    // Once the last release has freed the object, its reference is recognised as invalid instead
    // of crashing.
    EXPECT_EQ(CVRelease(n), kCVErrorInvalidReference);
    // Calls returning a reference give nullptr and record kCVErrorInvalidReference as the last
    // error.
    EXPECT_EQ(CVRetain(n), nullptr);
    EXPECT_EQ(CVGetLastError(), kCVErrorInvalidReference);
    EXPECT_EQ(CVStringGetCString(n), nullptr);

    // A pointer to a plain int is rejected the same way as a freed object and has the invalid type
    // ID.
    int notAnObject = 42;
    auto garbage = reinterpret_cast<CVTypeRef>(&notAnObject);
    EXPECT_EQ(CVRelease(garbage), kCVErrorInvalidReference);
    EXPECT_EQ(CVGetTypeID(garbage), CVTypeID(kCVTypeIDInvalid));
    // A null reference gets its own code, kCVErrorNullReference, not kCVErrorInvalidReference.
    EXPECT_EQ(CVRelease(nullptr), kCVErrorNullReference);
}

TEST_F(Objects, WrongTypedReferencesGiveErrorsAndEmptyResults)
{
    Ref number(CVNumberCreateWithDouble(1.5));
    Ref array(CVArrayCreate());
    // Each accessor handed the wrong type returns its empty value (nullptr, 0, or false) or
    // kCVErrorWrongType, and sets kCVErrorWrongType as the last error.
    EXPECT_EQ(CVStringGetCString(number), nullptr);
    EXPECT_EQ(CVGetLastError(), kCVErrorWrongType);
    EXPECT_EQ(CVArrayGetCount(number), 0u);
    // The key and container are checked: an array is not a dictionary, so nothing is stored.
    EXPECT_EQ(CVDictionarySetObjectForKey(array, S("k"), number), kCVErrorWrongType);
    EXPECT_EQ(CVDeviceCommandCreate(number), nullptr);
    EXPECT_EQ(CVDeviceGetCalibrationStatus(array), 0);
    EXPECT_EQ(CVDeviceSetMode(array, S("SingleEmission")), kCVErrorWrongType);
    EXPECT_EQ(CVMeasurementColorCopyDoubleValues(number), nullptr);
    EXPECT_EQ(CVDeviceCommandResponsePost(number), kCVErrorWrongType);
}

TEST_F(Objects, RecordFieldsTakeOnlyTheirRecordAndTheirKindOfValue)
{
    Ref number(CVNumberCreateWithInteger(7));
    Ref command(CVDeviceCommandCreate(S("Measure")));
    // Every kind of field accessor, handed a record of another type.
    EXPECT_EQ(CVDeviceSetConnected(command, false), kCVErrorWrongType);
    EXPECT_EQ(CVDeviceCommandResponseSetCode(command, 3), kCVErrorWrongType);
    EXPECT_EQ(CVMeasurementSetAttribute(command, S("key"), number), kCVErrorWrongType);
    EXPECT_EQ(CVMeasurementColorGetAttribute(command, S("key")), nullptr);
    EXPECT_EQ(CVGetLastError(), kCVErrorWrongType);
    EXPECT_FALSE(CVDeviceGetConnected(command));
    EXPECT_EQ(CVGetLastError(), kCVErrorWrongType);

    // A reference field keeps what it had when offered another kind of value.
    Ref data(CVDataCreateWithBytes("ab", 2));
    EXPECT_EQ(CVDeviceCommandSetData(command, data), kCVSuccess);
    // A wrong-kind value leaves the earlier data in place, as the next check shows.
    EXPECT_EQ(CVDeviceCommandSetData(command, number), kCVErrorWrongType);
    EXPECT_EQ(CVDeviceCommandGetData(command), data.get());
    // A null value is accepted and clears the field.
    EXPECT_EQ(CVDeviceCommandSetData(command, nullptr), kCVSuccess);
    EXPECT_EQ(CVDeviceCommandGetData(command), nullptr);

    // A list field takes only its kind of item and is bounds-checked.
    Ref measurement(CVMeasurementCreate(S("SingleEmission")));
    Ref color(CVMeasurementColorCreate(S("XYZ")));
    // Both sides are checked: a number is not a colour, and a command is not a measurement.
    EXPECT_EQ(CVMeasurementAddColor(measurement, number), kCVErrorWrongType);
    EXPECT_EQ(CVMeasurementAddColor(command, color), kCVErrorWrongType);
    EXPECT_EQ(CVMeasurementAddColor(measurement, color), kCVSuccess);
    EXPECT_EQ(CVMeasurementGetColorCount(measurement), 1u);
    EXPECT_EQ(CVMeasurementGetColorAtIndex(measurement, 0), color.get());
    // Index 1 is past the single colour, giving nullptr and kCVErrorOutOfRange.
    EXPECT_EQ(CVMeasurementGetColorAtIndex(measurement, 1), nullptr);
    EXPECT_EQ(CVGetLastError(), kCVErrorOutOfRange);
}

TEST_F(Objects, DynamicCastChecksTheTypeName)
{
    Ref device(CVDeviceCreate(S("vud3")));
    // The cast compares the object's type name with the given string, returning the same pointer
    // on a match and nullptr otherwise, including for a null input.
    EXPECT_EQ(__CVDynamicCastHelper(device, "CVDeviceRef"), device.get());
    EXPECT_EQ(__CVDynamicCastHelper(device, "CVNumberRef"), nullptr);
    EXPECT_EQ(__CVDynamicCastHelper(nullptr, "CVDeviceRef"), nullptr);
    EXPECT_STREQ(CVGetTypeName(device), "CVDeviceRef");
}

TEST_F(Objects, KeyConstantsAndConstantStringsNeedNoRelease)
{
    EXPECT_STREQ(CVStringGetCString(kCVDeviceCommandMeasure), "Measure");
    EXPECT_STREQ(CVStringGetCString(kCVDeviceModeSpotEmission), "SingleEmission");
    EXPECT_STREQ(CVStringGetCString(kCVDeviceAttributeCalibratesOnButtonPress), "AutoCalibratesOnButtonPress");
    // Releasing a constant key reports success but leaves it usable, as the next check shows.
    EXPECT_EQ(CVRelease(kCVDeviceCommandMeasure), kCVSuccess);
    EXPECT_STREQ(CVStringGetCString(kCVDeviceCommandMeasure), "Measure");
    // A constant string and a UTF-8 lookup of the same text give the same reference.
    CVStringRef a = CVConstStringCreateWithCString("Lock");
    EXPECT_EQ(a, CVStringWithCStringUsingEncoding("Lock", kCVStringEncodingUTF8));
    // An encoding value of 7 is not accepted, so the lookup gives nullptr.
    EXPECT_EQ(CVStringWithCStringUsingEncoding("Lock", 7), nullptr);
}

TEST_F(Objects, StringCompareAndEquality)
{
    Ref a(CVStringCreateWithCString("DevicePath"));
    Ref b(CVStringCreateWithCString("devicepath"));
    // Flag 0 compares case-sensitively; kCVCompareCaseInsensitive makes "DevicePath" and
    // "devicepath" equal.
    EXPECT_NE(CVStringCompare(a, b, 0), 0);
    EXPECT_EQ(CVStringCompare(a, b, kCVCompareCaseInsensitive), 0);
    // A null operand never compares equal, not even two nulls.
    EXPECT_NE(CVStringCompare(a, nullptr, kCVCompareCaseInsensitive), 0);
    EXPECT_NE(CVStringCompare(nullptr, nullptr, 0), 0);
    // CVEqual is case-sensitive and compares contents, not identity, as the match with a fresh
    // S("DevicePath") shows.
    EXPECT_FALSE(CVEqual(a, b));
    EXPECT_TRUE(CVEqual(a, S("DevicePath")));
    EXPECT_FALSE(CVEqual(a, nullptr));
    Ref one(CVNumberCreateWithInteger(1));
    Ref oneDouble(CVNumberCreateWithDouble(1.0));
    // Numbers compare by value, so integer 1 equals double 1.0.
    EXPECT_TRUE(CVEqual(one, oneDouble));
}

TEST_F(Objects, DoublesTravelAsExactText)
{
    // 0.1 + 0.2 is not exactly 0.3, so it only round-trips if the text keeps every significant
    // digit.
    const double value = 0.1 + 0.2;
    Ref text(CVStringCreateWithDouble(value));
    EXPECT_EQ(CVStringGetDoubleValue(text), value);
    Ref notNumber(CVStringCreateWithCString("abc"));
    // Text that is not a number reads as 0.0.
    EXPECT_EQ(CVStringGetDoubleValue(notNumber), 0.0);
}

TEST_F(Objects, DictionaryKeepsInsertionOrderAndReplacesInPlace)
{
    Ref d(CVDictionaryCreate());
    Ref one(CVNumberCreateWithInteger(1));
    Ref two(CVNumberCreateWithInteger(2));
    CVDictionarySetObjectForKey(d, S("b"), one);
    CVDictionarySetObjectForKey(d, S("a"), one);
    // Setting "b" again replaces its value at its first position, so the order stays b, a and the
    // count stays 2.
    CVDictionarySetObjectForKey(d, S("b"), two);
    ASSERT_EQ(CVDictionaryGetCount(d), 2u);
    EXPECT_EQ(text(CVDictionaryGetKeyAtIndex(d, 0)), "b");
    EXPECT_EQ(CVDictionaryGetObjectAtIndex(d, 0), two.get());
    EXPECT_EQ(CVDictionaryGetObjectForKey(d, S("missing")), nullptr);
    // With two entries, index 2 is out of range.
    EXPECT_EQ(CVDictionaryGetKeyAtIndex(d, 2), nullptr);
    EXPECT_EQ(CVGetLastError(), kCVErrorOutOfRange);
    // A dictionary may not be stored in itself.
    EXPECT_EQ(CVDictionarySetObjectForKey(d, S("self"), d), kCVErrorInvalidArgument);
    EXPECT_EQ(CVDictionaryRemoveObjectForKey(d, S("b")), kCVSuccess);
    EXPECT_EQ(CVDictionaryGetCount(d), 1u);
}

TEST_F(Objects, ArraysBoundsChecked)
{
    const char* words[] = {"x", "y"};
    Ref a(CVArrayCreateWithCStrings(words, 2));
    EXPECT_EQ(CVArrayGetValueAtIndex(a, 2), nullptr);
    // An index past the end on set gives kCVErrorInvalidArgument, while remove gives
    // kCVErrorOutOfRange.
    EXPECT_EQ(CVArraySetValueAtIndex(a, 5, a), kCVErrorInvalidArgument);
    EXPECT_EQ(CVArrayRemoveValueAtIndex(a, 9), kCVErrorOutOfRange);
    // Null values are refused, so arrays never hold null entries.
    EXPECT_EQ(CVArrayAppendValue(a, nullptr), kCVErrorNullReference);
    EXPECT_EQ(text(CVArrayGetValueAtIndex(a, 1)), "y");
}

TEST_F(Objects, ContainersHoldingThemselvesNeitherHangNorCrash)
{
    CVMutableArrayRef outer = CVArrayCreate();
    CVMutableArrayRef inner = CVArrayCreate();
    CVArrayAppendValue(outer, inner);
    CVArrayAppendValue(inner, outer);
    // Comparing two arrays that contain each other must end and return false.
    EXPECT_FALSE(CVEqual(outer, inner));
    // Encoding a cyclic graph returns nullptr instead of recursing forever.
    EXPECT_EQ(CVCoderCopyEncodedDataWithRootObject(outer), nullptr);
    CVArrayRemoveAllValues(inner); // break the cycle so both can go
    CVRelease(inner);
    CVRelease(outer);
}

TEST_F(Objects, ColourValuesCopyOutAsDoubles)
{
    Ref color(CVMeasurementColorCreate(S("XYZ")));
    const double xyz[] = {95.047, 100.0, 108.883};
    ASSERT_EQ(CVMeasurementColorSetDoubleValues(color, xyz, 3), kCVSuccess);
    ASSERT_EQ(CVMeasurementColorGetNumberOfValues(color), 3u);
    double* values = CVMeasurementColorCopyDoubleValues(color);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values[0], 95.047);
    EXPECT_EQ(values[2], 108.883);
    // The copy is freed with CVRuntimeDeallocate, which takes the pointer's address and sets it to
    // nullptr.
    CVRuntimeDeallocate(&values);
    EXPECT_EQ(values, nullptr);
}

TEST_F(Objects, ResponseCopiesCarryTheCommandsReceipt)
{
    Ref command(CVDeviceCommandCreate(kCVDeviceCommandMeasure));
    // An empty command name is refused.
    EXPECT_EQ(CVDeviceCommandCreate(S("")), nullptr);
    CVDeviceCommandSetArgument(command, kCVDeviceCommandArgSource, kCVDeviceCommandArgHardware);
    // A fresh response has an empty message, no measurement set and no data, as the next checks
    // show.
    Ref response(CVDeviceCommandResponseCreate(command));
    EXPECT_EQ(text(CVDeviceCommandResponseGetMessage(response)), "");
    EXPECT_FALSE(CVDeviceCommandResponseContainsMeasurementSet(response));
    EXPECT_EQ(CVDeviceCommandResponseCopyMeasurementSet(response), nullptr);
    EXPECT_EQ(CVDeviceCommandResponseGetData(response), nullptr);
    // The copied command carries the arguments set before the response was created.
    Ref copy(CVDeviceCommandResponseCopyCommand(response));
    EXPECT_EQ(text(CVDeviceCommandGetArgument(copy, kCVDeviceCommandArgSource)), "hardware");
    EXPECT_EQ(CVDeviceCommandGetArgument(copy, S("missing")), nullptr);
}

TEST_F(Objects, CreatedReceiptsMatchNoSend)
{
    // Two receipts created from empty text are equal and carry no process; the process ID reads
    // -1.
    Ref empty(CVReceiptCreate(S("")));
    Ref other(CVReceiptCreate(S("")));
    EXPECT_TRUE(CVEqual(empty, other));
    EXPECT_EQ(text(CVReceiptGetProcessIdentifier(empty)), "");
    EXPECT_EQ(CVReceiptGetProcessID(empty), -1);
}

TEST_F(Objects, ConcurrentRetainReleaseKeepsCountsRight)
{
    CVStringRef s = CVStringCreateWithCString("shared");
    std::vector<std::thread> threads;
    // Four threads each make 10000 retain and release pairs; when all have joined the count must
    // be back at 1.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([s] {
            for (int i = 0; i < 10000; ++i) {
                CVRetain(s);
                CVRelease(s);
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(CVGetRetainCount(s), 1);
    // The one remaining reference is released here, so the fixture sees no leak.
    CVRelease(s);
}

} // namespace
