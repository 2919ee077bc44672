/*
 * Carries one pixel of 16-bit engine words through one stage. applyStage first converts the
 * incoming space into the one the stage expects. Around evalStage it applies absolute-intent white
 * scaling and black-point handling. evalStage evaluates the matrix/TRC, grey or lookup-table block
 * by kind, then may adapt the result in XYZ. The side flags let a caller run only a stage's input
 * handling, its body or its output handling. The setup functions fill matrix/TRC and grey records
 * from profile tags and free any curves they loaded when they fail.
 */
#include "profiles/NxoStageApply.h"

#include "colour/NxoColorimetricHub.h"
#include "colour/NxoSignatures.h"
#include "foundation/numerics/NxoFixed.h"
#include "foundation/numerics/NxoMatrix.h"
#include "foundation/numerics/NxoQuantize.h"
#include "profiles/NxoBlackPoint.h"
#include "profiles/NxoEngineProfileApi.h"
#include "profiles/NxoPerceptualBlack.h"
#include "profiles/NxoPixelEncodings.h"
#include "profiles/NxoTagByteOrder.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t xyz = nxoSig('X', 'Y', 'Z', ' ');
constexpr std::uint32_t lab = nxoSig('L', 'a', 'b', ' ');
constexpr double d50[3] = {96.42, 100.0, 82.49};
// Engine 'XYZ ' words per unit of XYZ on the 0..1 scale (65535 / 1.99997).
constexpr double xyzWordsPerUnit = 32767.991519872798;
// The reciprocal of xyzWordsPerUnit: a word of 32768 decodes to about 1.0.
constexpr double xyzUnitsPerWord = 3.0517586022735946e-05;

bool isColorimetric(std::uint32_t s)
{
    // A zero signature counts as not colorimetric before the helper is asked.
    return s != 0 && nxoIsColorimetricSignature(s);
}

bool isAbsolute(int intent)
{
    // Intent 1028 is absolute here and perceptual in isPerceptual, so both kinds of handling apply
    // to it.
    return intent == 3 || intent == 1028;
}

bool isPerceptual(int intent)
{
    return intent == 0 || intent == 1028;
}

// Converts words in place between two colorimetric spaces.
NxoErr convertWords(std::uint32_t from, std::uint32_t to, std::uint16_t* words)
{
    // words is written only by the final encode, so it stays unchanged when the conversion fails.
    double v[3];
    nxoDecodeEngineColor16(from, words, v);
    const NxoErr err = nxoConvertColorimetric(from, v, to, v);
    if (err != nxoNoErr)
        return err;
    return nxoEncodeEngineColor16(to, v, words);
}

// Direction 0 maps the profile's colour space to its PCS, and direction 1 maps the reverse. When
// sides is exactly the input flag, both spaces are the input one. When it is exactly the output
// flag, both are the output one. Any other mix keeps the pair. Either out pointer may be null. A
// stage without a profile is a bad argument.
template <typename Stage>
NxoErr stageSpaces(const Stage* stage, std::uint32_t* input, std::uint32_t* output, int sides)
{
    if (stage == nullptr || stage->profile == nullptr)
        return nxoErrBadArgument;
    const std::uint32_t h = nxo_engine::colorSpace(stage->profile);
    const std::uint32_t m = nxo_engine::pcs(stage->profile);
    std::uint32_t in = stage->direction == 0 ? h : m;
    std::uint32_t out = stage->direction == 0 ? m : h;
    if (sides == nxoSideInput)
        out = in;
    else if (sides == nxoSideOutput)
        in = out;
    // The matrix yields and takes XYZ, so a Lab PCS is reported as XYZ and applyStage's conversion
    // bridges to Lab.
    if (stage->kind == nxoStageKindMatrixForward || stage->kind == nxoStageKindMatrixInverse) {
        in = in == lab ? xyz : in;
        out = out == lab ? xyz : out;
    }
    if (input != nullptr)
        *input = in;
    if (output != nullptr)
        *output = out;
    return nxoNoErr;
}

// Primaries matrix times three values.
void multiply(const double* m, const double* x, double* y)
{
    for (int i = 0; i < 3; ++i)
        y[i] = m[3 * i] * x[0] + m[3 * i + 1] * x[1] + m[3 * i + 2] * x[2];
}

