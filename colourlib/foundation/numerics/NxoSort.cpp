#include "foundation/numerics/NxoSort.h"

void nxoQuickSort(int lo, int hi, NxoSortCompare compare, NxoSortSwap swap, void* object, void* userData)
{
    // Recursion goes into the smaller part and the loop carries on with the
    // larger, so the depth stays logarithmic even when every pivot is poor.
    while (lo < hi) {
        // The pivot is an index, so it follows its element through the swaps.
        // It is local to each call, which keeps the sort re-entrant.
        int pivot = (lo + hi) >> 1;
        int i = lo;
        int j = hi;
        while (i < j) {
            while (i <= hi && compare(i, pivot, object, userData) < 0)
                ++i;
            while (j >= lo && compare(pivot, j, object, userData) < 0)
                --j;
            if (i <= j) {
                if (i == pivot)
                    pivot = j;
                else if (j == pivot)
                    pivot = i;
                swap(i, j, object, userData);
                ++i;
                --j;
            }
        }
        if (j - lo < hi - i) {
            nxoQuickSort(lo, j, compare, swap, object, userData);
            lo = i;
        } else {
            nxoQuickSort(i, hi, compare, swap, object, userData);
            hi = j;
        }
    }
}

void nxoBubbleSort(int lo, int hi, NxoSortCompare compare, NxoSortSwap swap, void* object, void* userData)
{
    for (int end = hi; end > lo; --end)
        for (int i = lo; i < end; ++i)
            if (compare(i, i + 1, object, userData) > 0)
                swap(i, i + 1, object, userData);
}
