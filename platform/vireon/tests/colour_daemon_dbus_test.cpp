// Installing a profile also makes it the display's default with the desktop's
// colour daemon, served here by tests/mock_colord.py on the test's private
// system bus; a daemon that refuses a step leaves nothing of ours registered,
// and the installation itself stands either way.
#include "core/md5.h"
#include "install/colour_daemon_registration.h"
#include "mock_colord.h"
#include "test_support.h"
#include "vireon/display_backend.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdio>
#include <sys/stat.h>

using namespace test;
using nlohmann::json;

namespace {

// Every line the engine logs is kept here through keepLogLine; SetUp clears the list and installs
// the handler for each test.
std::vector<std::string> logged;
void keepLogLine(void*, int, const char* text)
{
    logged.emplace_back(text);
}

class ColourDaemonRegistration : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own directory. Data and config homes point inside it, so
        // installedPath and the daemon's state stay private to that test.
        const std::string base = runtimePath(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ::mkdir(base.c_str(), 0700);
        ::setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
        ::setenv("HUEMARO_SIMULATION", (kSimulations + "two-displays.json").c_str(), 1);
        stateFile = base + "/colord.json";
        logged.clear();
        CVSetLogHandler(keepLogLine, nullptr);
    }
    void TearDown() override
    {
        // The daemon is stopped before the log handler is removed, so any lines logged while it
        // shuts down are still captured.
        daemon.stop();
        CVSetLogHandler(nullptr, nullptr);
        ::unsetenv("HUEMARO_SIMULATION");
    }

    json state() const { return daemon.state(); }