// Forward, each device word is scaled to 0..1, shaped by its TRC and multiplied by the primaries
// matrix. The result is quantised on 0..2, the XYZ word range. Inverse, PCS words are taken as XYZ
// units, multiplied by the inverted matrix and passed through each TRC's inverse. Without the body
// flag, only the scaling and quantising happen. Perceptual black scaling applies only to version-2
// profiles outside single-profile transforms: on the output side forward and on the input side
// inverse.
NxoErr evalMatrixTrc(const NxoMatrixTrcRecord& r, const std::uint16_t* in, std::uint16_t* out, int sides,
                     int singleProfile)
{
    const bool body = (sides & nxoSideBody) != 0;
    const bool scaleBlack = singleProfile == 0 && r.version2 != 0;
    // Working on a copy lets out alias in, as evalStage's callers pass the same buffer, and keeps
    // black scaling off the caller's words.
    std::uint16_t words[3] = {in[0], in[1], in[2]};
    if (r.forward) {
        double x[3];
        for (int i = 0; i < 3; ++i)
            x[i] = words[i] / 65535.0;
        if (body) {
            double y[3];
            for (int i = 0; i < 3; ++i)
                nxoEvalCurve(&r.trc[i], x[i], &y[i]);
            double v[3];
            multiply(r.matrix, y, v);
            for (int i = 0; i < 3; ++i)
                out[i] = nxoQuantize16(v[i], 0.0, 2.0);
        } else {
            for (int i = 0; i < 3; ++i)
                out[i] = nxoQuantize16(x[i], 0.0, 1.0);
        }
        if (scaleBlack && (sides & nxoSideOutput))
            return nxoScalePerceptualBlack(r.perceptual, 1, out, xyz);
        return nxoNoErr;
    }
    if (scaleBlack && (sides & nxoSideInput)) {
        const NxoErr err = nxoScalePerceptualBlack(r.perceptual, 0, words, xyz);
        if (err != nxoNoErr)
            return err;
    }
    // With the body flag the words are PCS XYZ, so 32768 gives about 1.0. Without it they are
    // plain 0..65535 values.
    const double scale = body ? xyzUnitsPerWord : 1.0 / 65535.0;
    double v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = words[i] * scale;
    if (body) {
        double rgb[3];
        multiply(r.matrix, v, rgb);
        // With the byte flag each channel's inverse is taken for an 8-bit result.
        const auto inverse = (sides & nxoSideBytes) != 0 ? nxoEvalCurveInverseByte : nxoEvalCurveInverse;
        for (int i = 0; i < 3; ++i)
            inverse(&r.trc[i], rgb[i], &v[i]);
    }
    for (int i = 0; i < 3; ++i)
        out[i] = nxoQuantize16(v[i], 0.0, 1.0);
    return nxoNoErr;
}

// Truncates rather than rounds, after clamping: 0.5 * 65535 = 32767.5 gives 32767.
std::uint16_t truncateWord(double x)
{
    return static_cast<std::uint16_t>(std::clamp(x, 0.0, 65535.0));
}

