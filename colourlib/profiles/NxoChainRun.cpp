#include "foundation/numerics/NxoUnitClip.h"
#include "profiles/NxoChainRun.h"
#include "profiles/NxoChainRunParts.h"

#include "colour/NxoColorimetricHub.h"
#include "colour/NxoSignatures.h"
#include "colour/NxoWhitePoints.h"
#include "foundation/numerics/NxoQuantize.h"
#include "profiles/NxoLutStage.h"
#include "profiles/NxoPerceptualBlack.h"
#include "profiles/NxoPixelEncodings.h"
#include "profiles/NxoStageApply.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <atomic>
#include <immintrin.h>
#include <limits>
#include <new>

namespace {

using Kind = NxoChainOp::Kind;

constexpr std::uint32_t lab = nxoSig('L', 'a', 'b', ' ');
constexpr std::uint32_t xyz = nxoSig('X', 'Y', 'Z', ' ');
constexpr double xyzUnitsPerWord = 3.0517586022735946e-05;
constexpr double v2LabScale = 65790.99609375;    // 65535 * 257 / 256
constexpr double v2LabMax = 0.99610894941634243; // 256 / 257
constexpr int sampledPoints = 4097;
constexpr double none = HUGE_VAL;
// Grids of up to this many points are copied as floats (1 MiB; a
// 33-point grid of three inputs takes 575 KiB).
constexpr std::uint32_t maxCopiedPoints = 65536;
// And of up to this many also as doubles (32 KiB, which the first-level
// cache keeps).
constexpr std::size_t maxWidePoints = 1024;

std::atomic<bool> avx2Allowed{true};
std::atomic<bool> avx512Allowed{true};

bool isColorimetric(std::uint32_t s)
{
    return s != 0 && nxoIsColorimetricSignature(s);
}

NxoErr spacesOf(const NxoStage* s, std::uint32_t* in, std::uint32_t* out)
{
    return nxoStageSpaces(s, in, out, nxoSideInput | nxoSideBody | nxoSideOutput);
}

NxoErr spacesOf(const NxoStageW* s, std::uint32_t* in, std::uint32_t* out)
{
    return nxoStageSpacesW(s, in, out, nxoSideInput | nxoSideBody | nxoSideOutput);
}

template <typename Entry>
Entry entryAt(const std::uint8_t* entries, std::size_t index)
{
    Entry e;
    std::memcpy(&e, entries + sizeof(Entry) * index, sizeof e);
    return e;
}

class Compiler {
public:
    explicit Compiler(NxoChainRun* run)
        : run_(run)
    {
    }

    template <typename Stage>
    bool stage(const Stage& s, int singleProfile, std::uint32_t* space)
    {
        if (s.kind == nxoStageKindConversion) {
            const NxoConversionPair& c = s.block.conversion;
            channels_ = 3;
            *space = c.to;
            return c.from == c.to || convert(c.from, c.to);
        }
        if (s.profile == nullptr)
            return true;
        if (s.intent == 4)
            return false;
        const bool absolute = s.intent == 3 || s.intent == 1028;
        const bool perceptual = s.intent == 0 || s.intent == 1028;
        std::uint32_t expected = 0;
        std::uint32_t yields = 0;
        if (spacesOf(&s, &expected, &yields) != nxoNoErr)
            return false;
        if (*space != 0 && *space != expected && !convert(*space, expected))
            return false;
        channels_ = nxoChannelCount(expected);
        if (absolute && isColorimetric(expected) && !scaleByWhites(expected, s.mediaWhite, nxoWhiteD50))
            return false;
        bool ok = false;
        switch (s.kind) {
        case nxoStageKindMatrixForward:
        case nxoStageKindMatrixInverse: {
            const NxoMatrixTrcRecord& r = s.block.matrixTrc;
            const bool black = singleProfile == 0 && r.version2 && r.perceptual;
            ok = (r.forward || !black || scaleBlack(xyz, false)) && matrixTrc(r)
                 && (!r.forward || !black || scaleBlack(xyz, true));
            break;
        }
        case nxoStageKindLut: {
            const NxoLutRecord& r = s.block.lut;
            if (!r.table) {
                ok = pipeline(r);
                break;
            }
            const bool black = singleProfile == 0 && r.version2 && r.perceptual;
            const std::uint32_t pcs = r.forward ? yields : expected;
            ok = (r.forward || !black || scaleBlack(pcs, false)) && table(r, expected, yields)
                 && (!r.forward || !black || scaleBlack(pcs, true));
            break;
        }
        default:
            return false;
        }
        if (!ok)
            return false;
        if (s.adaptation != 0 && !perceptual && !adapt(s.adaptationMatrix, yields))
            return false;
        if (absolute && isColorimetric(yields) && !scaleByWhites(yields, nxoWhiteD50, s.mediaWhite))
            return false;
        *space = yields;
        channels_ = nxoChannelCount(yields);
        return channels_ >= 1 && channels_ <= nxoMaxStageChannels;
    }

private:
    NxoChainRun* run_;
    int channels_ = 0;

    NxoChainOp& add(Kind kind)
    {
        run_->ops.emplace_back();
        NxoChainOp& op = run_->ops.back();
        op.kind = kind;
        op.channels = channels_;
        op.lo = -none;
        op.hi = none;
        return op;
    }

    void quantize(bool round, double factor = 65535.0, double top = 1.0)
    {
        NxoChainOp& op = add(Kind::Quantize);
        op.round = round;
        op.factor = factor;
        op.top = top;
    }

