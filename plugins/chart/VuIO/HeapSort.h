#pragma once

// In-place heap sorts of n keys that apply every move of a key to the
// companion int at the same index as well. Equal keys keep no particular
// order; fewer than two keys are left as they are.
void heapSortAscending(int n, double* keys, int* companions);
void heapSortDescending(int n, double* keys, int* companions);
