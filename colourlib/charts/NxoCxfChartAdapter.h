// The CxF document adapter as the chart import sees it: one adapter object
// per call, reading a CxF3 document's sample sets into colour data sets and
// writing a data set (and its reference) as a document. It stands on the one
// CxF3 model of platform/cxf: a sample set is the objects of one object type
// in document order, a sample an object, its first usable colour value the
// patch's values.
//
// Documents read go through the process-wide document cache; with the cache
// flag set a second read of the same file reuses the parsed document as long
// as the file (by its canonical path, size and modification time) is
// unchanged. A write drops the cached document.
#pragma once

#include "charts/NxoChartData.h"

class spectralInk;

constexpr NxoErr nxoErrCxfRead = 20205;
constexpr NxoErr nxoErrCxfWrite = 20209;

// Spectrum types of readSpectralChartData.
constexpr int nxoCxfSpectrumAny = 0;
constexpr int nxoCxfSpectrumEmission = 1;
constexpr int nxoCxfSpectrumReflectance = 2;
constexpr int nxoCxfSpectrumAmbient = 3;

class CXFInterface {
public:
    virtual ~CXFInterface() = default;
    virtual void release() = 0;
    virtual void setCacheFlag(int flag) = 0;
    // A new data set of the first sample set that has samples of the
    // signature (0: any). A colorimetric wish is answered by colorimetric
    // samples converted into the wished space. 20003 for a null out, 20205
    // when nothing could be read or a spectrum lies off the 380..730 nm grid
    // in 10 nm steps; out is written only on success.
    virtual NxoErr readChartData(const char* path, NxoSignature signature, TestChartDataImplementation** out) = 0;
    virtual NxoErr readSpectralChartData(const char* path, TestChartDataImplementation** out, int spectrumType) = 0;
    // 20003 for a null set, 20209 when the document cannot be written.
    virtual NxoErr writeChartData(const char* path, const TestChartDataInterface* set,
                                  const TestChartDataInterface* reference) = 0;
    virtual void freeChartObject(TestChartDataInterface* set) = 0;
    // An ink description: a document of one sample set with exactly two
    // reflectance spectra over 380..730 nm in 10 nm steps, the ink's (its
    // object carries one further colour value beside the spectrum) and the
    // paper's (its object carries the spectrum alone). Object names become
    // the ink and paper names. 20003 for a null path or ink; 20205 for any
    // other document, which leaves the ink as it was.
    virtual NxoErr readIntoObject(const char* path, spectralInk* ink) = 0;
};

// Null when memory is short.
CXFInterface* nxoCreateCXFInterface();
// How many documents the adapters have parsed since the process started.
long nxoCxfDocumentsParsed();