    NxoChainOp& affine(const double* m, double scale, const double* offsets)
    {
        NxoChainOp& op = add(Kind::Affine);
        for (int k = 0; k < 9; ++k)
            op.matrix[static_cast<std::size_t>(k)] = m[k] * scale;
        for (int k = 0; k < 3; ++k)
            op.matrix[static_cast<std::size_t>(9 + k)] = offsets != nullptr ? offsets[k] : 0.0;
        return op;
    }

    // Words of one colorimetric space into words of another, as the stages
    // convert them; false for pairs other than Lab and XYZ.
    bool convert(std::uint32_t from, std::uint32_t to)
    {
        if (!((from == lab && to == xyz) || (from == xyz && to == lab)))
            return false;
        channels_ = 3;
        const bool words = !run_->ops.empty() && run_->ops.back().kind == Kind::Quantize;
        add(from == lab ? Kind::LabToXyz : Kind::XyzToLab).fromWords = words;
        quantize(true);
        return true;
    }

    // One channel of a curve set as the stages evaluate it (the curve of a
    // set that is not present is never called).
    bool curve(const NxoCurveSet& set, const double* first, int count, bool table, NxoChainCurve* out)
    {
        if (table || (set.parametricType == 0 && count >= 3)) {
            if (count < 2)
                return false;
            // A two-entry table from 0 to 1 is the identity.
            const bool identity = count == 2 && first[0] == 0.0 && first[1] == 1.0;
            *out = identity ? NxoChainCurve{} : NxoChainCurve{1, first, count};
            return true;
        }
        if (set.parametricType == 0 && count == 0) {
            *out = {};
            return true;
        }
        if (set.parametricType == 0 && count == 2) {
            *out = {2, first, 2};
            return true;
        }
        // At every word where it steps: 16-bit pixels then read it exactly.
        const int points = nxoParametricCurveSteps(set.parametricType - 1, first) ? 65536 : sampledPoints;
        std::vector<double> samples(static_cast<std::size_t>(points));
        for (int i = 0; i < points; ++i) {
            const double x = static_cast<double>(i) / (points - 1);
            if (nxoEvalCurveSetChannel(&set, first, count, x, &samples[static_cast<std::size_t>(i)]) != nxoNoErr)
                return false;
        }
        run_->sampled.push_back(std::move(samples));
        *out = {1, run_->sampled.back().data(), points, &set, first, count};
        return true;
    }

    bool curves(const NxoCurveSet& set, int n, bool table)
    {
        NxoChainOp& op = add(Kind::Curves);
        op.channels = n;
        const double* first = set.values;
        for (int c = 0; c < n; ++c) {
            if (!curve(set, first, set.counts[c], table, &op.curves[static_cast<std::size_t>(c)]))
                return false;
            first += set.counts[c];
        }
        return true;
    }

    bool matrixTrc(const NxoMatrixTrcRecord& r)
    {
        if (channels_ != 3)
            return false;
        if (r.forward) {
            NxoChainOp& op = add(Kind::Curves);
            for (int c = 0; c < 3; ++c)
                if (!curve(r.trc[c], r.trc[c].values, r.trc[c].counts[0], false,
                           &op.curves[static_cast<std::size_t>(c)]))
                    return false;
            // XYZ words on a 0..2 scale.
            affine(r.matrix, 0.5, nullptr);
            quantize(true);
            return true;
        }
        affine(r.matrix, 65535.0 * xyzUnitsPerWord, nullptr);
        NxoChainOp& op = add(Kind::InverseCurves);
        for (std::size_t c = 0; c < 3; ++c)
            op.inverse[c] = &r.trc[c];
        quantize(true);
        return true;
    }

    bool table(const NxoLutRecord& r, std::uint32_t input, std::uint32_t output)
    {
        if (channels_ != r.inputs)
            return false;
        if (r.wide && input == lab) {
            NxoChainOp& op = add(Kind::Scale);
            op.factor = v2LabScale;
        }
        if (r.matrixFlag) {
            NxoChainOp& op = affine(r.matrix, 1.0, nullptr);
            op.lo = 0.0;
            op.hi = 1.0;
        }
        if (r.inputCurves.present && !curves(r.inputCurves, r.inputs, true))
            return false;
        clut(r);
        if (r.outputCurves.present && !curves(r.outputCurves, r.outputs, true))
            return false;
        if (r.wide && output == lab)
            quantize(false, v2LabScale, v2LabMax);
        else
            quantize(false);
        return true;
    }

    bool pipeline(const NxoLutRecord& r)
    {
        if (channels_ != r.inputs)
            return false;
        const auto matrix = [&]() {
            if (!r.matrixFlag)
                return true;
            if (channels_ != 3)
                return false;
            NxoChainOp& op = affine(r.matrix, 1.0, &r.matrix[9]);
            op.lo = 0.0;
            op.hi = 1.0;
            return true;
        };
        const auto clutStep = [&]() {
            if (r.clutFlag)
                clut(r);
        };
        if (r.forward) {
            if (r.inputCurves.present && !curves(r.inputCurves, channels_, false))
                return false;
            clutStep();
            if (r.mCurves.present && !curves(r.mCurves, channels_, false))
                return false;
            if (!matrix())
                return false;
        } else {
            if (r.inputCurves.present && !curves(r.inputCurves, channels_, false))
                return false;
            if (!matrix())
                return false;
            if (r.mCurves.present && !curves(r.mCurves, 3, false))
                return false;
            clutStep();
        }
        if (channels_ != r.outputs)
            return false;
        if (r.outputCurves.present && !curves(r.outputCurves, channels_, false))
            return false;
        quantize(false);
        return true;
    }

