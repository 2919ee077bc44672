// Matrix/TRC runs on processors with AVX2 take it for all but a run's last
// pixels: both paths give the same bytes and words, whatever the run's
// length, strides and pixels.
#include "profiles/NxoMatrixShaperRun.h"
#include "profiles/NxoProfile.h"
#include "profiles/NxoRunGrid.h"
#include "profiles/NxoTransform.h"
#include "profiles/NxoTransformApply.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string icc = "/usr/share/color/icc/";

struct Case {
    std::string source;
    std::string destination;
    std::int16_t intent;
};

// The transform's matrix/TRC run, made by its first long run.
struct Made {
    NxoTransform* transform = nullptr;
    const NxoMatrixShaperRun* run = nullptr;
};

Made makeRun(const Case& c)
{
    NxoFileSpec specs[2];
    nxoFileSpecFromPath(&specs[0], c.source.c_str());
    nxoFileSpecFromPath(&specs[1], c.destination.c_str());
    const std::int16_t intents[2] = {c.intent, c.intent};
    Made made;
    made.transform = nxoCreateTransform();
    if (nxoBuildTransformFromFiles(made.transform, 0, 0, 2, specs, intents) != nxoNoErr)
        return made;
    std::vector<std::uint16_t> words(3 * nxoRunGridSampleRun);
    std::vector<std::uint16_t> out(words.size());
    nxoTranslatePixels(made.transform, nullptr, words.data(), out.data(), nxoRunGridSampleRun, 3, 3, 0, 0, 2);
    if (made.transform->runGrid != nullptr)
        made.run = made.transform->runGrid->matrixShaper.get();
    return made;
}

// Random pixels of a width, the stride's extra channels included.
template <typename Word>
std::vector<Word> randomPixels(std::size_t count, std::size_t stride)
{
    std::mt19937 random(5);
    std::vector<Word> v(count * stride);
    for (Word& w : v)
        w = static_cast<Word>(random() >> (32 - 8 * sizeof(Word)));
    return v;
}

// Runs of every length up to 40 (a wide block, a part of one, the last
// pixel alone) and a long one, packed and with an extra channel both ways,
// through either path; what the run leaves (extra channels) stays.
template <typename Word, typename Apply>
void expectSamePaths(const Apply& apply)
{
    for (const std::size_t stride : {std::size_t{3}, std::size_t{4}}) {
        std::vector<std::size_t> lengths;
        for (std::size_t n = 1; n <= 40; ++n)
            lengths.push_back(n);
        lengths.push_back(4099);
        for (const std::size_t n : lengths) {
            const std::vector<Word> in = randomPixels<Word>(n, stride);
            std::vector<Word> wide(in.size(), Word{7});
            std::vector<Word> narrow(in.size(), Word{7});
            nxoMatrixShaperRunAllowAvx2(true);
            apply(in.data(), stride, wide.data(), n);
            nxoMatrixShaperRunAllowAvx2(false);
            apply(in.data(), stride, narrow.data(), n);
            nxoMatrixShaperRunAllowAvx2(true);
            ASSERT_EQ(wide, narrow) << n << " pixels, stride " << stride;
        }
    }
}

// Pairs whose 8-bit runs are exact (nothing acts between the bodies) and
// inexact (absolute intent; log-encoded curves at perceptual intent).
TEST(MatrixShaperRun, WideAndNarrowPathsGiveTheSameWords)
{
    const Case cases[] = {
        {icc + "colord/sRGB.icc", icc + "colord/AdobeRGB1998.icc", 1},
        {icc + "colord/ProPhotoRGB.icc", icc + "colord/sRGB.icc", 1},
        {icc + "colord/sRGB.icc", icc + "colord/AdobeRGB1998.icc", 3},
        {icc + "CineonLog_M.icc", icc + "CineonLog_M_Knee_10.icc", 0},
    };
    bool exact = false;
    bool inexact = false;
    for (const Case& c : cases) {
        const Made made = makeRun(c);
        ASSERT_NE(made.run, nullptr) << c.source << " to " << c.destination;
        const NxoMatrixShaperRun& run = *made.run;
        (run.exact8 ? exact : inexact) = true;
        SCOPED_TRACE(c.source + " to " + c.destination);
        expectSamePaths<std::uint16_t>(
            [&run](const std::uint16_t* in, std::size_t stride, std::uint16_t* out, std::size_t n) {
                nxoMatrixShaperRunApply16(run, in, stride, out, stride, n);
            });
        expectSamePaths<std::uint8_t>(
            [&run](const std::uint8_t* in, std::size_t stride, std::uint8_t* out, std::size_t n) {
                nxoMatrixShaperRunApply8(run, in, stride, out, stride, n);
            });
        nxoDeleteTransform(made.transform);
    }
    EXPECT_TRUE(exact);
    EXPECT_TRUE(inexact);
}

} // namespace
