// The settings of the CMYK separation: separation type, where black starts,
// the shaping width, the four ink maxima (whose sum is the settings' total ink
// limit), an optional user black curve and the grey reduction the settings
// derive for their maxima; with their display name, their parameter group
// "Separation" and ten stored presets.
//
// A record is one block from the library allocator made by
// nxoSeparationSettingsNew or nxoSeparationSettingsClone and freed by
// nxoSeparationSettingsDispose, which frees its black curve too.
#pragma once

#include "foundation/NxoParamTree.h"
#include "foundation/NxoResult.h"
#include "print/NxoBlackModel.h"
#include "print/NxoChannelToneCurves.h"

#include <cstdint>
#include <string>

// Separation types 0..19; a record holding any other type separates as type 0
// and is named "Untitled".
enum NxoSeparationType : std::int16_t {
    nxoSepSimple = 0,
    nxoSepHooks = 1,
    nxoSepTC40 = 2,
    nxoSepUCR = 3,
    nxoSepGCR1 = 4,
    nxoSepGCR2 = 5,
    nxoSepGCR3 = 6,
    nxoSepGCR4 = 7,
    nxoSepMaxK = 8,
    nxoSepVarnholt = 9,
    nxoSepDuplexCK = 10,
    nxoSepDuplexMK = 11,
    nxoSepDuplexYK = 12,
    nxoSepTriplexCMK = 13,
    nxoSepTriplexCYK = 14,
    nxoSepTriplexMYK = 15,
    nxoSepNoK = 16,
    nxoSepTest1 = 17,
    nxoSepTest2 = 18,
    nxoSepTest3 = 19,
};
constexpr int nxoSeparationTypeCount = 20;
constexpr int nxoSeparationPresetCount = 10;

struct NxoSeparationSettings {
    std::int16_t type;
    double startK;             // percent: the minimum CMY amount where black starts
    double widthK;             // 0..1: splits the GCR exponent between min and max CMY
    double maxima[4];          // MaxC, MaxM, MaxY, MaxK in percent
    NxoToneCurves* blackCurve; // owned; null without a black curve
    NxoGreyReduction greyReduction;
};

// Null when out of memory. Type 0, StartK 0, WidthK 1, maxima 100, no curve,
// grey reduction off.
NxoSeparationSettings* nxoSeparationSettingsNew();
// A copy with its own curve block (a default record for null); null when out
// of memory, without curve when only the curve copy fails.
NxoSeparationSettings* nxoSeparationSettingsClone(const NxoSeparationSettings* settings);
void nxoSeparationSettingsDispose(NxoSeparationSettings* settings);

// Stores type, StartK, WidthK and maxima, sets the black curve from the
// points (none for a count of 0) and derives the grey reduction for the
// maxima. 0; 20003 for a type outside 0..19, StartK outside 0..100, WidthK
// outside 0..1, a maximum outside 0..100, or curve points refused by
// nxoSeparationSettingsSetBlackCurve (the settings then unchanged); nothing
// and 0 for null settings.
NxoErr nxoSeparationSettingsSet(NxoSeparationSettings* settings, int type, double startK, double widthK,
                                const double* maxima, int count, const double* x, const double* y);
// The black curve through count user points (grey level x, black y, both in
// percent) over the black the settings give each grey; count 0 removes the
// curve. 0; 20003 for a count of 1 or above 150, or a point outside 0..100;
// 20103 for x not strictly increasing; 21002 out of memory (the settings
// then have no curve). On 20003 and 20103 the settings are unchanged.
NxoErr nxoSeparationSettingsSetBlackCurve(NxoSeparationSettings* settings, int count, const double* x, const double* y);
// Copies the fields to the non-null outputs. count goes in as the number of
// black curve points the caller has room for and comes back as the curve's
// point count (0 without curve). 0, or 20003 for null settings.
NxoErr nxoSeparationSettingsGet(const NxoSeparationSettings* settings, int* type, double* startK, double* widthK,
                                double* maxima, int* count, double* x, double* y);

// 1 for the types that reshape their black through the black curve.
int nxoSeparationUsesBlackCurve(int type);
// The display name: "GCR2-30-100-330", with the detailed flag
// "GCR2-30-100-90/80/80/95", for type 16 "NoK-300"; empty for null settings.
void nxoSeparationName(const NxoSeparationSettings* settings, std::string* text, int detailed);

// The group "Separation": "SepID", "StartK", "WidthK", "MaxC", "MaxM",
// "MaxY", "MaxK" and "MaxCMYK". Reading leaves the black curve off and the
// grey reduction as it was: 0; 20002 for null settings or no such group;
// 20003 for a number entry that is not a text of a finite number, or values
// outside the ranges nxoSeparationSettingsSet accepts (the record then
// unchanged). Writing: 0, 20002 for null arguments, or the first
// failing tree call's code.
NxoErr nxoSeparationSettingsRead(NxoSeparationSettings* settings, const NxoParamTree* tree);
NxoErr nxoSeparationSettingsWrite(const NxoSeparationSettings* settings, NxoParamTree* tree);

// Applies preset 0..9 (a negative index does nothing): 0, or 20003 for null
// settings or an index of 10 or more.
NxoErr nxoSeparationSettingsPreset(NxoSeparationSettings* settings, int index);
// The first preset with the settings' type and maxima within a squared
// distance of 5; -1 when none or for null settings.
int nxoSeparationSettingsFindPreset(const NxoSeparationSettings* settings);
// The sum of the four maxima; -1 for null settings.
double nxoSeparationTotalMaxima(const NxoSeparationSettings* settings);
