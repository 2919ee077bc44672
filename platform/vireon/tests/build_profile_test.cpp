// The profile-building half end to end: two target rounds on a simulated display,
// build, save, read back with LittleCMS, rebuild from the file alone; and the bad
// input that must fail cleanly.
#include "sim/simulation.h"
#include "vireon/vireon.h"

#include <gtest/gtest.h>
#include <lcms2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Widens each byte to one UTF-16 unit, so the ASCII paths and names used here keep their
// characters. The caller owns the returned string and releases it with CVUniStringRelease.
CVUniStringRef str(const std::string& s)
{
    std::u16string u(s.begin(), s.end());
    return CVUniStringCreate(u.c_str());
}

// Reads the whole file as raw bytes, so a file that was left untouched can be compared exactly
// with what was first written to it.
std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The CxF3 document a saved profile carries, as the engine's reader gives it.
std::string embeddedDocument(const fs::path& path)
{
    // The engine reads the path itself, so the test sees the document as the engine's own reader
    // finds it in the saved profile.
    CVUniStringRef p = str(path.string());
    int error = 0;
    CVUniStringRef text = CVProfileGetCxfDataBuffer(p, &error);
    CVUniStringRelease(p);
    // A failed read or a null text gives an empty string, which the first test rejects with
    // ASSERT_FALSE.
    if (error != 0 || !text)
        return {};
    // The u16string copies the characters before the engine's copy is released, so nothing here
    // points into freed memory.
    char16_t* chars = CVUniStringCopyCStringData(text);
    const std::u16string u(chars);
    CVUniCStringRelease(chars);
    CVUniStringRelease(text);
    // Narrows each unit back to one char, the reverse of str, giving the UTF-8 bytes that
    // CVCxf3ReadStream takes.
    return std::string(u.begin(), u.end());
}

// Holds the two parallel patch lists: entry i of targets pairs with entry i of measurements.
// Rounds append to them, so a later set sends every patch gathered so far. The destructor releases
// each colour, so one Measured owns all the colours it creates.
struct Measured {
    std::vector<CVColorRef> targets, measurements;
    ~Measured()
    {
        for (CVColorRef c : targets)
            CVColorRelease(c);
        for (CVColorRef c : measurements)
            CVColorRelease(c);
    }
    // Passes the whole accumulated list in one call and returns the engine's code, with 0 meaning
    // accepted.
    int set(CVDisplayProfileObjectRef object)
    {
        return CVDiplayProfileObjectSetPatches(object, targets.data(), measurements.data(), int(targets.size()));
    }
    // A target is stored as device RGB and its reading as XYZ; SetPatches tells the two kinds
    // apart, as the CV_ERR_PATCH_KIND check shows.
    void add(double r, double g, double b, huemaro::sim::Xyz xyz)
    {
        const double rgb[3] = {r, g, b}, v[3] = {xyz.X, xyz.Y, xyz.Z};
        targets.push_back(CVColorCreate(rgb, 3, CV_COLORSPACE_RGB, nullptr));
        measurements.push_back(CVColorCreate(v, 3, CV_COLORSPACE_XYZ, nullptr));
    }
};

