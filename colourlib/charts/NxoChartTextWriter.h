// The chart text writers: a colour data set as CGATS-style keyword text that
// the chart text reader reads back, and as the tab-delimited "#KL5.0" text of
// older profiling programs. Both can put the device values of a second set
// (the printed target) in front of the set's own values. Texts are built in
// memory with CR line ends (the caller frees them with nxoFreePtr); the
// functions that write files turn every CR into CR LF.
#pragma once

#include "charts/NxoChartData.h"
#include "foundation/NxoDateTime.h"
#include "foundation/NxoFile.h"

constexpr NxoErr nxoErrChartText = 20714; // no text could be built for the set

// The clock of the CREATED lines (null: the local time now).
using NxoChartClock = void (*)(NxoDateTime* now);
void nxoSetChartTextClock(NxoChartClock clock);

// Null for a non-set, when memory is short, when a patch's colour cannot be
// converted or a standard chart's target value is missing. emissionBlock is
// 1 only for the nested text of an emission set.
char* nxoChartToText(const TestChartDataInterface* set, const TestChartDataInterface* deviceSet, int emissionBlock);
char* nxoChartToTextCRLF(const TestChartDataInterface* set, const TestChartDataInterface* deviceSet);
// 0 without writing for a null set; 20714 when no text could be built.
NxoErr nxoWriteChartText(const TestChartDataInterface* set, const TestChartDataInterface* deviceSet, NxoFile file);
NxoErr nxoSaveChartText(const TestChartDataInterface* set, const TestChartDataInterface* deviceSet, const char* path);

// colorantNames: one name of up to 31 characters per channel of deviceSet,
// 32 bytes apart; null: the names of deviceSet's colorant list
// (nxoChartColorantNames). deviceSet is required.
char* nxoChartToTabText(const TestChartDataInterface* set, const TestChartDataInterface* deviceSet,
                        const char (*colorantNames)[32]);
// 20714 for a null set or when no text could be built.
NxoErr nxoSaveChartTabText(const TestChartDataInterface* set, const TestChartDataInterface* deviceSet, const char* path,
                           const char (*colorantNames)[32]);
