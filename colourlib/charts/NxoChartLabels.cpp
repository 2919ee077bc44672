/*
 * Turns a patch index into a grid position, a position back into an index, and an index into a
 * printed label. It handles the fixed layouts, recognised by patch count and row length, and plain
 * row-by-column sets. nxoChartGridPosition is the core: nxoChartGridIndex inverts the 264 and 288
 * layouts in closed form, but finds 928 and 528 positions by running every index through it.
 * Labels for layouts without their own scheme read that position back as row letters and column
 * numbers. The wrappers that take a set read its count and row length, except nxoChartPatchLabel,
 * which is given them and uses the set only for a stored name and the ISO 12642 test.
 */
#include "charts/NxoChartLabels.h"

#include "charts/NxoChartData.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// The 928-patch chart: runs of patches placed from an origin with steps per
// run and per patch.
struct RunBlock {
    // The offset index - start gives run = offset / runLength and k = offset % runLength; each
    // coordinate is origin + run * perRun + k * perPatch.
    int start, runLength, firstPerRun, firstPerPatch, secondPerRun, secondPerPatch, firstOrigin, secondOrigin;
};
// Entries must stay in ascending start order, since it8BlockOf keeps the last entry whose start is
// not above the index. Example: index 200 falls in the entry starting at 182 with run 3 and k 0,
// giving (14 + 3, 17 - 0) = (17, 17).
constexpr RunBlock it8Blocks[] = {
    {0, 13, 0, 1, 1, 0, 12, 18},   {78, 13, 0, 1, 1, 0, 25, 18}, {182, 6, 1, 0, 0, -1, 14, 17},
    {218, 6, 1, 0, 0, -1, 14, 11}, {254, 6, 1, 0, 0, -1, 14, 5}, {290, 6, 1, 0, 0, -1, 20, 17},
    {326, 6, 1, 0, 0, -1, 20, 11}, {362, 6, 1, 0, 0, -1, 20, 5}, {398, 6, 1, 0, 0, -1, 26, 17},
    {434, 6, 1, 0, 0, -1, 26, 11}, {470, 6, 1, 0, 0, -1, 26, 5}, {506, 6, 1, 0, 0, -1, 32, 17},
    {542, 6, 1, 0, 0, -1, 32, 11}, {578, 6, 1, 0, 0, -1, 32, 5}, {614, 5, 0, 1, 1, 0, 0, 0},
    {639, 5, 0, 1, 1, 0, 5, 0},    {664, 5, 0, 1, 1, 0, 0, 5},   {689, 5, 0, 1, 1, 0, 5, 5},
    {714, 5, 0, 1, 1, 0, 0, 10},   {739, 5, 0, 1, 1, 0, 5, 10},  {764, 5, 0, 1, 1, 0, 0, 15},
    {789, 5, 0, 1, 1, 0, 5, 15},   {814, 5, 0, 1, 1, 0, 0, 20},  {839, 5, 0, 1, 1, 0, 5, 20},
    {864, 4, 0, 1, 1, 0, 10, 0},   {880, 4, 0, 1, 1, 0, 10, 4},  {896, 4, 0, 1, 1, 0, 10, 8},
    {912, 4, 0, 1, 1, 0, 10, 12},
};
constexpr int it8BlockCount = int(sizeof it8Blocks / sizeof it8Blocks[0]);

// The 528-patch chart: rectangles of w x h patches.
struct RectBlock {
    // Width is |a + b| and height |c + d|; with b and c zero in every entry, the step terms reduce
    // to k and r, so a patch sits at the origin plus (column, row).
    int firstOrigin, secondOrigin, a, b, c, d;
};
// Blocks are consumed in order and their w * h areas sum to 528, so indices from 528 up fall
// through to (-1, -1).
constexpr RectBlock blocks528[] = {
    {0, 0, 1, 0, 0, 1},   {14, 0, 2, 0, 0, 1},   {28, 0, 1, 0, 0, 1},  {0, 1, 29, 0, 0, 2},  {1, 3, 27, 0, 0, 8},
    {0, 11, 16, 0, 0, 1}, {25, 11, 4, 0, 0, 1},  {1, 12, 27, 0, 0, 7}, {0, 19, 1, 0, 0, 1},  {13, 19, 16, 0, 0, 1},
    {0, 20, 1, 0, 0, 1},  {13, 20, 16, 0, 0, 1}, {0, 21, 1, 0, 0, 1},  {13, 21, 2, 0, 0, 1}, {25, 21, 4, 0, 0, 1},
};