// Each test gets a fresh simulated display, a scratch folder, and params and an object built from
// them. Tests that change settings edit params and pass them back with ModifyParameters.
class BuildProfile : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim =
            huemaro::sim::Simulation::load(std::string(HUEMARO_SOURCE_DIR) + "/platform/sim/simulations/default.json");
        // Falls back to /tmp when XDG_RUNTIME_DIR is unset. The folder name carries the random
        // seed, so runs with different seeds use different folders.
        folder = fs::path(std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "/tmp")
                 / ("build_profile_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        fs::create_directories(folder);
        params = CVProfileDisplayParamsCreate(nullptr);
        // The CreatorApp entry set here is what the first test later finds as the first entry of
        // the profile's meta tag.
        CVNameValueMapRef dict = CVNameValueMapCreate(nullptr);
        CVUniStringRef k = str("CreatorApp"), v = str("HuemaroBellun");
        CVNameValueMapAddValue(dict, k, v, nullptr);
        CVProfileDisplayParamsSetDictTagMap(params, dict, nullptr);
        // The local key, value and map are released as soon as they have been handed to params.
        CVUniStringRelease(k);
        CVUniStringRelease(v);
        CVNameValueMapRelease(dict);
        object = CVDisplayProfileObjectRefCreate(params, nullptr);
    }
    // The object is released before the params it was built from, and remove_all deletes every
    // file a test saved.
    void TearDown() override
    {
        CVDisplayProfileObjectRefRelease(object);
        CVProfileDisplayParamsRelease(params);
        fs::remove_all(folder);
    }
    // One round: the engine's targets measured on the simulated display.
    int round(Measured& m, const std::function<void(const double*, huemaro::sim::Xyz&)>& tamper = {})
    {
        int count = 0, error = 0;
        // The engine chooses the chart for each round. On an error the round stops before anything
        // is measured and returns that code.
        CVColorRef* chart = CVDisplayProfileObjectGetNextTarget(object, &count, &error);
        if (error)
            return error;
        for (int i = 0; i < count; ++i) {
            double rgb[3];
            CVColorGetCoordinates(chart[i], rgb, 3, nullptr);
            // The device values are truncated to int for the simulation's display 0, which has an
            // identity ramp applied.
            auto xyz = sim->xyzForPixel(0, int(rgb[0]), int(rgb[1]), int(rgb[2]), huemaro::sim::identityRamp(), true);
            // Tampering happens after the simulated reading, so a case can change the reading of
            // one chosen device value and leave the rest as measured.
            if (tamper)
                tamper(rgb, xyz);
            m.add(rgb[0], rgb[1], rgb[2], xyz);
        }
        // The chart can be released here because m made its own colours from the coordinates.
        CVReleaseChart(chart, count);
        // The whole list is sent, so after the second round the engine holds the patches of both
        // rounds.
        return m.set(object);
    }
    // Both target rounds measured on the simulated display, then the build.
    int buildFromBothRounds()
    {
        // One Measured shared by both rounds, so the second set includes the first round's
        // patches.
        Measured m;
        int code = round(m);
        if (code == 0)
            code = round(m);
        // The build runs only when both rounds succeeded; otherwise the first nonzero code is
        // returned.
        return code == 0 ? CVDiplayProfileObjectBuildProfile(object) : code;
    }
    int save(const fs::path& path, const char* cxf = nullptr)
    {
        CVUniStringRef p = str(path.string());
        // With no cxf a null document is passed, and the first test shows the engine then embeds
        // its own document holding both sets.
        CVUniStringRef doc = cxf ? str(cxf) : nullptr;
        const int code = CVDisplayProfileObjectSaveProfile(object, doc, p);
        CVUniStringRelease(p);
        CVUniStringRelease(doc);
        return code;
    }

    std::shared_ptr<const huemaro::sim::Simulation> sim;
    fs::path folder;
    CVProfileDisplayParamsRef params = nullptr;
    CVDisplayProfileObjectRef object = nullptr;
};

} // namespace

