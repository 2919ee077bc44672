// Every ICC profile installed by the system's free profile packages opens,
// loads, saves and reopens with identical tag bytes, and LittleCMS reads the
// saved file.
#include "profiles/NxoProfile.h"
#include "profiles/tests/real_profiles_testutil.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Copies each tag's bytes in directory order, so the comparison still works after the profile that
// owned them is freed.
std::vector<std::vector<std::uint8_t>> tagBytes(NxoProfile* profile)
{
    std::vector<std::vector<std::uint8_t>> tags;
    for (int i = 0; i < profile->state.tagCount; ++i) {
        const std::uint8_t* data = profile->state.data[i];
        tags.emplace_back(data, data + profile->state.tags[i].size);
    }
    return tags;
}

class RealProfiles : public ::testing::TestWithParam<std::string> {};

// The installed file is never written: the profile is saved over a scratch copy, and after
// reopening the copy its tag bytes, signature order and header size must match the file. LittleCMS
// must then read every tag in the copy that it can read in the original.
TEST_P(RealProfiles, OpensSavesAndReopensWithIdenticalTags)
{
    const std::string source = GetParam();
    NxoFileSpec spec;
    ASSERT_EQ(nxoFileSpecFromPath(&spec, source.c_str()), nxoNoErr);
    NxoProfile* profile = nullptr;
    ASSERT_EQ(nxoOpenProfile(&profile, &spec), nxoNoErr);
    ASSERT_EQ(nxoLoadAllProfileTags(profile), nxoNoErr);
    const auto before = tagBytes(profile);
    std::vector<std::uint32_t> signatures;
    for (int i = 0; i < profile->state.tagCount; ++i)
        signatures.push_back(profile->state.tags[i].signature);

    // Saved over a copy of its own file: the handle's specification is the copy.
    const std::string copy = scratchPath(std::filesystem::path(source).filename().string());
    // Overwriting lets repeated runs reuse the same scratch name.
    std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing);
    NxoFileSpec copySpec;
    ASSERT_EQ(nxoFileSpecFromPath(&copySpec, copy.c_str()), nxoNoErr);
    ASSERT_EQ(nxoSetProfileFileSpec(profile, &copySpec), nxoNoErr);
    ASSERT_EQ(nxoSaveProfile(profile), nxoNoErr);
    nxoFreeProfile(profile);

    NxoProfile* reopened = nullptr;
    ASSERT_EQ(nxoOpenProfile(&reopened, &copySpec), nxoNoErr);
    ASSERT_EQ(nxoLoadAllProfileTags(reopened), nxoNoErr);
    EXPECT_EQ(tagBytes(reopened), before);
    ASSERT_EQ(static_cast<std::size_t>(reopened->state.tagCount), signatures.size());
    for (int i = 0; i < reopened->state.tagCount; ++i)
        EXPECT_EQ(reopened->state.tags[i].signature, signatures[i]);
    EXPECT_EQ(reopened->state.header.size, std::filesystem::file_size(copy));
    nxoFreeProfile(reopened);

    cmsHPROFILE lcms = cmsOpenProfileFromFile(copy.c_str(), "r");
    ASSERT_NE(lcms, nullptr);
    cmsHPROFILE original = cmsOpenProfileFromFile(source.c_str(), "r");
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(cmsGetTagCount(lcms), cmsGetTagCount(original));
    for (cmsInt32Number i = 0; i < cmsGetTagCount(original); ++i) {
        const cmsTagSignature sig = cmsGetTagSignature(original, static_cast<cmsUInt32Number>(i));
        EXPECT_EQ(cmsReadTag(original, sig) != nullptr, cmsReadTag(lcms, sig) != nullptr) << "tag " << std::hex << sig;
    }
    cmsCloseProfile(original);
    cmsCloseProfile(lcms);
    // The scratch copy is removed only when every assertion has passed, since a failed ASSERT
    // returns before this point.
    std::remove(copy.c_str());
}

// One test per profile found on the system, named by profileTestName.
INSTANTIATE_TEST_SUITE_P(Installed, RealProfiles, ::testing::ValuesIn(installedProfiles()), profileTestName);

} // namespace
