// Profile readers and curve extraction on Debian's profiles and on broken files.
#include "test_support.h"

#include <gtest/gtest.h>

using namespace test;

namespace {

// Owns a profile opened from a path along with the code the open reported. The destructor releases
// whatever ref came back, which in the broken-file cases below is null.
struct Opened {
    explicit Opened(const std::string& path)
    {
        EngineString p(path);
        ref = CVProfileFromPathCreate(p.ref, &error);
    }
    ~Opened() { CVProfileRelease(ref); }
    CVProfileRef ref = nullptr;
    // Starts at -1 rather than 0, so an open that never writes the code cannot pass for success.
    int error = -1;
};

// Copies the profile's 'meta' dictionary into a map. Each name is fetched from the engine,
// narrowed, and used again as the lookup key for its value, whose string `take` releases. The
// names array is freed only after the loop because `names[i]` is still needed for each lookup.
// Through `error` the caller sees the code from the map and names calls.
std::map<std::string, std::string> metaOf(CVProfileRef profile, int& error)
{
    std::map<std::string, std::string> out;
    CVNameValueMapRef map = CVProfileGetMetaDataMap(profile, &error);
    // A profile without a 'meta' tag gives no map, and the result is an empty map.
    // `MetaDictionaries` expects code 0 in that case, for sRGB.icc.
    if (!map)
        return out;
    int count = 0;
    CVUniStringRef* names = CVNameValueMapGetNames(map, &count, &error);
    for (int i = 0; i < count; ++i) {
        char16_t* name = CVUniStringCopyCStringData(names[i]);
        // Narrows each UTF-16 unit to one char, which is exact only for the ASCII keys these tests
        // use.
        std::string key(name, name + std::char_traits<char16_t>::length(name));
        CVUniCStringRelease(name);
        // The code of each value read is ignored. Only a missing key shows up, later, when `at()`
        // throws.
        int valueError = -1;
        out[key] = take(CVNameValueMapGetValue(map, names[i], &valueError));
    }
    CVNameValueMapReleaseNames(names, count);
    CVNameValueMapRelease(map);
    return out;
}

// Each shipped profile must report its description, four-letter device class, creator, colour
// space and the exact path it was opened from. The shared `error` is checked only after the first
// getter.
TEST(ProfileReaders, ReadDebiansProfiles)
{
    struct Case {
        std::string path, description, deviceClass, creator;
        int colorSpace;
    } cases[] = {
        {kIccFree + "sRGB.icc", "sRGB", "mntr", "lcms", CV_COLORSPACE_RGB},
        {kIccFree + "Gray.icc", "Gray", "mntr", "oyra", CV_COLORSPACE_GRAY},
        {kIccFree + "LCMSLABI.ICM", "little cms Relative L*a*b* identity profile", "mntr", "lcms", CV_COLORSPACE_LAB},
        {kColord + "AdobeRGB1998.icc", "Compatible with Adobe RGB (1998)", "mntr", "lcms", CV_COLORSPACE_RGB},
        {kColord + "x11-colors.icc", "X11 Colors", "nmcl", "lcms", CV_COLORSPACE_LAB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Opened p(c.path);
        // `ASSERT_EQ` inside the loop ends the whole test at the first profile that fails to open,
        // not just this case.
        ASSERT_EQ(p.error, 0);
        int error = -1;
        EXPECT_EQ(take(CVProfileGetDescription(p.ref, &error)), c.description);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(take(CVProfileGetDeviceClass(p.ref, &error)), c.deviceClass);
        EXPECT_EQ(take(CVProfileGetCreator(p.ref, &error)), c.creator);
        EXPECT_EQ(CVProfileGetColorSpace(p.ref, &error), c.colorSpace);
        EXPECT_EQ(take(CVProfileGetPath(p.ref, &error)), c.path);
    }
}

// Covers three sources: a shipped profile with a 'meta' tag, one without it, and one built here
// with two entries.
TEST(ProfileReaders, MetaDictionaries)
{
    Opened colord(kColord + "AdobeRGB1998.icc");
    int error = -1;
    const auto meta = metaOf(colord.ref, error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(meta.at("CMF_product"), "colord");
    EXPECT_EQ(meta.at("STANDARD_space"), "adobe-rgb");
    EXPECT_EQ(meta.at("License"), "CC0");

    Opened plain(kIccFree + "sRGB.icc"); // no 'meta' tag: an empty map
    EXPECT_TRUE(metaOf(plain.ref, error).empty());
    EXPECT_EQ(error, 0);

    // The empty curve list means the profile gets no 'vcgt' tag, only the two 'meta' entries.
    const std::string own =
        makeDisplayProfile("own.icc", {}, {{L"CreatorApp", L"HuemaroBellun"}, {L"MeasuredAmbient", L"250"}});
    Opened ours(own);
    const auto ownMeta = metaOf(ours.ref, error);
    EXPECT_EQ(ownMeta.at("CreatorApp"), "HuemaroBellun");
    EXPECT_EQ(ownMeta.at("MeasuredAmbient"), "250");
}

// Each damaged file is cut from sRGB.icc. Half the file loses its tag data. The first 100 bytes
// are shorter than the 128-byte ICC header. The other two files hold 400 letters and nothing at
// all.
TEST(ProfileReaders, BrokenFilesAreRefusedWithTheirReason)
{
    const std::string srgb = readBytes(kIccFree + "sRGB.icc");
    writeBytes(runtimePath("truncated.icc"), srgb.substr(0, srgb.size() / 2));
    writeBytes(runtimePath("header-only.icc"), srgb.substr(0, 100));
    writeBytes(runtimePath("text.icc"), std::string(400, 'x'));
    writeBytes(runtimePath("empty.icc"), "");
    std::string lying = srgb;
    lying[40] = 'Z'; // a damaged platform field is tolerated, a damaged tag table is not:
    // Offset 128 is the ICC tag count, right after the header. 0xFFFFFFFF claims about four
    // billion tags in a file of a few kilobytes.
    lying.replace(128, 4, "\xff\xff\xff\xff");
    writeBytes(runtimePath("bad-tags.icc"), lying);

    struct Case {
        std::string path;
        int error;
    } cases[] = {
        {runtimePath("missing.icc"), CV_ERR_FILE_NOT_FOUND},
        {runtimePath("truncated.icc"), CV_ERR_NOT_ICC_PROFILE},
        {runtimePath("header-only.icc"), CV_ERR_NOT_ICC_PROFILE},
        {runtimePath("text.icc"), CV_ERR_NOT_ICC_PROFILE},
        {runtimePath("empty.icc"), CV_ERR_NOT_ICC_PROFILE},
        {runtimePath("bad-tags.icc"), CV_ERR_NOT_ICC_PROFILE},
        {std::string(std::getenv("XDG_RUNTIME_DIR")), CV_ERR_FILE_READ},
        {"", CV_ERR_FILE_NOT_FOUND},
    };
    // Both entry points must refuse each file with the same code. An open must give a null ref,
    // and `extract` must give no curves. The runtime directory exists but cannot be read as a
    // file, so it gets `CV_ERR_FILE_READ`, while an empty path counts as not found.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Opened p(c.path);
        EXPECT_EQ(p.ref, nullptr);
        EXPECT_EQ(p.error, c.error);
        int error = -1;
        EXPECT_TRUE(extract(c.path, error).empty());
        EXPECT_EQ(error, c.error);
    }
    int error = -1;
    // A null path and a null profile are both refused with `CV_ERR_BAD_ARGUMENT`, and the getter
    // returns null.
    EXPECT_EQ(CVProfileFromPathCreate(nullptr, &error), nullptr);
    EXPECT_EQ(error, CV_ERR_BAD_ARGUMENT);
    EXPECT_EQ(CVProfileGetDescription(nullptr, &error), nullptr);
    EXPECT_EQ(error, CV_ERR_BAD_ARGUMENT);
}

TEST(CurveExtraction, GivesTheVcgtAt256EntriesPerChannel)
{
    // A table of 256 entries comes back exactly.
    const std::vector<uint16_t> curves = scaledCurves(1.0, 0.9, 0.8);
    // `scaledCurves(1.0, 0.9, 0.8)` gives 768 entries, so with a 256-entry table no resampling is
    // expected.
    int error = -1;
    EXPECT_EQ(extract(makeDisplayProfile("vcgt256.icc", curves), error), curves);
    EXPECT_EQ(error, 0);

    // Other table sizes are resampled: 1024 entries of a straight line stay a line.
    std::vector<uint16_t> fine(3 * 1024);
    for (size_t c = 0; c < 3; ++c)
        for (size_t i = 0; i < 1024; ++i)
            fine[c * 1024 + i] = static_cast<uint16_t>(i * 64);
    const std::vector<uint16_t> resampled = extract(makeDisplayProfile("vcgt1024.icc", fine), error);
    ASSERT_EQ(resampled.size(), 768u);
    for (size_t i = 0; i < 256; ++i)
        EXPECT_NEAR(resampled[256 + i], i * 1023.0 / 255.0 * 64.0, 2.0);

    // Debian's colord test profiles carry one.
    for (const char* name : {"Gamma5000K.icc", "Bluish.icc"}) {
        const std::vector<uint16_t> debian = extract(kColord + name, error);
        EXPECT_EQ(error, 0) << name;
        ASSERT_EQ(debian.size(), 768u) << name;
        // Entry 255 is the red channel's last value. Being non-zero shows the table is not blank.
        EXPECT_GT(debian[255], 0) << name;
    }
    const std::vector<uint16_t> bluish = extract(kColord + "Bluish.icc", error);
    EXPECT_LT(bluish[255], bluish[767]); // less red than blue at full drive
}

TEST(CurveExtraction, NeverWritesPastTheBuffer)
{
    // A 768-entry table tested against buffers that are one short of it, large enough with room to
    // spare, and null.
    const std::string path = makeDisplayProfile("small-buffer.icc", scaledCurves(1, 1, 1));
    std::vector<uint16_t> buffer(800, 0xBEEF);
    int count = -1, error = -1;
    EngineString p(path);
    // 767 is one entry short. The call must write nothing, leave the 0xBEEF sentinels intact, and
    // report a count of 0.
    CVProfileExtractLutData(p.ref, buffer.data(), 767, &count, &error);
    EXPECT_EQ(error, CV_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(buffer, std::vector<uint16_t>(800, 0xBEEF));

    CVProfileExtractLutData(p.ref, buffer.data(), 800, &count, &error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(count, 768);
    // Index 768 lies just past the 768 entries written, so its sentinel proves the copy stopped at
    // the table's size.
    EXPECT_EQ(buffer[768], 0xBEEF);

    CVProfileExtractLutData(p.ref, nullptr, 768, &count, &error);
    EXPECT_EQ(error, CV_ERR_BAD_ARGUMENT);
}

TEST(CurveExtraction, AProfileWithoutCurvesSaysSo)
{
    int error = -1;
    // sRGB.icc has no 'vcgt' tag. `extract` returns an empty list because the code is not 0.
    EXPECT_TRUE(extract(kIccFree + "sRGB.icc", error).empty());
    EXPECT_EQ(error, CV_ERR_NO_VCGT);
}

TEST(EmbeddedCxf, TheDocumentComesBackAsWritten)
{
    const std::string document =
        "<?xml version=\"1.0\"?><cc:CxF xmlns:cc=\"http://colorexchangeformat.com/CxF3-core\"/>";
    // The CxF3 document is stored through the private tag writer and must come back byte for byte.
    const std::string path = makeDisplayProfile("with-cxf.icc", scaledCurves(1, 1, 1), {}, document);
    int error = -1;
    EngineString p(path);
    EXPECT_EQ(take(CVProfileGetCxfDataBuffer(p.ref, &error)), document);
    EXPECT_EQ(error, 0);

    EngineString plain(kIccFree + "sRGB.icc");
    EXPECT_EQ(CVProfileGetCxfDataBuffer(plain.ref, &error), nullptr);
    EXPECT_EQ(error, CV_ERR_TAG_MISSING);
    // This getter takes a path rather than an opened profile. So a missing file shows up here as
    // `CV_ERR_FILE_NOT_FOUND`, not as a missing tag.
    EngineString missing(runtimePath("nothing.icc"));
    EXPECT_EQ(CVProfileGetCxfDataBuffer(missing.ref, &error), nullptr);
    EXPECT_EQ(error, CV_ERR_FILE_NOT_FOUND);
}

} // namespace
