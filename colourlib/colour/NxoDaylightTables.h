// The tables behind the CIE daylight phases.
#pragma once

#include "colour/NxoSpectralData.h"

// The CIE daylight components S0, S1 and S2 on the library's 36 bands.
extern const double nxoDaylightS0[nxoSpectrumBands];
extern const double nxoDaylightS1[nxoSpectrumBands];
extern const double nxoDaylightS2[nxoSpectrumBands];

// Correlated colour temperatures (K, ascending) with their daylight factors
// M1 and M2.
constexpr int nxoDaylightFactorCount = 61;
extern const double nxoDaylightKelvin[nxoDaylightFactorCount];
extern const double nxoDaylightM1[nxoDaylightFactorCount];
extern const double nxoDaylightM2[nxoDaylightFactorCount];