// It scans every entry instead of stopping early, so an index below 0 maps to block 0 and one past
// the last start stays in the last block.
int it8BlockOf(int index)
{
    int block = 0;
    for (int b = 0; b < it8BlockCount; ++b)
        if (it8Blocks[b].start <= index)
            block = b;
    return block;
}

bool is928(int count, int rowLength)
{
    return count == 928 && rowLength == 38;
}

void position928(int index, std::int16_t* out)
{
    const RunBlock& block = it8Blocks[it8BlockOf(index)];
    const int run = (index - block.start) / block.runLength;
    const int k = (index - block.start) % block.runLength;
    out[0] = std::int16_t(block.firstOrigin + run * block.firstPerRun + k * block.firstPerPatch);
    out[1] = std::int16_t(block.secondOrigin + run * block.secondPerRun + k * block.secondPerPatch);
}

// Example: index 5 uses up the blocks of 1, 2 and 1 patches, leaving 1 inside the 29 x 2 block at
// origin (0, 1), so k 1 and r 0 give (1, 1).
void position528(int index, std::int16_t* out)
{
    for (const RectBlock& block : blocks528) {
        const int w = std::abs(block.a + block.b);
        const int h = std::abs(block.c + block.d);
        if (index >= w * h) {
            index -= w * h;
            continue;
        }
        const int k = index % w;
        const int r = index / w;
        out[0] = std::int16_t(block.firstOrigin + k * block.a / w + r * block.c / h);
        out[1] = std::int16_t(block.secondOrigin + k * block.b / w + r * block.d / h);
        return;
    }
    out[0] = out[1] = -1; // beyond the chart
}

// This is the inverse for layouts without a closed form. It tries every index through
// nxoChartGridPosition, so each lookup costs up to count position computations, and the first
// match wins.
int searchIndex(int count, int rowLength, const std::int16_t* position)
{
    for (int i = 0; i < count; ++i) {
        std::int16_t p[2];
        nxoChartGridPosition(count, rowLength, i, p);
        if (p[0] == position[0] && p[1] == position[1])
            return i;
    }
    return -1;
}

// Copies at most size - 1 bytes and always terminates the result; it does nothing for a null
// buffer or a size of zero or below. text must not be null.
void copyCut(const char* text, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    std::size_t n = std::strlen(text);
    if (n > std::size_t(size - 1))
        n = std::size_t(size - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}

} // namespace

int nxoIsIT8Layout(int count, int rowLength)
{
    return (count == 928 && rowLength == 38) || (count == 264 && rowLength == 19) || (count == 288 && rowLength == 22)
               ? 1
               : 0;
}

// The checks run in this order, so 264 and 288 patches take the IT8 form only with rows of 19 and
// 22, while 528 patches use their table at any row length.
void nxoChartGridPosition(int count, int rowLength, int index, std::int16_t* out)
{
    if (count == 264 && rowLength == 19) {
        // In the coloured bands, first counts from 1. Example: index 160 is in the second band, so
        // second = (160 - 152) / 22 + 8 = 8 and first = 8 % 22 + 1 = 9.
        if (index < 152) {
            out[1] = std::int16_t(index / 19), out[0] = std::int16_t(index % 19 + 1);
        } else if (index < 240) {
            out[1] = std::int16_t((index - 152) / 22 + 8), out[0] = std::int16_t((index - 152) % 22 + 1);
        } else {
            // The grey row has second fixed at 13, and first counts from 0 there.
            out[1] = 13, out[0] = std::int16_t(index - 240);
        }
    } else if (count == 288 && rowLength == 22) {
        if (index < 264) {
            out[1] = std::int16_t(index / 22), out[0] = std::int16_t(index % 22 + 1);
        } else {
            out[1] = 13, out[0] = std::int16_t(index - 264);
        }
    } else if (is928(count, rowLength)) {
        position928(index, out);
    } else if (count == 528) {
        position528(index, out);
    } else {
        // In the plain layout, first is the row and second the column; a row length below 2 counts
        // as 1, giving one patch per row.
        const int length = rowLength < 2 ? 1 : rowLength;
        out[0] = std::int16_t(index / length);
        out[1] = std::int16_t(index % length);
    }
}