TEST_F(BuildProfile, TwoRoundsBuildAProfileThatLittleCmsReadsAndThatRebuildsFromTheFileAlone)
{
    Measured m;
    ASSERT_EQ(round(m), 0);
    ASSERT_EQ(round(m), 0);
    // 173 patches across both rounds; the last test checks the same total.
    EXPECT_EQ(m.targets.size(), 173u);
    int count = -1;
    // Once both rounds are in, the engine asks for nothing more: a third request returns a count
    // of zero. The error pointer may be null here.
    CVColorRef* none = CVDisplayProfileObjectGetNextTarget(object, &count, nullptr);
    EXPECT_EQ(count, 0);
    CVReleaseChart(none, count);
    ASSERT_EQ(CVDiplayProfileObjectBuildProfile(object), 0);
    const fs::path path = folder / "display.icc";
    ASSERT_EQ(save(path), 0);

    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(cmsGetDeviceClass(profile), cmsSigDisplayClass);
    EXPECT_EQ(int(cmsGetProfileVersion(profile)), 2);
    EXPECT_EQ(cmsGetHeaderCreator(profile), 0x4356434Du); // 'CVCM'
    auto** vcgt = static_cast<cmsToneCurve**>(cmsReadTag(profile, cmsSigVcgtTag));
    ASSERT_NE(vcgt, nullptr);
    // The 'vcgt' curves are read as tables with 256 entries, one for each 8-bit device value.
    EXPECT_EQ(cmsGetToneCurveEstimatedTableEntries(vcgt[0]), 256u);
    cmsHANDLE dict = cmsReadTag(profile, cmsSigMetaTag);
    ASSERT_NE(dict, nullptr);
    const cmsDICTentry* entry = cmsDictGetEntryList(dict);
    ASSERT_NE(entry, nullptr);
    // The first dictionary entry is the one set in SetUp, which shows the params' dictionary
    // reaches the saved file.
    EXPECT_EQ(std::wstring(entry->Name), L"CreatorApp");
    // A transform through the profile works.
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // A perceptual sRGB-to-display transform is built as a check that LittleCMS accepts the
    // profile's tags for real use.
    cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_RGB_8, profile, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    EXPECT_NE(t, nullptr);
    cmsDeleteTransform(t);
    cmsCloseProfile(srgb);
    cmsCloseProfile(profile);

    // The embedded document: both sets and the parameters.
    CVUniStringRef p = str(path.string());
    int error = 0;
    const std::string utf8 = embeddedDocument(path);
    ASSERT_FALSE(utf8.empty());
    CVCxf3StreamRef stream = CVCxf3OpenStream(nullptr);
    // The embedded document is parsed again by the engine's CxF3 reader; both sets and the display
    // parameters must come back out of it.
    CVCxf3ReadStream(stream, utf8.data(), int(utf8.size()), &error);
    ASSERT_EQ(error, 0);
    int targets = 0, measurements = 0;
    CVUniStringRef tName = str("Targets"), mName = str("Measurements");
    CVColorRef* tc = CVCxf3GetColors(stream, tName, &targets, &error);
    CVColorRef* mc = CVCxf3GetColors(stream, mName, &measurements, &error);
    EXPECT_EQ(targets, 173);
    EXPECT_EQ(measurements, 173);

    // Rebuild for a new ambient level from the file alone.
    CVProfileDisplayParamsRef loaded = CVProfileDisplayParamsCreate(nullptr);
    CVCxf3GetDisplayProfileParams(stream, loaded, &error);
    ASSERT_EQ(error, 0);
    // Only the loaded params get the new ambient level of 250 lux; the fixture's object and params
    // are left untouched.
    CVProfileDisplayParamsSetAmbient(loaded, 250.0, &error);
    CVDisplayProfileObjectRef rebuilt = CVDisplayProfileObjectRefCreate(loaded, &error);
    // The rebuilt object gets its patches only from the document's two sets; it never sees the
    // simulated display.
    ASSERT_EQ(CVDiplayProfileObjectSetPatches(rebuilt, tc, mc, targets), 0);
    ASSERT_EQ(CVDiplayProfileObjectBuildProfile(rebuilt), 0);
    // The loaded params are written into the stream, so the document saved next carries an ambient
    // level of 250.
    CVCxf3AddProfileParams(stream, loaded, &error);
    const char* newDoc = CVCxf3WriteStream(stream, nullptr, &error);
    const std::u16string newDoc16(newDoc, newDoc + std::strlen(newDoc));
    CVUniStringRef docString = CVUniStringCreate(newDoc16.c_str());
    // Saving over the same path replaces the first profile, and the reread that follows must find
    // the new ambient level, not the old one.
    ASSERT_EQ(CVDisplayProfileObjectSaveProfile(rebuilt, docString, p), 0);
    CVUniStringRelease(docString);

    const std::string utf8b = embeddedDocument(path);
    CVCxf3StreamRef second = CVCxf3OpenStream(nullptr);
    CVCxf3ReadStream(second, utf8b.data(), int(utf8b.size()), &error);
    CVProfileDisplayParamsRef reread = CVProfileDisplayParamsCreate(nullptr);
    CVCxf3GetDisplayProfileParams(second, reread, &error);
    EXPECT_EQ(error, 0);
    EXPECT_DOUBLE_EQ(CVProfileDisplayParamsGetAmbient(reread, nullptr), 250.0);

    CVProfileDisplayParamsRelease(reread);
    CVCxf3CloseStream(second);
    CVDisplayProfileObjectRefRelease(rebuilt);
    CVProfileDisplayParamsRelease(loaded);
    CVReleaseChart(tc, targets);
    CVReleaseChart(mc, measurements);
    CVUniStringRelease(tName);
    CVUniStringRelease(mName);
    CVCxf3CloseStream(stream);
    CVUniStringRelease(p);
}

