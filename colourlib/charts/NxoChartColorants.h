// The colorants of a device data set: the channel names that its colorant
// list gives (the inks its keywords describe, or the default colorants of
// its colour space).
#pragma once

#include "charts/NxoChartData.h"

constexpr int nxoChartColorantCount = 10;

// One name per channel of the set, up to ten; every name is empty for a set
// that is not a device space a colorant list can hold, or whose keywords do
// not read.
void nxoChartColorantNames(const TestChartDataInterface* set, char (*names)[32]);
