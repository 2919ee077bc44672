#include "profiles/NxoRunGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr int maxOutputs = 10;
constexpr int one = 1 << nxoRunGridFractionBits;
constexpr std::uint32_t fractionMask = (1u << nxoRunGridCellShift) - 1;
// Cells tested at random, beside those along the neutral axis, and random
// inputs tested anywhere: more of them for bytes, which differ rarely (where
// a word lies a hair from a step) but then by a whole step.
constexpr int testedCells = 1536;
constexpr int testedAnywhere = 512;
constexpr int testedBytesAnywhere = 4096;
// Pixels sampled or tested at a time.
constexpr std::size_t block = 4096;

// One input: a point at every byte, then also at every 16th word.
constexpr int fineLinePoints = 4336;

std::vector<int> fineLine()
{
    // fineLinePoints of them.
    std::vector<int> points;
    for (int w = 0; w < 65536; ++w)
        if (w % 257 == 0 || w % 16 == 0)
            points.push_back(w);
    points.push_back(65535);
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

// Points per axis, tried in turn until a grid meets the bound.
const std::vector<int>& densities(int inputs)
{
    static const std::vector<int> line{256, fineLinePoints};
    static const std::vector<int> cube{33, 49, 65};
    static const std::vector<int> fourCube{17, 23, 29};
    return inputs == 1 ? line : (inputs == 3 ? cube : fourCube);
}

// The most points per axis.
int densest(int inputs)
{
    return densities(inputs).back();
}

// How far the output moves from 8-bit value 0 up to each value along a ramp:
// the neutral axis (channel -1) or one channel with the others at 0; as a
// share of the whole way (evenly when it does not move). false when exact
// fails.
bool rampMovement(int inputs, int outputs, int channel, const NxoRunGridExact& exact, std::array<double, 256>* share)
{
    std::vector<std::uint16_t> in(256 * static_cast<std::size_t>(inputs));
    std::vector<std::uint16_t> out(256 * static_cast<std::size_t>(outputs));
    for (int b = 0; b < 256; ++b)
        for (int j = 0; j < inputs; ++j)
            in[static_cast<std::size_t>(b * inputs + j)] =
                static_cast<std::uint16_t>(channel < 0 || channel == j ? b * 257 : 0);
    if (exact(in.data(), out.data(), 256, false) != nxoNoErr)
        return false;
    double moved = 0.0;
    for (int b = 0; b < 256; ++b) {
        for (int k = 0; k < outputs && b > 0; ++k)
            moved += std::abs(out[static_cast<std::size_t>(b * outputs + k)]
                              - out[static_cast<std::size_t>((b - 1) * outputs + k)]);
        (*share)[static_cast<std::size_t>(b)] = moved;
    }
    for (int b = 0; b < 256; ++b)
        (*share)[static_cast<std::size_t>(b)] = moved > 0.0 ? (*share)[static_cast<std::size_t>(b)] / moved : b / 255.0;
    return true;
}

// count points on 8-bit values where the density (rising from 0 to 1 over
// the 8-bit values) reaches k / (count - 1): each at least one value past
// the one before and leaving one for each point after it.
std::vector<int> placePoints(const std::array<double, 256>& density, int count)
{
    std::vector<int> points(static_cast<std::size_t>(count));
    int b = 0;
    int last = -1;
    for (int k = 0; k < count; ++k) {
        const double target = static_cast<double>(k) / (count - 1);
        while (b < 255 && density[static_cast<std::size_t>(b)] < target)
            ++b;
        const int value = k == count - 1 ? 255 : std::clamp(b, last + 1, 255 - (count - 1 - k));
        points[static_cast<std::size_t>(k)] = value * 257;
        last = value;
    }
    return points;
}

void fillCells(NxoRunGridAxis* axis, std::uint32_t stride)
{
    const std::vector<int>& p = axis->points;
    const int cells = static_cast<int>(p.size()) - 1;
    axis->cellOfWord.resize(65536);
    for (int c = 0; c < cells; ++c) {
        const int from = p[static_cast<std::size_t>(c)];
        const int to = p[static_cast<std::size_t>(c) + 1];
        // The last cell takes its upper point too.
        const int end = c == cells - 1 ? to : to - 1;
        for (int w = from; w <= end; ++w) {
            const auto fraction =
                static_cast<std::uint32_t>((static_cast<long>(w - from) * one + (to - from) / 2) / (to - from));
            axis->cellOfWord[static_cast<std::size_t>(w)] =
                static_cast<std::uint32_t>(c) << nxoRunGridCellShift | fraction;
        }
    }
    for (int b = 0; b < 256; ++b) {
        const std::uint32_t cell = axis->cellOfWord[static_cast<std::size_t>(b * 257)];
        axis->cellOfByte[static_cast<std::size_t>(b)] = {(cell >> nxoRunGridCellShift) * stride, cell & fractionMask};
    }
}

// Puts the larger fraction (and its stride) first, without a branch.
inline void order(int& fa, std::uint32_t& sa, int& fb, std::uint32_t& sb)
{
    const bool swap = fb > fa;
    const int hi = swap ? fb : fa;
    const int lo = swap ? fa : fb;
    const std::uint32_t shi = swap ? sb : sa;
    const std::uint32_t slo = swap ? sa : sb;
    fa = hi;
    fb = lo;
    sa = shi;
    sb = slo;
}

// The fractions in falling order, by a sorting network.
template <int Inputs>
inline void sortFalling(int* f, std::uint32_t* s)
{
    if constexpr (Inputs == 3) {
        order(f[0], s[0], f[1], s[1]);
        order(f[1], s[1], f[2], s[2]);
        order(f[0], s[0], f[1], s[1]);
    } else if constexpr (Inputs == 4) {
        order(f[0], s[0], f[1], s[1]);
        order(f[2], s[2], f[3], s[3]);
        order(f[0], s[0], f[2], s[2]);
        order(f[1], s[1], f[3], s[3]);
        order(f[1], s[1], f[2], s[2]);
    }
}

// Where one input value falls: from the byte tables or the word tables.
struct ByteCells {
    const NxoRunGridCell* table[nxoRunGridMaxInputs];
    NxoRunGridCell operator()(int j, std::uint8_t b) const { return table[j][b]; }
};

struct WordCells {
    const std::uint32_t* table[nxoRunGridMaxInputs];
    std::uint32_t stride[nxoRunGridMaxInputs];
    NxoRunGridCell operator()(int j, std::uint16_t w) const
    {
        const std::uint32_t cell = table[j][w];
        return {(cell >> nxoRunGridCellShift) * stride[j], cell & fractionMask};
    }
};

// One pixel's simplex: the corners walked from the cell's first node along
// the axes in the order of falling fractions; the weighted mean of the
// corners in fixed point (each corner weighs the difference of the
// fractions around it), rounded to a word once.
template <int Inputs, int Outputs, typename Word, typename Cells, typename Write>
void run(const NxoRunGrid& g, const Word* in, std::size_t inStride, Word* out, std::size_t outStride, std::size_t count,
         const Cells& cells, Write write)
{
    const int n = Outputs > 0 ? Outputs : g.outputs;
    const std::uint16_t* nodes = g.nodes.data();
    std::uint32_t strides[Inputs];
    for (int j = 0; j < Inputs; ++j)
        strides[j] = g.strides[static_cast<std::size_t>(j)];
    for (std::size_t i = 0; i < count; ++i, in += inStride, out += outStride) {
        std::uint32_t base = 0;
        int f[Inputs];
        std::uint32_t s[Inputs];
        // The compiler leaves these short loops rolled unless told (at
        // twice the cost per pixel).
#pragma GCC unroll 4
        for (int j = 0; j < Inputs; ++j) {
            const NxoRunGridCell c = cells(j, in[j]);
            base += c.offset;
            f[j] = static_cast<int>(c.fraction);
            s[j] = strides[j];
        }
        sortFalling<Inputs>(f, s);
        // The corners' offsets and weights (the weights sum to one).
        std::uint32_t offset[Inputs + 1];
        int weight[Inputs + 1];
        offset[0] = base;
        weight[0] = one - f[0];
#pragma GCC unroll 4
        for (int j = 0; j < Inputs; ++j) {
            offset[j + 1] = offset[j] + s[j];
            weight[j + 1] = j + 1 < Inputs ? f[j] - f[j + 1] : f[j];
        }
        Word result[maxOutputs];
#pragma GCC unroll 10
        for (int k = 0; k < n; ++k) {
            // At most 65535 << bits, and a half for the rounding.
            int sum = one / 2;
#pragma GCC unroll 5
            for (int j = 0; j <= Inputs; ++j)
                sum += nodes[offset[j] + static_cast<std::uint32_t>(k)] * weight[j];
            result[k] = write(sum);
        }
        // Read before written: input and output may be one buffer.
        std::memcpy(out, result, sizeof(Word) * static_cast<std::size_t>(n));
    }
}

template <int Inputs, typename Word, typename Cells, typename Write>
void runOutputs(const NxoRunGrid& g, const Word* in, std::size_t inStride, Word* out, std::size_t outStride,
                std::size_t count, const Cells& cells, Write write)
{
    // The common output widths get loops the compiler unrolls.
    switch (g.outputs) {
    case 1:
        run<Inputs, 1>(g, in, inStride, out, outStride, count, cells, write);
        break;
    case 3:
        run<Inputs, 3>(g, in, inStride, out, outStride, count, cells, write);
        break;
    case 4:
        run<Inputs, 4>(g, in, inStride, out, outStride, count, cells, write);
        break;
    default:
        run<Inputs, 0>(g, in, inStride, out, outStride, count, cells, write);
        break;
    }
}

template <typename Word, typename Cells, typename Write>
void runAny(const NxoRunGrid& g, const Word* in, std::size_t inStride, Word* out, std::size_t outStride,
            std::size_t count, const Cells& cells, Write write)
{
    switch (g.inputs) {
    case 1:
        runOutputs<1>(g, in, inStride, out, outStride, count, cells, write);
        break;
    case 3:
        runOutputs<3>(g, in, inStride, out, outStride, count, cells, write);
        break;
    default:
        runOutputs<4>(g, in, inStride, out, outStride, count, cells, write);
        break;
    }
}

int pointsOn(const NxoRunGrid& g, int j)
{
    return static_cast<int>(g.axes[static_cast<std::size_t>(j)].points.size());
}

// The next index of a walk over the axes, the last input fastest, where axis
// j holds size(j) values; all zeros again after the last.
template <typename Size>
void advance(int inputs, int* index, Size size)
{
    for (int j = inputs - 1; j >= 0 && ++index[j] == size(j); --j)
        index[j] = 0;
}

// A grid of the given points per axis; false when exact fails at a node.
bool sample(NxoRunGrid* g, const std::vector<std::vector<int>>& axes, const NxoRunGridExact& exact)
{
    std::uint32_t stride = static_cast<std::uint32_t>(g->outputs);
    std::size_t nodeCount = 1;
    for (int j = g->inputs - 1; j >= 0; --j) {
        NxoRunGridAxis& axis = g->axes[static_cast<std::size_t>(j)];
        axis.points = axes[static_cast<std::size_t>(j)];
        fillCells(&axis, stride);
        g->strides[static_cast<std::size_t>(j)] = stride;
        stride *= static_cast<std::uint32_t>(axis.points.size());
        nodeCount *= axis.points.size();
    }
    const auto inputs = static_cast<std::size_t>(g->inputs);
    const auto outputs = static_cast<std::size_t>(g->outputs);
    g->nodes.resize(nodeCount * outputs);
    std::vector<std::uint16_t> words(block * inputs);
    int index[nxoRunGridMaxInputs] = {};
    for (std::size_t done = 0; done < nodeCount; done += block) {
        const std::size_t n = std::min(block, nodeCount - done);
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j < inputs; ++j)
                words[i * inputs + j] =
                    static_cast<std::uint16_t>(g->axes[j].points[static_cast<std::size_t>(index[j])]);
            advance(g->inputs, index, [g](int j) { return pointsOn(*g, j); });
        }
        if (exact(words.data(), g->nodes.data() + done * outputs, n, false) != nxoNoErr)
            return false;
    }
    return true;
}

