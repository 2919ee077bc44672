/*
 * Holds the injected reference tables as file-level copies of the callers' descriptors, so only
 * the pointers are stored and the arrays stay with the caller.
 */
#include "charts/NxoChartReferenceTables.h"

namespace {

NxoChartReferenceLayout layouts[nxoChartReferenceLayoutCount];
NxoStandardChartValues standardCharts[3];

} // namespace

void nxoSetChartReferenceLayout(int table, const NxoChartReferenceLayout& layout)
{
    // A table number out of range is ignored; null values store an empty layout, which clears the
    // patch count and ids as well.
    if (table >= 0 && table < nxoChartReferenceLayoutCount)
        layouts[table] = layout.values ? layout : NxoChartReferenceLayout();
}

const NxoChartReferenceLayout& nxoChartReferenceLayout(int table)
{
    static const NxoChartReferenceLayout none;
    return table >= 0 && table < nxoChartReferenceLayoutCount ? layouts[table] : none;
}

void nxoSetStandardChartValues(NxoStandardChart chart, const NxoStandardChartValues& table)
{
    standardCharts[int(chart)] = table.values ? table : NxoStandardChartValues();
}

const NxoStandardChartValues& nxoStandardChartValues(NxoStandardChart chart)
{
    return standardCharts[int(chart)];
}
