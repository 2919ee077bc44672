/*
 * Turns a profile's lookup-table tag into an NxoLutRecord and runs that record on the engine's
 * 16-bit words. Setup picks the tag from the intent and direction and zeroes the record. It sends
 * lut8/lut16 tables to parseTable and 'mAB '/'mBA ' pipelines to parsePipeline, then checks
 * channel counts against the profile header, drops a matrix that would do nothing and computes the
 * grid strides. Both parsers check offsets and lengths against the tag size in 64-bit arithmetic
 * and leave clutData pointing into the tag's bytes, so a record is usable only while those bytes
 * live. Evaluation goes to evalTable or evalPipeline by the record's table flag, and the sides
 * bits choose which of the input curves, body and output curves run.
 */
#include "foundation/numerics/NxoUnitClip.h"
#include "profiles/NxoLutStage.h"

#include "colour/NxoSignatures.h"
#include "foundation/numerics/NxoFixed.h"
#include "profiles/NxoPerceptualBlack.h"
#include "profiles/NxoProfileCore.h"
#include "profiles/NxoTagByteOrder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Tag types, compared with the first four bytes of the tag data; 'Lab ' is compared with the
// colour space signatures of the stage's two sides.
constexpr std::uint32_t mft1 = nxoSig('m', 'f', 't', '1');
constexpr std::uint32_t mft2 = nxoSig('m', 'f', 't', '2');
constexpr std::uint32_t mAB = nxoSig('m', 'A', 'B', ' ');
constexpr std::uint32_t mBA = nxoSig('m', 'B', 'A', ' ');
constexpr std::uint32_t lab = nxoSig('L', 'a', 'b', ' ');
constexpr double v2LabScale = 65790.99609375;    // 65535 * 257 / 256
constexpr double v2LabMax = 0.99610894941634243; // 256 / 257

// Channel counts from 1 up to nxoMaxStageChannels, the size of the per-channel arrays used
// throughout evaluation.
bool validChannels(int n)
{
    return n >= 1 && n <= nxoMaxStageChannels;
}

// Product of the grid points times the outputs, or 0 when it exceeds limit.
std::uint64_t clutEntries(const NxoLutRecord& r, std::uint64_t limit)
{
    // Starts from the output count and multiplies in one grid size per input, stopping as soon as
    // the running product passes limit, so with the 32-bit limits the callers pass it stays far
    // from wrapping. For 3 inputs of 17 points and 4 outputs: 4 * 17 * 17 * 17 = 19652.
    std::uint64_t entries = r.outputs;
    for (int j = 0; j < r.inputs; ++j) {
        entries *= r.grid[j];
        if (entries > limit)
            return 0;
    }
    return entries;
}

void computeStrides(NxoLutRecord* r)
{
    // Row-major layout with the last input varying fastest and the outputs of one grid point side
    // by side: the last input steps by outputs entries, each earlier input by the next stride
    // times that input's grid size. For 3 inputs of 17 points and 4 outputs the strides are 1156,
    // 68 and 4.
    std::uint32_t stride = r->outputs;
    for (int j = r->inputs - 1; j >= 0; --j) {
        r->strides[j] = stride;
        stride *= r->grid[j];
    }
}