// A cell's middle on axis j: as a word and as a byte.
int middleWord(const std::vector<int>& p, int c)
{
    return (p[static_cast<std::size_t>(c)] + p[static_cast<std::size_t>(c) + 1]) / 2;
}

int middleByte(const std::vector<int>& p, int c)
{
    return (p[static_cast<std::size_t>(c)] / 257 + p[static_cast<std::size_t>(c) + 1] / 257 + 1) / 2;
}

// The word tested in cell c of an axis: its middle word, or its middle
// byte's for 8-bit runs.
int middleOf(const std::vector<int>& p, int c, bool bytes)
{
    return bytes ? middleByte(p, c) * 257 : middleWord(p, c);
}

// The inputs tested, as words (bytes * 257 for 8-bit runs): every cell of
// the neutral axis, cells drawn evenly at random, and inputs drawn anywhere.
std::vector<std::uint16_t> testInputs(const NxoRunGrid& g, bool bytes)
{
    int cells = 1 << 30;
    for (int j = 0; j < g.inputs; ++j)
        cells = std::min(cells, static_cast<int>(g.axes[static_cast<std::size_t>(j)].points.size()) - 1);
    const int tests = cells + testedCells + (bytes ? testedBytesAnywhere : testedAnywhere);
    std::vector<std::uint16_t> in(static_cast<std::size_t>(tests) * static_cast<std::size_t>(g.inputs));
    std::uint32_t random = 12345;
    for (int t = 0; t < tests; ++t) {
        for (int j = 0; j < g.inputs; ++j) {
            random = random * 1664525u + 1013904223u;
            const std::vector<int>& p = g.axes[static_cast<std::size_t>(j)].points;
            int word = 0;
            if (t >= cells + testedCells) {
                word = static_cast<int>(random >> 16);
                word = bytes ? word / 257 * 257 : word;
            } else {
                const int axisCells = static_cast<int>(p.size()) - 1;
                const int c = t < cells ? t * axisCells / cells
                                        : static_cast<int>((random >> 8) % static_cast<std::uint32_t>(axisCells));
                word = middleOf(p, c, bytes);
            }
            in[static_cast<std::size_t>(t * g.inputs + j)] = static_cast<std::uint16_t>(word);
        }
    }
    return in;
}

