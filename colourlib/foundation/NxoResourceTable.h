// How a program or a shared library carries resources for the colour
// library: it exports, with C linkage, a function named "nxoResourceTable"
// that returns its entries. A library's table is found through dlsym on the
// library; the program's through the global scope (link it with
// -rdynamic / ENABLE_EXPORTS).
#pragma once

#include <cstddef>

// System resource types of the entries (the library's types 100 to 102 map
// onto these; any other number is used as it is).
constexpr int nxoSystemTypeRawData = 10;
constexpr int nxoSystemTypeText = 0x54455854; // 'TEXT'

struct NxoResourceEntry {
    int systemType;
    const char* name;
    const void* data;
    std::size_t size;
};

extern "C" {
using NxoResourceTableFunction = const NxoResourceEntry* (*)(std::size_t* count);
// What a program or library carrying resources defines (and exports); the
// colour library never calls it directly, only through dlsym.
const NxoResourceEntry* nxoResourceTable(std::size_t* count);
}

constexpr const char nxoResourceTableSymbol[] = "nxoResourceTable";