    void clut(const NxoLutRecord& r)
    {
        NxoChainOp& op = add(Kind::Clut);
        op.channels = r.inputs;
        op.clut = &r;
        for (int c = 0; c < (1 << std::min<int>(r.inputs, 4)); ++c)
            for (int j = 0; j < r.inputs; ++j)
                if (c & (1 << (r.inputs - 1 - j)))
                    op.corners[static_cast<std::size_t>(c)] += r.strides[j];
        channels_ = r.outputs;
        if (r.inputs <= 4 && (r.outputs == 3 || r.outputs == 4) && r.clutCount / r.outputs <= maxCopiedPoints)
            copyPoints(r, &op);
    }

    // A small grid as floats (its entries, of 8 or 16 bits, are exact in
    // them), four a point: a corner's values are then one or two loads
    // instead of entries widened one by one, in half the cache doubles take.
    void copyPoints(const NxoLutRecord& r, NxoChainOp* op)
    {
        const std::size_t points = r.clutCount / static_cast<std::uint32_t>(r.outputs);
        std::vector<float> copy(4 * points);
        for (std::size_t p = 0; p < points; ++p)
            for (std::size_t o = 0; o < static_cast<std::size_t>(r.outputs); ++o) {
                const std::size_t at = p * static_cast<std::size_t>(r.outputs) + o;
                copy[4 * p + o] = static_cast<float>(r.clut16 ? entryAt<std::uint16_t>(r.clutData, at)
                                                              : entryAt<std::uint8_t>(r.clutData, at));
            }
        if (points <= maxWidePoints) {
            run_->widePoints.emplace_back(copy.begin(), copy.end());
            op->widePoints = run_->widePoints.back().data();
        }
        run_->points.push_back(std::move(copy));
        op->points = run_->points.back().data();
        const auto toPoints = [&r](std::uint32_t entries) {
            return entries / static_cast<std::uint32_t>(r.outputs) * 4;
        };
        for (int j = 0; j < r.inputs; ++j)
            op->pointStrides[static_cast<std::size_t>(j)] = toPoints(r.strides[j]);
        for (std::size_t c = 0; c < 16; ++c)
            op->pointCorners[c] = toPoints(op->corners[c]);
    }

    // An affine map of XYZ (m: 3 x 3 and offsets, on the scale of the XYZ
    // words) on the words of a colorimetric space, through XYZ and back as
    // the stages take it; false for spaces other than Lab and XYZ (the
    // stages leave those alone only where the map is not asked for).
    bool xyzAffine(std::uint32_t space, const double* m, bool clampBlack)
    {
        if (space != xyz && space != lab)
            return !isColorimetric(space);
        channels_ = 3;
        if (space == lab)
            add(Kind::LabToXyz);
        NxoChainOp& op = affine(m, 1.0, &m[9]);
        if (clampBlack)
            op.lo = 0.0;
        if (space == lab)
            add(Kind::XyzToLab);
        quantize(true);
        return true;
    }

    // Colours times to / from, channel by channel in XYZ.
    bool scaleByWhites(std::uint32_t space, const double* from, const double* to)
    {
        double m[12] = {};
        for (int i = 0; i < 3; ++i)
            m[4 * i] = to[i] / from[i];
        return xyzAffine(space, m, false);
    }

    // The version-2 perceptual black scaling, to version 4 or back: an
    // affine map of XYZ, read off the scaling itself.
    bool scaleBlack(std::uint32_t space, bool toVersion4)
    {
        if (space != xyz && space != lab)
            return true;
        const double full = nxoChainXyzFull();
        const auto scaled = [&](int axis, double* v) {
            v[0] = v[1] = v[2] = 0.0;
            if (axis >= 0)
                v[axis] = full;
            return toVersion4 ? nxoPerceptualBlackToV4(v, xyz) : nxoPerceptualBlackFromV4(v, xyz);
        };
        double origin[3];
        if (scaled(-1, origin) != nxoNoErr)
            return false;
        double m[12];
        for (int i = 0; i < 3; ++i) {
            double v[3];
            if (scaled(i, v) != nxoNoErr)
                return false;
            for (int k = 0; k < 3; ++k)
                m[3 * k + i] = (v[k] - origin[k]) / full;
        }
        for (int k = 0; k < 3; ++k)
            m[9 + k] = origin[k] / full;
        return xyzAffine(space, m, false);
    }