// The PCS must be Lab or XYZ. in must hold nxoMaxStageChannels words, since all are copied
// through, and out receives that many. Only the first word, or the Lab L or XYZ Y word, is read by
// the body.
NxoErr evalGray(const NxoGrayRecord& r, const std::uint16_t* in, std::uint16_t* out, int sides, int singleProfile)
{
    const bool scaleBlack = singleProfile == 0 && r.version2 != 0;
    if (r.pcs != lab && r.pcs != xyz)
        return nxoErrGrayPcs;
    std::uint16_t words[nxoMaxStageChannels];
    std::memcpy(words, in, sizeof words);
    if (r.forward) {
        if (sides & nxoSideBody) {
            // The engine's grey word counts ink: 0 is white.
            double y = 0.0;
            // Word 0 (no ink) reaches the curve as 1.0.
            nxoEvalCurve(&r.trc, 1.0 - words[0] / 65535.0, &y);
            y = std::clamp(y, 0.0, 1.0);
            if (r.pcs == lab) {
                // Neutral: a and b are the engine's words for 0.
                const double neutral[3] = {0.0, 0.0, 0.0};
                nxoEncodeEngineColor16(lab, neutral, words);
                words[0] = truncateWord(y * 65535.0);
            } else {
                // Y scales the D50 white: y = 1 gives X 31594, Y 32767 and Z 27030 after
                // truncation.
                words[0] = truncateWord(y * xyzWordsPerUnit * 0.9642);
                words[1] = truncateWord(y * xyzWordsPerUnit);
                words[2] = truncateWord(y * xyzWordsPerUnit * 0.8249);
            }
        }
        std::memcpy(out, words, sizeof words);
        if (scaleBlack && (sides & nxoSideOutput))
            return nxoScalePerceptualBlack(r.perceptual, 1, out, r.pcs);
        return nxoNoErr;
    }
    if (scaleBlack && (sides & nxoSideInput)) {
        const NxoErr err = nxoScalePerceptualBlack(r.perceptual, 0, words, r.pcs);
        if (err != nxoNoErr)
            return err;
    }
    if (sides & nxoSideBody) {
        // Lab takes L over 0..65535, and XYZ takes the Y word in XYZ units. The inverse curve's
        // result is turned back into ink by 1 - y.
        double x = r.pcs == lab ? words[0] / 65535.0 : words[1] * xyzUnitsPerWord;
        x = std::clamp(x, 0.0, 1.0);
        double y = 0.0;
        nxoEvalCurveInverse(&r.trc, x, &y);
        words[0] = truncateWord(std::clamp(1.0 - y, 0.0, 1.0) * 65535.0);
    }
    std::memcpy(out, words, sizeof words);
    return nxoNoErr;
}

// Conversions and kind 0 are not evaluated here and give nxoErrStageKind, since applyStage handles
// conversions itself. After a successful evaluation, the adaptation matrix is applied only when
// adaptation is set, the intent is not perceptual and the output-side space is colorimetric. The
// result goes to XYZ, through the matrix, has its negatives clamped to zero and comes back. When
// stageSpaces fails, adaptation is skipped and success is still returned.
template <typename Stage>
NxoErr evalStage(const Stage* stage, const std::uint16_t* in, std::uint16_t* out, int sides, int singleProfile)
{
    NxoErr err = nxoNoErr;
    switch (stage->kind) {
    case nxoStageKindMatrixForward:
    case nxoStageKindMatrixInverse:
        err = evalMatrixTrc(stage->block.matrixTrc, in, out, sides, singleProfile);
        break;
    case nxoStageKindGrayForward:
    case nxoStageKindGrayInverse:
        err = evalGray(stage->block.gray, in, out, sides, singleProfile);
        break;
    case nxoStageKindLut:
        err = nxo_engine::evalLut(stage, in, out, sides, singleProfile);
        break;
    default:
        return nxoErrStageKind;
    }
    if (err != nxoNoErr || stage->adaptation == 0 || isPerceptual(stage->intent))
        return err;
    std::uint32_t output = 0;
    if (stageSpaces(stage, nullptr, &output, sides) != nxoNoErr || !isColorimetric(output))
        return nxoNoErr;
    double v[3];
    nxoDecodeEngineColor16(output, out, v);
    err = nxoConvertColorimetric(output, v, xyz, v);
    if (err != nxoNoErr)
        return err;
    double adapted[3];
    multiply(stage->adaptationMatrix, v, adapted);
    for (double& a : adapted)
        a = a > 0.0 ? a : 0.0;
    err = nxoConvertColorimetric(xyz, adapted, output, v);
    if (err != nxoNoErr)
        return err;
    return nxoEncodeEngineColor16(output, v, out);
}

