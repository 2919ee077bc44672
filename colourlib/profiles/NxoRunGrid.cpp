#include "profiles/NxoRunGrid.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr int maxOutputs = 10;
constexpr int lastCell = nxoRunGridPoints - 2;

// The cell of a word along one axis and the word's offset inside it; the
// top word lies at the far end of the last cell.
struct Axis {
    int cell;
    int offset;
};

inline Axis axisOf(unsigned word)
{
    const int cell = std::min<int>(static_cast<int>(word / nxoRunGridStep), lastCell);
    return {cell, static_cast<int>(word) - cell * nxoRunGridStep};
}

// Tetrahedral interpolation of one pixel into words (outputs of them).
template <int Outputs>
inline void interpolate(const NxoRunGrid& g, unsigned r, unsigned gr, unsigned b, std::uint16_t* words, int outputs)
{
    const int n = Outputs > 0 ? Outputs : outputs;
    const Axis x = axisOf(r);
    const Axis y = axisOf(gr);
    const Axis z = axisOf(b);
    const int sx = nxoRunGridPoints * nxoRunGridPoints * n;
    const int sy = nxoRunGridPoints * n;
    const int sz = n;
    const std::uint16_t* c0 = g.nodes.data() + x.cell * sx + y.cell * sy + z.cell * sz;
    // The tetrahedron of the cube that holds the point: walk from the origin
    // corner along the axes in the order of falling offsets.
    int first;
    int second;
    int rx;
    int ry;
    int rz;
    if (x.offset >= y.offset) {
        if (y.offset >= z.offset) {
            first = sx, second = sx + sy, rx = x.offset, ry = y.offset, rz = z.offset;
        } else if (x.offset >= z.offset) {
            first = sx, second = sx + sz, rx = x.offset, ry = z.offset, rz = y.offset;
        } else {
            first = sz, second = sx + sz, rx = z.offset, ry = x.offset, rz = y.offset;
        }
    } else if (x.offset >= z.offset) {
        first = sy, second = sx + sy, rx = y.offset, ry = x.offset, rz = z.offset;
    } else if (y.offset >= z.offset) {
        first = sy, second = sy + sz, rx = y.offset, ry = z.offset, rz = x.offset;
    } else {
        first = sz, second = sy + sz, rx = z.offset, ry = y.offset, rz = x.offset;
    }
    const int last = sx + sy + sz;
    // Every sum lies between 0 and 65535 * step: the result is a weighted
    // mean of four nodes.
    for (int k = 0; k < n; ++k) {
        const int v0 = c0[k];
        const int v1 = c0[first + k];
        const int v2 = c0[second + k];
        const int v3 = c0[last + k];
        const int sum = v0 * nxoRunGridStep + (v1 - v0) * rx + (v2 - v1) * ry + (v3 - v2) * rz;
        words[k] = static_cast<std::uint16_t>((sum + nxoRunGridStep / 2) / nxoRunGridStep);
    }
}

template <int Outputs, typename Word, typename Read, typename Write>
void run(const NxoRunGrid& g, const Word* in, std::size_t inStride, Word* out, std::size_t outStride, std::size_t count,
         Read read, Write write)
{
    std::uint16_t words[maxOutputs];
    const int n = g.outputs;
    for (std::size_t i = 0; i < count; ++i, in += inStride, out += outStride) {
        interpolate<Outputs>(g, read(in[0]), read(in[1]), read(in[2]), words, n);
        for (int k = 0; k < (Outputs > 0 ? Outputs : n); ++k)
            out[k] = write(words[k]);
    }
}

template <typename Word, typename Read, typename Write>
void runAny(const NxoRunGrid& g, const Word* in, std::size_t inStride, Word* out, std::size_t outStride,
            std::size_t count, Read read, Write write)
{
    // The common output widths get loops the compiler can unroll.
    switch (g.outputs) {
    case 3:
        run<3>(g, in, inStride, out, outStride, count, read, write);
        break;
    case 4:
        run<4>(g, in, inStride, out, outStride, count, read, write);
        break;
    default:
        run<0>(g, in, inStride, out, outStride, count, read, write);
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
        g->nodes.resize(static_cast<std::size_t>(nxoRunGridPoints) * nxoRunGridPoints * nxoRunGridPoints
                        * static_cast<std::size_t>(outputs));
    } catch (const std::bad_alloc&) {
        delete g;
        return nullptr;
    }
    std::uint16_t* node = g->nodes.data();
    for (int r = 0; r < nxoRunGridPoints; ++r)
        for (int gr = 0; gr < nxoRunGridPoints; ++gr)
            for (int b = 0; b < nxoRunGridPoints; ++b, node += outputs) {
                std::uint16_t words[maxOutputs] = {static_cast<std::uint16_t>(r * nxoRunGridStep),
                                                   static_cast<std::uint16_t>(gr * nxoRunGridStep),
                                                   static_cast<std::uint16_t>(b * nxoRunGridStep)};
                if (exact(words, words) != nxoNoErr) {
                    g->nodes.clear();
                    return g;
                }
                std::memcpy(node, words, sizeof(std::uint16_t) * static_cast<std::size_t>(outputs));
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
    const auto read = [](std::uint8_t b) { return static_cast<unsigned>(b) * 257u; };
    if (grid.labOutput)
        runAny(grid, in, inStride, out, outStride, count, read,
               [](std::uint16_t w) { return static_cast<std::uint8_t>(w / 257); });
    else
        runAny(grid, in, inStride, out, outStride, count, read,
               [](std::uint16_t w) { return static_cast<std::uint8_t>(w >> 8); });
}

void nxoRunGridApply16(const NxoRunGrid& grid, const std::uint16_t* in, std::size_t inStride, std::uint16_t* out,
                       std::size_t outStride, std::size_t count)
{
    runAny(
        grid, in, inStride, out, outStride, count, [](std::uint16_t w) { return static_cast<unsigned>(w); },
        [](std::uint16_t w) { return w; });
}