TEST_F(BuildProfile, BadReadingsFailWithTheirCodeAndLeaveThePreviousFileIntact)
{
    const fs::path path = folder / "previous.icc";
    std::ofstream(path) << "previous";
    struct Case {
        const char* what;
        int expected;
        std::function<void(const double*, huemaro::sim::Xyz&)> tamper;
    };
    const std::vector<Case> cases = {
        // A mixed colour off every ramp reads the dark room: only the fit can tell.
        {"lifted off the screen", CV_ERR_OUTLIER,
         [](const double* rgb, huemaro::sim::Xyz& x) {
             if (rgb[0] == 255 && rgb[1] == 128 && rgb[2] == 0)
                 x = {0.3, 0.3, 0.3};
         }},
        {"ramp going darker", CV_ERR_NOT_MONOTONE,
         [](const double* rgb, huemaro::sim::Xyz& x) {
             // Scales Y of the blue ramp step at 149 down to 30%, so the ramp falls there.
             if (rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 149)
                 x.Y *= 0.3;
         }},
    };
    for (const Case& c : cases) {
        // A fresh object for each case, so one case's failed build leaves nothing behind for the
        // next.
        CVDisplayProfileObjectRefRelease(object);
        object = CVDisplayProfileObjectRefCreate(params, nullptr);
        Measured m;
        // One round is enough: the tampered readings are accepted here and only fail when the
        // profile is built.
        ASSERT_EQ(round(m, c.tamper), 0) << c.what;
        EXPECT_EQ(CVDiplayProfileObjectBuildProfile(object), c.expected) << c.what;
        // After a failed build the save is refused with CV_ERR_NOT_BUILT, before any file is
        // touched.
        EXPECT_EQ(save(path), CV_ERR_NOT_BUILT) << c.what;
        EXPECT_TRUE(readFile(path) == "previous") << c.what;
    }

    // No white, negative readings, nothing at all.
    Measured m;
    // Black plus eleven red steps from 20 to 220 (i = 11 gives 220): the list never reaches 255,
    // so the build fails with CV_ERR_NO_WHITE.
    m.add(0, 0, 0, {0.2, 0.2, 0.2});
    for (int i = 1; i < 12; ++i)
        m.add(20.0 * i, 0, 0, {1.0 * i, 0.5 * i, 0.1 * i});
    ASSERT_EQ(m.set(object), 0);
    EXPECT_EQ(CVDiplayProfileObjectBuildProfile(object), CV_ERR_NO_WHITE);
    const double negative[3] = {-1.0, 1.0, 1.0};
    // Reading 3 gets a negative X, and set rejects the whole list with CV_ERR_BAD_READING.
    CVColorRelease(m.measurements[3]);
    m.measurements[3] = CVColorCreate(negative, 3, CV_COLORSPACE_XYZ, nullptr);
    EXPECT_EQ(m.set(object), CV_ERR_BAD_READING);
    // A count of zero is rejected even though both arrays hold patches.
    EXPECT_EQ(CVDiplayProfileObjectSetPatches(object, m.targets.data(), m.measurements.data(), 0), CV_ERR_PATCH_COUNT);
    // The swapped arrays give XYZ where device RGB belongs, which is rejected as a kind mismatch.
    EXPECT_EQ(CVDiplayProfileObjectSetPatches(object, m.measurements.data(), m.targets.data(), 4), CV_ERR_PATCH_KIND);
}

TEST_F(BuildProfile, MalformedDocumentsAndUnwritablePathsWriteNothing)
{
    ASSERT_EQ(buildFromBothRounds(), 0);
    const fs::path path = folder / "kept.icc";
    std::ofstream(path) << "previous";
    // The broken document is rejected with a parse error, and the check at the end shows kept.icc
    // still holds its old text.
    EXPECT_EQ(save(path, "<CxF><broken"), CV_ERR_CXF3_PARSE);
    // The write's reason is left in errno for the caller, whatever the log's handler did to it.
    CVSetLogHandler([](void*, int, const char*) { errno = EINTR; }, nullptr);
    EXPECT_EQ(save(folder / "missing" / "x.icc"), CV_ERR_FILE_WRITE);
    EXPECT_EQ(errno, ENOENT) << std::strerror(errno);
    // The handler is removed so later tests do not inherit it.
    CVSetLogHandler(nullptr, nullptr);
    EXPECT_TRUE(readFile(path) == "previous");
    int files = 0;
    // Counts only regular files, so no temporary may be left in the folder beside kept.icc.
    for (const auto& entry : fs::directory_iterator(folder))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1); // no temporary file left behind

    // Version 4 as asked.
    CVProfileDisplayParamsSetProfileVersion(params, 4, nullptr);
    ASSERT_EQ(CVDisplayProfileObjectModifyParameters(object, params), 0);
    ASSERT_EQ(CVDiplayProfileObjectBuildProfile(object), 0); // patches survive the change
    ASSERT_EQ(save(path), 0);
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(int(cmsGetProfileVersion(profile)), 4);
    cmsCloseProfile(profile);
}

