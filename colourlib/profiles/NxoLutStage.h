// Lookup-table stages: the 'mft1' (lut8), 'mft2' (lut16), 'mAB ' and 'mBA '
// tags of a profile, set up as the lookup-table record of a kind-5 stage and
// evaluated on the engine's 16-bit words.
//
// Setup checks the tag against its size before anything is read: channel
// counts of 1 to 10, grids of at least 2 points, tables of at least 2
// entries, element offsets and sizes inside the tag, and an 'A2B' tag of
// type 'mAB ' or a table, a 'B2A' tag of type 'mBA ' or a table (20005
// otherwise, for tags of any other type too). The table's input and output
// counts must be those of the profile's spaces on its two sides (6021 for
// the input count, 6022 for the output count).
#pragma once

#include "profiles/NxoStage.h"

#include <cstdint>

// The tag to use for the wanted one: 'A2B1', 'A2B2', 'B2A1' and 'B2A2' fall
// back to the '...0' tag of the same direction; 5005 when that is missing.
NxoErr nxoLutTagForIntent(const NxoProfile* profile, std::uint32_t wanted, std::uint32_t* signature);
NxoErr nxoLutTagForIntentW(const NxoProfileW* profile, std::uint32_t wanted, std::uint32_t* signature);
// Fills the record for direction 0 (device to PCS) or 1 and an intent of 0
// to 4 or 1028 (8001 otherwise). On failure the record's curve memory is
// left for nxoFreeStageData.
NxoErr nxoSetupLutStage(NxoLutRecord* record, NxoProfile* profile, int direction, int intent);
NxoErr nxoSetupLutStageW(NxoLutRecord* record, NxoProfileW* profile, int direction, int intent);
// Runs the stage body on up to 10 words.
NxoErr nxoEvalLutStage(const NxoStage* stage, const std::uint16_t* in, std::uint16_t* out, int sides,
                       int singleProfile);
NxoErr nxoEvalLutStageW(const NxoStageW* stage, const std::uint16_t* in, std::uint16_t* out, int sides,
                        int singleProfile);
// Multilinear interpolation of the record's grid (inputs 0..1 -> outputs 0..1).
NxoErr nxoInterpolateClut16(const NxoLutRecord* record, const std::uint8_t* entries, const double* in, double* out);
NxoErr nxoInterpolateClut8(const NxoLutRecord* record, const std::uint8_t* entries, const double* in, double* out);
// A stand-alone stage around the caller's 16-bit grid of m * g^n words (n
// inputs, m outputs, g points on each input); the grid stays the caller's.
// 20003 for a null pointer or counts outside 1..10 and g < 2, 21002 without
// memory.
NxoErr nxoNewClutStage(NxoStage** stage, int n, int m, int g, const std::uint16_t* table);
NxoErr nxoProbeClut(const NxoStage* stage, const double* in, double* out);
NxoErr nxoProbeClutW(const NxoStageW* stage, const double* in, double* out);