// Every cell's middle, as testInputs gives a cell's.
std::vector<std::uint16_t> cellMiddles(const NxoRunGrid& g, bool bytes)
{
    const auto inputs = static_cast<std::size_t>(g.inputs);
    std::size_t cells = 1;
    for (int j = 0; j < g.inputs; ++j)
        cells *= static_cast<std::size_t>(pointsOn(g, j) - 1);
    std::vector<std::uint16_t> in(cells * inputs);
    int index[nxoRunGridMaxInputs] = {};
    for (std::size_t t = 0; t < cells; ++t) {
        for (std::size_t j = 0; j < inputs; ++j)
            in[t * inputs + j] = static_cast<std::uint16_t>(middleOf(g.axes[j].points, index[j], bytes));
        advance(g.inputs, index, [&g](int j) { return pointsOn(g, j) - 1; });
    }
    return in;
}

// The grid against exact at the inputs in, for words or bytes; false when
// exact fails.
bool measure(const NxoRunGrid& g, const std::vector<std::uint16_t>& in, bool bytes, const NxoRunGridExact& exact,
             const NxoRunGridBound& bound, double* worst, double* mean)
{
    const std::size_t tests = in.size() / static_cast<std::size_t>(g.inputs);
    const auto outputs = static_cast<std::size_t>(g.outputs);
    std::vector<std::uint16_t> ours(tests * outputs);
    std::vector<std::uint16_t> theirs(tests * outputs);
    if (bytes) {
        std::vector<std::uint8_t> byteIn(in.size());
        std::vector<std::uint8_t> byteOut(ours.size());
        std::transform(in.begin(), in.end(), byteIn.begin(), [](std::uint16_t w) { return w / 257; });
        nxoRunGridApply8(g, byteIn.data(), static_cast<std::size_t>(g.inputs), byteOut.data(), outputs, tests);
        std::transform(byteOut.begin(), byteOut.end(), ours.begin(), [](std::uint8_t b) { return b * 257; });
    } else {
        nxoRunGridApply16(g, in.data(), static_cast<std::size_t>(g.inputs), ours.data(), outputs, tests);
    }
    for (std::size_t done = 0; done < tests; done += block) {
        const std::size_t n = std::min(block, tests - done);
        if (exact(in.data() + done * static_cast<std::size_t>(g.inputs), theirs.data() + done * outputs, n, bytes)
            != nxoNoErr)
            return false;
    }
    nxoRunGridErrors(bound, ours.data(), theirs.data(), tests, worst, mean);
    return true;
}

} // namespace

