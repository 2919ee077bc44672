// The pieces the separation driver samples with: the printer (the caller's
// forward callback, else a conversion engine from the device set to the
// measured set), the progress report, and the multi-colour anchors that
// place extra inks in the CMY chart space.
#pragma once

#include "charts/NxoChartData.h"
#include "print/NxoB2ABuilder.h"
#include "print/NxoForwardModel.h"

#include <cstdint>
#include <memory>

struct NxoConversionEngine;

struct NxoSepSetDeleter {
    void operator()(TestChartDataImplementation* set) const { nxoDeleteChartData(set); }
};
using NxoSepSet = std::unique_ptr<TestChartDataImplementation, NxoSepSetDeleter>;

class NxoSepPrinter {
public:
    // Everything is borrowed. With both sets an engine is attached from the
    // device set to the measured set (without a separation model).
    NxoSepPrinter(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet, NxoForwardCallback callback,
                  void* callbackData);
    ~NxoSepPrinter();
    NxoSepPrinter(const NxoSepPrinter&) = delete;
    NxoSepPrinter& operator=(const NxoSepPrinter&) = delete;

    // The engine's code when it could not be made.
    NxoErr status() const { return status_; }
    bool available() const { return callback_ || engine_; }
    NxoSignature deviceSignature() const { return deviceSignature_; }
    NxoSignature measuredSignature() const { return measuredSignature_; }
    // The colour (measured signature) that device values print: the
    // callback when given, else the engine; 20701 when there is neither.
    NxoErr colourOf(const NxoColorValues& device, NxoColorValues* colour) const;
    // The same as LCh.
    NxoErr lchOf(const NxoColorValues& device, NxoColorValues* lch) const;

private:
    NxoForwardCallback callback_;
    void* callbackData_;
    NxoConversionEngine* engine_ = nullptr;
    NxoErr status_ = nxoNoErr;
    NxoSignature deviceSignature_;
    NxoSignature measuredSignature_;
};

class NxoSepProgress {
public:
    NxoSepProgress(NxoB2AProgress progress, void* userData, double start, double end, int total)
        : progress_(progress)
        , userData_(userData)
        , start_(start)
        , end_(end)
        , total_(total > 0 ? total : 1)
    {
    }
    // The report for sample i: at 0 and every 100 samples; the callback's code.
    NxoErr at(int i) const;

private:
    NxoB2AProgress progress_;
    void* userData_;
    double start_, end_;
    int total_;
};

// The primary (0 cyan, 1 magenta, 2 yellow) whose hue lies nearest to the
// complementary hue of extra ink `ink` at full tone (the first of equal
// angles). The printer's code.
NxoErr nxoComplementaryPrimary(int ink, const NxoSepPrinter& printer, int* primary);
// Sets pairing[i] to -1 for every extra ink whose full tone the CMY cube's
// corners reproduce (interpolation residual below 1).
NxoErr nxoMarkInksInsideCMY(int inkCount, const NxoSepPrinter& printer, int* pairing);

// The anchor sets of a multi-colour separation of the given type (3..7):
// chart anchors ('CMY ') and device anchors (deviceSignature) in step, for
// the paired inks (pairing >= 0), the grey steps and the grid without the
// paired inks' exclusion points; a pair is kept when its chart anchor is
// new. 20003 for another type or too few device channels, 21002 when
// memory is short.
NxoErr nxoBuildSepAnchors(int type, int extraInks, const int* pairing, NxoSignature deviceSignature,
                          NxoSepSet* chartAnchors, NxoSepSet* deviceAnchors);
