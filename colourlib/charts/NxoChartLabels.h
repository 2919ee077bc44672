// Patch labels and grid positions of the chart layouts the library knows:
// the IT8 charts of 264 and 288 patches (rows of 19 and 22 with a grey row),
// the 928-patch IT8.7/3 chart in rows of 38, a 528-patch chart and a
// 1218-patch chart; every other set is labelled by row letters and column
// numbers. A grid position is a pair (first, second) whose meaning depends on
// the layout (row and column for the plain layouts).
#pragma once

#include "foundation/NxoResult.h"

#include <cstdint>

class TestChartDataInterface;

int nxoIsIT8Layout(int count, int rowLength);

// out[0] = first, out[1] = second.
void nxoChartGridPosition(int count, int rowLength, int index, std::int16_t* out);
NxoErr nxoChartPatchGridPosition(const TestChartDataInterface* set, int index, std::int16_t* out);
// The index at a position, -1 when none.
void nxoChartGridIndex(int count, int rowLength, const std::int16_t* position, int* out);
NxoErr nxoChartPatchGridIndex(const TestChartDataInterface* set, const std::int16_t* position, int* out);
void nxoChartGridSize(int count, int rowLength, int* outSecondRange, int* outFirstRange);

// 0 for 264 patches, 1 for 928 patches in rows of 38, 2 for 1218 patches, -1 otherwise.
int nxoChartLabelKind(int count, int rowLength);
// Row letters: 'A' + n below base, else the repeat count and the letter
// ("2A" for row 26); base outside 1..26 counts as 26.
void nxoRowLetters(int n, char* buffer, int size, int base);
// "%d" with n + 1; empty when it does not fit.
void nxoColumnNumber(int n, char* buffer, int size);

// Generated labels; buffer must hold nxoPatchLabelSize bytes. Labels of kinds
// 0 and 1 are padded with blanks to four digits.
constexpr int nxoPatchLabelSize = 32;
void nxoFormatPatchLabel(int kind, int index, char* buffer, int count, int rowLength);
void nxoPatchLabel(int count, int index, int rowLength, char* buffer);
// The patch's stored name (cut to size - 1 bytes) with generatedOut 0, or the
// generated label (cut likewise) with generatedOut 1. An ISO 12642 set is
// labelled as the 928-patch chart whatever its count.
NxoErr nxoChartPatchLabel(const TestChartDataInterface* set, int count, int index, int rowLength, char* buffer,
                          int size, int* generatedOut);
