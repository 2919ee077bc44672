// The lookup-table stages (lut8, lut16, A-to-B and B-to-A tags) and the tone
// curves of the installed profiles evaluate to LittleCMS's results within
// 1/65535 per channel, element by element, on random inputs.
//
// Inputs lie on the 16-bit grid, because LittleCMS evaluates tables and grids
// on 16-bit words. LittleCMS interpolates grids of three or more inputs
// tetrahedrally while the engine interpolates multilinearly; the two agree
// exactly along the grid's edges, so for such grids every input but one is
// held at 0 or 1 while the remaining one runs over the whole range.
#include "profiles/NxoLutStage.h"
#include "profiles/NxoProfile.h"
#include "profiles/NxoTagByteOrder.h"
#include "profiles/NxoToneCurves.h"
#include "profiles/tests/real_profiles_testutil.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// One unit of a 16-bit word on the 0..1 scale both engines evaluate in.
constexpr double tolerance = 1.0 / 65535.0;
constexpr int samples = 300;

// The three kinds of element a lookup-table tag breaks into; lcmsKind maps each to the LittleCMS
// stage type expected at the same place in the tag's pipeline.
enum class Kind {
    Curves,
    Matrix,
    Clut
};

// curves points into the engine's record for a Curves element and is null otherwise; channels is
// how many curves are evaluated, or 3 for a matrix.
struct Element {
    Kind kind;
    const NxoCurveSet* curves;
    int channels;
};

// The elements of the record in the order of evaluation, as the tag has them.
std::vector<Element> elementsOf(const NxoLutRecord& r, const std::uint8_t* tag)
{
    // Byte 0 of the tag holds its type signature, which decides the layout of the rest.
    const std::uint32_t type = nxoPeek32(tag, 0);
    std::vector<Element> list;
    // In 'mft1' and 'mft2' the order is fixed: matrix, input curves, grid, output curves. The
    // matrix is listed only when the record's matrixFlag is set, so the element count must match
    // LittleCMS's pipeline, which is asserted before the walk.
    if (type == nxoSig('m', 'f', 't', '1') || type == nxoSig('m', 'f', 't', '2')) {
        if (r.matrixFlag)
            list.push_back({Kind::Matrix, nullptr, 3});
        list.push_back({Kind::Curves, &r.inputCurves, r.inputs});
        list.push_back({Kind::Clut, nullptr, r.inputs});
        list.push_back({Kind::Curves, &r.outputCurves, r.outputs});
        return list;
    }
    // In 'mAB ' and 'mBA ' tags the offsets of the B curves, matrix, M curves, grid and A curves
    // sit at bytes 12, 16, 20, 24 and 28; an offset of zero means the element is absent.
    const bool hasB = nxoPeek32(tag, 12) != 0;
    const bool hasMatrix = nxoPeek32(tag, 16) != 0;
    const bool hasM = nxoPeek32(tag, 20) != 0;
    const bool hasClut = nxoPeek32(tag, 24) != 0;
    const bool hasA = nxoPeek32(tag, 28) != 0;
    // A-to-B runs A, grid, M, matrix, B; B-to-A runs the reverse. The record names curves by
    // position, so in 'mBA ' the B curves are its inputCurves and the A curves its outputCurves,
    // and the M curves have r.inputs channels there rather than r.outputs.
    if (type == nxoSig('m', 'A', 'B', ' ')) {
        if (hasA)
            list.push_back({Kind::Curves, &r.inputCurves, r.inputs});
        if (hasClut)
            list.push_back({Kind::Clut, nullptr, r.inputs});
        if (hasM)
            list.push_back({Kind::Curves, &r.mCurves, r.outputs});
        if (hasMatrix)
            list.push_back({Kind::Matrix, nullptr, 3});
        if (hasB)
            list.push_back({Kind::Curves, &r.outputCurves, r.outputs});
    } else {
        if (hasB)
            list.push_back({Kind::Curves, &r.inputCurves, r.inputs});
        if (hasMatrix)
            list.push_back({Kind::Matrix, nullptr, 3});
        if (hasM)
            list.push_back({Kind::Curves, &r.mCurves, r.inputs});
        if (hasClut)
            list.push_back({Kind::Clut, nullptr, r.inputs});
        if (hasA)
            list.push_back({Kind::Curves, &r.outputCurves, r.outputs});
    }
    return list;
}

