// The standard printing charts' target tables that chart recognition and the
// standard layouts compare against. They are injected at run time: the
// published CMYK target values of the ECI 2002, ISO 12642 (IT8.7/3) and
// ISO 12642-2 charts and the patch orders of their printed layouts are not
// ours to ship, so the library starts with every table empty. An empty table
// matches nothing, and the functions that need one report that it is missing.
#pragma once

#include <cstdint>

// One printed layout of a standard chart: CMYK values in file order (4
// doubles a patch) and, where the layout has one, the standard patch number
// of each file position.
struct NxoChartReferenceLayout {
    const double* values = nullptr;
    int patches = 0;
    const std::int32_t* ids = nullptr;
};

// The nine layouts that the chart text reader recognises by their values.
constexpr int nxoChartReferenceLayoutCount = 9;
// Replaces layout table (0..8); the caller keeps the arrays alive while the
// table is in use. A default layout (null values) clears the table.
void nxoSetChartReferenceLayout(int table, const NxoChartReferenceLayout& layout);
const NxoChartReferenceLayout& nxoChartReferenceLayout(int table);

// The three standard charts' target values in patch-number order.
enum class NxoStandardChart {
    Eci2002,
    Iso12642,
    Iso126422
};
struct NxoStandardChartValues {
    const double* values = nullptr;
    int valueCount = 0; // 4 per patch: 5940, 3712 and 6468 for the full charts
};
void nxoSetStandardChartValues(NxoStandardChart chart, const NxoStandardChartValues& table);
const NxoStandardChartValues& nxoStandardChartValues(NxoStandardChart chart);
