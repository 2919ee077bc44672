#include "profiles/NxoRunGrid.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr int maxOutputs = 10;
constexpr int one = 1 << nxoRunGridFractionBits;
// Cells tested at random, beside those along the neutral axis.
constexpr int testedCells = 1536;

// Points per axis, tried in turn until a grid meets the bound.
const std::vector<int>& densities(int inputs)
{
    static const std::vector<int> line{256};
    static const std::vector<int> cube{33, 49};
    static const std::vector<int> fourCube{17, 23};
    return inputs == 1 ? line : (inputs == 3 ? cube : fourCube);
}

// How far the output moves from 8-bit value 0 up to each value along a ramp:
// the neutral axis (channel -1) or one channel with the others at 0; as a
// share of the whole way (evenly when it does not move). false when exact
// fails.
bool rampMovement(int inputs, int outputs, int channel, const NxoRunGridExact& exact, std::array<double, 256>* share)
{
    std::uint16_t previous[maxOutputs] = {};
    double moved = 0.0;
    for (int b = 0; b < 256; ++b) {
        std::uint16_t words[maxOutputs] = {};
        for (int j = 0; j < inputs; ++j)
            words[j] = static_cast<std::uint16_t>(channel < 0 || channel == j ? b * 257 : 0);
        if (exact(words, words) != nxoNoErr)
            return false;
        for (int k = 0; k < outputs && b > 0; ++k)
            moved += std::abs(words[k] - previous[k]);
        (*share)[static_cast<std::size_t>(b)] = moved;
        std::memcpy(previous, words, sizeof previous);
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
            axis->cellOfWord[static_cast<std::size_t>(w)] = {static_cast<std::uint32_t>(c) * stride, fraction};
        }
    }
    for (int b = 0; b < 256; ++b)
        axis->cellOfByte[static_cast<std::size_t>(b)] = axis->cellOfWord[static_cast<std::size_t>(b * 257)];
}

// One pixel's simplex: the corners walked from the cell's first node along
// the axes in the order of falling fractions.
template <int Inputs, int Outputs, typename Word, typename Cell, typename Write>
void run(const NxoRunGrid& g, const Word* in, std::size_t inStride, Word* out, std::size_t outStride, std::size_t count,
         Cell cell, Write write)
{
    const int n = Outputs > 0 ? Outputs : g.outputs;
    const std::uint16_t* nodes = g.nodes.data();
    for (std::size_t i = 0; i < count; ++i, in += inStride, out += outStride) {
        std::uint32_t base = 0;
        int f[Inputs];
        std::uint32_t s[Inputs];
        for (int j = 0; j < Inputs; ++j) {
            const NxoRunGridCell c = cell(j, in[j]);
            base += c.offset;
            f[j] = static_cast<int>(c.fraction);
            s[j] = g.strides[static_cast<std::size_t>(j)];
        }
        for (int a = 1; a < Inputs; ++a)
            for (int b = a; b > 0 && f[b] > f[b - 1]; --b) {
                std::swap(f[b], f[b - 1]);
                std::swap(s[b], s[b - 1]);
            }
        const std::uint16_t* corner[Inputs + 1];
        corner[0] = nodes + base;
        for (int j = 0; j < Inputs; ++j)
            corner[j + 1] = corner[j] + s[j];
        for (int k = 0; k < n; ++k) {
            // A weighted mean of the corners: between 0 and 65535 << bits.
            int sum = corner[0][k] << nxoRunGridFractionBits;
            for (int j = 0; j < Inputs; ++j)
                sum += (corner[j + 1][k] - corner[j][k]) * f[j];
            out[k] = write(static_cast<std::uint16_t>((sum + one / 2) >> nxoRunGridFractionBits));
        }
    }
}

template <int Inputs, typename Word, typename Cell, typename Write>
void runOutputs(const NxoRunGrid& g, const Word* in, std::size_t inStride, Word* out, std::size_t outStride,
                std::size_t count, Cell cell, Write write)
{
    // The common output widths get loops the compiler can unroll.
    switch (g.outputs) {
    case 3:
        run<Inputs, 3>(g, in, inStride, out, outStride, count, cell, write);
        break;
    case 4:
        run<Inputs, 4>(g, in, inStride, out, outStride, count, cell, write);
        break;
    default:
        run<Inputs, 0>(g, in, inStride, out, outStride, count, cell, write);
        break;
    }
}

template <typename Word, typename Cell, typename Write>
void runAny(const NxoRunGrid& g, const Word* in, std::size_t inStride, Word* out, std::size_t outStride,
            std::size_t count, Cell cell, Write write)
{
    switch (g.inputs) {
    case 1:
        runOutputs<1>(g, in, inStride, out, outStride, count, cell, write);
        break;
    case 3:
        runOutputs<3>(g, in, inStride, out, outStride, count, cell, write);
        break;
    default:
        runOutputs<4>(g, in, inStride, out, outStride, count, cell, write);
        break;
    }
}