// A save killed before its rename leaves its temporary beside the profile:
// the next save of that profile takes it away, and only it. The user's own
// copies beside the profile, whatever they are called, stay as they were.
TEST_F(BuildProfile, ASaveTakesAwayTheLeftoverOfAKilledSaveOfItsProfileAndNothingElse)
{
    ASSERT_EQ(buildFromBothRounds(), 0);
    const fs::path path = folder / "Luveno L24_D65.icm";
    const std::string name = path.filename().string();
    // The name a save gives its temporary, but for the six characters that make it unique.
    const std::string temporary = "." + name + ".huemaro-";
    const fs::path leftover = folder / (temporary + "q7Zk2B");
    // A leftover of 120 KiB, large enough to stand for a partly written profile.
    std::ofstream(leftover, std::ios::binary) << std::string(120 * 1024, 'p');
    // These two files are what the symlink and the hard link named like temporaries point to.
    std::ofstream(folder / "elsewhere") << "elsewhere";
    std::ofstream(folder / "second name") << "second name";

    // What is not the leftover of this profile's writer, each with what it holds or links to.
    const std::vector<std::string> regular = {
        ".Other_D65.icm.huemaro-q7Zk2B",
        temporary + "q7Zk2Bx",
        temporary + "q7Zk2",
        temporary + "q7-k2B",
        name + ".huemaro-q7Zk2B",
        name + ".bak",
        name + ".q7Zk2B",
        name + ".backup",
        name + ".before",
        name + ".mycopy",
        name + ".orig01",
        name + ".201212",
        "." + name + ".backup",
        "." + name + ".q7Zk2B",
        "." + name,
    };
    for (const std::string& kept : regular)
        std::ofstream(folder / kept) << kept;
    // Entries named exactly like temporaries but not regular files of their own: a symlink, a
    // second hard link, a directory and a FIFO. All of them must survive the save.
    fs::create_symlink(folder / "elsewhere", folder / (temporary + "L1nk2B"));
    fs::create_hard_link(folder / "second name", folder / (temporary + "H4rd2B"));
    fs::create_directory(folder / (temporary + "D1r2zB"));
    ASSERT_EQ(::mkfifo((folder / (temporary + "F1f02B")).c_str(), 0600), 0);
    // When run as root, a temporary owned by uid 65534 is added too, and it must also survive.
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        std::ofstream(folder / (temporary + "N0b0dy")) << "nobody's";
        ASSERT_EQ(::chown((folder / (temporary + "N0b0dy")).c_str(), 65534, 65534), 0);
    }

    ASSERT_EQ(save(path), 0);
    // symlink_status is used so that even a dangling link at the leftover's name would count as
    // still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(leftover)));
    for (const std::string& kept : regular)
        EXPECT_EQ(readFile(folder / kept), kept);
    EXPECT_TRUE(fs::is_symlink(folder / (temporary + "L1nk2B")));
    EXPECT_EQ(readFile(folder / "elsewhere"), "elsewhere");
    // A link count of two shows that the hard-linked name shaped like a temporary was not
    // unlinked.
    EXPECT_EQ(fs::hard_link_count(folder / "second name"), 2u);
    EXPECT_TRUE(fs::is_directory(folder / (temporary + "D1r2zB")));
    EXPECT_TRUE(fs::is_fifo(folder / (temporary + "F1f02B")));
    if (asRoot) {
        EXPECT_EQ(readFile(folder / (temporary + "N0b0dy")), "nobody's");
    }
}

