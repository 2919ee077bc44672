// Index-driven sorts: the callbacks compare and exchange the caller's
// elements by index; the sorts never touch the data themselves.
#pragma once

#include <cstdint>

// Negative when element a sorts before element b, positive when after.
using NxoSortCompare = std::int16_t (*)(int a, int b, void* object, void* userData);
using NxoSortSwap = void (*)(int a, int b, void* object, void* userData);

// Sorts the inclusive index range [lo, hi]. Not stable.
void nxoQuickSort(int lo, int hi, NxoSortCompare compare, NxoSortSwap swap, void* object, void* userData);
// Sorts [lo, hi] by adjacent exchanges; stable.
void nxoBubbleSort(int lo, int hi, NxoSortCompare compare, NxoSortSwap swap, void* object, void* userData);