// Evaluates one element alone on values in 0..1, the way compareElement needs it to set beside one
// LittleCMS stage.
void evalElement(const NxoLutRecord& r, const Element& e, bool withOffsets, const double* in, double* out)
{
    switch (e.kind) {
    case Kind::Curves: {
        // A curve set stores its channels' samples one after another, so first moves on by each
        // channel's count.
        const double* first = e.curves->values;
        for (int c = 0; c < e.channels; ++c) {
            nxoEvalCurveSetChannel(e.curves, first, e.curves->counts[c], in[c], &out[c]);
            first += e.curves->counts[c];
        }
        break;
    }
    case Kind::Matrix:
        for (int i = 0; i < 3; ++i) {
            // The matrix is row-major in matrix[0..8], with offsets in matrix[9..11]; row 1, for
            // instance, uses matrix[3..5] and matrix[10].
            const double v = r.matrix[3 * i] * in[0] + r.matrix[3 * i + 1] * in[1] + r.matrix[3 * i + 2] * in[2]
                             + (withOffsets ? r.matrix[9 + i] : 0.0);
            // Clamped to 0..1, which is also why compareElement clamps LittleCMS's matrix output
            // before comparing.
            out[i] = std::clamp(v, 0.0, 1.0);
        }
        break;
    case Kind::Clut:
        // clut16 selects two-byte grid entries, otherwise one-byte ones.
        if (r.clut16)
            nxoInterpolateClut16(&r, r.clutData, in, out);
        else
            nxoInterpolateClut8(&r, r.clutData, in, out);
        break;
    }
}

std::uint32_t lcmsKind(Kind kind)
{
    switch (kind) {
    case Kind::Curves:
        return cmsSigCurveSetElemType;
    case Kind::Matrix:
        return cmsSigMatrixElemType;
    case Kind::Clut:
        return cmsSigCLutElemType;
    }
    return 0;
}

double word(std::mt19937& random)
{
    // A random 16-bit word scaled to 0..1, so every input lies on the 16-bit grid LittleCMS
    // evaluates on.
    return std::uniform_int_distribution<int>(0, 65535)(random) / 65535.0;
}

// Compares one element with LittleCMS's stage on random inputs; returns the
// largest difference.
double compareElement(const NxoLutRecord& r, const Element& e, bool withOffsets, cmsStage* stage, std::mt19937& random)
{
    // The channel counts come from LittleCMS's stage, not from the element, so both engines are
    // fed the same number of inputs.
    const cmsUInt32Number inputs = cmsStageInputChannels(stage);
    const cmsUInt32Number outputs = cmsStageOutputChannels(stage);
    // A duplicate of the stage goes into a pipeline of its own so that cmsPipelineEvalFloat
    // evaluates just this element; the tag's own pipeline is left untouched, and the copy is freed
    // with single.
    cmsPipeline* single = cmsPipelineAlloc(nullptr, inputs, outputs);
    cmsPipelineInsertStage(single, cmsAT_END, cmsStageDup(stage));
    double worst = 0.0;
    for (int s = 0; s < samples; ++s) {
        double in[nxoMaxStageChannels] = {};
        cmsFloat32Number lin[cmsMAXCHANNELS] = {};
        const auto free = std::uniform_int_distribution<cmsUInt32Number>(0, inputs - 1)(random);
        for (cmsUInt32Number i = 0; i < inputs; ++i) {
            // Only grids of three or more inputs are held to their edges: every input but free is
            // 0 or 1, where tetrahedral and multilinear interpolation agree.
            const bool onEdge = e.kind == Kind::Clut && inputs >= 3 && i != free;
            in[i] = onEdge ? static_cast<double>(random() % 2) : word(random);
            lin[i] = static_cast<cmsFloat32Number>(in[i]);
        }
        double out[nxoMaxStageChannels] = {};
        cmsFloat32Number lout[cmsMAXCHANNELS] = {};
        evalElement(r, e, withOffsets, in, out);
        cmsPipelineEvalFloat(lin, lout, single);
        for (cmsUInt32Number o = 0; o < outputs; ++o) {
            double expected = lout[o];
            // Matrices, grids and parametric curves have their expected value clamped to 0..1;
            // sampled curves are compared unclamped.
            if (e.kind != Kind::Curves || e.curves->parametricType > 0)
                expected = std::clamp(expected, 0.0, 1.0);
            worst = std::max(worst, std::abs(out[o] - expected));
        }
    }
    cmsPipelineFree(single);
    return worst;
}

class LutOracle : public ::testing::TestWithParam<std::string> {};

