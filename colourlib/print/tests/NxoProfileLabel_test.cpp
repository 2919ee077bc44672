#include "foundation/NxoFileSpec.h"
#include "print/NxoProfileLabel.h"
#include "profiles/NxoProfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path scratchFolder()
{
    const fs::path folder = fs::path(testing::TempDir()) / "profile_label";
    // create_directories does not fail when the folder already exists, so every call can run it.
    fs::create_directories(folder);
    return folder;
}

void writeProfile(const fs::path& path, std::uint32_t colourSpace)
{
    NxoProfile* profile = nullptr;
    ASSERT_EQ(nxoNewProfile(&profile, nullptr), nxoNoErr);
    nxoSetProfileColorSpace(profile, colourSpace);
    NxoFileSpec spec;
    ASSERT_EQ(nxoFileSpecFromPath(&spec, path.c_str()), nxoNoErr);
    EXPECT_EQ(nxoWriteProfile(profile, &spec), nxoNoErr);
    nxoFreeProfile(profile);
}

TEST(NxoProfileLabel, FileNameAndColourSpace)
{
    const struct {
        const char* name;
        std::uint32_t space;
        const char* label;
    } cases[] = {
        {"Press proof.icc", nxoSig('C', 'M', 'Y', 'K'), "Press proof.icc (CMYK)"},
        {"office.icm", nxoSig('R', 'G', 'B', ' '), "office.icm (RGB )"},
    };
    for (const auto& c : cases) {
        const fs::path path = scratchFolder() / c.name;
        writeProfile(path, c.space);
        std::string text;
        std::int32_t space = 0;
        // The signature is shown as its raw characters, so 'R','G','B',' ' keeps its trailing
        // space: "office.icm (RGB )".
        EXPECT_EQ(nxoProfileLabel(path.c_str(), &text, &space), nxoNoErr);
        EXPECT_EQ(text, c.label);
        EXPECT_EQ(space, std::int32_t(c.space));
    }
}

TEST(NxoProfileLabel, WhatCannotBeOpenedLeavesQuestionMarks)
{
    const fs::path garbage = scratchFolder() / "notes.icc";
    std::ofstream(garbage) << "not a profile at all, just some text that is long enough to hold a header";
    const std::string tooLong(2000, 'a');
    // The three cases are a missing file, a file holding plain text instead of a profile, and a
    // bare 2000-character path.
    for (const std::string& path : {(scratchFolder() / "missing.icc").string(), garbage.string(), tooLong}) {
        std::string text = "old";
        std::int32_t space = 7;
        EXPECT_NE(nxoProfileLabel(path.c_str(), &text, &space), nxoNoErr) << path;
        EXPECT_EQ(text, "???");
        EXPECT_EQ(space, -1);
    }
    std::int32_t space = 7;
    // Even with a null path and null text, the space output is still set to -1.
    EXPECT_EQ(nxoProfileLabel(nullptr, nullptr, &space), nxoErrBadArgument);
    EXPECT_EQ(space, -1);
}

} // namespace