void nxoRunGridErrors(const NxoRunGridBound& bound, const std::uint16_t* results, const std::uint16_t* exact,
                      std::size_t count, double* worst, double* mean)
{
    std::vector<double> errors(count);
    bound.difference(results, exact, count, errors.data());
    double sum = 0.0;
    *worst = 0.0;
    for (double e : errors) {
        *worst = std::max(*worst, e);
        sum += e;
    }
    *mean = count > 0 ? sum / static_cast<double>(count) : 0.0;
}

void nxoRunGridToBytes(bool lab, std::uint16_t* words, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        words[i] = static_cast<std::uint16_t>((lab ? words[i] / 257 : words[i] >> 8) * 257);
}

NxoRunGrid* nxoNewRunGrid(int inputs, int outputs, bool labOutput, std::int32_t singleProfile,
                          const NxoRunGridBound& bound, const NxoRunGridExact& exact)
{
    auto* g = new (std::nothrow) NxoRunGrid;
    if (g == nullptr)
        return nullptr;
    g->singleProfile = singleProfile;
    g->inputs = inputs;
    g->outputs = outputs;
    g->labOutput = labOutput;
    if ((inputs != 1 && inputs != 3 && inputs != 4) || outputs < 1 || outputs > maxOutputs)
        return g;
    try {
        // Per axis: a third even, a third the neutral axis, a third its own.
        std::array<double, 256> neutral{};
        if (!rampMovement(inputs, outputs, -1, exact, &neutral))
            return g;
        std::vector<std::array<double, 256>> density(static_cast<std::size_t>(inputs));
        for (int j = 0; j < inputs; ++j) {
            std::array<double, 256> own{};
            if (!rampMovement(inputs, outputs, j, exact, &own))
                return g;
            for (int b = 0; b < 256; ++b) {
                const auto i = static_cast<std::size_t>(b);
                density[static_cast<std::size_t>(j)][i] = (b / 255.0 + neutral[i] + own[i]) / 3.0;
            }
        }
        const auto meets = [&bound](double worst, double mean) { return worst <= bound.worst && mean <= bound.mean; };
        const auto meets8 = [&bound](double worst, double mean) { return worst <= bound.worst8 && mean <= bound.mean; };
        // Whether the grid meets worstMiddle at every cell's middle, into
        // within (untested where it is not finite); false when exact fails.
        const auto middlesWithin = [&](bool bytes, bool* within) {
            if (std::isinf(bound.worstMiddle))
                return true;
            double worst = 0.0;
            double mean = 0.0;
            if (!measure(*g, cellMiddles(*g, bytes), bytes, exact, bound, &worst, &mean))
                return false;
            *within = worst <= bound.worstMiddle;
            return true;
        };
        for (int points : densities(inputs)) {
            std::vector<std::vector<int>> axes;
            for (int j = 0; j < inputs; ++j)
                axes.push_back(points == fineLinePoints ? fineLine()
                                                        : placePoints(density[static_cast<std::size_t>(j)], points));
            g->usable = g->usable8 = true;
            if (!sample(g, axes, exact)
                || !measure(*g, testInputs(*g, false), false, exact, bound, &g->worstError, &g->meanError)
                || !measure(*g, testInputs(*g, true), true, exact, bound, &g->worstError8, &g->meanError8)) {
                g->usable = g->usable8 = false;
                break;
            }
            g->usable = meets(g->worstError, g->meanError);
            g->usable8 = meets8(g->worstError8, g->meanError8);
            if ((g->usable && !middlesWithin(false, &g->usable)) || (g->usable8 && !middlesWithin(true, &g->usable8))) {
                g->usable = g->usable8 = false;
                break;
            }
            if (g->usable && g->usable8)
                return g;
            // A denser grid cuts the error at best by the square of the
            // points' ratio: where even the densest could not meet the
            // bound, none is sampled.
            const double gain = static_cast<double>(points) / densest(inputs);
            if ((g->worstError * gain * gain > bound.worst && g->worstError8 * gain * gain > bound.worst8)
                || std::min(g->meanError, g->meanError8) * gain * gain > bound.mean)
                break;
        }
        if (!g->usable && !g->usable8) {
            g->nodes.clear();
            g->nodes.shrink_to_fit();
        }
    } catch (const std::bad_alloc&) {
        delete g;
        return nullptr;
    }
    return g;
}