NxoErr parseTable(NxoLutRecord* r, const std::uint8_t* d, std::uint32_t size, bool wide)
{
    // lut16 headers are 52 bytes because they add the two table lengths at 48 and 50; lut8 headers
    // end at 48, where its tables begin.
    const std::uint32_t header = wide ? 52 : 48;
    if (size < header)
        return nxoErrUnexpectedTagType;
    // Marks the record as a lut8/lut16 table, which sends evaluation to evalTable instead of
    // evalPipeline.
    r->table = 1;
    r->wide = wide ? 1 : 0;
    r->inputs = d[8];
    r->outputs = d[9];
    const std::uint8_t grid = d[10];
    if (!validChannels(r->inputs) || !validChannels(r->outputs) || grid < 2)
        return nxoErrUnexpectedTagType;
    // One grid size serves every input in these tags.
    for (int j = 0; j < r->inputs; ++j)
        r->grid[j] = grid;
    // The matrix is marked present here in every case; checkMatrix clears the flag when it is the
    // identity or the input is not three channels. Only nine values are read, so the offsets
    // m[9..11] stay zero from the setup memset.
    r->matrixFlag = 1;
    for (int k = 0; k < 9; ++k)
        r->matrix[k] = nxoS15Fixed16ToDouble(static_cast<std::int32_t>(nxoPeek32(d, 12 + 4 * k)));
    // lut8 tables have a fixed 256 entries; lut16 gives its own lengths, and fewer than 2 cannot
    // be interpolated.
    const std::uint32_t inEntries = wide ? nxoPeek16(d, 48) : 256;
    const std::uint32_t outEntries = wide ? nxoPeek16(d, 50) : 256;
    if (inEntries < 2 || outEntries < 2)
        return nxoErrUnexpectedTagType;
    // The tag size works as the limit because every entry takes at least one byte, so a larger
    // count could never fit.
    const std::uint64_t clut = clutEntries(*r, size);
    const std::uint64_t unit = wide ? 2 : 1;
    const std::uint64_t inBytes = unit * r->inputs * inEntries;
    const std::uint64_t outBytes = unit * r->outputs * outEntries;
    // All terms are 64-bit, so a huge length or count cannot wrap the sum past the check. Example
    // lut8 with 3 inputs, 3 outputs, grid 17: 48 + 768 + 14739 + 768 = 16323 bytes needed.
    if (clut == 0 || header + inBytes + unit * clut + outBytes > size)
        return nxoErrUnexpectedTagType;
    r->clutFlag = 1;
    r->clut16 = wide ? 1 : 0;
    r->clutCount = static_cast<std::uint32_t>(clut);
    // The grid begins right after the input tables and is referenced in place, not copied.
    r->clutData = d + header + inBytes;
    // applyCurves later steps through the concatenated curve values by these same per-channel
    // counts.
    for (int c = 0; c < r->inputs; ++c)
        r->inputCurves.counts[c] = static_cast<std::uint16_t>(inEntries);
    for (int c = 0; c < r->outputs; ++c)
        r->outputCurves.counts[c] = static_cast<std::uint16_t>(outEntries);
    // Output tables follow the grid, whose entries have the same one- or two-byte size.
    const std::uint8_t* outTables = r->clutData + unit * clut;
    NxoErr err = wide ? nxoLoadLut16Curves(d + header, r->inputs, &r->inputCurves)
                      : nxoLoadLut8Curves(d + header, r->inputs, &r->inputCurves);
    if (err == nxoNoErr)
        err = wide ? nxoLoadLut16Curves(outTables, r->outputs, &r->outputCurves)
                   : nxoLoadLut8Curves(outTables, r->outputs, &r->outputCurves);
    return err;
}

NxoErr loadCurves(const std::uint8_t* d, std::uint32_t size, std::uint32_t offset, int channels, NxoCurveSet* set)
{
    // Offset 0 marks an absent element: the set stays not present, which the evaluators test
    // before applying it. An offset at or past the end is rejected; otherwise the loader gets only
    // the bytes from the offset to the tag's end.
    if (offset == 0)
        return nxoNoErr;
    if (offset >= size)
        return nxoErrUnexpectedTagType;
    set->present = 1;
    return nxoLoadCurveSet(d + offset, size - offset, channels, set);
}

// A half-open byte range [start, end) of one element in the tag; a range whose end is not above
// its start counts as empty, as the {0, 0} of an absent element does.
struct Span {
    std::uint64_t start;
    std::uint64_t end;
};

// Bytes taken by channels consecutive curve elements at offset (0 for none).
std::uint64_t curvesLength(const std::uint8_t* d, std::uint32_t size, std::uint32_t offset, int channels)
{
    // Walks the curve elements one after another: a 'curv' takes a 12-byte header plus two bytes
    // per entry (count at +8), padded to a multiple of 4; any other type is counted as parametric,
    // four bytes per parameter of its function type. 256 entries give 524 bytes, 1 entry gives 14
    // padded to 16. The walk stops when a 12-byte header no longer fits and yields 0 for offset 0.
    std::uint64_t at = offset;
    for (int c = 0; offset != 0 && c < channels && at + 12 <= size; ++c) {
        const auto p = static_cast<std::uint32_t>(at);
        const std::uint32_t type = nxoPeek32(d, p);
        if (type == nxoSig('c', 'u', 'r', 'v'))
            at += (12 + 2ull * nxoPeek32(d, p + 8) + 3) & ~3ull;
        else
            at += 12 + 4ull * static_cast<std::uint64_t>(nxoParaParamCount(nxoPeek16(d, p + 8)));
    }
    return at - offset;
}

