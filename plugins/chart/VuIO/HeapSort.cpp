#include "HeapSort.h"

namespace {

// One heap sort for both directions: before(a, b) tells whether a belongs in
// front of b. The heap is indexed from 1 as in the classic formulation.
template <typename Before>
void heapSort(int n, double* keys, int* companions, Before before)
{
    if (n < 2)
        return;
    auto key = [keys](int i) -> double& { return keys[i - 1]; };
    auto companion = [companions](int i) -> int& { return companions[i - 1]; };
    int l = (n >> 1) + 1;
    int ir = n;
    for (;;) {
        double movedKey;
        int movedCompanion;
        if (l > 1) {
            --l;
            movedKey = key(l);
            movedCompanion = companion(l);
        } else {
            movedKey = key(ir);
            movedCompanion = companion(ir);
            key(ir) = key(1);
            companion(ir) = companion(1);
            if (--ir == 1) {
                key(1) = movedKey;
                companion(1) = movedCompanion;
                break;
            }
        }
        int i = l;
        int j = l + l;
        while (j <= ir) {
            if (j < ir && before(key(j), key(j + 1)))
                ++j;
            if (!before(movedKey, key(j)))
                break;
            key(i) = key(j);
            companion(i) = companion(j);
            i = j;
            j <<= 1;
        }
        key(i) = movedKey;
        companion(i) = movedCompanion;
    }
}

} // namespace

void heapSortAscending(int n, double* keys, int* companions)
{
    // The root holds the largest key and moves to the end.
    heapSort(n, keys, companions, [](double a, double b) { return a < b; });
}

void heapSortDescending(int n, double* keys, int* companions)
{
    heapSort(n, keys, companions, [](double a, double b) { return a > b; });
}
