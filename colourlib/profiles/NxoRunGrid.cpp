#include "profiles/NxoRunGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr int maxOutputs = 10;
constexpr int points = nxoRunGridPoints;
constexpr int one = 1 << nxoRunGridFractionBits;
// Samples of the neutral axis that place the points.
constexpr int neutralSamples = 1024;

// Where the points go: the inverse of a cumulative density that is half
// even and half the output's movement between neighbouring samples of the
// neutral axis. false when exact fails.
bool placePoints(NxoRunGrid* g, const std::function<NxoErr(const std::uint16_t*, std::uint16_t*)>& exact)
{
    std::vector<double> cumulative(neutralSamples + 1, 0.0);
    std::uint16_t previous[maxOutputs] = {};
    double moved = 0.0;
    for (int s = 0; s <= neutralSamples; ++s) {
        const auto w = static_cast<std::uint16_t>(std::lround(65535.0 * s / neutralSamples));
        std::uint16_t words[maxOutputs] = {w, w, w};
        if (exact(words, words) != nxoNoErr)
            return false;
        double step = 0.0;
        for (int k = 0; k < g->outputs && s > 0; ++k)
            step += std::abs(words[k] - previous[k]);
        moved += step;
        cumulative[static_cast<std::size_t>(s)] = moved;
        std::memcpy(previous, words, sizeof previous);
    }
    for (int s = 0; s <= neutralSamples; ++s) {
        const double even = static_cast<double>(s) / neutralSamples;
        const double bent = moved > 0.0 ? cumulative[static_cast<std::size_t>(s)] / moved : even;
        cumulative[static_cast<std::size_t>(s)] = 0.5 * even + 0.5 * bent;
    }
    // Point k sits where the density reaches k / (points - 1), on an 8-bit
    // value, at least one 8-bit value past the one before and leaving one for
    // each point after it.
    int s = 0;
    int last = -1;
    for (int k = 0; k < points; ++k) {
        const double target = static_cast<double>(k) / (points - 1);
        while (s < neutralSamples && cumulative[static_cast<std::size_t>(s) + 1] < target)
            ++s;
        const double low = cumulative[static_cast<std::size_t>(s)];
        const double high = s < neutralSamples ? cumulative[static_cast<std::size_t>(s) + 1] : low;
        const double t = high > low ? (target - low) / (high - low) : 0.0;
        const double word = 65535.0 * (s + std::clamp(t, 0.0, 1.0)) / neutralSamples;
        int byte = static_cast<int>(std::lround(word / 257.0));
        byte = std::clamp(byte, last + 1, 255 - (points - 1 - k));
        if (k == points - 1)
            byte = 255;
        g->points[static_cast<std::size_t>(k)] = byte * 257;
        last = byte;
    }
    g->points[0] = 0;
    return true;
}

std::uint32_t cellOf(const NxoRunGrid& g, int word)
{
    const auto above = std::upper_bound(g.points.begin(), g.points.end(), word);
    const int cell = std::clamp(static_cast<int>(above - g.points.begin()) - 1, 0, points - 2);
    const int from = g.points[static_cast<std::size_t>(cell)];
    const int to = g.points[static_cast<std::size_t>(cell) + 1];
    const auto fraction = static_cast<std::uint32_t>(std::lround(static_cast<double>(word - from) * one / (to - from)));
    return static_cast<std::uint32_t>(cell) << 16 | fraction;
}

// The tetrahedron of a cube that holds a point: the corners after the first
// and second steps of the walk from the origin corner along the axes in the
// order of falling fractions, by (x >= y) | (y >= z) << 1 | (x >= z) << 2.
struct Walk {
    int first;
    int second;
};

std::array<Walk, 8> walksOf(int sx, int sy, int sz)
{
    std::array<Walk, 8> w{};
    w[0] = {sz, sy + sz}; // z > y > x
    w[1] = {sz, sx + sz}; // z > x >= y
    w[2] = {sy, sy + sz}; // y >= z > x
    w[3] = {sx, sx + sy}; // cannot happen
    w[4] = {sx, sx + sy}; // cannot happen
    w[5] = {sx, sx + sz}; // x >= z > y
    w[6] = {sy, sx + sy}; // y > x >= z
    w[7] = {sx, sx + sy}; // x >= y >= z
    return w;
}