NxoErr nxoChartPatchGridPosition(const TestChartDataInterface* set, int index, std::int16_t* out)
{
    const TestChartDataImplementation* impl = nxoChartImpl(set);
    if (!impl || !out)
        return nxoErrBadArgument;
    nxoChartGridPosition(impl->count_, impl->rowLength_, index, out);
    return nxoNoErr;
}

void nxoChartGridIndex(int count, int rowLength, const std::int16_t* position, int* out)
{
    const int first = position[0];
    const int second = position[1];
    // The index stays -1 when no band matches, and the final check turns any index outside
    // 0..count - 1 into -1.
    int index = -1;
    // Each formula inverts the matching band of nxoChartGridPosition, e.g. (9, 8) gives 9 + 176 -
    // 25 = 160. The grey row accepts second 13 or 14.
    if (count == 264 && rowLength == 19) {
        if (first >= 1 && first <= 19 && second >= 0 && second <= 7)
            index = first + 19 * second - 1;
        else if (first >= 1 && first <= 22 && second >= 8 && second <= 11)
            index = first + 22 * second - 25;
        else if (first >= 0 && first <= 23 && (second == 13 || second == 14))
            index = first + 240;
    } else if (count == 288 && rowLength == 22) {
        if (first >= 1 && first <= 22 && second >= 0 && second <= 11)
            index = first + 22 * second - 1;
        else if (first >= 0 && first <= 23 && (second == 13 || second == 14))
            index = first + 264;
    } else if (is928(count, rowLength) || count == 528) {
        index = searchIndex(count, rowLength, position);
    } else {
        index = second + rowLength * first;
    }
    *out = index >= 0 && index < count ? index : -1;
}

NxoErr nxoChartPatchGridIndex(const TestChartDataInterface* set, const std::int16_t* position, int* out)
{
    const TestChartDataImplementation* impl = nxoChartImpl(set);
    if (!impl || !position || !out)
        return nxoErrBadArgument;
    nxoChartGridIndex(impl->count_, impl->rowLength_, position, out);
    return nxoNoErr;
}

// For 928 patches it reports 26 and 38, for the other IT8 layouts 15 and 24, and for 528 patches
// 22 and 29. The 928 test comes first because nxoIsIT8Layout also accepts that layout. Plain sets
// report the row length and the rows needed, e.g. 10 patches in rows of 4 give 4 and 3.
void nxoChartGridSize(int count, int rowLength, int* outSecondRange, int* outFirstRange)
{
    if (is928(count, rowLength)) {
        *outSecondRange = 26, *outFirstRange = 38;
    } else if (nxoIsIT8Layout(count, rowLength)) {
        *outSecondRange = 15, *outFirstRange = 24;
    } else if (count == 528) {
        *outSecondRange = 22, *outFirstRange = 29;
    } else {
        const int length = rowLength < 1 ? 1 : rowLength;
        *outSecondRange = length;
        *outFirstRange = (count + length - 1) / length;
    }
}

// Only the 928 kind looks at the row length; 264 and 1218 patches select their kind at any row
// length.
int nxoChartLabelKind(int count, int rowLength)
{
    if (count == 264)
        return 0;
    if (is928(count, rowLength))
        return 1;
    if (count == 1218)
        return 2;
    return -1;
}

// Example: n 27 with base 26 gives "2B". The text is built in a local buffer and then cut to size.
void nxoRowLetters(int n, char* buffer, int size, int base)
{
    if (!buffer || size <= 0)
        return;
    if (base < 1 || base > 26)
        base = 26;
    char text[32];
    if (n < base)
        std::snprintf(text, sizeof text, "%c", 'A' + n);
    else
        std::snprintf(text, sizeof text, "%d%c", n / base + 1, 'A' + n % base);
    copyCut(text, buffer, size);
}

