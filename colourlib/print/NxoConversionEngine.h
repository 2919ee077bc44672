// Converts colours from the space of one colour data set (the source set A)
// into the space of a paired set (the destination set B, patch i of B
// belonging with patch i of A): device values to measured colour when A
// holds printed device values, measured colour to device values when A
// holds the measurements. It interpolates between the neighbouring patches
// (NxoNeighbourInterpolation.h), corrected by a global regression model
// fitted from A to B when one fits. When A is colorimetric and the caller
// attached a separation model, the model makes the device colour, wrapped
// in the hue-segmented pre-adjustment (NxoHuePreAdjust.h) and a
// hue-dependent black addition. A coordinate search on top finds the source
// values whose conversion lands nearest a target.
//
// Channels 8 and 9 of a colorimetric colour carry markers between the steps
// of the model path: channel 8 = -7 (strong red primary) or -6 (weak
// black), set by the pre-adjustment; channel 9 = -2 (dark chroma
// compressed, or too far outside the interpolation) or -3, passed on in
// channel 9 of a three- or four-ink result.
#pragma once

#include "charts/NxoChartData.h"
#include "print/NxoDeviceTransform.h"

// The caller's separation model; the engine borrows it.
class NxoSeparationModel {
public:
    virtual ~NxoSeparationModel() = default;
    // Pre-processes a colorimetric colour (in A's signature) before the
    // interpolation: in -> out; spare is scratch room.
    virtual NxoErr prepare(const NxoColorValues* in, NxoColorValues* out, NxoColorValues* spare) = 0;
    // Makes the device colour (B's signature) itself; reproduced (may be
    // null) gets the colour the device colour prints, error how far that
    // lies from the colour.
    virtual NxoErr separate(const NxoColorValues* colour, NxoColorValues* reproduced, double* error,
                            const TestChartDataInterface* destination, NxoColorValues* device, int reserved) = 0;
    // 3 and above allow the out-of-gamut retries; 4 has its own tuning.
    virtual double kind() const = 0;
    // True: separate makes the device colour; false: prepare, then the
    // interpolation.
    virtual bool separatesFully() const = 0;
};

struct NxoConversionEngine {
    TestChartDataInterface* source;      // A, borrowed
    TestChartDataInterface* destination; // B, borrowed
    NxoSeparationModel* model;           // borrowed, may be null
    NxoDeviceTransform* transform;       // owned: A to B, null when it did not fit
    double lastError;                    // of the last nxoEngineConvertColor
};

// A new engine with every member null; 20003 for a null out pointer, 21002
// when memory is short.
NxoErr nxoEngineCreate(NxoConversionEngine** engine);
// Frees the transform and the engine; null is accepted.
void nxoEngineFree(NxoConversionEngine* engine);
// Takes the two sets and the model (or null) and fits the global transform
// from A to B (an 'RGB ' or 'CMYK' A against a colorimetric B; any other
// pairing, or a fit that fails, leaves it null and the engine mixing
// neighbours plainly). 20003 for a null engine or set, an empty set, one of
// more than 10 channels or a value that is not finite; 20703 for sets of
// different lengths. A refused attach leaves the engine as it was.
NxoErr nxoEngineAttach(NxoConversionEngine* engine, TestChartDataInterface* source, TestChartDataInterface* destination,
                       NxoSeparationModel* model);
// colour (A's signature) to out (B's signature); reproduced gets the point
// the neighbours reproduce, error the squared distance from it to the
// colour (on the model path without separatesFully: the colour difference
// between the model's colour and that point). Each output may be null. The
// first failing step's code; 20003 for an engine without sets or a colour
// that is not finite. Nothing is written on failure.
NxoErr nxoEngineConvert(NxoConversionEngine* engine, const NxoColorValues* colour, NxoColorValues* out,
                        NxoColorValues* reproduced, double* error);
// The colour from its signature into A's, through the engine, and from B's
// into outSignature; the error goes to the engine's lastError.
NxoErr nxoEngineConvertColor(const NxoColorValues* colour, NxoSignature signature, NxoColorValues* out,
                             NxoSignature outSignature, NxoConversionEngine* engine);
// As nxoEngineConvertColor without the last conversion; out's first value
// is then replaced by the distance between the reproduced point and the
// colour.
NxoErr nxoEngineReproductionDistance(const NxoColorValues* colour, NxoSignature signature, NxoColorValues* out,
                                     NxoConversionEngine* engine);
// array[index] = the engine's lastError.
void nxoEngineLastError(const NxoConversionEngine* engine, double* array, int index);

// Coordinate search: from start (A's space) towards the values whose
// conversion lands nearest target (B's space), each A channel searched
// between its bounds (equal bounds: not searched) in five passes of five
// values, the bounds closing halfway on the best after each channel. best
// and bestError (squared distance) may be null. The conversion's code.
NxoErr nxoEngineRefineInput(NxoConversionEngine* engine, const NxoColorValues* start, const NxoColorValues* target,
                            const double* lower, const double* upper, NxoColorValues* best, double* bestError);

// Moves dark, very colourful CMYK (percent) towards black ink: the
// smallest of C, M, Y (the first of equals) gives up
// strength x fL x fC x 0.85 x itself x weight to K (K at most 100), fL
// rising over L 0..30 and fC over C 60..80. Nothing for weight <= 0,
// strength <= 0.0001 or C <= 0.0001.
void nxoAddBlackForDarkChroma(double* cmyk, double strength, double chroma, double lightness, double weight);