template <int Outputs, typename Word, typename Cell, typename Write>
void run(const NxoRunGrid& g, const Word* in, std::size_t inStride, Word* out, std::size_t outStride, std::size_t count,
         Cell cell, Write write)
{
    const int n = Outputs > 0 ? Outputs : g.outputs;
    const int sz = n;
    const int sy = points * n;
    const int sx = points * points * n;
    const std::array<Walk, 8> walks = walksOf(sx, sy, sz);
    const int last = sx + sy + sz;
    const std::uint16_t* nodes = g.nodes.data();
    for (std::size_t i = 0; i < count; ++i, in += inStride, out += outStride) {
        const std::uint32_t cx = cell(in[0]);
        const std::uint32_t cy = cell(in[1]);
        const std::uint32_t cz = cell(in[2]);
        const int fx = static_cast<int>(cx & 0xFFFFu);
        const int fy = static_cast<int>(cy & 0xFFFFu);
        const int fz = static_cast<int>(cz & 0xFFFFu);
        const std::uint16_t* c0 = nodes + (cx >> 16) * static_cast<std::uint32_t>(sx)
                                  + (cy >> 16) * static_cast<std::uint32_t>(sy)
                                  + (cz >> 16) * static_cast<std::uint32_t>(sz);
        const Walk walk = walks[static_cast<std::size_t>((fx >= fy) | (fy >= fz) << 1 | (fx >= fz) << 2)];
        const int high = std::max(fx, std::max(fy, fz));
        const int low = std::min(fx, std::min(fy, fz));
        const int middle = fx + fy + fz - high - low;
        for (int k = 0; k < n; ++k) {
            const int v0 = c0[k];
            const int v1 = c0[walk.first + k];
            const int v2 = c0[walk.second + k];
            const int v3 = c0[last + k];
            // A weighted mean of four words: between 0 and 65535 << bits.
            const int sum = (v0 << nxoRunGridFractionBits) + (v1 - v0) * high + (v2 - v1) * middle + (v3 - v2) * low;
            out[k] = write(static_cast<std::uint16_t>((sum + one / 2) >> nxoRunGridFractionBits));
        }
    }
}

template <typename Word, typename Cell, typename Write>
void runAny(const NxoRunGrid& g, const Word* in, std::size_t inStride, Word* out, std::size_t outStride,
            std::size_t count, Cell cell, Write write)
{
    // The common output widths get loops the compiler can unroll.
    switch (g.outputs) {
    case 3:
        run<3>(g, in, inStride, out, outStride, count, cell, write);
        break;
    case 4:
        run<4>(g, in, inStride, out, outStride, count, cell, write);
        break;
    default:
        run<0>(g, in, inStride, out, outStride, count, cell, write);
        break;
    }
}

} // namespace

NxoRunGrid* nxoNewRunGrid(int outputs, bool labOutput, std::int32_t singleProfile,
                          const std::function<NxoErr(const std::uint16_t*, std::uint16_t*)>& exact)
{
    auto* g = new (std::nothrow) NxoRunGrid;
    if (g == nullptr)
        return nullptr;
    g->singleProfile = singleProfile;
    g->outputs = outputs;
    g->labOutput = labOutput;
    if (outputs < 1 || outputs > maxOutputs)
        return g;
    try {
        g->nodes.resize(static_cast<std::size_t>(points) * points * points * static_cast<std::size_t>(outputs));
        g->cellOfWord.resize(65536);
    } catch (const std::bad_alloc&) {
        delete g;
        return nullptr;
    }
    if (!placePoints(g, exact))
        return g;
    for (int w = 0; w < 65536; ++w)
        g->cellOfWord[static_cast<std::size_t>(w)] = cellOf(*g, w);
    for (int b = 0; b < 256; ++b)
        g->cellOfByte[static_cast<std::size_t>(b)] = cellOf(*g, b * 257);
    std::uint16_t* node = g->nodes.data();
    for (int r : g->points)
        for (int gr : g->points)
            for (int b : g->points) {
                std::uint16_t words[maxOutputs] = {static_cast<std::uint16_t>(r), static_cast<std::uint16_t>(gr),
                                                   static_cast<std::uint16_t>(b)};
                if (exact(words, words) != nxoNoErr)
                    return g;
                std::memcpy(node, words, sizeof(std::uint16_t) * static_cast<std::size_t>(outputs));
                node += outputs;
            }
    g->usable = true;
    return g;
}

void nxoDeleteRunGrid(NxoRunGrid* grid)
{
    delete grid;
}

void nxoRunGridApply8(const NxoRunGrid& grid, const std::uint8_t* in, std::size_t inStride, std::uint8_t* out,
                      std::size_t outStride, std::size_t count)
{
    const auto cell = [&grid](std::uint8_t b) { return grid.cellOfByte[b]; };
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
    const std::uint32_t* cells = grid.cellOfWord.data();
    runAny(
        grid, in, inStride, out, outStride, count, [cells](std::uint16_t w) { return cells[w]; },
        [](std::uint16_t w) { return w; });
}
