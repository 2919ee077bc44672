// Numbered names for new files: "Chart.txt", "Chart 2.txt", "Chart 3.txt"...
#pragma once

#include "foundation/NxoResult.h"

#include <cstddef>

// number = 1 and base = name, unless name ends in decimal digits worth less
// than 100 that make up the whole name (base "") or follow a blank (base cut
// at that blank). 20003 for null arguments or a base that does not fit.
NxoErr nxoSplitTrailingNumber(const char* name, char* base, std::size_t size, int* number);
// The path with the name's trailing number n (1 when none) replaced by n + 1:
// Chart.txt -> Chart 2.txt, 99.txt -> 100.txt, Chart 100.txt -> Chart 100 2.txt.
NxoErr nxoNextNumberedName(const char* path, char* destination, std::size_t size);