void nxoColumnNumber(int n, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    // A number that would be truncated is replaced by an empty string rather than left partial.
    const int written = std::snprintf(buffer, std::size_t(size), "%d", n + 1);
    if (written < 0 || written >= size)
        buffer[0] = '\0';
}

void nxoFormatPatchLabel(int kind, int index, char* buffer, int count, int rowLength)
{
    const std::size_t size = nxoPatchLabelSize;
    if (kind == 0) {
        // Kind 0 example: index 20 gives letter 'B' and number 2, written as "B2" with the number
        // padded to four columns. The second band restarts its letters at 'I', and indices from
        // 240 become "GS" plus their grey offset.
        if (index < 152)
            std::snprintf(buffer, size, "%c%-4d", 'A' + index / 19, index % 19 + 1);
        else if (index < 240)
            std::snprintf(buffer, size, "%c%-4d", 'I' + (index - 152) / 22, (index - 152) % 22 + 1);
        else
            std::snprintf(buffer, size, "GS%-4d", index - 240);
        return;
    }
    if (kind == 1) {
        const int b = it8BlockOf(index);
        const RunBlock& block = it8Blocks[b];
        const int run = (index - block.start) / block.runLength;
        const int m = (index - block.start) % block.runLength + 1;
        // The first two table blocks use letters from 'A' and 'G'; later blocks are prefixed with
        // the block number minus one. Example: index 200 (block 2, run 3, m 1) becomes "1D1" plus
        // padding.
        if (b == 0)
            std::snprintf(buffer, size, "%c%-4d", 'A' + run, m);
        else if (b == 1)
            std::snprintf(buffer, size, "%c%-4d", 'G' + run, m);
        else
            std::snprintf(buffer, size, "%d%c%-4d", b - 1, 'A' + run, m);
        return;
    }
    std::int16_t position[2];
    nxoChartGridPosition(count, rowLength, index, position);
    // For other kinds, the row letter comes from position[0] and the column from position[1]; for
    // 528 patches the pair is swapped unless kind is 2. Example: plain rows of 10 put index 23 at
    // (2, 3), giving "C4"; kind 2 joins the parts with a hyphen instead.
    if (kind != 2 && count == 528)
        std::swap(position[0], position[1]);
    char row[16];
    char column[16];
    nxoRowLetters(position[0], row, sizeof row, 26);
    nxoColumnNumber(position[1], column, sizeof column);
    std::snprintf(buffer, size, kind == 2 ? "%s-%s" : "%s%s", row, column);
}

void nxoPatchLabel(int count, int index, int rowLength, char* buffer)
{
    nxoFormatPatchLabel(nxoChartLabelKind(count, rowLength), index, buffer, count, rowLength);
}

NxoErr nxoChartPatchLabel(const TestChartDataInterface* set, int count, int index, int rowLength, char* buffer,
                          int size, int* generatedOut)
{
    if (!buffer || size <= 0)
        return nxoErrBadArgument;
    const TestChartDataImplementation* impl = nxoChartImpl(set);
    // count and rowLength come from the caller, not the set. A null or foreign set, or an index
    // outside the set, skips only the stored-name path.
    if (impl && impl->validIndex(index) && impl->patches_[index].name) {
        copyCut(impl->patches_[index].name, buffer, size);
        if (generatedOut)
            *generatedOut = 0;
        return nxoNoErr;
    }
    // An ISO 12642 set with an unrecognised count is labelled through the 928-patch block table.
    // The blank padding of kinds 0 and 1 is kept here.
    int kind = nxoChartLabelKind(count, rowLength);
    if (kind == -1 && impl && impl->isChartIso12642())
        kind = 1;
    char label[nxoPatchLabelSize];
    nxoFormatPatchLabel(kind, index, label, count, rowLength);
    copyCut(label, buffer, size);
    if (generatedOut)
        *generatedOut = 1;
    return nxoNoErr;
}