// The elements of a pipeline tag must not share bytes with each other or
// with the tag's header.
bool elementsOverlap(Span* spans, int n)
{
    // Compares each pair once; two non-empty ranges overlap when each starts before the other
    // ends, so ranges that merely touch, such as {0, 32} and {32, 100}, pass.
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            if (spans[i].start < spans[i].end && spans[j].start < spans[j].end && spans[i].start < spans[j].end
                && spans[j].start < spans[i].end)
                return true;
        }
    }
    return false;
}

NxoErr parsePipeline(NxoLutRecord* r, const std::uint8_t* d, std::uint32_t size, bool aToB)
{
    // The pipeline header is 32 bytes: channel counts at 8 and 9, then the offsets of the B
    // curves, matrix, M curves, grid and A curves at 12 to 28, each from the tag start.
    if (size < 32)
        return nxoErrUnexpectedTagType;
    // table stays 0, so evaluation goes through evalPipeline.
    r->wide = 1;
    r->inputs = d[8];
    r->outputs = d[9];
    if (!validChannels(r->inputs) || !validChannels(r->outputs))
        return nxoErrUnexpectedTagType;
    const std::uint32_t offB = nxoPeek32(d, 12);
    const std::uint32_t offMatrix = nxoPeek32(d, 16);
    const std::uint32_t offM = nxoPeek32(d, 20);
    const std::uint32_t offClut = nxoPeek32(d, 24);
    const std::uint32_t offA = nxoPeek32(d, 28);
    // The A side is the device side and B the PCS side in both tag types; for 'mAB ' the A curves
    // become the record's input curves, for 'mBA ' its output curves, and the M curves take the
    // PCS side's count.
    const int pcsSide = aToB ? r->outputs : r->inputs;
    const int deviceSide = aToB ? r->inputs : r->outputs;
    NxoCurveSet* aCurves = aToB ? &r->inputCurves : &r->outputCurves;
    NxoCurveSet* bCurves = aToB ? &r->outputCurves : &r->inputCurves;
    NxoErr err = loadCurves(d, size, offA, deviceSide, aCurves);
    if (err == nxoNoErr)
        err = loadCurves(d, size, offB, pcsSide, bCurves);
    if (err == nxoNoErr)
        err = loadCurves(d, size, offM, pcsSide, &r->mCurves);
    if (err != nxoNoErr)
        return err;
    // A pipeline matrix is twelve s15Fixed16 values, 48 bytes: the 3x3 part row by row, then three
    // offsets.
    if (offMatrix != 0) {
        if (static_cast<std::uint64_t>(offMatrix) + 48 > size)
            return nxoErrUnexpectedTagType;
        r->matrixFlag = 1;
        for (int k = 0; k < 12; ++k)
            r->matrix[k] = nxoS15Fixed16ToDouble(static_cast<std::int32_t>(nxoPeek32(d, offMatrix + 4 * k)));
    }
    // The grid element has a 20-byte header: one grid size per input in its first 16 bytes and the
    // entry precision at byte 16, with entries from byte 20.
    if (offClut != 0) {
        if (static_cast<std::uint64_t>(offClut) + 20 > size)
            return nxoErrUnexpectedTagType;
        for (int j = 0; j < r->inputs; ++j) {
            r->grid[j] = d[offClut + j];
            // A grid of fewer than 2 points on any input cannot be interpolated.
            if (r->grid[j] < 2)
                return nxoErrUnexpectedTagType;
        }
        // Entries of one or two bytes: any other precision is not a table.
        const std::uint8_t precision = d[offClut + 16];
        if (precision != 1 && precision != 2)
            return nxoErrUnexpectedTagType;
        r->clut16 = precision == 2 ? 1 : 0;
        // As for tables, the tag size bounds the count since each entry takes at least a byte.
        const std::uint64_t entries = clutEntries(*r, size);
        const std::uint64_t bytes = entries * (r->clut16 ? 2 : 1);
        if (entries == 0 || offClut + 20ull + bytes > size)
            return nxoErrUnexpectedTagType;
        r->clutFlag = 1;
        r->clutCount = static_cast<std::uint32_t>(entries);
        r->clutData = d + offClut + 20;
    }
    // Header, three curve sets, matrix and grid, each from its offset to its end computed in
    // 64-bit; an absent element becomes {0, 0} and takes no part.
    Span spans[6] = {{0, 32},
                     {offB, offB + curvesLength(d, size, offB, pcsSide)},
                     {offM, offM + curvesLength(d, size, offM, pcsSide)},
                     {offA, offA + curvesLength(d, size, offA, deviceSide)},
                     {offMatrix, offMatrix == 0 ? 0 : offMatrix + 48ull},
                     {offClut, offClut == 0 ? 0 : offClut + 20ull + r->clutCount * (r->clut16 ? 2ull : 1ull)}};
    // Any shared byte rejects the whole tag, including an element offset that falls inside the
    // 32-byte header.
    return elementsOverlap(spans, 6) ? nxoErrUnexpectedTagType : nxoNoErr;
}

