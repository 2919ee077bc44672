// Colour data sets from and to CxF documents, through one CxF adapter per
// call. The process-wide chart load mode is handed to the adapter as its
// document-cache flag, so that the loader's attempts under several
// signatures parse a document once.
#pragma once

#include "charts/NxoChartData.h"

int nxoSetChartLoadMode(int mode);
int nxoChartLoadMode();

// 21002 when no adapter can be made, 21515 when the adapter hands back an
// object that is not a data set, else the adapter's code; out is written
// only on success and receives a set of its own.
NxoErr nxoImportChartCxF(const char* path, NxoSignature signature, TestChartDataImplementation** out);
NxoErr nxoImportSpectralChartCxF(const char* path, TestChartDataImplementation** out, int selector);
NxoErr nxoImportAmbientChartCxF(const char* path, TestChartDataImplementation** out);     // selector 3
NxoErr nxoImportReflectanceChartCxF(const char* path, TestChartDataImplementation** out); // selector 2
NxoErr nxoImportEmissionChartCxF(const char* path, TestChartDataImplementation** out);    // selector 1
NxoErr nxoExportChartCxF(const char* path, const TestChartDataInterface* set, const TestChartDataInterface* reference);
