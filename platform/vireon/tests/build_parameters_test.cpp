// Display-profile parameters and CxF3 streams through the C interface: ranges,
// copies of maps, the document round trip and its refusals.
#include "vireon/vireon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>
#include <string>

namespace {

// Each char is widened to one UTF-16 unit, which is enough for the plain ASCII names used here.
CVUniStringRef str(const char* s)
{
    const std::string t(s);
    const std::u16string u(t.begin(), t.end());
    return CVUniStringCreate(u.c_str());
}

std::string text(CVUniStringRef s)
{
    // The copied characters must be freed with CVUniCStringRelease. A null copy is read as empty
    // text.
    char16_t* chars = CVUniStringCopyCStringData(s);
    const std::u16string u(chars ? chars : u"");
    CVUniCStringRelease(chars);
    // Each UTF-16 unit is narrowed back to one char, which only holds for ASCII text.
    return std::string(u.begin(), u.end());
}

} // namespace

TEST(BuildParameters, SettersKeepTheirRangesAndMapsAreCopies)
{
    CVProfileDisplayParamsRef params = CVProfileDisplayParamsCreate(nullptr);
    int error = -1;
    // A fresh parameter set answers -1 for ambient, and does so without an error.
    EXPECT_EQ(CVProfileDisplayParamsGetAmbient(params, &error), -1.0);
    EXPECT_EQ(error, 0);
    struct Case {
        const char* what;
        std::function<void(int*)> set;
        int expected;
    };
    // Each case runs one setter through a lambda. An accepted value answers 0, a value out of
    // range answers CV_ERR_PARAMETER, and a null parameter set answers CV_ERR_BAD_ARGUMENT.
    const std::vector<Case> cases = {
        {"version 4", [&](int* e) { CVProfileDisplayParamsSetProfileVersion(params, 4, e); }, 0},
        {"version 3", [&](int* e) { CVProfileDisplayParamsSetProfileVersion(params, 3, e); }, CV_ERR_PARAMETER},
        {"gamma 0.5", [&](int* e) { CVProfileDisplayParamsSetGamma(params, 0.5, e); }, CV_ERR_PARAMETER},
        {"white 9", [&](int* e) { CVProfileDisplayParamsSetWhitePointCIEIlluminant(params, 9, e); }, CV_ERR_PARAMETER},
        {"steps 1", [&](int* e) { CVProfileDisplayParamsSetNumInitialPatchSet(params, 1, e); }, CV_ERR_PARAMETER},
        {"ambient 250", [&](int* e) { CVProfileDisplayParamsSetAmbient(params, 250.0, e); }, 0},
        {"null params", [&](int* e) { CVProfileDisplayParamsSetGamma(nullptr, 2.2, e); }, CV_ERR_BAD_ARGUMENT},
    };
    for (const Case& c : cases) {
        int code = -1;
        c.set(&code);
        EXPECT_EQ(code, c.expected) << c.what;
    }
    // The refused version 3 left the accepted 4 in place, so a rejected set does not change the
    // stored value.
    EXPECT_EQ(CVProfileDisplayParamsGetProfileVersion(params, nullptr), 4);
    EXPECT_EQ(CVProfileDisplayParamsGetAmbient(params, nullptr), 250.0);

    // With no attributes set, the answer is null together with error 0, not an error.
    EXPECT_EQ(CVProfileDisplayParamsGetCustomAttributes(params, &error), nullptr); // none set
    EXPECT_EQ(error, 0);
    CVNameValueMapRef map = CVNameValueMapCreate(nullptr);
    CVUniStringRef k = str("FlareCompensation"), v = str("Off");
    CVNameValueMapAddValue(map, k, v, nullptr);
    CVProfileDisplayParamsSetCustomAttributes(params, map, &error);
    CVNameValueMapRelease(map); // the parameters keep their own copy
    CVNameValueMapRef back = CVProfileDisplayParamsGetCustomAttributes(params, &error);
    ASSERT_NE(back, nullptr);
    // The looked-up value is a string of its own and is released below.
    CVUniStringRef value = CVNameValueMapGetValue(back, k, &error);
    EXPECT_EQ(text(value), "Off");
    CVUniStringRelease(value);
    CVNameValueMapRelease(back);
    CVUniStringRelease(k);
    CVUniStringRelease(v);
    CVProfileDisplayParamsRelease(params);
}