// A grid of points per axis placed by the densities; false when exact
// fails at a node.
bool sample(NxoRunGrid* g, int points, const std::vector<std::array<double, 256>>& density,
            const NxoRunGridExact& exact)
{
    std::uint32_t stride = static_cast<std::uint32_t>(g->outputs);
    for (int j = g->inputs - 1; j >= 0; --j) {
        NxoRunGridAxis& axis = g->axes[static_cast<std::size_t>(j)];
        axis.points = placePoints(density[static_cast<std::size_t>(j)], points);
        fillCells(&axis, stride);
        g->strides[static_cast<std::size_t>(j)] = stride;
        stride *= static_cast<std::uint32_t>(points);
    }
    std::size_t nodeCount = 1;
    for (int j = 0; j < g->inputs; ++j)
        nodeCount *= static_cast<std::size_t>(points);
    g->nodes.resize(nodeCount * static_cast<std::size_t>(g->outputs));
    std::uint16_t* node = g->nodes.data();
    int index[nxoRunGridMaxInputs] = {};
    for (std::size_t i = 0; i < nodeCount; ++i) {
        std::uint16_t words[maxOutputs] = {};
        for (int j = 0; j < g->inputs; ++j)
            words[j] = static_cast<std::uint16_t>(
                g->axes[static_cast<std::size_t>(j)].points[static_cast<std::size_t>(index[j])]);
        if (exact(words, words) != nxoNoErr)
            return false;
        std::memcpy(node, words, sizeof(std::uint16_t) * static_cast<std::size_t>(g->outputs));
        node += g->outputs;
        // The last input varies fastest.
        for (int j = g->inputs - 1; j >= 0 && ++index[j] == points; --j)
            index[j] = 0;
    }
    return true;
}

// The grid against exact at the centres of cells: every cell of the neutral
// axis and cells drawn evenly at random. false when exact fails.
bool measure(NxoRunGrid* g, const NxoRunGridExact& exact, const NxoRunGridDifference& difference)
{
    const int cells = static_cast<int>(g->axes[0].points.size()) - 1;
    const int tests = cells + testedCells;
    std::vector<std::uint16_t> in(static_cast<std::size_t>(tests) * static_cast<std::size_t>(g->inputs));
    std::uint32_t random = 12345;
    for (int t = 0; t < tests; ++t) {
        for (int j = 0; j < g->inputs; ++j) {
            random = random * 1664525u + 1013904223u;
            const int c = t < cells ? t : static_cast<int>((random >> 8) % static_cast<std::uint32_t>(cells));
            const std::vector<int>& p = g->axes[static_cast<std::size_t>(j)].points;
            in[static_cast<std::size_t>(t * g->inputs + j)] =
                static_cast<std::uint16_t>((p[static_cast<std::size_t>(c)] + p[static_cast<std::size_t>(c) + 1]) / 2);
        }
    }
    std::vector<std::uint16_t> out(static_cast<std::size_t>(tests) * static_cast<std::size_t>(g->outputs));
    nxoRunGridApply16(*g, in.data(), static_cast<std::size_t>(g->inputs), out.data(),
                      static_cast<std::size_t>(g->outputs), static_cast<std::size_t>(tests));
    double worst = 0.0;
    double sum = 0.0;
    for (int t = 0; t < tests; ++t) {
        std::uint16_t words[maxOutputs] = {};
        std::memcpy(words, &in[static_cast<std::size_t>(t * g->inputs)], sizeof(std::uint16_t) * g->inputs);
        if (exact(words, words) != nxoNoErr)
            return false;
        const double error = difference(words, &out[static_cast<std::size_t>(t * g->outputs)]);
        worst = std::max(worst, error);
        sum += error;
    }
    g->worstError = worst;
    g->meanError = sum / tests;
    return true;
}

} // namespace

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
        for (int points : densities(inputs)) {
            if (!sample(g, points, density, exact) || !measure(g, exact, bound.difference))
                return g;
            if (g->worstError <= bound.worst && g->meanError <= bound.mean) {
                g->usable = true;
                return g;
            }
        }
        g->nodes.clear();
        g->nodes.shrink_to_fit();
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
    const auto cell = [&grid](int j, std::uint8_t b) { return grid.axes[static_cast<std::size_t>(j)].cellOfByte[b]; };
    if (grid.labOutput)
        runAny(grid, in, inStride, out, outStride, count, cell,
               [](std::uint16_t w) { return static_cast<std::uint8_t>(w / 257); });
    else
        runAny(grid, in, inStride, out, outStride, count, cell,
               [](std::uint16_t w) { return static_cast<std::uint8_t>(w >> 8); });
}

void nxoRunGridApply16(const NxoRunGrid& grid, const std::uint16_t* in, std::size_t inStride, std::uint16_t* out,
                       std::size_t outStride, std::size_t count)
{
    const NxoRunGridCell* cells[nxoRunGridMaxInputs] = {};
    for (int j = 0; j < grid.inputs; ++j)
        cells[j] = grid.axes[static_cast<std::size_t>(j)].cellOfWord.data();
    runAny(
        grid, in, inStride, out, outStride, count, [&cells](int j, std::uint16_t w) { return cells[j][w]; },
        [](std::uint16_t w) { return w; });
}