    // The adaptation matrix on the colorimetric words a stage yields.
    bool adapt(const double* m, std::uint32_t space)
    {
        double map[12] = {};
        std::copy(m, m + 9, map);
        return xyzAffine(space, map, true);
    }
};

constexpr std::size_t block = nxoChainBlock;
using Block = NxoChainPixels;
// The 256 byte values are tabulated a block at a time.
static_assert(256 % block == 0, "a block's pixels divide the byte values");

void applyOp(const NxoChainOp& op, Block& x, std::size_t n, bool bytes);

bool channelByChannel(NxoChainOp::Kind kind)
{
    return kind == Kind::Scale || kind == Kind::Curves || kind == Kind::Quantize;
}

// The leading channel-by-channel operations on every byte value (none: the
// bytes as the stages read them).
void tabulateBytes(NxoChainRun* run)
{
    std::size_t k = 0;
    while (k < run->ops.size() && channelByChannel(run->ops[k].kind) && run->ops[k].channels <= run->inputs)
        ++k;
    run->byteOps = k;
    run->byteValues.resize(static_cast<std::size_t>(256 * run->inputs));
    Block x;
    for (std::size_t first = 0; first < 256; first += block) {
        for (std::size_t i = 0; i < block; ++i)
            for (int c = 0; c < nxoMaxStageChannels; ++c)
                x[i][c] = static_cast<double>((first + i) * 257) / 65535.0;
        for (std::size_t o = 0; o < k; ++o) {
            const NxoChainOp& op = run->ops[o];
            Block before;
            std::memcpy(before, x, sizeof before);
            applyOp(op, x, block, true);
            if (op.kind != Kind::Curves)
                continue;
            // Sampled curves, evaluated themselves at the 256 values.
            for (int c = 0; c < op.channels; ++c) {
                const NxoChainCurve& curve = op.curves[static_cast<std::size_t>(c)];
                for (std::size_t i = 0; curve.set != nullptr && i < block; ++i)
                    nxoEvalCurveSetChannel(curve.set, curve.first, curve.firstCount, before[i][c], &x[i][c]);
            }
        }
        for (std::size_t i = 0; i < block; ++i)
            for (int c = 0; c < run->inputs; ++c)
                run->byteValues[static_cast<std::size_t>(c) * 256 + first + i] = x[i][c];
    }
}

// Whether op k of the run is its last but a rounding to words, whose words
// an 8-bit run's bytes come from.
bool endsRun(const NxoChainRun& run, std::size_t k)
{
    if (k + 2 != run.ops.size())
        return false;
    const NxoChainOp& q = run.ops[k + 1];
    return q.kind == Kind::Quantize && q.round && q.factor == 65535.0 && q.top == 1.0 && q.channels == 3;
}

template <typename Transform>
std::unique_ptr<NxoChainRun> compile(const Transform& t)
{
    const int count = std::clamp<int>(t.stageCount, 0, nxoMaxTransformStages);
    const int inputs = nxoChannelCount(t.inputSpace);
    const int outputs = nxoChannelCount(t.outputSpace);
    if (count == 0 || inputs < 1 || inputs > nxoMaxStageChannels || outputs < 1 || outputs > nxoMaxStageChannels)
        return nullptr;
    std::unique_ptr<NxoChainRun> run(new (std::nothrow) NxoChainRun);
    if (run == nullptr)
        return nullptr;
    run->inputs = inputs;
    run->outputs = outputs;
    run->labOutput = t.outputSpace == lab;
    try {
        Compiler compiler(run.get());
        std::uint32_t space = t.inputSpace;
        for (int i = 0; i < count; ++i)
            if (!compiler.stage(t.stages[i], t.singleProfile, &space))
                return nullptr;
        if (space != t.outputSpace)
            return nullptr;
        for (std::size_t k = 0; k < run->ops.size(); ++k)
            run->ops[k].givesBytes = run->ops[k].kind == Kind::InverseCurves && endsRun(*run, k);
        tabulateBytes(run.get());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return run;
}

// Channel c of a block through one curve, the curve's kind taken once.
void curveBlock(const NxoChainCurve& curve, Block& x, std::size_t n, int c)
{
    const double* t = curve.table;
    if (curve.mode == 1) {
        const double last = curve.count - 1;
        const int top = curve.count - 2;
        for (std::size_t i = 0; i < n; ++i) {
            const double p = last * nxoClipToUnit(x[i][c]);
            int k = static_cast<int>(p);
            if (k > top)
                k = top;
            x[i][c] = t[k] + (t[k + 1] - t[k]) * (p - k);
        }
    } else if (curve.mode == 2) {
        for (std::size_t i = 0; i < n; ++i)
            x[i][c] = t[0] + (t[1] - t[0]) * x[i][c];
    }
}

// Input j's point below a value in a grid of g points, and the value's
// fraction of the way to the next, as the stages find them.
std::size_t cellPoint(int g, double v, double* frac)
{
    const double p = (g - 1) * nxoClipToUnit(v);
    int index = static_cast<int>(p);
    *frac = p - index;
    if (index >= g - 1) {
        index = g - 2;
        *frac = 1.0;
    }
    return static_cast<std::size_t>(index);
}

// The cell of one pixel in the record's grid, and the weight of each of its
// corners (in both lanes, ready to multiply two outputs): the products of
// fractions the stages take. Corner c takes input j's upper point where bit
// n - 1 - j is set; each input doubles the weights.
template <int Inputs>
std::size_t clutCell(const NxoLutRecord& r, const std::uint32_t* strides, const double* x, __m128d* weight)
{
    constexpr int n = Inputs;
    std::size_t base = 0;
    weight[0] = _mm_set1_pd(1.0);
#pragma GCC unroll 4
    for (int j = 0; j < n; ++j) {
        double frac = 0.0;
        base += cellPoint(r.grid[j], x[j], &frac) * strides[j];
        const __m128d lower = _mm_set1_pd(1.0 - frac);
        const __m128d upper = _mm_set1_pd(frac);
#pragma GCC unroll 8
        for (int k = (1 << j) - 1; k >= 0; --k) {
            const __m128d w = weight[k];
            weight[2 * k + 1] = _mm_mul_pd(w, upper);
            weight[2 * k] = _mm_mul_pd(w, lower);
        }
    }
    return base;
}

// Two of a copied grid's values, widened.
__m128d twoPoints(const float* at)
{
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at))));
}