TEST(BuildParameters, StreamsCarryColoursParametersAndAttributes)
{
    int error = -1;
    CVCxf3StreamRef stream = CVCxf3OpenStream(&error);
    ASSERT_EQ(error, 0);
    const double rgb[3] = {255, 128, 0}, xyz[3] = {40.5, 30.25, 2.125};
    CVColorRef colors[2] = {CVColorCreate(rgb, 3, CV_COLORSPACE_RGB, nullptr),
                            CVColorCreate(xyz, 3, CV_COLORSPACE_XYZ, nullptr)};
    CVUniStringRef targets = str("Targets"), flare = str("FlareMeasurements");
    // The answer is the name of the colour set the colours were added under, and the caller
    // releases it.
    CVUniStringRef added = CVCxf3AddColors(stream, targets, colors, 1, nullptr, &error);
    EXPECT_EQ(text(added), "Targets");
    CVUniStringRelease(added);
    // The name returned here is not needed, so it is released at once.
    CVUniStringRelease(CVCxf3AddColors(stream, flare, colors + 1, 1, nullptr, &error));
    CVProfileDisplayParamsRef params = CVProfileDisplayParamsCreate(nullptr);
    CVProfileDisplayParamsSetAmbient(params, 80.0, nullptr);
    CVProfileDisplayParamsSetUseCIECAM02(params, 1, nullptr);
    CVCxf3AddProfileParams(stream, params, &error);
    EXPECT_EQ(error, 0);
    const char* written = CVCxf3WriteStream(stream, nullptr, &error);
    ASSERT_NE(written, nullptr);
    // The written text is copied at once, and only the copy is used below.
    const std::string document(written);

    CVCxf3StreamRef second = CVCxf3OpenStream(nullptr);
    // The document is parsed into a second stream, so everything read back comes from the text
    // alone.
    CVCxf3ReadStream(second, document.data(), int(document.size()), &error);
    ASSERT_EQ(error, 0);
    int count = 0;
    CVColorRef* read = CVCxf3GetColors(second, flare, &count, &error);
    ASSERT_EQ(count, 1);
    double values[3];
    CVColorGetCoordinates(read[0], values, 3, nullptr);
    // 2.125 is exact in binary, so the round trip through text can be compared with plain
    // equality.
    EXPECT_EQ(values[2], 2.125);
    CVReleaseChart(read, count);
    CVProfileDisplayParamsRef loaded = CVProfileDisplayParamsCreate(nullptr);
    CVCxf3GetDisplayProfileParams(second, loaded, &error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(CVProfileDisplayParamsGetAmbient(loaded, nullptr), 80.0);
    EXPECT_EQ(CVProfileDisplayParamsGetUseCIECAM02(loaded, nullptr), 1);

    // A type the document lacks, text that is not CxF3, a document without parameters.
    CVUniStringRef other = str("OptTarget");
    EXPECT_EQ(CVCxf3GetColors(second, other, &count, &error), nullptr);
    EXPECT_EQ(error, CV_ERR_CXF3_CONTENT);
    const char* broken = "<cc:CxF xmlns:cc=\"http://colorexchangeformat.com/CxF3-core\"><cc:Resources>";
    CVCxf3ReadStream(second, broken, int(std::strlen(broken)), &error);
    EXPECT_EQ(error, CV_ERR_CXF3_PARSE);
    read = CVCxf3GetColors(second, targets, &count, &error); // the document read before stays
    EXPECT_EQ(count, 1);
    CVReleaseChart(read, count);
    // A freshly opened stream holds no parameters, so reading them fails with CV_ERR_CXF3_CONTENT.
    CVCxf3StreamRef empty = CVCxf3OpenStream(nullptr);
    CVCxf3GetDisplayProfileParams(empty, loaded, &error);
    EXPECT_EQ(error, CV_ERR_CXF3_CONTENT);

    // Every created object is released, and each of the three streams is closed.
    CVCxf3CloseStream(empty);
    CVUniStringRelease(other);
    CVProfileDisplayParamsRelease(loaded);
    CVProfileDisplayParamsRelease(params);
    CVUniStringRelease(targets);
    CVUniStringRelease(flare);
    CVColorRelease(colors[0]);
    CVColorRelease(colors[1]);
    CVCxf3CloseStream(second);
    CVCxf3CloseStream(stream);
}