namespace {

struct Saved {
    // The 8-bit value 128 scaled by 257 is 32896 on the 16-bit scale that cmsEvalToneCurve16
    // takes.
    std::array<unsigned, 3> midGrey{}; // 'vcgt' at device value 128
    double blackY = 0.0;               // the profile's black, relative to its white
};

Saved readSaved(const fs::path& path)
{
    Saved saved;
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    auto** vcgt = static_cast<cmsToneCurve**>(cmsReadTag(profile, cmsSigVcgtTag));
    for (int c = 0; c < 3; ++c)
        saved.midGrey[c] = cmsEvalToneCurve16(vcgt[c], 128 * 257);
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    // Device black sent through a relative colorimetric transform gives the profile's black as a
    // fraction of its white.
    cmsHTRANSFORM t = cmsCreateTransform(profile, TYPE_RGB_DBL, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    const double black[3] = {0, 0, 0};
    cmsCIEXYZ out;
    cmsDoTransform(t, black, &out, 1);
    saved.blackY = out.Y;
    cmsDeleteTransform(t);
    cmsCloseProfile(xyz);
    cmsCloseProfile(profile);
    return saved;
}

} // namespace

TEST_F(BuildProfile, AmbientLightChangesTheProfileOnlyThroughCiecam02OrFlare)
{
    Measured m;
    ASSERT_EQ(round(m), 0);
    ASSERT_EQ(round(m), 0);
    // Applies the ambient level and the CIECAM02 switch, rebuilds from the same patches, saves
    // under the given name and reads the result back.
    auto buildWith = [&](double lux, int ciecam02, const char* name) {
        CVProfileDisplayParamsSetAmbient(params, lux, nullptr);
        CVProfileDisplayParamsSetUseCIECAM02(params, ciecam02, nullptr);
        EXPECT_EQ(CVDisplayProfileObjectModifyParameters(object, params), 0);
        EXPECT_EQ(CVDiplayProfileObjectBuildProfile(object), 0);
        EXPECT_EQ(save(folder / name), 0);
        return readSaved(folder / name);
    };
    const Saved plainDark = buildWith(0.0, 0, "a.icc");
    const Saved plainBright = buildWith(500.0, 0, "b.icc");
    // Without CIECAM02 and without flare, 0 and 500 lux must give identical curves and the same
    // black.
    EXPECT_EQ(plainDark.midGrey, plainBright.midGrey);
    EXPECT_DOUBLE_EQ(plainDark.blackY, plainBright.blackY);

    // A dark room needs a steeper tone curve for the same look: lower mid greys.
    const Saved camDark = buildWith(0.0, 1, "c.icc");
    const Saved camBright = buildWith(500.0, 1, "d.icc");
    for (int c = 0; c < 3; ++c)
        EXPECT_LT(camDark.midGrey[c], camBright.midGrey[c]) << c;

    // Light the room reflects off the screen raises black with the ambient level.
    const double reflected[3] = {0.19, 0.2, 0.17};
    CVColorRef flare = CVColorCreate(reflected, 3, CV_COLORSPACE_XYZ, nullptr);
    // A single flare reading taken at 100 lux; the builds that follow at 100 and 400 lux use it.
    ASSERT_EQ(CVDiplayProfileObjectAddFlareMeasurements(object, &flare, 1, 100.0), 0);
    const Saved flare100 = buildWith(100.0, 0, "e.icc");
    const Saved flare400 = buildWith(400.0, 0, "f.icc");
    EXPECT_GT(flare100.blackY, plainDark.blackY);
    EXPECT_GT(flare400.blackY, flare100.blackY);
    // A flare reading taken at 0 lux is refused with CV_ERR_BAD_ARGUMENT.
    EXPECT_EQ(CVDiplayProfileObjectAddFlareMeasurements(object, &flare, 1, 0.0), CV_ERR_BAD_ARGUMENT);
    CVColorRelease(flare);
}

TEST_F(BuildProfile, RoundTwoRereadsTheCalibratedWhiteAndSpendsTheRestOnGreysWithinTheBudget)
{
    Measured m;
    ASSERT_EQ(round(m), 0);
    // Only the second round's patches, from index first onward, are counted.
    const std::size_t first = m.targets.size();
    ASSERT_EQ(round(m), 0);
    ASSERT_EQ(m.targets.size(), 173u);
    // Counts how often each device value appears in the second round; std::array's ordering lets
    // it serve as the map key.
    std::map<std::array<double, 3>, int> counts;
    for (std::size_t i = first; i < m.targets.size(); ++i) {
        std::array<double, 3> rgb{};
        CVColorGetCoordinates(m.targets[i], rgb.data(), 3, nullptr);
        ++counts[rgb];
    }
    // The calibrated white: one device value read over and over (its noise is the white point's error).
    const auto white = std::max_element(counts.begin(), counts.end(),
                                        [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_GE(white->second, 20);
    EXPECT_EQ(*std::max_element(white->first.begin(), white->first.end()), 255.0);
    // The rest: greys from black up, each read once.
    EXPECT_EQ(counts.count({0, 0, 0}), 1u);
    EXPECT_GE(counts.size(), 40u);
}