    int installOn(const std::string& path, int display)
    {
        // Starts at -1, so a call that never sets the error shows up as a failure.
        int error = -1;
        EngineString p(path);
        CVInstallActivateDisplayProfile(p.ref, display, &error);
        return error;
    }
    static std::string installedPath(const std::string& name)
    {
        // Matches the icc folder under the XDG_DATA_HOME that SetUp set.
        return std::string(std::getenv("XDG_DATA_HOME")) + "/icc/" + name;
    }
    static vireon::DisplayDescription display(int index)
    {
        std::string message;
        auto backend = vireon::openDisplayBackend(message);
        // at() throws on an index the backend does not list.
        return backend->displays().at(static_cast<size_t>(index));
    }
    static bool loggedContaining(const std::string& text)
    {
        for (const std::string& line : logged)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::string stateFile;
    MockColord daemon;
};

// What the engine's profiles carry (a CxF3 document in the private tag).
std::string builtProfile(const std::string& name, double scale)
{
    // Red and green are scaled and blue is left at 1.0. The returned string is the path of the new
    // profile.
    return makeDisplayProfile(name, scaledCurves(scale, scale, 1.0), {{L"CreatorApp", L"HuemaroBellun"}},
                              "<cxf>measured</cxf>");
}

std::map<std::string, std::string> metadataOf(const std::string& path)
{
    std::map<std::string, std::string> entries;
    int error = -1;
    CVProfileRef profile = CVProfileFromPathCreate(EngineString(path).ref, &error);
    EXPECT_EQ(error, 0) << path;
    CVNameValueMapRef map = CVProfileGetMetaDataMap(profile, &error);
    int count = 0;
    // With no map, count stays 0, so the loop is skipped and only the profile is released.
    CVUniStringRef* names = map ? CVNameValueMapGetNames(map, &count, &error) : nullptr;
    for (int i = 0; i < count; ++i) {
        const std::string name = take(CVUniStringCopy(names[i]));
        entries[name] = take(CVNameValueMapGetValue(map, names[i], &error));
    }
    CVNameValueMapReleaseNames(names, count);
    if (map)
        CVNameValueMapRelease(map);
    CVProfileRelease(profile);
    return entries;
}

TEST_F(ColourDaemonRegistration, TheDisplaysDeviceGetsTheProfileAsItsDefault)
{
    ASSERT_NO_FATAL_FAILURE(daemon.start(stateFile));
    // Two of our profiles go on display 1 and a colord sample goes on display 0, which gives two
    // devices.
    ASSERT_EQ(installOn(builtProfile("first.icc", 0.9), 1), 0);
    ASSERT_EQ(installOn(builtProfile("second.icc", 0.8), 1), 0);
    // A profile of elsewhere is registered too, as it is.
    ASSERT_EQ(installOn(kColord + "Gamma5000K.icc", 0), 0);

    const vireon::DisplayDescription second = display(1);
    const json now = state();
    ASSERT_EQ(now["devices"].size(), 2u) << now.dump(1);
    const json* device = nullptr;
    for (const json& d : now["devices"])
        if (d["id"] == vireon::colourDaemonDeviceId(second))
            device = &d;
    ASSERT_NE(device, nullptr) << now.dump(1);
    EXPECT_EQ((*device)["properties"]["XRANDR_name"], second.outputName);
    EXPECT_EQ((*device)["properties"]["Kind"], "display");
    // The newest profile comes first as the device's default, then the older one.
    EXPECT_EQ((*device)["profiles"], json({installedPath("second.icc"), installedPath("first.icc")}));

    // Our profile carries the keys that tie it to the display, beside its creator.
    const auto meta = metadataOf(installedPath("second.icc"));
    EXPECT_EQ(meta.at("CreatorApp"), "HuemaroBellun");
    EXPECT_EQ(meta.at("MAPPING_device_id"), (*device)["id"]);
    EXPECT_EQ(meta.at("DATA_source"), "calib");
    EXPECT_EQ(meta.count("EDID_md5"), 0u) << "a simulated display has no EDID";
    EXPECT_EQ(readBytes(installedPath("Gamma5000K.icc")), readBytes(kColord + "Gamma5000K.icc"));

    // Installing an installed profile again makes it the default once more, and registers nothing twice.
    ASSERT_EQ(installOn(installedPath("first.icc"), 1), 0);
    for (const json& d : state()["devices"]) {
        if (d["id"] == (*device)["id"]) {
            EXPECT_EQ(d["profiles"], json({installedPath("first.icc"), installedPath("second.icc")}));
        }
    }
    EXPECT_EQ(state()["profiles"].size(), 3u);
}

TEST_F(ColourDaemonRegistration, ARefusedStepUndoesTheStepsBeforeItAndTheInstallationStands)
{
    // Each method in turn is refused by a newly started mock daemon.
    for (const char* refused :
         {"FindDeviceByProperty", "CreateDevice", "CreateProfile", "AddProfile", "MakeProfileDefault"}) {
        SCOPED_TRACE(refused);
        ASSERT_NO_FATAL_FAILURE(daemon.start(stateFile, {refused}));
        logged.clear();
        // The installation itself succeeds even though registration fails, and the log names the
        // refused method.
        ASSERT_EQ(installOn(builtProfile("refused.icc", 0.7), 0), 0);
        EXPECT_TRUE(loggedContaining(std::string(refused) + " refused")) << testing::PrintToString(logged);
        const json now = state();
        // Whatever steps ran before the refusal are undone, so no device or profile is left
        // registered.
        EXPECT_TRUE(now["devices"].empty()) << now.dump(1);
        EXPECT_TRUE(now["profiles"].empty()) << now.dump(1);
        int error = -1;
        EXPECT_EQ(take(CVGetActiveDisplayProfile(0, &error)), installedPath("refused.icc"));
        // Stopping here lets the next iteration start a daemon that refuses only its own method.
        daemon.stop();
    }
}

TEST_F(ColourDaemonRegistration, WithoutADaemonTheInstallationWorksAsBefore)
{
    // No daemon is started, yet the profile is installed, its curves are applied and DATA_source
    // is still written.
    ASSERT_EQ(installOn(builtProfile("alone.icc", 0.9), 0), 0);
    int error = -1;
    EXPECT_EQ(take(CVGetActiveDisplayProfile(0, &error)), installedPath("alone.icc"));
    EXPECT_EQ(displayCurves(0, error), scaledCurves(0.9, 0.9, 1.0));
    EXPECT_TRUE(loggedContaining("the profile is installed and active without the colour daemon"))
        << testing::PrintToString(logged);
    EXPECT_EQ(metadataOf(installedPath("alone.icc")).at("DATA_source"), "calib");
}

// The entries change the file, not what its header says (its creator, for one);
// a profile id is computed afresh, as LittleCMS computes it.
TEST_F(ColourDaemonRegistration, TheEntriesKeepTheProfilesHeaderAndRenewItsId)
{
    const std::string own = builtProfile("own-creator.icc", 0.9);
    std::string bytes = readBytes(own);
    // Bytes 80 to 83 are the header's creator field, which is set to HBLN here.
    bytes.replace(80, 4, "HBLN");
    writeBytes(own, bytes);
    ASSERT_EQ(installOn(own, 0), 0);
    const std::string installed = readBytes(installedPath("own-creator.icc"));
    ASSERT_NE(installed, bytes) << "the entries were not added";
    // Bytes 4 to 83 must match; the size in bytes 0 to 3 can grow as entries are added, and the id
    // from byte 84 is renewed.
    EXPECT_EQ(installed.substr(4, 80), bytes.substr(4, 80)) << "the header changed";

    const std::string source = builtProfile("with-id.icc", 0.8);
    cmsHPROFILE withId = cmsOpenProfileFromFile(source.c_str(), "r");
    ASSERT_NE(withId, nullptr);
    // Gives the source a computed MD5 id before installing, so the test can see that the id is
    // replaced.
    ASSERT_TRUE(cmsMD5computeID(withId));
    ASSERT_TRUE(cmsSaveProfileToFile(withId, (source + ".new").c_str()));
    cmsCloseProfile(withId);
    ASSERT_EQ(std::rename((source + ".new").c_str(), source.c_str()), 0);
    ASSERT_EQ(installOn(source, 1), 0);
    const std::string after = readBytes(installedPath("with-id.icc"));
    cmsHPROFILE reread = cmsOpenProfileFromMem(after.data(), static_cast<cmsUInt32Number>(after.size()));
    ASSERT_NE(reread, nullptr);
    cmsUInt8Number stored[16];
    cmsUInt8Number computed[16];
    // The stored id must equal the one LittleCMS computes afresh, and must differ from the
    // source's id in bytes 84 to 99.
    cmsGetHeaderProfileID(reread, stored);
    ASSERT_TRUE(cmsMD5computeID(reread));
    cmsGetHeaderProfileID(reread, computed);
    EXPECT_EQ(std::string(stored, stored + 16), std::string(computed, computed + 16));
    EXPECT_NE(std::string(stored, stored + 16), readBytes(source).substr(84, 16)) << "the old id stayed";
    cmsCloseProfile(reread);
}

TEST(ColourDaemonNames, DeviceIdsAndEdidChecksums)
{
    vireon::DisplayDescription display;
    display.outputName = "DP-1";
    // With only an output name, the id is "xrandr-" followed by that name.
    EXPECT_EQ(vireon::colourDaemonDeviceId(display), "xrandr-DP-1");
    display.hardwareId = "LVN2417";
    display.name = "Luveno L24";
    // Once a hardware id and a name are set, the expected id uses LVN from LVN2417 together with
    // the display name, and the serial number is added when known.
    EXPECT_EQ(vireon::colourDaemonDeviceId(display), "xrandr-LVN-Luveno L24");
    display.serialNumber = "A1B2";
    EXPECT_EQ(vireon::colourDaemonDeviceId(display), "xrandr-LVN-Luveno L24-A1B2");

    // RFC 1321's own examples, and one that needs a second padding block.
    const auto md5 = [](const std::string& text) {
        return vireon::md5Hex(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    };
    EXPECT_EQ(md5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(md5("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
              "57edf4a22be3c955ac49da2e2107b67a");
    // The first metadata entry is EDID_md5, the hex digest of the raw EDID bytes.
    display.edid = {1, 2, 3};
    EXPECT_EQ(vireon::colourDaemonMetadata(display).front(),
              std::make_pair(std::string("EDID_md5"), vireon::md5Hex(display.edid.data(), display.edid.size())));
}

} // namespace
