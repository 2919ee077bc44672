// Chromatic adaptation: a linear transform in XYZ (a 3x3 matrix) that takes
// colours seen under one white to the colour that looks the same under
// another, computed in the cone space of one of the library's adaptation
// types with a degree of adaptation. NxoChromaticAdaptation keeps the matrix
// with the parameters it came from and recomputes it when they changed
// (dirty); free functions recognise standard illuminants and adaptation
// types, compute D50 XYZ of a reflectance under a known light and convert
// colours between two whites.
#pragma once

#include "colour/NxoColorObjects.h"
#include "colour/NxoSignatures.h"
#include "colour/NxoSpectral.h"
#include "colour/NxoSpectralData.h"
#include "foundation/NxoResult.h"

// apply on a matrix that no longer matches the parameters (it is applied
// all the same).
constexpr NxoErr nxoErrAdaptationStale = 2001;

// Adaptation types. Every value not listed computes as CAT02.
enum NxoAdaptationType {
    nxoAdaptCat02 = 0,
    nxoAdaptSharpened = 2,
    nxoAdaptBradford = 3,
    nxoAdaptCat2000 = 4,
    nxoAdaptVonKries = 5, // Hunt-Pointer-Estevez cones
    nxoAdaptXYZScaling = 6,
};

// The cone matrix of a type (rows) and its inverse.
const double* nxoAdaptationConeMatrix(int type);
const double* nxoAdaptationConeMatrixInverse(int type);

class NxoChromaticAdaptation {
public:
    // D50 to D50, CAT02, degree 1, identity, source spectrum D50, default
    // weights.
    NxoChromaticAdaptation();
    void reset();
    void setWeights(const NxoWeightSet* weights);

    // Computes the matrix from sourceWhite to destinationWhite (both
    // normalised in place to Y = 100; a component above 500 is scaled down
    // to 500 with the code 20701, the matrix is still made). 20701 with
    // nothing changed for a white with Y = 0 or not finite, a degree that is
    // not finite, or a zero cone response of the source or one so small that
    // the matrix overflows (the whites may then be normalised already). Stores the destination white; type, degree and
    // source white stay as stored.
    NxoErr setTransform(int type, double* sourceWhite, double* destinationWhite, double degree);
    // reset, then this matrix (row-major); no source spectrum.
    NxoErr setFixedMatrix(const double* matrix);
    // The source light; its white becomes the source white. 20703 (nothing
    // changed) when the spectrum is null or too dark to have a white.
    NxoErr setSourceSpectrum(const double* spectrum);
    // The source white; with lookUp a standard illuminant of that white
    // gives the source spectrum too.
    void setSourceWhite(const double* xyz, bool lookUp);
    // The destination white from a light (the spectrum is not kept); 20703
    // as for setSourceSpectrum.
    NxoErr setDestinationSpectrum(const double* spectrum);
    void setDestinationWhite(const double* xyz);
    void setType(int type);
    // Clamped to 0..1; NaN is ignored.
    void setDegree(double degree);

    // out = matrix x in (in and out may be the same); 2001 when dirty.
    NxoErr apply(const double* in, double* out) const;
    // Recomputes when dirty, then apply in place.
    NxoErr adaptXYZ(double* xyz);
    // The colour through XYZ, adapted, back to its signature.
    NxoErr adaptColor(nxo::nxoColorBase& colour);
    // XYZ of a reflectance under the source light, adapted. Without a
    // source spectrum the light is D50 and the code 20003.
    NxoErr adaptSpectrum(const double* reflectance, double* xyz);
    // adaptSpectrum into the colour (relabelled XYZ), then back to its
    // signature when that succeeded.
    NxoErr adaptSpectrumToColor(const double* reflectance, nxo::nxoColorBase& colour);
    // The matrix; a dirty adaptation is recomputed with degree 1.
    NxoErr matrix(double* out);

    bool hasSourceSpectrum() const { return mHasSourceSpectrum; }
    const double* sourceWhite() const { return mSourceWhite; }
    const double* destinationWhite() const { return mDestinationWhite; }
    bool isDirty() const { return mDirty; }
    int type() const { return mType; }
    double degree() const { return mDegree; }

private:
    NxoErr recompute(double degree);

    bool mDirty;
    double mDegree;
    double mMatrix[9];
    int mType;
    double mSourceWhite[3];
    double mDestinationWhite[3];
    double mSourceSpectrum[nxoSpectrumBands];
    bool mHasSourceSpectrum;
    const NxoWeightSet* mWeights;
};

// Index 0..6 (D50, D65, A, E, C, F2, F11) of the standard illuminant whose
// white lies within a squared distance of 0.0005, else the white's
// correlated colour temperature in kelvin.
int nxoNearestStandardIlluminant(const double* white);
// The type 1..6 whose matrix (from A to D50) commutes with the given one,
// or 0 when none does. The identity gives 1.
int nxoAdaptationTypeOfMatrix(const double* matrix);
// D50 XYZ of a reflectance seen under a light given by an adaptation matrix
// to D50 (or null) and/or its spectrum (or null); the recognised illuminant
// (index or kelvin) when asked for. 20104 for a singular matrix, 20703 for
// a null reflectance or output, or the code of a failing step.
NxoErr nxoSpectrumToPCS(const double* reflectance, const double* adaptation, const double* illuminant, double* xyz,
                        int* illuminantOut);
// The illuminant nxoSpectrumToPCS recognises for a matrix and/or spectrum.
NxoErr nxoIlluminantOfAdaptation(const double* adaptation, const double* illuminant, int* illuminantOut);
// Values of one signature under one white to another signature under
// another white (the whites and the input are not changed). The adaptation's
// code, else the hub's.
NxoErr nxoAdaptBetweenWhites(NxoSignature from, NxoSignature to, const double* sourceWhite,
                             const double* destinationWhite, const double* in, double* out, int type);
// 1 for the spaces relative to the white ('Lab ', 'LCh ', 'LChu'), 0 for
// absolute ones ('XYZ ', 'Yxy ', 'Nxox'), 2 for any other.
int nxoSignatureWhiteClass(NxoSignature signature);
// Y / 100 x 500 of the reflectance under D50; 500 when that fails.
NxoErr nxoSpectrumLuminance500(const double* reflectance, double* out);
void nxoIdentityMatrix3(double* out);
