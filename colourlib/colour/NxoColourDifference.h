// Colour differences: the Euclidean difference in any colorimetric space,
// CIE 1976 delta E*ab, CIE94 and CMC(l:c), each squared (the sum of the
// weighted squared terms) and plain (its root), and the colour-inconstancy
// index of a reflectance seen under two lights. Both colours share one
// colorimetric signature and are converted by the hub to the space the
// formula works in; a signature the hub does not know is taken as it is.
// The first colour is the reference: its chroma and hue set the weights, so
// CIE94 and CMC are not symmetric. A NaN channel gives the difference
// nxoDifferenceUnknown (as far apart as colours can be), never NaN.
#pragma once

#include "colour/NxoSignatures.h"

constexpr double nxoDifferenceUnknown = 3.4e38;

enum NxoDifferenceType {
    nxoDifferenceCIE76 = 0,
    nxoDifferenceCIE94 = 1,
    nxoDifferenceCMC11 = 2,
    nxoDifferenceCMC21 = 3,
};

// By type (NxoDifferenceType); 0 for any other type.
double nxoColorDifferenceSquared(int type, NxoSignature signature, const double* a, const double* b);
double nxoColorDifference(int type, NxoSignature signature, const double* a, const double* b);

// Euclidean in the colorimetric space given.
double nxoDifferenceSquaredIn(NxoSignature signature, const double* a, const double* b, NxoSignature space);
double nxoDifferenceIn(NxoSignature signature, const double* a, const double* b, NxoSignature space);

double nxoCIE94Squared(NxoSignature signature, const double* a, const double* b, double kL, double kC, double kH);
double nxoCIE94Weighted(NxoSignature signature, const double* a, const double* b, double kL, double kC, double kH);
double nxoCIE94SquaredDefault(NxoSignature signature, const double* a, const double* b);
double nxoCIE94(NxoSignature signature, const double* a, const double* b);

double nxoCMCSquared(NxoSignature signature, const double* a, const double* b, double l, double c);
double nxoCMC(NxoSignature signature, const double* a, const double* b, double l, double c);
double nxoCMC11Squared(NxoSignature signature, const double* a, const double* b);
double nxoCMC21Squared(NxoSignature signature, const double* a, const double* b);
double nxoCMC11(NxoSignature signature, const double* a, const double* b);
double nxoCMC21(NxoSignature signature, const double* a, const double* b);

// Plain distance of two 3-vectors, no conversion.
double nxoDistanceSquared3(const double* a, const double* b);
double nxoDistance3(const double* a, const double* b);

// The reflectance under light 0 and light 1 (36-band spectra), each taken
// to CIELAB under the connection white: by its 3x3 matrix (row-major) when
// one is given, else by CAT02 from the light's white. squared:
// the squared Euclidean distance of the two; otherwise CIE94 with the first
// as reference. -1 when a step fails (null pointers, a light without white).
double nxoColorInconstancyIndex(const double* reflectance, const double* illuminant0, const double* illuminant1,
                                const double* matrix0, const double* matrix1, bool squared);
// The same index as the separation's metamerism term asks for it: the two
// lights one after the other (72 doubles), their two matrices likewise (18
// doubles) or null; euclidean: the plain Euclidean Lab distance, otherwise
// the default difference (CIE94). -1 when a step fails.
double nxoMetamerismIndex(const double* reflectance, const double* illuminants, const double* matrices, bool euclidean);
