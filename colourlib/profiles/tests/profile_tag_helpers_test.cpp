// The Lab identity profile in the library's data folder, the viewing
// condition of 'Pmtr' in both text forms, and the small conversions.
#include "colour/NxoStandardIlluminants.h"
#include "foundation/NxoMemory.h"
#include "foundation/NxoParamText.h"
#include "foundation/NxoParamValues.h"
#include "profiles/NxoLabProfile.h"
#include "profiles/NxoPixelEncodings.h"
#include "profiles/NxoProfileConversions.h"
#include "profiles/NxoProfileTags.h"
#include "profiles/NxoTransform.h"
#include "profiles/NxoTransformApply.h"
#include "profiles/NxoViewingConditionTag.h"
#include "profiles/tests/lcms_oracle_testutil.h"
#include "profiles/tests/real_profiles_testutil.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t lab = nxoSig('L', 'a', 'b', ' ');

struct ProfileDeleter {
    void operator()(NxoProfile* p) const { nxoFreeProfile(p); }
};
using ProfilePtr = std::unique_ptr<NxoProfile, ProfileDeleter>;

std::string dataFolderPath()
{
    return std::string(std::getenv("XDG_DATA_HOME")) + "/Calvora/ColourLibrary/Lab-Profile.icc";
}

// Checks that the made profile is an abstract ('spac') version 2.4 profile, and that both
// LittleCMS and this library map 500 random Lab colours back to themselves within a CIEDE2000
// difference of 0.02.
TEST(LabProfile, MapsLabToItselfInBothEngines)
{
    // The buffer gets the full path of the made file, which must equal the path under
    // XDG_DATA_HOME that dataFolderPath builds.
    char path[nxoLabProfilePathSize];
    ASSERT_EQ(nxoMakeLabProfile(path), 0);
    EXPECT_EQ(std::string(path), dataFolderPath());
    OpenedProfile profile(path);
    ASSERT_NE(profile.ours, nullptr);
    ASSERT_NE(profile.lcms, nullptr);
    EXPECT_EQ(nxoProfileDeviceClass(profile.ours), nxoSig('s', 'p', 'a', 'c'));
    EXPECT_EQ(nxoProfileVersion(profile.ours), 0x02400000u);

    // The destination is LittleCMS's built-in Lab profile, so the oracle's output is plain Lab and
    // compares directly with its input.
    cmsHPROFILE labProfile = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM oracle = cmsCreateTransform(profile.lcms, TYPE_Lab_DBL, labProfile, TYPE_Lab_DBL,
                                              INTENT_RELATIVE_COLORIMETRIC, lcmsExact);
    ASSERT_NE(oracle, nullptr);
    // 1 is the ICC number for relative colorimetric, the same intent the oracle uses, so both
    // engines are asked for the same mapping.
    const std::int16_t intent = 1;
    NxoProfile* chain[1] = {profile.ours};
    NxoTransform* t = nxoCreateTransform();
    ASSERT_EQ(nxoBuildTransform(t, 0, 0, 1, chain, &intent), nxoNoErr);
    // A fixed seed gives the same 500 samples on every run; L spans 0 to 100 and a and b each span
    // -127 to 127.
    std::mt19937 random(500);
    std::uniform_real_distribution<double> lightness(0.0, 100.0), chroma(-127.0, 127.0);
    DeltaStats ours, theirs;
    for (int s = 0; s < 500; ++s) {
        const cmsCIELab in{lightness(random), chroma(random), chroma(random)};
        cmsCIELab out{};
        cmsDoTransform(oracle, &in, &out, 1);
        theirs.add(ciede2000(in, out));
        const double values[3] = {in.L, in.a, in.b};
        std::uint16_t words[3], result[3];
        // Our side encodes to the engine's 16-bit words, translates, then decodes, so its measured
        // error includes the 16-bit encoding round trip that the double-precision oracle avoids.
        nxoEncodeEngineColor16(lab, values, words);
        ASSERT_EQ(nxoTranslatePixel(words, result, t, 2), nxoNoErr);
        double back[3];
        nxoDecodeEngineColor16(lab, result, back);
        ours.add(ciede2000(in, {back[0], back[1], back[2]}));
    }
    EXPECT_LE(theirs.worst, 0.02);
    EXPECT_LE(ours.worst, 0.02);
    nxoDeleteTransform(t);
    cmsDeleteTransform(oracle);
    cmsCloseProfile(labProfile);
}