// The matrix only runs on three channels and only when it does something.
void checkMatrix(NxoLutRecord* r, int matrixChannels)
{
    // The matrix is row-major with the diagonal at m[0], m[4], m[8] and the offsets at m[9..11].
    if (!r->matrixFlag)
        return;
    const double* m = r->matrix;
    const double offDiagonal =
        std::abs(m[1]) + std::abs(m[2]) + std::abs(m[3]) + std::abs(m[5]) + std::abs(m[6]) + std::abs(m[7]);
    const bool identity = m[0] == 1.0 && m[4] == 1.0 && m[8] == 1.0 && offDiagonal == 0.0;
    const bool noOffsets = m[9] == 0.0 && m[10] == 0.0 && m[11] == 0.0;
    // matrixChannels is the count where the matrix runs: a table's inputs, an 'mAB ' tag's outputs
    // or an 'mBA ' tag's inputs.
    if (matrixChannels != 3 || (identity && noOffsets))
        r->matrixFlag = 0;
}

// The table's channel counts must be those of the spaces the stage joins:
// the data colour space and the PCS (the output device space of a link).
NxoErr checkChannels(const NxoLutRecord& r, const NxoProfileHeader& header)
{
    // Forward stages read device values and write PCS values; backward ones the reverse.
    const std::uint32_t device = nxoProfileSpaceSignature(header.colorSpace);
    const std::uint32_t pcs = nxoProfileSpaceSignature(header.pcs);
    const std::uint32_t input = r.forward ? device : pcs;
    const std::uint32_t output = r.forward ? pcs : device;
    if (r.inputs != nxoChannelCount(input))
        return nxoErrLutInputChannels;
    if (r.outputs != nxoChannelCount(output))
        return nxoErrLutOutputChannels;
    return nxoNoErr;
}

template <typename Profile>
NxoErr lutTagForIntent(const Profile* profile, std::uint32_t wanted, std::uint32_t* signature,
                       int (*find)(const Profile*, std::uint32_t))
{
    if (profile == nullptr || signature == nullptr)
        return nxoErrNullHandle;
    // Example: an absent 'A2B2' is retried as 'A2B0' by replacing the low byte; a wanted tag
    // already ending in '0' is looked up twice and fails the same way. A negative result from find
    // counts as absent.
    std::uint32_t tag = wanted;
    if (find(profile, tag) < 0) {
        tag = (wanted & 0xFFFFFF00u) | '0';
        if (find(profile, tag) < 0)
            return nxoErrTagAbsent;
    }
    *signature = tag;
    return nxoNoErr;
}

