// The default colorants: named reflectance spectra (36 bands, 380..730 nm in
// 10 nm steps, on the default paper "ShinyWhite") that a channel takes when
// it is given a colorant by name only.
#pragma once

#include "colour/NxoSpectralData.h"

constexpr int nxoDefaultColorantCount = 18;

struct NxoDefaultColorant {
    char name[32];
    double spectrum[nxoSpectrumBands];
};

// Rows in order: "Cyan", "Magenta", "Yellow", "Black", "Channel 5" ..
// "Channel 8", "Vantrel Cyan", "Vantrel Magenta", "Vantrel Yellow",
// "Vantrel Black", "Vantrel Orange", "Vantrel Green", "Red", "Green", "Blue",
// "ShinyWhite".
extern const NxoDefaultColorant nxoDefaultColorants[nxoDefaultColorantCount];

// The row of the name (exact comparison); 0 ("Cyan") for an unknown or null name.
int nxoFindDefaultColorant(const char* name);