// On a failed stat this records a test failure but still returns the zeroed struct, so later
// comparisons fail instead of reading garbage.
struct stat statOf(const std::string& path)
{
    struct stat s {};
    EXPECT_EQ(::stat(path.c_str(), &s), 0);
    return s;
}

// A second call must find the valid profile and leave it alone, with the same inode and
// modification nanoseconds. A text file or another ICC profile under that name must then be
// detected as not Lab and rewritten.
TEST(LabProfile, MadeOnceAndAForeignFileReplaced)
{
    char path[nxoLabProfilePathSize];
    ASSERT_EQ(nxoMakeLabProfile(path), 0);
    const struct stat first = statOf(path);
    char again[nxoLabProfilePathSize];
    ASSERT_EQ(nxoMakeLabProfile(again), 0);
    EXPECT_STREQ(again, path);
    const struct stat second = statOf(path);
    EXPECT_EQ(second.st_ino, first.st_ino); // not written again
    EXPECT_EQ(second.st_mtim.tv_nsec, first.st_mtim.tv_nsec);

    // Something else under that name: a text file, then another profile.
    for (const std::string& foreign : {std::string("not a profile"), std::string("sRGB")}) {
        if (foreign == "sRGB") {
            // Copies the sRGB profile that colord installs, byte for byte, over the Lab profile's
            // path.
            std::ifstream in("/usr/share/color/icc/colord/sRGB.icc", std::ios::binary);
            std::ofstream(path, std::ios::binary) << in.rdbuf();
        } else {
            std::ofstream(path) << foreign;
        }
        // The check has to reject the foreign file first, so that the 1 after the rebuild proves
        // the file was really rewritten.
        ASSERT_EQ(nxoIsLabProfile(path), 0) << foreign;
        ASSERT_EQ(nxoMakeLabProfile(again), 0);
        EXPECT_EQ(nxoIsLabProfile(path), 1) << foreign;
    }
}