template <typename Profile>
NxoErr setupLutStage(NxoLutRecord* r, Profile* profile, int direction, int intent,
                     int (*find)(const Profile*, std::uint32_t), std::uint8_t* (*tagData)(Profile*, std::uint32_t),
                     std::uint32_t (*tagSize)(const Profile*, std::uint32_t))
{
    if (r == nullptr || profile == nullptr)
        return nxoErrBadArgument;
    // The record starts zeroed, so absent curves, matrix and grid read as not present and their
    // pointers as null.
    std::memset(r, 0, sizeof *r);
    r->forward = direction == 0 ? 1 : 0;
    char number = 0;
    // Intents 0 and 1028 use the '0' tags and set the perceptual flag, 2 uses '2', and 1, 3 and 4
    // use '1'; any other value fails before a tag is looked up.
    if (intent == 0 || intent == 1028)
        number = '0';
    else if (intent == 2)
        number = '2';
    else if (intent == 1 || intent == 3 || intent == 4)
        number = '1';
    else
        return nxoErrLutIntent;
    r->perceptual = number == '0' ? 1 : 0;
    const std::uint32_t wanted = r->forward ? nxoSig('A', '2', 'B', number) : nxoSig('B', '2', 'A', number);
    std::uint32_t tag = 0;
    NxoErr err = lutTagForIntent(profile, wanted, &tag, find);
    if (err != nxoNoErr)
        return err;
    const std::uint8_t* d = tagData(profile, tag);
    if (d == nullptr)
        return nxoErrTagAbsent;
    const std::uint32_t size = tagSize(profile, tag);
    // Header versions whose top byte is 3 or below count as version 2 here; only tables of such
    // profiles get black scaling in evalTable.
    r->version2 = profile->state.header.version <= 0x03FFFFFFu ? 1 : 0;
    const std::uint32_t type = nxoPeek32(d, 0);
    int matrixChannels = 0;
    // Tables may serve either direction, while the pipeline type must match it.
    if (type == mft1 || type == mft2) {
        err = parseTable(r, d, size, type == mft2);
        // A table's matrix runs on its input values.
        matrixChannels = r->inputs;
    } else if (type == mAB || type == mBA) {
        // An 'A2B' tag is read A to B, a 'B2A' tag B to A; any other pairing
        // would mix up the elements.
        if ((type == mAB) != (r->forward == 1))
            return nxoErrUnexpectedTagType;
        err = parsePipeline(r, d, size, type == mAB);
        matrixChannels = type == mAB ? r->outputs : r->inputs;
    } else {
        // A table the engine cannot read would pass its input through as if
        // it were the other side's colour.
        return nxoErrUnexpectedTagType;
    }
    if (err != nxoNoErr)
        return err;
    // The counts are checked only after parsing because they come from the tag.
    err = checkChannels(*r, profile->state.header);
    if (err != nxoNoErr)
        return err;
    // Both need the parsed record; strides must be set before any grid lookup.
    checkMatrix(r, matrixChannels);
    computeStrides(r);
    return nxoNoErr;
}

std::uint16_t toWord(double v, double scale)
{
    // Clips to 0..1, scales and truncates: 0.5 with 65535 gives 32767.
    return static_cast<std::uint16_t>(nxoClipToUnit(v) * scale);
}

void applyCurves(const NxoCurveSet& set, int channels, double* x, bool table)
{
    // The set's values hold every channel's curve back to back, so the pointer moves on by each
    // channel's count. Tables interpolate linearly between entries; curve sets go through the
    // curve evaluator.
    const double* first = set.values;
    for (int c = 0; c < channels; ++c) {
        if (table)
            nxoInterpolateTable(first, set.counts[c], x[c], &x[c]);
        else
            nxoEvalCurveSetChannel(&set, first, set.counts[c], x[c], &x[c]);
        first += set.counts[c];
    }
}

void applyMatrix(const double* m, double* x, bool offsets)
{
    // y holds the results so no input is overwritten while a later row still needs it; offsets are
    // added only for pipeline matrices.
    double y[3];
    for (int i = 0; i < 3; ++i)
        y[i] = m[3 * i] * x[0] + m[3 * i + 1] * x[1] + m[3 * i + 2] * x[2] + (offsets ? m[9 + i] : 0.0);
    for (int i = 0; i < 3; ++i)
        x[i] = y[i];
}

void interpolate(const NxoLutRecord& r, const double* in, double* out)
{
    if (r.clut16)
        nxoInterpolateClut16(&r, r.clutData, in, out);
    else
        nxoInterpolateClut8(&r, r.clutData, in, out);
}

struct StageSpaces {
    std::uint32_t input;
    std::uint32_t output;
    std::uint32_t pcs;
};

template <typename Stage>
StageSpaces stageSpaces(const Stage* stage, int sides)
{
    const std::uint32_t device = nxoProfileSpaceSignature(stage->profile->state.header.colorSpace);
    const std::uint32_t pcs = nxoProfileSpaceSignature(stage->profile->state.header.pcs);
    // Direction 0 maps the device space to the PCS, any other value the PCS to the device space.
    StageSpaces s{stage->direction == 0 ? device : pcs, stage->direction == 0 ? pcs : device, pcs};
    // When only one side runs, the words stay in that side's space, so both ends use it.
    if (sides == nxoSideInput)
        s.output = s.input;
    else if (sides == nxoSideOutput)
        s.input = s.output;
    return s;
}

