// The multi-key row sort of the scan matrix.
#include "cMatrixDC.h"

#include "HeapSort.h"

#include <new>

// The sort is applied to a copy of the rows; this matrix is never changed. Only out is written.
cMatrixDC& cMatrixDC::sortRows(cMatrixDC& out, int firstRow, int lastRow, int keyColumn, int lastKeyColumn, int keyStep,
                               bool descending) const
{
    const int n = lastRow - firstRow + 1;
    // Invalid bounds or a key column outside the matrix give out zero rows and this matrix's
    // column count.
    if (firstRow < 0 || lastRow >= rows() || n < 1 || keyColumn < 0 || keyColumn >= cols()) {
        out.resize(0, cols());
        return out;
    }
    cMatrixDC keys = subMatrix(firstRow, lastRow, keyColumn, keyColumn);
    // order starts as 0..n-1 and is handed to the heap sort together with the single key column.
    // After the sort it lists the rows relative to firstRow.
    cIndexCollection order(nullptr, n);
    order.resize(n);
    for (int i = 0; i < n; ++i)
        order[i] = i;
    if (n >= 2) {
        if (descending)
            heapSortDescending(n, keys.data(), order.data());
        else
            heapSortAscending(n, keys.data(), order.data());
    }
    cMatrixDC sorted = subMatrix(firstRow, lastRow, 0, cols() - 1).reorderRows(order);

    const int nextKey = keyColumn + keyStep;
    // The recursion ends at lastKeyColumn, at a step that does not advance, or at a next key
    // beyond the matrix.
    if (keyColumn == lastKeyColumn || keyStep <= 0 || nextKey > lastKeyColumn || nextKey >= cols()) {
        out = sorted;
        return out;
    }
    // Runs of equal keys are ordered by the next key column.
    cIndexCollection finalOrder(order);
    for (int start = 0; start < n;) {
        int end = start;
        while (end + 1 < n && sorted(end + 1, keyColumn) == sorted(start, keyColumn))
            ++end;
        if (end > start) {
            cMatrixDC run;
            // Each run of equal keys is sorted again by the next key column. run.pivot()[i] counts
            // from start, so it is mapped back through order. For example, order [2, 0, 1] with
            // run 1..2 and pivot [1, 0] gives finalOrder [2, 1, 0].
            sorted.sortRows(run, start, end, nextKey, lastKeyColumn, keyStep, descending);
            for (int i = 0; i <= end - start; ++i)
                finalOrder[start + i] = order[start + run.pivot()[i]];
        }
        start = end + 1;
    }
    // finalOrder indexes the original rows, so the result is rebuilt from this matrix rather than
    // from sorted; reorderRows also stores finalOrder as out's pivot.
    out = subMatrix(firstRow, lastRow, 0, cols() - 1).reorderRows(finalOrder);
    return out;
}

cMatrixDC cMatrixDC::sortRowsDescending(cIndexCollection& order) const
{
    if (rows() < 2)
        return *this;
    cMatrixDC sorted;
    sortRows(sorted, 0, rows() - 1, 0, cols() - 1, 1, true);
    // A non-zero result from resize is treated as an allocation failure.
    if (order.resize(rows()) != 0)
        throw std::bad_alloc();
    for (int i = 0; i < rows(); ++i)
        order[i] = sorted.pivot()[i];
    return sorted;
}