// The record's grid at two pixels (x and y, which may be one) of three or
// four outputs from the run's copy of it, multilinearly over every corner:
// each output the same sum, in the same order, as the stages take, two
// outputs a vector. Two pixels at once keep two chains of sums going (one
// pixel's sums wait on each other).
template <int Inputs, int Outputs>
void copiedClutPixels(const NxoChainOp& op, double* x, double* y, double scale)
{
    static_assert(Outputs == 3 || Outputs == 4);
    __m128d weightX[1 << Inputs];
    __m128d weightY[1 << Inputs];
    const std::size_t baseX = clutCell<Inputs>(*op.clut, op.pointStrides.data(), x, weightX);
    const std::size_t baseY = clutCell<Inputs>(*op.clut, op.pointStrides.data(), y, weightY);
    __m128d sums[4] = {_mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd()};
#pragma GCC unroll 16
    for (int c = 0; c < (1 << Inputs); ++c) {
        const std::size_t corner = op.pointCorners[static_cast<std::size_t>(c)];
        const float* a = op.points + baseX + corner;
        const float* b = op.points + baseY + corner;
        sums[0] = _mm_add_pd(sums[0], _mm_mul_pd(weightX[c], twoPoints(a)));
        sums[1] = _mm_add_pd(sums[1], _mm_mul_pd(weightX[c], twoPoints(a + 2)));
        sums[2] = _mm_add_pd(sums[2], _mm_mul_pd(weightY[c], twoPoints(b)));
        sums[3] = _mm_add_pd(sums[3], _mm_mul_pd(weightY[c], twoPoints(b + 2)));
    }
    const __m128d s = _mm_set1_pd(scale);
    for (int k = 0; k < 4; ++k)
        sums[k] = _mm_div_pd(sums[k], s);
    _mm_storeu_pd(x, sums[0]);
    _mm_storeu_pd(y, sums[2]);
    if constexpr (Outputs == 4) {
        _mm_storeu_pd(x + 2, sums[1]);
        _mm_storeu_pd(y + 2, sums[3]);
    } else {
        _mm_store_sd(x + 2, sums[1]);
        _mm_store_sd(y + 2, sums[3]);
    }
}

// A block through a copied grid, two pixels at a time.
template <int Inputs, int Outputs>
void copiedClutBlock(const NxoChainOp& op, Block& x, std::size_t n, double scale)
{
    for (std::size_t i = 0; i < n; i += 2) {
        const std::size_t j = i + 1 < n ? i + 1 : i;
        copiedClutPixels<Inputs, Outputs>(op, x[i], x[j], scale);
    }
}

// The record's grid at one pixel from the tag's entries, one output at a
// time (other counts of outputs, or grids too large to copy).
template <int Inputs, typename Entry>
void clutPixel(const NxoChainOp& op, double* x, double scale)
{
    const NxoLutRecord& r = *op.clut;
    __m128d weight[1 << Inputs];
    const std::size_t base = clutCell<Inputs>(r, r.strides, x, weight);
    for (int o = 0; o < r.outputs; ++o) {
        double sum = 0.0;
        for (int c = 0; c < (1 << Inputs); ++c)
            sum += _mm_cvtsd_f64(weight[c])
                   * entryAt<Entry>(r.clutData,
                                    base + op.corners[static_cast<std::size_t>(c)] + static_cast<std::size_t>(o));
        x[o] = sum / scale;
    }
}

template <int Inputs, typename Entry>
void clutOutputs(const NxoChainOp& op, Block& x, std::size_t n, double scale)
{
    if (op.points == nullptr)
        for (std::size_t i = 0; i < n; ++i)
            clutPixel<Inputs, Entry>(op, x[i], scale);
    else if (op.clut->outputs == 3)
        copiedClutBlock<Inputs, 3>(op, x, n, scale);
    else
        copiedClutBlock<Inputs, 4>(op, x, n, scale);
}

template <typename Entry>
void clutBlock(const NxoChainOp& op, Block& x, std::size_t n, double scale)
{
    switch (op.clut->inputs) {
    case 1:
        clutOutputs<1, Entry>(op, x, n, scale);
        break;
    case 2:
        clutOutputs<2, Entry>(op, x, n, scale);
        break;
    case 3:
        clutOutputs<3, Entry>(op, x, n, scale);
        break;
    case 4:
        clutOutputs<4, Entry>(op, x, n, scale);
        break;
    default:
        // More inputs: as the stages interpolate them.
        for (std::size_t i = 0; i < n; ++i) {
            double y[nxoMaxStageChannels] = {};
            if (sizeof(Entry) == 2)
                nxoInterpolateClut16(op.clut, op.clut->clutData, x[i], y);
            else
                nxoInterpolateClut8(op.clut, op.clut->clutData, x[i], y);
            std::copy(y, y + nxoMaxStageChannels, x[i]);
        }
        break;
    }
}

// The affine map of three values, two rows a vector: each the same sums in
// the same order as one row at a time, clamped as the scalar comparisons
// clamp (maxpd and minpd keep their second operand where either is not a
// number, as those comparisons keep the value).
void affineBlock(const NxoChainOp& op, Block& x, std::size_t n)
{
    const auto& m = op.matrix;
    const __m128d lo = _mm_set1_pd(op.lo);
    const __m128d hi = _mm_set1_pd(op.hi);
    const __m128d col[3] = {_mm_set_pd(m[3], m[0]), _mm_set_pd(m[4], m[1]), _mm_set_pd(m[5], m[2])};
    const __m128d offsets = _mm_set_pd(m[10], m[9]);
    const __m128d last[3] = {_mm_set1_pd(m[6]), _mm_set1_pd(m[7]), _mm_set1_pd(m[8])};
    const __m128d lastOffset = _mm_set1_pd(m[11]);
    const auto clamp = [&](__m128d y) { return _mm_min_pd(hi, _mm_max_pd(lo, y)); };
    for (std::size_t i = 0; i < n; ++i) {
        double* v = x[i];
        const __m128d v0 = _mm_set1_pd(v[0]);
        const __m128d v1 = _mm_set1_pd(v[1]);
        const __m128d v2 = _mm_set1_pd(v[2]);
        const __m128d first = _mm_add_pd(
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(col[0], v0), _mm_mul_pd(col[1], v1)), _mm_mul_pd(col[2], v2)), offsets);
        const __m128d third = _mm_add_pd(
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(last[0], v0), _mm_mul_pd(last[1], v1)), _mm_mul_pd(last[2], v2)),
            lastOffset);
        _mm_storeu_pd(v, clamp(first));
        _mm_store_sd(v + 2, clamp(third));
    }
}