NxoErr evalTable(const NxoLutRecord& r, const StageSpaces& spaces, const std::uint16_t* in, std::uint16_t* out,
                 int sides, bool scaleBlack)
{
    // in is read for a full nxoMaxStageChannels words, whatever the channel count.
    std::uint16_t words[nxoMaxStageChannels];
    std::memcpy(words, in, sizeof words);
    // Black scaling applies on the PCS side: on input for backward stages, on output for forward
    // ones, and only when the pass includes that side.
    if (scaleBlack && !r.forward && (sides & nxoSideInput))
        nxoScalePerceptualBlack(r.perceptual, 0, words, spaces.pcs);
    // An output-only pass starts on values that already have the output count.
    int n = (sides & (nxoSideInput | nxoSideBody)) ? r.inputs : r.outputs;
    // With a matrix, an input-only pass returns the words untouched, so neither the matrix nor the
    // input curves run in it.
    if (r.matrixFlag && sides == nxoSideInput) {
        std::memcpy(out, words, sizeof(std::uint16_t) * n);
        return nxoNoErr;
    }
    double x[nxoMaxStageChannels] = {};
    // 'mft2' holds Lab in the version-2 16-bit encoding (L 100 at 0xFF00);
    // 'mft1' in the 8-bit one, where L 100 is 255, the engine's own scale.
    const bool legacyLabIn = r.wide && spaces.input == lab;
    const bool legacyLabOut = r.wide && spaces.output == lab;
    const double inScale = legacyLabIn ? v2LabScale : 65535.0;
    for (int i = 0; i < n; ++i)
        x[i] = words[i] / inScale;
    // The table matrix runs on normalized input without offsets and is clipped back into the
    // grid's range, unless the pass is output-only.
    if (r.matrixFlag && sides != nxoSideOutput) {
        applyMatrix(r.matrix, x, false);
        for (int i = 0; i < n; ++i)
            x[i] = nxoClipToUnit(x[i]);
    }
    if (r.inputCurves.present && (sides & nxoSideInput))
        applyCurves(r.inputCurves, r.inputs, x, true);
    if (sides & nxoSideBody) {
        double y[nxoMaxStageChannels] = {};
        interpolate(r, x, y);
        // The interpolated outputs replace x in full, zeroing any channels past the output count.
        std::memcpy(x, y, sizeof x);
    }
    // From here on the values have the output count.
    n = r.outputs;
    if (r.outputCurves.present && (sides & nxoSideOutput))
        applyCurves(r.outputCurves, n, x, true);
    for (int i = 0; i < n; ++i)
        words[i] = legacyLabOut ? toWord(std::min(x[i], v2LabMax), v2LabScale) : toWord(x[i], 65535.0);
    if (scaleBlack && r.forward && (sides & nxoSideOutput))
        nxoScalePerceptualBlack(r.perceptual, 1, words, spaces.pcs);
    // Only the output count of words is written.
    std::memcpy(out, words, sizeof(std::uint16_t) * n);
    return nxoNoErr;
}

