// The version-2 perceptual black-point scaling of PCS words: the engine's
// PCS follows the version-4 perceptual reference, whose black lies at XYZ
// (0.336, 0.34731, 0.287) on the 0 to 100 scale, while a version-2
// profile's PCS has its black at 0.
#pragma once

#include "foundation/NxoResult.h"

#include <cstdint>

// direction 1: version 2 to 4 (after a forward stage); 0: back (before an
// inverse stage). Nothing when on is 0 or the PCS is neither 'XYZ ' nor
// 'Lab '. Words in the engine encoding of the PCS.
NxoErr nxoScalePerceptualBlack(int on, int direction, std::uint16_t* words, std::uint32_t pcs);
// The same on three doubles of a colorimetric space, in place; 20704 for a
// space the colorimetric hub does not know.
NxoErr nxoPerceptualBlackToV4(double* values, std::uint32_t signature);
NxoErr nxoPerceptualBlackFromV4(double* values, std::uint32_t signature);