void nxoDeleteRunGrid(NxoRunGrid* grid)
{
    delete grid;
}

void nxoRunGridApply8(const NxoRunGrid& grid, const std::uint8_t* in, std::size_t inStride, std::uint8_t* out,
                      std::size_t outStride, std::size_t count)
{
    ByteCells cells{};
    for (int j = 0; j < grid.inputs; ++j)
        cells.table[j] = grid.axes[static_cast<std::size_t>(j)].cellOfByte.data();
    constexpr int bits = nxoRunGridFractionBits;
    if (grid.labOutput)
        runAny(grid, in, inStride, out, outStride, count, cells,
               [](int sum) { return static_cast<std::uint8_t>((sum >> bits) / 257); });
    else
        runAny(grid, in, inStride, out, outStride, count, cells,
               [](int sum) { return static_cast<std::uint8_t>(sum >> (bits + 8)); });
}

void nxoRunGridApply16(const NxoRunGrid& grid, const std::uint16_t* in, std::size_t inStride, std::uint16_t* out,
                       std::size_t outStride, std::size_t count)
{
    WordCells cells{};
    for (int j = 0; j < grid.inputs; ++j) {
        cells.table[j] = grid.axes[static_cast<std::size_t>(j)].cellOfWord.data();
        cells.stride[j] = grid.strides[static_cast<std::size_t>(j)];
    }
    runAny(grid, in, inStride, out, outStride, count, cells,
           [](int sum) { return static_cast<std::uint16_t>(sum >> nxoRunGridFractionBits); });
}