// A null stage, or a profiled kind with no profile, returns success without writing out or *after.
// A conversion stage converts only with the body flag, writes exactly three words and reports its
// target space.
template <typename Stage>
NxoErr applyStage(const Stage* stage, const std::uint16_t* pixel, std::uint16_t* out, std::uint32_t incoming,
                  std::uint32_t* after, int sides, int singleProfile)
{
    if (stage == nullptr)
        return nxoNoErr;
    std::uint16_t work[nxoMaxStageChannels];
    std::memcpy(work, pixel, sizeof work);
    if (stage->kind == nxoStageKindConversion) {
        const NxoConversionPair& c = stage->block.conversion;
        NxoErr err = nxoNoErr;
        if ((sides & nxoSideBody) && c.from != c.to)
            err = convertWords(c.from, c.to, work);
        std::memcpy(out, work, 3 * sizeof(std::uint16_t));
        *after = c.to;
        return err;
    }
    if (stage->profile == nullptr)
        return nxoNoErr;
    std::uint32_t expected = 0;
    std::uint32_t yields = 0;
    stageSpaces(stage, &expected, &yields, sides);
    // An incoming space of 0 means the words are already in the space the stage expects.
    if (incoming == 0)
        incoming = expected;
    const bool absolute = isAbsolute(stage->intent);
    NxoErr err = nxoNoErr;
    if (incoming != expected)
        err = convertWords(incoming, expected, work);
    // Intent 4 selects black-point handling: compression of PCS input for direction 1 and
    // expansion of PCS output for direction 0, each only on its own side.
    const bool compensated = stage->intent == 4;
    if (err == nxoNoErr && isColorimetric(expected)) {
        if (absolute)
            err = nxoScaleColorByWhites(expected, work, stage->mediaWhite, d50);
        // The PCS black moves onto the device's black point on the way in.
        if (err == nxoNoErr && compensated && stage->direction == 1 && (sides & nxoSideInput))
            nxoApplyBlackPointCompression(expected, work, work, stage->blackPoint);
    }
    if (err == nxoNoErr)
        err = evalStage(stage, work, work, sides, singleProfile);
    if (err == nxoNoErr && isColorimetric(yields)) {
        // The whites are passed in the reverse order of the input side.
        if (absolute)
            err = nxoScaleColorByWhites(yields, work, d50, stage->mediaWhite);
        // ... and back from it on the way out.
        if (err == nxoNoErr && compensated && stage->direction == 0 && (sides & nxoSideOutput))
            nxoApplyBlackPointExpansion(yields, work, work, stage->blackPoint);
    }
    // Copies as many words as the resulting space has channels, held to 0..nxoMaxStageChannels.
    std::memcpy(out, work, sizeof(std::uint16_t) * std::clamp<int>(nxoChannelCount(yields), 0, nxoMaxStageChannels));
    *after = yields;
    return err;
}

// The tag needs at least 20 bytes: after 8 header bytes come three s15Fixed16 numbers at offsets
// 8, 12 and 16, where 0x00010000 reads as 1.0.
template <typename Profile>
NxoErr readPrimary(Profile* profile, std::uint32_t tag, double* xyzOut)
{
    const std::uint8_t* data = nxo_engine::tagData(profile, tag);
    if (data == nullptr)
        return nxoErrTagAbsent;
    if (nxo_engine::tagSize(profile, tag) < 20)
        return nxoErrUnexpectedTagType;
    for (int i = 0; i < 3; ++i)
        xyzOut[i] = nxoS15Fixed16ToDouble(static_cast<std::int32_t>(nxoPeek32(data, 8 + 4 * i)));
    return nxoNoErr;
}

// Zeroes the whole record before the curves are loaded. Header versions up to 0x03FFFFFF (major
// version below 4) count as version 2.
template <typename Record, typename Profile>
NxoErr setupCommon(Record* record, Profile* profile, int direction, int intent)
{
    if (record == nullptr || profile == nullptr)
        return nxoErrBadArgument;
    NxoProfileHeader header;
    const NxoErr err = nxo_engine::header(profile, &header);
    if (err != nxoNoErr)
        return err;
    std::memset(record, 0, sizeof *record);
    record->version2 = header.version <= 0x03FFFFFFu ? 1 : 0;
    record->perceptual = isPerceptual(intent) ? 1 : 0;
    record->forward = direction == 0 ? 1 : 0;
    record->pcs = nxo_engine::pcs(profile);
    return nxoNoErr;
}