NxoErr evalPipeline(const NxoLutRecord& r, const std::uint16_t* in, std::uint16_t* out, int sides)
{
    // Reads the larger of the two counts from in; c tracks how many channels x holds, the input
    // count until a grid turns it into the output count.
    const int n = std::max(r.inputs, r.outputs);
    double x[nxoMaxStageChannels] = {};
    for (int i = 0; i < n; ++i)
        x[i] = in[i] / 65535.0;
    int c = r.inputs;
    const bool body = (sides & nxoSideBody) != 0;
    // The count switches to the outputs whenever a grid exists, even on passes that skip the body,
    // so later checks see the count the full stage would have there.
    auto clut = [&]() {
        if (!r.clutFlag)
            return;
        if (body) {
            double y[nxoMaxStageChannels] = {};
            interpolate(r, x, y);
            std::memcpy(x, y, sizeof x);
        }
        c = r.outputs;
    };
    // 'mAB ' order: A curves, grid, M curves, matrix, B curves; 'mBA ' reverses it. Since
    // parsePipeline stored the A or B curves as input or output curves by direction, the input
    // curves come first in both orders.
    if (r.forward) {
        if (r.inputCurves.present && (sides & nxoSideInput))
            applyCurves(r.inputCurves, c, x, false);
        clut();
        if (r.mCurves.present && body)
            applyCurves(r.mCurves, c, x, false);
        if (r.matrixFlag && body) {
            // With a grid, c is the output count, so a mismatch is reported as an output-channel
            // error; without one it is a matrix channel error.
            if (c != 3)
                return r.clutFlag ? nxoErrLutOutputChannels : nxoErrLutMatrixChannels;
            applyMatrix(r.matrix, x, true);
            for (int i = 0; i < 3; ++i)
                x[i] = nxoClipToUnit(x[i]);
        }
        if (r.outputCurves.present && (sides & nxoSideOutput)) {
            // Without a grid, output curves need equal input and output counts.
            if (c != r.outputs)
                return nxoErrLutOutputChannels;
            applyCurves(r.outputCurves, c, x, false);
        }
    } else {
        if (r.inputCurves.present && (sides & nxoSideInput))
            applyCurves(r.inputCurves, c, x, false);
        if (r.matrixFlag && body) {
            if (c != 3)
                return nxoErrLutMatrixChannels;
            applyMatrix(r.matrix, x, true);
            for (int i = 0; i < 3; ++i)
                x[i] = nxoClipToUnit(x[i]);
        }
        // The M curves take three channels on this path.
        if (r.mCurves.present && body)
            applyCurves(r.mCurves, 3, x, false);
        clut();
        if (r.outputCurves.present && (sides & nxoSideOutput)) {
            if (c != r.outputs)
                return nxoErrLutOutputChannels;
            applyCurves(r.outputCurves, c, x, false);
        }
    }
    // Results are clipped to 0..1 for the output count; pipelines get no Lab rescaling or black
    // scaling.
    for (int i = 0; i < r.outputs; ++i)
        out[i] = toWord(x[i], 65535.0);
    return nxoNoErr;
}

template <typename Stage>
NxoErr evalLutStage(const Stage* stage, const std::uint16_t* in, std::uint16_t* out, int sides, int singleProfile)
{
    if (stage == nullptr || in == nullptr || out == nullptr || stage->profile == nullptr)
        return nxoErrBadArgument;
    const NxoLutRecord& r = stage->block.lut;
    if (r.table) {
        // Black scaling needs a version-2 table and a transform of more than one profile.
        const bool scaleBlack = !singleProfile && r.version2;
        return evalTable(r, stageSpaces(stage, sides), in, out, sides, scaleBlack);
    }
    return evalPipeline(r, in, out, sides);
}

template <typename Entry>
void interpolateClut(const NxoLutRecord* r, const std::uint8_t* entries, const double* in, double* out, double scale)
{
    // Each input's position (g - 1) * clipped input splits into a grid index and a fraction; at
    // the top edge the index is pulled back to g - 2 with fraction 1, so index + 1 stays on the
    // grid. With 17 points, 0.5 gives index 8 fraction 0 and 1.0 gives index 15 fraction 1.
    const int n = r->inputs;
    const int m = r->outputs;
    int index[nxoMaxStageChannels];
    double frac[nxoMaxStageChannels];
    std::uint64_t base = 0;
    for (int j = 0; j < n; ++j) {
        const int g = r->grid[j];
        const double p = (g - 1) * nxoClipToUnit(in[j]);
        index[j] = static_cast<int>(p);
        frac[j] = p - index[j];
        if (index[j] >= g - 1) {
            index[j] = g - 2;
            frac[j] = 1.0;
        }
        base += static_cast<std::uint64_t>(index[j]) * r->strides[j];
    }
    double sum[nxoMaxStageChannels] = {};
    // Visits all 2^n corners of the cell around the point: bit n-1-j picks the upper neighbour on
    // input j, with weight frac and one stride further. Zero-weight corners are skipped, so with a
    // fraction of 0 or 1 the neighbour without weight is never read.
    for (int corner = 0; corner < (1 << n); ++corner) {
        double weight = 1.0;
        std::uint64_t offset = 0;
        for (int j = 0; j < n; ++j) {
            if (corner & (1 << (n - 1 - j))) {
                weight *= frac[j];
                offset += r->strides[j];
            } else {
                weight *= 1.0 - frac[j];
            }
        }
        if (weight == 0.0)
            continue;
        for (int o = 0; o < m; ++o) {
            Entry e;
            // memcpy reads each entry in native byte order with no alignment need on the byte
            // pointer.
            std::memcpy(&e, entries + sizeof(Entry) * (base + offset + o), sizeof e);
            sum[o] += weight * e;
        }
    }
    // Dividing by the entry's full scale, 65535 or 255, gives outputs in 0..1.
    for (int o = 0; o < m; ++o)
        out[o] = sum[o] / scale;
}

