// The video LUT record and its builders, without any monitor.
#include "colour/NxoVideoLut.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

struct LutDeleter {
    void operator()(NxoVideoLut* lut) const { nxoDeleteVideoLut(lut); }
};
using LutPtr = std::unique_ptr<NxoVideoLut, LutDeleter>;

LutPtr newLut()
{
    LutPtr lut(nxoCreateVideoLut());
    EXPECT_NE(lut, nullptr);
    return lut;
}

TEST(NxoVideoLut, FreshLutHoldsTheIdentityRamp)
{
    LutPtr lut = newLut();
    EXPECT_EQ(nxoVideoLutByteSize(), 1540);
    EXPECT_EQ(nxoVideoLutSize(lut.get()), 256);
    EXPECT_EQ(nxoVideoLutValue(lut.get(), 0, 0), 0);
    EXPECT_EQ(nxoVideoLutValue(lut.get(), 1, 255), 65280);
    EXPECT_EQ(nxoVideoLutValue(lut.get(), 2, 128), 32768);
    // Outside the record: 0, and writes change nothing.
    EXPECT_EQ(nxoVideoLutValue(lut.get(), 3, 0), 0);
    EXPECT_EQ(nxoVideoLutValue(lut.get(), 0, 256), 0);
    EXPECT_EQ(nxoVideoLutValue(lut.get(), 0, -1), 0);
    EXPECT_EQ(nxoVideoLutValue(nullptr, 0, 0), 0);
    EXPECT_EQ(nxoVideoLutSize(nullptr), 0);
    const NxoVideoLut before = *lut;
    nxoSetVideoLutValue(lut.get(), -1, 5, 7);
    nxoSetVideoLutValue(lut.get(), 0, 256, 7);
    nxoSetVideoLutValue(nullptr, 0, 0, 7);
    EXPECT_EQ(std::memcmp(&before, lut.get(), sizeof before), 0);
    nxoSetVideoLutValue(lut.get(), 2, 5, 7);
    EXPECT_EQ(lut->words[512 + 5], 7);
    nxoDeleteVideoLut(nullptr);
}

TEST(NxoVideoLut, WholeArrayAccess)
{
    LutPtr lut = newLut();
    std::vector<std::uint16_t> words(768);
    for (int i = 0; i < 768; ++i)
        words[i] = static_cast<std::uint16_t>(i * 85);
    ASSERT_EQ(nxoSetVideoLutValues(lut.get(), words.data(), 768), nxoNoErr);
    EXPECT_EQ(nxoVideoLutSize(lut.get()), 256);
    std::vector<std::uint16_t> back(768, 1);
    ASSERT_EQ(nxoGetVideoLutValues(lut.get(), back.data()), nxoNoErr);
    EXPECT_EQ(back, words);

    // 767 words: count 255, and the last blue word keeps its old value.
    LutPtr short767 = newLut();
    std::vector<std::uint16_t> ones(767, 1);
    ASSERT_EQ(nxoSetVideoLutValues(short767.get(), ones.data(), 767), nxoNoErr);
    EXPECT_EQ(nxoVideoLutSize(short767.get()), 255);
    EXPECT_EQ(short767->words[767], 65280);
    // Entries are addressed by the new count: channel 1 starts at word 255.
    EXPECT_EQ(nxoVideoLutValue(short767.get(), 1, 0), 1);
    EXPECT_EQ(nxoVideoLutValue(short767.get(), 2, 255), 0);
}

TEST(NxoVideoLut, WordCountsBeyondTheRecordAreRefused)
{
    LutPtr lut = newLut();
    const NxoVideoLut before = *lut;
    std::vector<std::uint16_t> words(1024, 9);
    EXPECT_EQ(nxoSetVideoLutValues(lut.get(), words.data(), 769), nxoErrBadArgument);
    EXPECT_EQ(nxoSetVideoLutValues(lut.get(), words.data(), -3), nxoErrBadArgument);
    EXPECT_EQ(nxoSetVideoLutValues(lut.get(), nullptr, 3), nxoErrBadArgument);
    EXPECT_EQ(std::memcmp(&before, lut.get(), sizeof before), 0);
    EXPECT_EQ(nxoSetVideoLutValues(nullptr, words.data(), 3), nxoErrBadArgument);
    EXPECT_EQ(nxoGetVideoLutValues(nullptr, words.data()), nxoErrBadArgument);
}

TEST(NxoVideoLut, NoWordsEmptyTheLutWithoutTouchingTheArray)
{
    // Zero words need no array: nothing may be read from (or written to) a null one.
    LutPtr lut = newLut();
    ASSERT_EQ(nxoSetVideoLutValues(lut.get(), nullptr, 0), nxoNoErr);
    EXPECT_EQ(nxoVideoLutSize(lut.get()), 0);
    EXPECT_EQ(lut->words[0], 0);
    EXPECT_EQ(lut->words[767], 65280);
    std::vector<std::uint16_t> back(3, 7);
    ASSERT_EQ(nxoGetVideoLutValues(lut.get(), back.data()), nxoNoErr);
    EXPECT_EQ(back, std::vector<std::uint16_t>(3, 7));
}

TEST(NxoVideoLut, BuildFromLevelsAndGamma)
{
    LutPtr lut = newLut();
    ASSERT_EQ(nxoBuildVideoLut(lut.get(), 0, 0, 0, 255, 255, 255, 1, 1, 1), nxoNoErr);
    for (int i = 0; i < 768; ++i)
        ASSERT_EQ(lut->words[i], (i % 256) * 257) << i;

    ASSERT_EQ(nxoBuildVideoLut(lut.get(), 255, 255, 255, 255, 255, 255, 2.2, 1, 0.5), nxoNoErr);
    for (int i = 0; i < 768; ++i)
        ASSERT_EQ(lut->words[i], 65535) << i;

    ASSERT_EQ(nxoBuildVideoLut(lut.get(), 63.75, 0, 0, 255, 255, 255, 1, 2, 1), nxoNoErr);
    EXPECT_EQ(lut->words[0], 16384);
    EXPECT_EQ(lut->words[255], 65535);
    // Green with gamma 2 at the middle entry: (128/255)^2 of full scale.
    EXPECT_EQ(lut->words[256 + 128], static_cast<int>(128.0 * 128.0 / 255.0 / 255.0 * 65535.0 + 0.5));
    EXPECT_EQ(nxoVideoLutSize(lut.get()), 256);
    EXPECT_EQ(nxoBuildVideoLut(nullptr, 0, 0, 0, 255, 255, 255, 1, 1, 1), nxoErrBadArgument);
    EXPECT_EQ(nxoVideoLutUnsupported(), nxoErrNotSupported);
}

} // namespace