// A null buffer gives nxoErrBadArgument, and a data folder root that is an ordinary file gives
// nxoErrOSFailed.
TEST(LabProfile, RefusalsAndAnUnusableDataFolder)
{
    EXPECT_EQ(nxoMakeLabProfile(nullptr), nxoErrBadArgument);
    // The data folder's place is taken by a file: nothing can be made.
    const std::string blocker = scratchPath("blocker");
    std::ofstream(blocker) << "x";
    // The variable is saved and then restored with only EXPECTs in between, so the restore always
    // runs and later tests see the real data folder.
    const std::string saved = std::getenv("XDG_DATA_HOME");
    ::setenv("XDG_DATA_HOME", blocker.c_str(), 1);
    char path[nxoLabProfilePathSize] = "";
    EXPECT_EQ(nxoMakeLabProfile(path), nxoErrOSFailed);
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

// Makes an empty printer ('prtr') profile with CMYK device space and Lab PCS. A null text adds no
// 'Pmtr' tag, and the cases use that as the no-tag input.
ProfilePtr profileWithPmtr(const char* text)
{
    NxoProfile* p = nullptr;
    EXPECT_EQ(nxoCreateProfile(&p, nullptr, 0, nxoSig('p', 'r', 't', 'r'), nxoSig('C', 'M', 'Y', 'K'), lab, 0, 0), 0);
    if (text != nullptr) {
        EXPECT_EQ(nxoSetProfileText(p, nxoPmtrSignature, text), 0);
    }
    return ProfilePtr(p);
}

// Compares exactly 36 values with one row of the standard illuminant table, using exact equality,
// so even a last-bit difference fails.
bool isSpectrum(const double* spectrum, int illuminant)
{
    return std::equal(spectrum, spectrum + 36, nxoStandardIlluminantSpectra[illuminant]);
}

// Token form: only the single token after "ViewingCondition:", bare or quoted, is looked up. A
// known name fills spectrum with that table row and copies the name. A missing key, an unknown
// token such as D75 (the following A is not tried), empty text or no tag all still return 0, give
// row 0 and leave name as it was.
TEST(ViewingCondition, TokenTexts)
{
    const struct {
        const char* text;
        int illuminant;
        const char* name;
    } cases[] = {
        {"ProfilingLib 2.1 ViewingCondition: \"F11 (TL84)\" Paper: x", 6, "F11 (TL84)"},
        {"ProfilingLib ViewingCondition: D65", 1, "D65"},
        {"ProfilingLib ViewingCondition: \"F2 (CWF)\"", 5, "F2 (CWF)"},
        {"ProfilingLib ViewingCondition: C", 4, "C"},
        {"ProfilingLib ViewingCondition: D75 A", 0, "unchanged"}, // the token after the key only
        {"ProfilingLib A", 0, "unchanged"},
        {"ProfilingLib ViewingCondition:", 0, "unchanged"},
        {"", 0, "unchanged"},
        {nullptr, 0, "unchanged"},
    };
    for (const auto& k : cases) {
        ProfilePtr p = profileWithPmtr(k.text);
        double spectrum[36] = {};
        // Name starts as "unchanged" and spectrum starts zeroed, so a case that writes neither
        // output is visible.
        char name[nxoViewingConditionNameSize] = "unchanged";
        EXPECT_EQ(nxoProfileViewingCondition(p.get(), spectrum, name), 0);
        EXPECT_TRUE(isSpectrum(spectrum, k.illuminant)) << (k.text ? k.text : "no tag");
        EXPECT_STREQ(name, k.name);
    }
}

// "ViewingCondition = ..." with count numbers 40, 41, ... as the parameter
// text writes such a list.
std::string spectrumText(int count)
{
    // Writes 40, 41, ... through the real parameter writer so the tag holds that writer's exact
    // list syntax; count 36 gives 40 through 75.
    NxoParamTree* tree = nxoParamTreeNew();
    std::vector<double> values;
    for (int i = 0; i < count; ++i)
        values.push_back(40 + i);
    EXPECT_EQ(nxoParamSetDoubleList(tree, "ViewingCondition", values.data(), count, 0), 0);
    char* block = nullptr;
    EXPECT_EQ(nxoParamTreeWriteText(tree, &block), 0);
    std::string text = block;
    // The writer's block is copied into the std::string and then released with the library's own
    // free function.
    nxoFreePtr(block);
    nxoParamTreeDispose(tree, 1);
    return text;
}

// Parameter form: a list of exactly 36 numbers becomes the spectrum, while 35 numbers leave row 0.
// ViewingConditionName is read quoted or bare, and an 80-character name is cut to 64. With a
// spectrum but no name, the name becomes "Unkown". Text in neither form changes nothing.
TEST(ViewingCondition, ParameterTexts)
{
    const std::string longName(80, 'n');
    const struct {
        std::string text;
        bool spectrumRead;
        std::string name;
    } cases[] = {
        {spectrumText(36) + "\nViewingConditionName = \"Booth\"\n", true, "Booth"},
        {spectrumText(36), true, "Unkown"},
        {spectrumText(35) + "\nViewingConditionName = Short\n", false, "Short"},
        {"ViewingConditionName = \"" + longName + "\"\n", false, longName.substr(0, 64)},
        {"ViewingCondition D50", false, "unchanged"}, // neither form
    };
    for (const auto& k : cases) {
        ProfilePtr p = profileWithPmtr(k.text.c_str());
        double spectrum[36] = {};
        char name[nxoViewingConditionNameSize] = "unchanged";
        EXPECT_EQ(nxoProfileViewingCondition(p.get(), spectrum, name), 0);
        if (k.spectrumRead) {
            // 40 and 75 are the first and last numbers that spectrumText(36) writes.
            EXPECT_EQ(spectrum[0], 40.0);
            EXPECT_EQ(spectrum[35], 75.0);
        } else {
            EXPECT_TRUE(isSpectrum(spectrum, 0)) << k.text;
        }
        EXPECT_EQ(std::string(name), k.name);
    }
    // The parameter form is read from 'text' tags only.
    ProfilePtr p = profileWithPmtr(nullptr);
    const std::string data = spectrumText(36);
    ASSERT_EQ(nxoSetProfileData(p.get(), nxoPmtrSignature, data.c_str(), static_cast<std::uint32_t>(data.size())), 0);
    double spectrum[36] = {};
    EXPECT_EQ(nxoProfileViewingCondition(p.get(), spectrum, nullptr), 0);
    EXPECT_TRUE(isSpectrum(spectrum, 0));
}

// A tree written into 'Pmtr' as text reads back into a fresh tree, and the viewing-condition
// reader takes the name from that same tag. A missing tag gives nxoErrTagAbsent, and a present tag
// that is not text ('wtpt' as XYZ) gives nxoErrNotFound.
TEST(ParamsText, RoundTripThroughATextTag)
{
    NxoParamTree* tree = nxoParamTreeNew();
    ASSERT_EQ(nxoParamSetText(tree, "ViewingConditionName", "Window"), 0);
    ASSERT_EQ(nxoParamSetDouble(tree, "Lux", 1250.5), 0);
    ProfilePtr p = profileWithPmtr(nullptr);
    ASSERT_EQ(nxoSetProfileParamsText(tree, p.get(), nxoPmtrSignature), 0);
    NxoParamTree* back = nxoParamTreeNew();
    ASSERT_EQ(nxoGetProfileParamsText(back, p.get(), nxoPmtrSignature), 0);
    EXPECT_STREQ(nxoParamGetText(back, "ViewingConditionName", ""), "Window");
    char name[nxoViewingConditionNameSize] = "";
    double spectrum[36];
    ASSERT_EQ(nxoProfileViewingCondition(p.get(), spectrum, name), 0);
    EXPECT_STREQ(name, "Window");
    EXPECT_EQ(nxoGetProfileParamsText(back, p.get(), nxoSig('c', 'p', 'r', 't')), nxoErrTagAbsent);
    ASSERT_EQ(nxoSetProfileXYZTag(p.get(), nxoSig('w', 't', 'p', 't'), 1, 2, 3), 0);
    EXPECT_EQ(nxoGetProfileParamsText(back, p.get(), nxoSig('w', 't', 'p', 't')), nxoErrNotFound);
    nxoParamTreeDispose(tree, 1);
    nxoParamTreeDispose(back, 1);
}

TEST(ProfileConversions, SpacesSpecsAndTexts)
{
    NxoFileSpec spec;
    // The colour space comes from the file's header: sRGB gives 'RGB '. Making a spec from a
    // missing path still succeeds, and asking that spec for its colour space gives 0xFFFFFFFF.
    ASSERT_EQ(nxoFileSpecFromPath(&spec, "/usr/share/color/icc/colord/sRGB.icc"), 0);
    EXPECT_EQ(nxoProfileFileColorSpace(&spec), nxoSig('R', 'G', 'B', ' '));
    ASSERT_EQ(nxoFileSpecFromPath(&spec, "/nonexistent.icc"), 0);
    EXPECT_EQ(nxoProfileFileColorSpace(&spec), 0xFFFFFFFFu);

    NxoFileSpec copy;
    // The 0x55 fill keeps the checks from passing on zeroed stack bytes, so they see only what the
    // copy wrote.
    std::memset(&copy, 0x55, sizeof copy);
    ASSERT_EQ(nxoCopyFileSpecCompact(&spec, &copy), 0);
    EXPECT_STREQ(copy.path, "/nonexistent.icc");
    char data[16] = "memory";
    // A memory spec refers to the caller's buffer, and its compact copy keeps the same data
    // pointer.
    ASSERT_EQ(nxoMemFileFromData(data, sizeof data, &spec), 0);
    ASSERT_EQ(nxoCopyFileSpecCompact(&spec, &copy), 0);
    EXPECT_TRUE(nxoFileSpecIsMemFile(&copy));
    EXPECT_EQ(copy.mem.data, static_cast<void*>(data));
    EXPECT_EQ(nxoCopyFileSpecCompact(nullptr, &copy), nxoErrBadArgument);

    char text[32];
    // These are s15.16 values: 0xF6D6/65536 ≈ 0.9642 prints as 0.96, 0x10000 as 1.00 and -0x18000
    // as -1.50, with two decimals each; 0x28000 is 2.5.
    const std::int32_t triple[3] = {0x0000F6D6, 0x00010000, -0x00018000};
    EXPECT_STREQ(nxoFormatS15Triple(triple, text, sizeof text), "0.96 1.00 -1.50");
    EXPECT_STREQ(nxoFormatS15(0x00028000, text, sizeof text), "2.50");
    // Trailing spaces are dropped, so 'Lab ' prints as "Lab" while "mntr" is unchanged.
    EXPECT_STREQ(nxoProfileSignatureText(lab, text), "Lab");
    EXPECT_STREQ(nxoProfileSignatureText(nxoSig('m', 'n', 't', 'r'), text), "mntr");
}

} // namespace