template <typename Stage>
NxoErr probeClut(const Stage* stage, const double* in, double* out)
{
    if (stage == nullptr || in == nullptr || out == nullptr)
        return nxoErrBadArgument;
    const NxoLutRecord& r = stage->block.lut;
    // Without a grid out is left as it was and the call still succeeds.
    if (r.clutFlag)
        interpolate(r, in, out);
    return nxoNoErr;
}

} // namespace

// Binds the shared code to the handle's tag lookup; the W variants below do the same for the W
// handle types.
NxoErr nxoLutTagForIntent(const NxoProfile* profile, std::uint32_t wanted, std::uint32_t* signature)
{
    return lutTagForIntent(profile, wanted, signature, nxoFindProfileTag);
}

NxoErr nxoLutTagForIntentW(const NxoProfileW* profile, std::uint32_t wanted, std::uint32_t* signature)
{
    return lutTagForIntent(profile, wanted, signature, nxoFindProfileTagW);
}

NxoErr nxoSetupLutStage(NxoLutRecord* record, NxoProfile* profile, int direction, int intent)
{
    return setupLutStage(record, profile, direction, intent, nxoFindProfileTag, nxoProfileTagData, nxoProfileTagSize);
}

NxoErr nxoSetupLutStageW(NxoLutRecord* record, NxoProfileW* profile, int direction, int intent)
{
    return setupLutStage(record, profile, direction, intent, nxoFindProfileTagW, nxoProfileTagDataW,
                         nxoProfileTagSizeW);
}

NxoErr nxoEvalLutStage(const NxoStage* stage, const std::uint16_t* in, std::uint16_t* out, int sides, int singleProfile)
{
    return evalLutStage(stage, in, out, sides, singleProfile);
}

NxoErr nxoEvalLutStageW(const NxoStageW* stage, const std::uint16_t* in, std::uint16_t* out, int sides,
                        int singleProfile)
{
    return evalLutStage(stage, in, out, sides, singleProfile);
}

NxoErr nxoInterpolateClut16(const NxoLutRecord* record, const std::uint8_t* entries, const double* in, double* out)
{
    interpolateClut<std::uint16_t>(record, entries, in, out, 65535.0);
    return nxoNoErr;
}

NxoErr nxoInterpolateClut8(const NxoLutRecord* record, const std::uint8_t* entries, const double* in, double* out)
{
    interpolateClut<std::uint8_t>(record, entries, in, out, 255.0);
    return nxoNoErr;
}

NxoErr nxoNewClutStage(NxoStage** stage, int n, int m, int g, const std::uint16_t* table)
{
    // g above 255 is refused because each grid size is stored in a byte.
    if (stage == nullptr || table == nullptr || !validChannels(n) || !validChannels(m) || g < 2 || g > 255)
        return nxoErrBadArgument;
    const NxoErr err = nxoNewStage(stage);
    if (err != nxoNoErr)
        return err;
    NxoLutRecord& r = (*stage)->block.lut;
    (*stage)->kind = nxoStageKindLut;
    r.inputs = static_cast<std::uint8_t>(n);
    r.outputs = static_cast<std::uint8_t>(m);
    r.wide = 1;
    r.clutFlag = 1;
    r.clut16 = 1;
    for (int j = 0; j < n; ++j)
        r.grid[j] = static_cast<std::uint8_t>(g);
    // The 32-bit limit keeps clutCount in range; 0 means the grid is too large, so the new stage
    // is freed and the caller's pointer cleared.
    r.clutCount = static_cast<std::uint32_t>(clutEntries(r, 0xFFFFFFFFu));
    if (r.clutCount == 0) {
        nxoFreeStage(*stage);
        *stage = nullptr;
        return nxoErrBadArgument;
    }
    // The grid is the caller's memory, taken without copy, so it must outlive the stage; its words
    // are read in native order.
    r.clutData = reinterpret_cast<const std::uint8_t*>(table);
    computeStrides(&r);
    return nxoNoErr;
}

NxoErr nxoProbeClut(const NxoStage* stage, const double* in, double* out)
{
    return probeClut(stage, in, out);
}

NxoErr nxoProbeClutW(const NxoStageW* stage, const double* in, double* out)
{
    return probeClut(stage, in, out);
}