// Words of clamp(v, 0, top) * factor, rounded or truncated, read back over
// 65535, two channels a vector. maxpd with 0 second gives 0 where v is not
// a number, as the scalar comparison does; the words are clipped to 65535
// before they are truncated (the same word).
void quantizeBlock(const NxoChainOp& op, Block& x, std::size_t n)
{
    const __m128d top = _mm_set1_pd(op.top);
    const __m128d factor = _mm_set1_pd(op.factor);
    const __m128d half = _mm_set1_pd(op.round ? 0.5 : 0.0);
    const __m128d full = _mm_set1_pd(65535.0);
    const auto words = [&](__m128d v) {
        v = _mm_min_pd(_mm_max_pd(v, _mm_setzero_pd()), top);
        const __m128d w = _mm_min_pd(_mm_add_pd(_mm_mul_pd(v, factor), half), full);
        return _mm_div_pd(_mm_cvtepi32_pd(_mm_cvttpd_epi32(w)), full);
    };
    const int pairs = op.channels / 2;
    for (std::size_t i = 0; i < n; ++i) {
        double* v = x[i];
        for (int c = 0; c < 2 * pairs; c += 2)
            _mm_storeu_pd(v + c, words(_mm_loadu_pd(v + c)));
        if (op.channels % 2 != 0)
            _mm_store_sd(v + op.channels - 1, words(_mm_load_sd(v + op.channels - 1)));
    }
}

