// Lab transfer curves that put chosen colours on the nodes of a grid: the y
// table of each Lab channel is the even ramp i / (n - 1) and its x table
// holds the normalised channel values placed on the nodes, so that a grid of
// n points sampled through the curves has a node at each chosen colour.
#pragma once

#include "foundation/NxoResult.h"
#include "print/NxoTransferCurves.h"

class TestChartDataInterface;

// Places m samples (normalised to 0..1) on n nodes: node 0 is 0 and node
// n - 1 is 1; each sample takes its nearest node, or the free neighbour on
// its side when that is taken, else it is dropped; a placed node keeps
// 0.3 / (n - 1) from neighbours that hold positive values. Runs of nodes
// left unset are filled linearly. 20003 for null arrays, n < 2 or m < 0.
NxoErr nxoGridPlace(int n, double* nodes, int m, const double* samples);

// The curves (type 1, three channels, n points) for the m patches of the
// set given by index, or its six chromatic corners (yellow, magenta, cyan,
// blue, green, red) when m < 1. The a and b channels are seeded with 0 and,
// with addBlack, the L channel with L = 3.1373. The L table is placed on
// its inner nodes 1..n-2, then its ends are drawn in towards the ramp's.
// 20003 for a null set or curves, null indices with m > 0, or n outside
// 4..256; a patch's read or conversion error as it comes.
NxoErr nxoTransferCurvesLabGrid(int n, TestChartDataInterface* set, NxoTransferCurves* curves, int m,
                                const int* indices, int addBlack);
// The same for every patch of the set.
NxoErr nxoTransferCurvesLabGridAll(int n, TestChartDataInterface* set, NxoTransferCurves* curves, int addBlack);
