// Engine strings and name-value maps through the C interface.
#include "vireon/vireon.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Copies a string out as UTF-16. The unique_ptr frees the copy with CVUniCStringRelease when it
// leaves scope; a null copy, for which the deleter is not called, gives an empty string.
std::u16string copyOut(CVUniStringRef s)
{
    std::unique_ptr<char16_t[], void (*)(char16_t*)> data(CVUniStringCopyCStringData(s), CVUniCStringRelease);
    return data ? std::u16string(data.get()) : std::u16string();
}

TEST(EngineStrings, RoundTripsUtf16AndWideIncludingSupplementaryCharacters)
{
    // The é is one UTF-16 unit and U+1F600 is a surrogate pair, so the string is 12 code units
    // long, and CVUniStringGetLength counts units, not characters.
    const char16_t text[] = u"Monitor \u00e9 \U0001F600";
    CVUniStringRef s = CVUniStringCreate(text);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(copyOut(s), std::u16string(text));
    EXPECT_EQ(CVUniStringGetLength(s), static_cast<int>(std::u16string(text).size()));

    wchar_t* wide = CVUniStringToWide(s);
    ASSERT_NE(wide, nullptr);
    // With a 32-bit wchar_t, as on Linux, the emoji is one wide character. The conversion must
    // join the surrogate pair, and CreateFromWide must split it again.
    EXPECT_EQ(std::wstring(wide), std::wstring(L"Monitor \u00e9 \U0001F600"));
    CVUniStringRef fromWide = CVUniStringCreateFromWide(wide);
    EXPECT_EQ(copyOut(fromWide), std::u16string(text));
    CVWideCStringRelease(wide);
    CVUniStringRelease(fromWide);
    CVUniStringRelease(s);
}

TEST(EngineStrings, NullInputsGiveNullOrEmptyWithoutCrashing)
{
    EXPECT_EQ(CVUniStringCreate(nullptr), nullptr);
    EXPECT_EQ(CVUniStringCreateFromWide(nullptr), nullptr);
    // A negative length is refused with null.
    EXPECT_EQ(CVUniStringCreateWithLength(u"ab", -1), nullptr);
    EXPECT_EQ(CVUniStringCopyCStringData(nullptr), nullptr);
    EXPECT_EQ(CVUniStringToWide(nullptr), nullptr);
    EXPECT_EQ(CVUniStringGetLength(nullptr), 0);
    CVUniStringRelease(nullptr);
    CVUniCStringRelease(nullptr);
}

TEST(NameValueMaps, KeepInsertionOrderAndReplaceExistingNames)
{
    int error = -1;
    CVNameValueMapRef map = CVNameValueMapCreate(&error);
    ASSERT_EQ(error, 0);
    // The lambda releases its name and value strings right after adding them, so the map must keep
    // its own copies or references.
    auto add = [&](const char16_t* name, const char16_t* value) {
        CVUniStringRef n = CVUniStringCreate(name), v = CVUniStringCreate(value);
        CVNameValueMapAddValue(map, n, v, &error);
        CVUniStringRelease(n);
        CVUniStringRelease(v);
        return error;
    };
    EXPECT_EQ(add(u"CreatorApp", u"HuemaroBellun"), 0);
    EXPECT_EQ(add(u"MeasuredAmbient", u"120"), 0);
    // Adding a name that already exists replaces its value but keeps its first position, so the
    // map still holds two names in insertion order.
    EXPECT_EQ(add(u"CreatorApp", u"Other"), 0);

    int count = 0;
    CVUniStringRef* names = CVNameValueMapGetNames(map, &count, &error);
    ASSERT_EQ(error, 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(copyOut(names[0]), u"CreatorApp");
    EXPECT_EQ(copyOut(names[1]), u"MeasuredAmbient");
    CVUniStringRef value = CVNameValueMapGetValue(map, names[0], &error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(copyOut(value), u"Other");
    // The value returned is the caller's to release, and the names array is released together with
    // its count.
    CVUniStringRelease(value);
    CVNameValueMapReleaseNames(names, count);

    CVUniStringRef missing = CVUniStringCreate(u"Nothing");
    EXPECT_EQ(CVNameValueMapGetValue(map, missing, &error), nullptr);
    EXPECT_EQ(error, CV_ERR_NOT_FOUND);
    CVUniStringRelease(missing);

    CVNameValueMapAddValue(map, nullptr, nullptr, &error);
    EXPECT_EQ(error, CV_ERR_BAD_ARGUMENT);
    CVNameValueMapRelease(map);
}

TEST(NameValueMaps, EmptyMapGivesNoNamesAndNoError)
{
    int error = -1;
    CVNameValueMapRef map = CVNameValueMapCreate(&error);
    // count starts at 7 to show that the call writes 0 into it.
    int count = 7;
    EXPECT_EQ(CVNameValueMapGetNames(map, &count, &error), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(error, 0);
    CVNameValueMapRelease(map);
}

} // namespace