template <typename Profile>
NxoErr setupMatrixTrc(NxoMatrixTrcRecord* record, Profile* profile, int direction, int intent)
{
    NxoErr err = setupCommon(record, profile, direction, intent);
    if (err != nxoNoErr)
        return err;
    const std::uint32_t primaries[3] = {nxoSig('r', 'X', 'Y', 'Z'), nxoSig('g', 'X', 'Y', 'Z'),
                                        nxoSig('b', 'X', 'Y', 'Z')};
    const std::uint32_t trcs[3] = {nxoSig('r', 'T', 'R', 'C'), nxoSig('g', 'T', 'R', 'C'), nxoSig('b', 'T', 'R', 'C')};
    for (int i = 0; i < 3 && err == nxoNoErr; ++i)
        err = readPrimary(profile, primaries[i], &record->primaries[3 * i]);
    for (int i = 0; i < 3 && err == nxoNoErr; ++i)
        err = nxo_engine::loadCurve(profile, trcs[i], &record->trc[i]);
    // row and col swap, so column j holds primary j's X, Y and Z. An RGB vector times the matrix
    // then gives XYZ.
    if (err == nxoNoErr) {
        // Columns are the primaries.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                record->matrix[3 * row + col] = record->primaries[3 * col + row];
        // A singular matrix leaves no inverse: the setup fails rather than
        // keep an undefined one.
        if (direction != 0)
            err = nxoMatInvert3(record->matrix, record->matrix);
    }
    // All three curve sets are freed on any failure, so a failed setup holds no curves.
    if (err != nxoNoErr)
        for (NxoCurveSet& trc : record->trc)
            nxoFreeCurveSet(&trc);
    return err;
}

template <typename Profile>
NxoErr setupGray(NxoGrayRecord* record, Profile* profile, int direction, int intent)
{
    NxoErr err = setupCommon(record, profile, direction, intent);
    if (err != nxoNoErr)
        return err;
    err = nxo_engine::loadCurve(profile, nxoSig('k', 'T', 'R', 'C'), &record->trc);
    if (err != nxoNoErr)
        nxoFreeCurveSet(&record->trc);
    return err;
}

} // namespace

// The paired public functions run one template for both stage and profile types.
NxoErr nxoApplyStage(const NxoStage* stage, const std::uint16_t* pixel, std::uint16_t* out, std::uint32_t incoming,
                     std::uint32_t* after, int sides, int singleProfile)
{
    return applyStage(stage, pixel, out, incoming, after, sides, singleProfile);
}

NxoErr nxoApplyStageW(const NxoStageW* stage, const std::uint16_t* pixel, std::uint16_t* out, std::uint32_t incoming,
                      std::uint32_t* after, int sides, int singleProfile)
{
    return applyStage(stage, pixel, out, incoming, after, sides, singleProfile);
}

NxoErr nxoEvalStage(const NxoStage* stage, const std::uint16_t* in, std::uint16_t* out, int sides, int singleProfile)
{
    return evalStage(stage, in, out, sides, singleProfile);
}

NxoErr nxoEvalStageW(const NxoStageW* stage, const std::uint16_t* in, std::uint16_t* out, int sides, int singleProfile)
{
    return evalStage(stage, in, out, sides, singleProfile);
}

NxoErr nxoStageSpaces(const NxoStage* stage, std::uint32_t* input, std::uint32_t* output, int sides)
{
    return stageSpaces(stage, input, output, sides);
}

NxoErr nxoStageSpacesW(const NxoStageW* stage, std::uint32_t* input, std::uint32_t* output, int sides)
{
    return stageSpaces(stage, input, output, sides);
}

NxoErr nxoSetupMatrixTrcStage(NxoMatrixTrcRecord* record, NxoProfile* profile, int direction, int intent)
{
    return setupMatrixTrc(record, profile, direction, intent);
}

NxoErr nxoSetupMatrixTrcStageW(NxoMatrixTrcRecord* record, NxoProfileW* profile, int direction, int intent)
{
    return setupMatrixTrc(record, profile, direction, intent);
}

NxoErr nxoSetupGrayStage(NxoGrayRecord* record, NxoProfile* profile, int direction, int intent)
{
    return setupGray(record, profile, direction, intent);
}

NxoErr nxoSetupGrayStageW(NxoGrayRecord* record, NxoProfileW* profile, int direction, int intent)
{
    return setupGray(record, profile, direction, intent);
}

// Goes through XYZ to scale by the two whites. words stays unchanged when either conversion fails,
// since it is written only by the final encode.
NxoErr nxoScaleColorByWhites(std::uint32_t signature, std::uint16_t* words, const double* whiteA, const double* whiteB)
{
    double v[3];
    nxoDecodeEngineColor16(signature, words, v);
    NxoErr err = nxoConvertColorimetric(signature, v, xyz, v);
    if (err != nxoNoErr)
        return err;
    nxoScaleByWhites(whiteA, v, whiteB, v);
    err = nxoConvertColorimetric(xyz, v, signature, v);
    if (err != nxoNoErr)
        return err;
    return nxoEncodeEngineColor16(signature, v, words);
}