// bytes: the block's results become bytes.
void applyOp(const NxoChainOp& op, Block& x, std::size_t n, bool bytes)
{
    const int channels = op.channels;
    switch (op.kind) {
    case Kind::Scale:
        // The words over another full scale, divided as the stages divide.
        for (std::size_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                x[i][c] = std::round(x[i][c] * 65535.0) / op.factor;
        break;
    case Kind::Affine:
        affineBlock(op, x, n);
        break;
    case Kind::Curves:
        for (int c = 0; c < channels; ++c)
            curveBlock(op.curves[static_cast<std::size_t>(c)], x, n, c);
        break;
    case Kind::InverseCurves:
        for (std::size_t c = 0; c < 3; ++c)
            for (std::size_t i = 0; i < n; ++i)
                x[i][c] = nxoChainInverse(op, c, x[i][c], bytes);
        break;
    case Kind::Clut:
        if (op.clut->clut16)
            clutBlock<std::uint16_t>(op, x, n, 65535.0);
        else
            clutBlock<std::uint8_t>(op, x, n, 255.0);
        break;
    case Kind::LabToXyz: {
        const double toUnit = 1.0 / nxoChainXyzFull();
        for (std::size_t i = 0; i < n; ++i) {
            double* v = x[i];
            nxoLabToXYZ(v[0] * 100.0, v[1] * 255.0 - 128.0, v[2] * 255.0 - 128.0, v, nxoWhiteD50[0], nxoWhiteD50[1],
                        nxoWhiteD50[2]);
            for (int k = 0; k < 3; ++k)
                v[k] *= toUnit;
        }
        break;
    }
    case Kind::XyzToLab: {
        const double full = nxoChainXyzFull();
        // From words, the function's values from a table: the stages' own.
        const auto* f = op.fromWords ? &nxoChainLabFOfWords() : nullptr;
        for (std::size_t i = 0; i < n; ++i) {
            double* v = x[i];
            if (f != nullptr) {
                const auto word = [v](int k) { return static_cast<std::size_t>(v[k] * 65535.0 + 0.5); };
                nxoLabOfF((*f)[0][word(0)], (*f)[1][word(1)], (*f)[2][word(2)], v);
            } else {
                nxoXYZToLab(v[0] * full, v[1] * full, v[2] * full, v, nxoWhiteD50[0], nxoWhiteD50[1], nxoWhiteD50[2]);
            }
            v[0] /= 100.0;
            v[1] = (v[1] + 128.0) / 255.0;
            v[2] = (v[2] + 128.0) / 255.0;
        }
        break;
    }
    case Kind::Quantize:
        quantizeBlock(op, x, n);
        break;
    }
}

template <typename Word>
void apply(const NxoChainRun& run, const Word* in, std::size_t inStride, Word* out, std::size_t outStride,
           std::size_t count)
{
    // Bytes are read from the run's table (of the words they stand for, or
    // what the leading operations make of them); words are divided as the
    // stages divide them (a product with the reciprocal may differ in the
    // last bit, which a table's node or a truncated word can turn into a
    // step).
    Block x;
    for (std::size_t done = 0; done < count; done += block) {
        const std::size_t n = std::min(block, count - done);
        constexpr bool bytes = sizeof(Word) == 1;
        for (std::size_t i = 0; i < n; ++i, in += inStride) {
            std::fill(x[i], x[i] + nxoMaxStageChannels, 0.0);
            for (int c = 0; c < run.inputs; ++c)
                x[i][c] = bytes ? run.byteValues[static_cast<std::size_t>(c) * 256 + in[c]] : in[c] / 65535.0;
        }
        for (std::size_t o = bytes ? run.byteOps : 0; o < run.ops.size(); ++o)
            applyOp(run.ops[o], x, n, bytes);
        for (std::size_t i = 0; i < n; ++i, out += outStride) {
            for (int c = 0; c < run.outputs; ++c) {
                const auto w = static_cast<std::uint16_t>(x[i][c] * 65535.0 + 0.5);
                if constexpr (sizeof(Word) == 1)
                    out[c] = static_cast<Word>(run.labOutput ? w / 257 : w >> 8);
                else
                    out[c] = w;
            }
        }
    }
}

// A TRC's inverse in words at every linear word (and a 65537th): not a
// number at both ends of a step where the line between them misses the
// inverse at the step's middle by more than a quarter of a word.
bool sampleInverse(const NxoCurveSet& trc, std::vector<float>* samples)
{
    std::vector<double> at(65536);
    for (int i = 0; i < 65536; ++i) {
        if (nxoEvalCurveInverse(&trc, i / 65535.0, &at[static_cast<std::size_t>(i)]) != nxoNoErr)
            return false;
        at[static_cast<std::size_t>(i)] *= 65535.0;
    }
    samples->assign(at.begin(), at.end());
    samples->push_back(samples->back());
    for (std::size_t i = 0; i + 1 < at.size(); ++i) {
        double middle = 0.0;
        if (nxoEvalCurveInverse(&trc, (static_cast<double>(i) + 0.5) / 65535.0, &middle) != nxoNoErr)
            return false;
        if (std::abs(middle * 65535.0 - (at[i] + at[i + 1]) / 2.0) > 0.25)
            (*samples)[i] = (*samples)[i + 1] = std::numeric_limits<float>::quiet_NaN();
    }
    return true;
}

// The byte the stages make of a TRC's inverse at x at the end of a run
// (its word rounded, then the word's high byte); -1 where it cannot be
// evaluated.
int byteOfInverse(const NxoCurveSet& trc, double x)
{
    double v = 0.0;
    if (nxoEvalCurveInverseByte(&trc, x, &v) != nxoNoErr)
        return -1;
    const double w = std::min(std::min(std::max(v, 0.0), 1.0) * 65535.0 + 0.5, 65535.0);
    return static_cast<int>(w) >> 8;
}

// The linear values (0 to 1) where the bytes of a rising inverse step, as
// NxoChainOp::byteSteps holds them, each found by halving down to adjacent
// doubles; false where the samples or the bytes are not found to rise.
bool byteSteps(const NxoCurveSet& trc, const std::vector<float>& samples, std::vector<double>* steps)
{
    float last = 0.0F;
    for (float s : samples) {
        if (std::isnan(s))
            continue;
        if (s < last)
            return false;
        last = s;
    }
    steps->assign(257, HUGE_VAL);
    (*steps)[0] = -HUGE_VAL;
    const int top = byteOfInverse(trc, 1.0);
    double below = 0.0; // a value whose byte lies below the next step
    for (int k = 1; k <= top; ++k) {
        const int low = byteOfInverse(trc, below);
        if (low < 0 || low >= k) {
            // Only the first step may lie at 0 (the bytes then start
            // above 0); any other is a fall.
            if (low < 0 || below > 0.0)
                return false;
            (*steps)[static_cast<std::size_t>(k)] = 0.0;
            continue;
        }
        double lo = below;
        double hi = 1.0;
        while (std::nextafter(lo, 1.0) < hi) {
            const double middle = lo + (hi - lo) / 2.0;
            const int b = byteOfInverse(trc, middle);
            if (b < 0)
                return false;
            (b >= k ? hi : lo) = middle;
        }
        (*steps)[static_cast<std::size_t>(k)] = hi;
        below = lo;
    }
    return top >= 0;
}

// The run with its inverse TRCs sampled (one table for channels of one
// curve), and where the run ends in them, the linear values of their bytes'
// steps; null where it has none (or without memory).
std::unique_ptr<NxoChainRun> sampleInverses(std::unique_ptr<NxoChainRun> run)
{
    if (run == nullptr)
        return nullptr;
    bool any = false;
    try {
        for (std::size_t k = 0; k < run->ops.size(); ++k) {
            NxoChainOp& op = run->ops[k];
            if (op.kind != Kind::InverseCurves)
                continue;
            for (std::size_t c = 0; c < 3; ++c) {
                for (std::size_t d = 0; d < c && op.inverseSamples[c] == nullptr; ++d)
                    if (nxoSameCurve(*op.inverse[c], *op.inverse[d])) {
                        op.inverseSamples[c] = op.inverseSamples[d];
                        op.byteSteps[c] = op.byteSteps[d];
                        op.bytesEvaluated[c] = op.bytesEvaluated[d];
                    }
                if (op.inverseSamples[c] != nullptr)
                    continue;
                std::vector<float> samples;
                if (!sampleInverse(*op.inverse[c], &samples))
                    return nullptr;
                op.bytesEvaluated[c] = op.givesBytes && nxoInverseBytesBesideEdges(op.inverse[c]);
                std::vector<double> steps;
                if (op.givesBytes && !op.bytesEvaluated[c] && byteSteps(*op.inverse[c], samples, &steps)) {
                    run->byteSteps.push_back(std::move(steps));
                    op.byteSteps[c] = run->byteSteps.back().data();
                }
                run->sampledInverses.push_back(std::move(samples));
                op.inverseSamples[c] = run->sampledInverses.back().data();
                any = true;
            }
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return any ? std::move(run) : nullptr;
}

} // namespace

double nxoChainXyzFull()
{
    static const double full = [] {
        const std::uint16_t top[3] = {65535, 65535, 65535};
        double v[3];
        nxoDecodeEngineColor16(xyz, top, v);
        return v[1];
    }();
    return full;
}

bool nxoChainRunTakesRows()
{
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has && avx2Allowed.load(std::memory_order_relaxed);
}

bool nxoChainRunTakesEights()
{
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return has && avx512Allowed.load(std::memory_order_relaxed) && nxoChainRunTakesRows();
}

void nxoChainApplyToPixels(const NxoChainOp& op, NxoChainPixels& pixels, std::size_t n, bool bytes)
{
    applyOp(op, pixels, n, bytes);
}

const std::array<std::vector<double>, 3>& nxoChainLabFOfWords()
{
    static const std::array<std::vector<double>, 3> f = [] {
        std::array<std::vector<double>, 3> t;
        for (std::size_t c = 0; c < 3; ++c) {
            t[c].resize(65536);
            for (int w = 0; w < 65536; ++w)
                t[c][static_cast<std::size_t>(w)] = nxoLabF(w / 65535.0 * nxoChainXyzFull() / nxoWhiteD50[c]);
        }
        return t;
    }();
    return f;
}

double nxoChainInverse(const NxoChainOp& op, std::size_t c, double x, bool bytes)
{
    const bool ownBytes = bytes && op.givesBytes;
    const float* samples = op.inverseSamples[c];
    // A matrix that did not invert gives values that are not numbers:
    // those are the stages' to judge.
    if (samples != nullptr && !std::isnan(x) && !(ownBytes && op.bytesEvaluated[c])) {
        const double p = nxoClipToUnit(x) * 65535.0;
        const auto at = static_cast<std::size_t>(p);
        const double w = samples[at] + (samples[at + 1] - samples[at]) * (p - static_cast<double>(at));
        if (!std::isnan(w)) {
            const int word = static_cast<int>(w + 0.5);
            if (!bytes || ((word + 1) & 255) > 1)
                return w / 65535.0;
            // Within a word of a byte's step: which side the stages' word
            // lies on.
            const double* steps = op.byteSteps[c];
            if (steps != nullptr && x >= 0.0 && x <= 1.0) {
                const int step = (word + 1) >> 8;
                return nxoUnitOfWord(static_cast<std::uint32_t>(x >= steps[step] ? 256 * step : 256 * step - 1));
            }
        }
    }
    // Evaluated, not tabulated: the words (or bytes) must be the stages' own.
    double y = x;
    (ownBytes ? nxoEvalCurveInverseByte : nxoEvalCurveInverse)(op.inverse[c], x, &y);
    return y;
}

std::unique_ptr<NxoChainRun> nxoCompileChainRun(const NxoTransform& transform)
{
    return compile(transform);
}

std::unique_ptr<NxoChainRun> nxoCompileChainRun(const NxoTransformW& transform)
{
    return compile(transform);
}

std::unique_ptr<NxoChainRun> nxoCompileSampledChainRun(const NxoTransform& transform)
{
    return sampleInverses(compile(transform));
}

std::unique_ptr<NxoChainRun> nxoCompileSampledChainRun(const NxoTransformW& transform)
{
    return sampleInverses(compile(transform));
}

void nxoChainRunApply8(const NxoChainRun& run, const std::uint8_t* in, std::size_t inStride, std::uint8_t* out,
                       std::size_t outStride, std::size_t count)
{
    if (nxoChainRunTakesRows())
        nxoChainRunRows8(run, in, inStride, out, outStride, count);
    else
        apply(run, in, inStride, out, outStride, count);
}

void nxoChainRunApply16(const NxoChainRun& run, const std::uint16_t* in, std::size_t inStride, std::uint16_t* out,
                        std::size_t outStride, std::size_t count)
{
    if (nxoChainRunTakesRows())
        nxoChainRunRows16(run, in, inStride, out, outStride, count);
    else
        apply(run, in, inStride, out, outStride, count);
}

void nxoChainRunAllowAvx2(bool allow)
{
    avx2Allowed.store(allow, std::memory_order_relaxed);
}

void nxoChainRunAllowAvx512(bool allow)
{
    avx512Allowed.store(allow, std::memory_order_relaxed);
}

bool nxoSampleInverseCurve(const NxoCurveSet& trc, std::vector<std::uint16_t>* words)
{
    words->resize(65537);
    for (int i = 0; i < 65536; ++i) {
        double x = 0.0;
        if (nxoEvalCurveInverse(&trc, i / 65535.0, &x) != nxoNoErr)
            return false;
        (*words)[static_cast<std::size_t>(i)] = nxoQuantize16(x, 0.0, 1.0);
    }
    (*words)[65536] = (*words)[65535];
    return true;
}

bool nxoSameCurve(const NxoCurveSet& a, const NxoCurveSet& b)
{
    if (a.parametricType != b.parametricType || a.counts[0] != b.counts[0])
        return false;
    return a.values == b.values
           || (a.values != nullptr && b.values != nullptr
               && std::memcmp(a.values, b.values, sizeof(double) * a.counts[0]) == 0);
}