TEST_P(LutOracle, StagesMatchLittleCms)
{
    NxoFileSpec spec;
    ASSERT_EQ(nxoFileSpecFromPath(&spec, GetParam().c_str()), nxoNoErr);
    NxoProfile* profile = nullptr;
    ASSERT_EQ(nxoOpenProfile(&profile, &spec), nxoNoErr);
    cmsHPROFILE lcms = cmsOpenProfileFromFile(GetParam().c_str(), "r");
    ASSERT_NE(lcms, nullptr);
    // A fixed seed, so a failing sample comes back on every run.
    std::mt19937 random(12345);
    int compared = 0;
    // The digits 0 to 2 name the intent's tags; direction 0 reads A2Bn and 1 reads B2An.
    for (char number : {'0', '1', '2'}) {
        for (int direction = 0; direction < 2; ++direction) {
            const std::uint32_t tag = direction == 0 ? nxoSig('A', '2', 'B', number) : nxoSig('B', '2', 'A', number);
            if (nxoFindProfileTag(profile, tag) < 0)
                continue;
            const std::uint8_t* data = nxoProfileTagData(profile, tag);
            ASSERT_NE(data, nullptr);
            // Only the four lookup-table types are compared; a tag of any other type is skipped.
            const std::uint32_t type = nxoPeek32(data, 0);
            if (type != nxoSig('m', 'f', 't', '1') && type != nxoSig('m', 'f', 't', '2')
                && type != nxoSig('m', 'A', 'B', ' ') && type != nxoSig('m', 'B', 'A', ' '))
                continue;
            NxoStage* stage = nullptr;
            ASSERT_EQ(nxoNewStage(&stage), nxoNoErr);
            // The kind is set by hand because only nxoSetupLutStage runs here; number - '0' turns
            // the tag digit into the intent.
            stage->kind = nxoStageKindLut;
            const NxoErr err = nxoSetupLutStage(&stage->block.lut, profile, direction, number - '0');
            if (err == nxoErrUnexpectedTagType || err == nxoErrBadArgument || err == nxoErrLutInputChannels
                || err == nxoErrLutOutputChannels) {
                // A tag whose elements overlap each other is refused: colord's
                // named-colour profiles have M curves running into the matrix;
                // so is a table whose channels are not those of the profile's
                // spaces (a made seed's).
                std::printf("refused %s %08x\n", GetParam().c_str(), tag);
                nxoFreeStage(stage);
                continue;
            }
            ASSERT_EQ(err, nxoNoErr) << std::hex << tag;
            const NxoLutRecord& r = stage->block.lut;
            const auto elements = elementsOf(r, data);
            // The pipeline stays with the LittleCMS profile handle and is released when that is
            // closed at the end.
            auto* pipeline = static_cast<cmsPipeline*>(cmsReadTag(lcms, static_cast<cmsTagSignature>(tag)));
            ASSERT_NE(pipeline, nullptr);
            // Equal counts let the loop below pair each element with the LittleCMS stage at the
            // same position.
            ASSERT_EQ(cmsPipelineStageCount(pipeline), elements.size()) << std::hex << tag;
            cmsStage* lstage = cmsPipelineGetPtrToFirstStage(pipeline);
            for (const Element& e : elements) {
                ASSERT_EQ(static_cast<std::uint32_t>(cmsStageType(lstage)), lcmsKind(e.kind));
                // The matrix offsets are added only when the record's table field is zero.
                const bool offsets = !r.table;
                EXPECT_LE(compareElement(r, e, offsets, lstage, random), tolerance)
                    << std::hex << tag << " element type " << cmsStageType(lstage);
                ++compared;
                // The LittleCMS stage advances in step with the element list.
                lstage = cmsStageNext(lstage);
            }
            nxoFreeStage(stage);
        }
    }
    // The tone curves of matrix/TRC and grey profiles.
    for (std::uint32_t tag : {nxoSig('r', 'T', 'R', 'C'), nxoSig('g', 'T', 'R', 'C'), nxoSig('b', 'T', 'R', 'C'),
                              nxoSig('k', 'T', 'R', 'C')}) {
        if (nxoFindProfileTag(profile, tag) < 0)
            continue;
        NxoCurveSet set{};
        // The curve set is loaded here and freed once its samples are compared.
        ASSERT_EQ(nxoLoadCurveTag(profile, tag, &set), nxoNoErr);
        auto* curve = static_cast<cmsToneCurve*>(cmsReadTag(lcms, static_cast<cmsTagSignature>(tag)));
        ASSERT_NE(curve, nullptr);
        double worst = 0.0;
        for (int s = 0; s < samples; ++s) {
            const double x = word(random);
            double y = 0.0;
            nxoEvalCurve(&set, x, &y);
            double expected = cmsEvalToneCurveFloat(curve, static_cast<cmsFloat32Number>(x));
            // Parametric curves and one-entry curves have the oracle clamped to 0..1; curves of
            // two or more samples are compared as LittleCMS returns them.
            if (set.parametricType > 0 || set.counts[0] == 1)
                expected = std::clamp(expected, 0.0, 1.0);
            worst = std::max(worst, std::abs(y - expected));
        }
        EXPECT_LE(worst, tolerance) << std::hex << tag;
        ++compared;
        nxoFreeCurveSet(&set);
    }
    // The number of elements and curves compared is recorded in the test's XML output, so a
    // profile that compared nothing still shows.
    RecordProperty("elements", compared);
    cmsCloseProfile(lcms);
    nxoFreeProfile(profile);
}

INSTANTIATE_TEST_SUITE_P(Installed, LutOracle, ::testing::ValuesIn(installedProfiles()), profileTestName);

// The installed profiles hold no lut8 and no usable A-to-B or B-to-A
// pipeline; the small profiles made for the fuzzer's seeds have them.
const std::string seeds = HUEMARO_SOURCE_DIR "/colourlib/profiles/fuzz/icc_profile_fuzz_corpus/";
INSTANTIATE_TEST_SUITE_P(Made, LutOracle,
                         ::testing::Values(seeds + "lut8.icc", seeds + "lut16.icc", seeds + "mab_v4.icc",
                                           seeds + "mba_v4.icc", seeds + "rgb_para.icc", seeds + "gray_curv.icc"),
                         profileTestName);

} // namespace
