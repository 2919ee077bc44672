/*
 * Builds and applies 3x3 XYZ adaptation matrices of the form inverse cone matrix x diagonal gains
 * x cone matrix, where the gains are destination over source cone responses blended with 1 by the
 * degree. NxoChromaticAdaptation stores whites, type, degree, an optional source spectrum and
 * weights; every setter only marks the object dirty, and adaptXYZ, adaptColor, adaptSpectrum and
 * matrix recompute through setTransform before applying. The free functions reuse that class to
 * recognise a light from its white or from an adaptation matrix, to compute D50 XYZ of a
 * reflectance under such a light, and to convert colour values between two whites.
 */
#include "colour/NxoChromaticAdaptation.h"

#include "colour/NxoColorimetricHub.h"
#include "colour/NxoColourErrors.h"
#include "colour/NxoIlluminantSpectra.h"
#include "colour/NxoStandardIlluminants.h"
#include "colour/NxoWhitePoints.h"
#include "foundation/numerics/NxoMatrix.h"
#include "foundation/numerics/NxoMatrix3.h"

#include <algorithm>
#include <cmath>

namespace {

// Row-major 3x3 cone matrices, each taking XYZ to the cone responses of one adaptation type.
const double sharpened[9] = {1.2694, -0.0988, -0.1706, -0.8364, 1.8007, 0.0357, 0.0297, 0.0357, 1.0018};
const double bradford[9] = {0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};
const double cat2000[9] = {0.7982, 0.3389, -0.1371, -0.5918, 1.5512, 0.0406, 0.0008, 0.0239, 0.9753};
const double vonKries[9] = {0.3897, 0.689, -0.0787, -0.2298, 1.1834, 0.0464, 0.0, 0.0, 1.0};
const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const double cat02[9] = {0.7328, 0.4296, -0.1624, -0.7036, 1.6975, 0.0061, 0.003, 0.0136, 0.9834};

// Index into the tables below: the five named types, CAT02 for the rest.
int tableIndex(int type)
{
    // Types 2 to 6 map to slots 1 to 5; 0, 1 and any other value map to slot 0 (CAT02). For
    // example nxoAdaptBradford (3) gives slot 2, the bradford table.
    return type >= nxoAdaptSharpened && type <= nxoAdaptXYZScaling ? type - 1 : 0;
}

// The slot order must match tableIndex: slot 0 is CAT02, then the types 2 to 6 in enum order.
const double* const coneMatrices[6] = {cat02, sharpened, bradford, cat2000, vonKries, identity};

// Inverses of the six cone matrices in the same slot order, so that
// nxoAdaptationConeMatrixInverse(t) undoes nxoAdaptationConeMatrix(t).
struct Inverses {
    double m[6][9];
    Inverses()
    {
        for (int i = 0; i < 6; ++i)
            nxoMatInvert3(coneMatrices[i], m[i]);
    }
};

const Inverses& inverses()
{
    // A function-local static, so the six inversions run once, on first use, and C++ guarantees
    // that initialisation happens a single time.
    static const Inverses table;
    return table;
}

NxoErr whiteOf(const double* spectrum, const NxoWeightSet* weights, double* white)
{
    // A null spectrum is rejected here, before the white-point computation sees it.
    if (!spectrum)
        return nxoErrColorArgument;
    return nxoIlluminantWhitePoint(spectrum, weights, &white[0], &white[1], &white[2]);
}

void copy3(const double* from, double* to)
{
    std::copy_n(from, 3, to);
}

} // namespace

const double* nxoAdaptationConeMatrix(int type)
{
    return coneMatrices[tableIndex(type)];
}

const double* nxoAdaptationConeMatrixInverse(int type)
{
    return inverses().m[tableIndex(type)];
}

void nxoIdentityMatrix3(double* out)
{
    std::copy_n(identity, 9, out);
}

NxoChromaticAdaptation::NxoChromaticAdaptation()
{
    reset();
}

void NxoChromaticAdaptation::reset()
{
    // The reset state is clean (not dirty) with an identity matrix, which is consistent with the
    // D50 to D50 whites it stores.
    mDirty = false;
    mDegree = 1.0;
    nxoIdentityMatrix3(mMatrix);
    mType = nxoAdaptCat02;
    copy3(nxoWhiteD50, mSourceWhite);
    copy3(nxoWhiteD50, mDestinationWhite);
    std::copy_n(nxoD50Spectrum, nxoSpectrumBands, mSourceSpectrum);
    mHasSourceSpectrum = true;
    mWeights = &nxoDefaultWeightSet;
}

void NxoChromaticAdaptation::setWeights(const NxoWeightSet* weights)
{
    // Null restores the default weights, so mWeights is never null.
    mWeights = weights ? weights : &nxoDefaultWeightSet;
}

NxoErr NxoChromaticAdaptation::setTransform(int type, double* sourceWhite, double* destinationWhite, double degree)
{
    // Both whites are checked before either is touched, so these failures leave the caller's
    // arrays and the object unchanged.
    if (sourceWhite[1] * destinationWhite[1] == 0.0 || !nxoFinite3(sourceWhite) || !nxoFinite3(destinationWhite)
        || !std::isfinite(degree))
        return nxoErrAdaptation;
    NxoErr code = nxoNoErr;
    for (double* white : {sourceWhite, destinationWhite}) {
        // Scales each white in place to Y = 100, for example (48, 50, 41) becomes (96, 100, 82).
        // This writes into the caller's arrays, which are mSourceWhite and mDestinationWhite when
        // recompute calls this.
        const double toY100 = 100.0 / white[1];
        for (int i = 0; i < 3; ++i)
            white[i] *= toY100;
        const double largest = std::max({white[0], white[1], white[2]});
        // A component still above 500 after normalising scales the whole white down so that its
        // largest component is exactly 500. The error code is kept, but the computation goes on.
        if (largest > 500.0) {
            for (int i = 0; i < 3; ++i)
                white[i] *= 500.0 / largest;
            code = nxoErrAdaptation;
        }
    }
    const double* m = nxoAdaptationConeMatrix(type);
    double source[3], destination[3];
    // Cone responses of both whites, in the cone space of the chosen type.
    nxoMat3Apply(m, sourceWhite, source);
    nxoMat3Apply(m, destinationWhite, destination);
    // A zero source cone response would divide by zero in the gains. This returns after the whites
    // were already normalised, and it leaves the matrix and mDirty as they were.
    if (source[0] * source[1] * source[2] == 0.0)
        return nxoErrAdaptation;
    // matrix = Minv x diag x M.
    double scaled[9];
    for (int row = 0; row < 3; ++row) {
        // With degree 1 the gain is destination over source; with degree 0 it is 1, and the result
        // reduces to Minv x M, which is the identity. Multiplying row r of M by gain r forms diag
        // x M.
        const double gain = degree * destination[row] / source[row] + (1.0 - degree);
        for (int col = 0; col < 3; ++col)
            scaled[3 * row + col] = gain * m[3 * row + col];
    }
    double adaptation[9];
    // Only the matrix and the destination white are stored from this call; mType, mDegree and
    // mSourceWhite are not written here.
    nxoMatMul(3, nxoAdaptationConeMatrixInverse(type), scaled, adaptation);
    // A source cone response next to zero overflows the gains.
    if (!std::all_of(adaptation, adaptation + 9, [](double v) { return std::isfinite(v); }))
        return nxoErrAdaptation;
    // Reached only when every entry is finite, so a failed call never replaces the stored matrix.
    std::copy_n(adaptation, 9, mMatrix);
    // Skips the copy when the destination already is the member array, which happens when
    // recompute calls this.
    if (destinationWhite != mDestinationWhite)
        copy3(destinationWhite, mDestinationWhite);
    // Cleared even when the 500 cap set the error code, so apply no longer reports the matrix as
    // stale.
    mDirty = false;
    return code;
}

NxoErr NxoChromaticAdaptation::recompute(double degree)
{
    // Passes the member whites, so a recompute also normalises the stored whites to Y = 100.
    return setTransform(mType, mSourceWhite, mDestinationWhite, degree);
}

NxoErr NxoChromaticAdaptation::setFixedMatrix(const double* matrix)
{
    // reset leaves the object clean, so apply uses the given matrix as it is. Any later setter
    // marks the object dirty, and the next recompute then replaces this matrix with one built from
    // the stored whites.
    reset();
    std::copy_n(matrix, 9, mMatrix);
    mHasSourceSpectrum = false;
    return nxoNoErr;
}

NxoErr NxoChromaticAdaptation::setSourceSpectrum(const double* spectrum)
{
    double white[3];
    // The white is computed first, so a failure leaves the stored spectrum and white unchanged.
    const NxoErr err = whiteOf(spectrum, mWeights, white);
    if (err)
        return err;
    std::copy_n(spectrum, nxoSpectrumBands, mSourceSpectrum);
    copy3(white, mSourceWhite);
    mHasSourceSpectrum = true;
    mDirty = true;
    return nxoNoErr;
}

void NxoChromaticAdaptation::setSourceWhite(const double* xyz, bool lookUp)
{
    copy3(xyz, mSourceWhite);
    mHasSourceSpectrum = false;
    mDirty = true;
    if (!lookUp)
        return;
    // Returns either an index of a standard illuminant or a colour temperature in kelvin; only an
    // in-range index counts as standard.
    const int illuminant = nxoNearestStandardIlluminant(xyz);
    const bool standard = illuminant >= 0 && illuminant < nxoStandardIlluminantCount;
    // When the white is not a standard one, D50 is still copied into the spectrum buffer, but the
    // flag below marks it as absent.
    std::copy_n(standard ? nxoStandardIlluminantSpectra[illuminant] : nxoD50Spectrum, nxoSpectrumBands,
                mSourceSpectrum);
    mHasSourceSpectrum = standard;
}

NxoErr NxoChromaticAdaptation::setDestinationSpectrum(const double* spectrum)
{
    double white[3];
    const NxoErr err = whiteOf(spectrum, mWeights, white);
    if (err)
        return err;
    // Only the white is kept; the destination spectrum itself is not stored.
    copy3(white, mDestinationWhite);
    mDirty = true;
    return nxoNoErr;
}

void NxoChromaticAdaptation::setDestinationWhite(const double* xyz)
{
    copy3(xyz, mDestinationWhite);
    mDirty = true;
}

void NxoChromaticAdaptation::setType(int type)
{
    // Setting the same type does not mark the object dirty, so it forces no recompute.
    if (type == mType)
        return;
    mType = type;
    mDirty = true;
}

void NxoChromaticAdaptation::setDegree(double degree)
{
    // The comparison uses the unclamped value, so for example 1.5 against a stored 1.0 still marks
    // the object dirty and stores 1.0 again.
    if (degree == mDegree || std::isnan(degree))
        return;
    mDegree = std::clamp(degree, 0.0, 1.0);
    mDirty = true;
}

NxoErr NxoChromaticAdaptation::apply(const double* in, double* out) const
{
    // The matrix is applied even when it is stale; only the return code reports this.
    nxoMat3Apply(mMatrix, in, out);
    return mDirty ? nxoErrAdaptationStale : nxoNoErr;
}

NxoErr NxoChromaticAdaptation::adaptXYZ(double* xyz)
{
    // The result of recompute is ignored here. If it fails, mDirty stays set, so apply returns
    // nxoErrAdaptationStale.
    if (mDirty)
        recompute(mDegree);
    return apply(xyz, xyz);
}

NxoErr NxoChromaticAdaptation::adaptColor(nxo::nxoColorBase& colour)
{
    // As in adaptXYZ, a failed recompute shows up only as the stale code from apply.
    if (mDirty)
        recompute(mDegree);
    const NxoSignature signature = colour.signature();
    // The original signature is saved first, because converting to XYZ changes it on the colour.
    NxoErr err = colour.convertToSignature(nxoSigXYZ);
    if (err)
        return err;
    err = apply(colour.data(), colour.data());
    // The colour goes back to its own signature only after a clean apply; otherwise it stays in
    // XYZ.
    return err ? err : colour.convertToSignature(signature);
}

NxoErr NxoChromaticAdaptation::adaptSpectrum(const double* reflectance, double* xyz)
{
    if (mDirty) {
        const NxoErr err = recompute(mDegree);
        if (err)
            return err;
    }
    // XYZ of the reflectance under the stored light, using the current weights.
    if (mHasSourceSpectrum) {
        const NxoErr err = nxoSpectrumToXYZ(reflectance, mSourceSpectrum, mWeights, xyz, nullptr);
        if (err)
            return err;
        return apply(xyz, xyz);
    }
    // Without a source spectrum, XYZ is still computed under D50 and adapted, but the call returns
    // nxoErrBadArgument with xyz filled.
    const NxoErr err = nxoSpectrumToXYZ(reflectance, nxoD50Spectrum, mWeights, xyz, nullptr);
    if (err)
        return err;
    apply(xyz, xyz);
    return nxoErrBadArgument;
}

NxoErr NxoChromaticAdaptation::adaptSpectrumToColor(const double* reflectance, nxo::nxoColorBase& colour)
{
    const NxoSignature signature = colour.signature();
    // Writes XYZ straight into the colour's data, so the colour is overwritten even when this
    // fails.
    const NxoErr err = adaptSpectrum(reflectance, colour.data());
    // The colour is labelled XYZ whether or not adaptSpectrum succeeded, because its data now
    // holds XYZ or partial output.
    colour.mSignature = nxoSigXYZ;
    return err ? err : colour.convertToSignature(signature);
}

NxoErr NxoChromaticAdaptation::matrix(double* out)
{
    // A dirty matrix is rebuilt with degree 1, not mDegree, and mDegree itself is left as it is.
    if (mDirty)
        recompute(1.0);
    std::copy_n(mMatrix, 9, out);
    return nxoNoErr;
}

int nxoNearestStandardIlluminant(const double* white)
{
    int nearest = 0;
    // Starts above any real squared distance, so the first reference white always becomes the
    // first candidate.
    double nearestDistance = 1e10;
    for (int i = 0; i < nxoReferenceWhiteCount; ++i) {
        double distance = 0.0;
        for (int c = 0; c < 3; ++c)
            distance += (white[c] - nxoReferenceWhites[i][c]) * (white[c] - nxoReferenceWhites[i][c]);
        // The strict comparison keeps the earlier reference white when two are at the same
        // distance.
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = i;
        }
    }
    // The threshold applies to the squared Euclidean distance, so each component must lie within
    // about 0.022 of the reference white.
    if (nearestDistance < 0.0005)
        return nearest;
    NxoColorValues colour{};
    copy3(white, colour.v);
    // For any other white, the correlated colour temperature is returned instead of an index.
    // Callers tell the two cases apart by range.
    return nxoCorrelatedColorTemperature(nxoSigXYZ, colour);
}

int nxoAdaptationTypeOfMatrix(const double* matrix)
{
    int best = 0;
    double bestValue = 1000.0;
    // Type 1 computes as CAT02 through tableIndex, so slots 1 and 0 give the same candidate
    // matrix.
    for (int type = 1; type <= nxoAdaptXYZScaling; ++type) {
        // The whites are rebuilt on every pass, because setTransform normalises them in place.
        double from[3] = {nxoWhiteA[0], nxoWhiteA[1], nxoWhiteA[2]};
        double to[3] = {nxoWhiteD50[0], nxoWhiteD50[1], nxoWhiteD50[2]};
        NxoChromaticAdaptation adaptation;
        adaptation.setTransform(type, from, to, 1.0);
        double typeMatrix[9], left[9], right[9];
        adaptation.matrix(typeMatrix);
        // A matrix that commutes with the candidate gives left equal to right.
        nxoMatMul(3, matrix, typeMatrix, left);
        nxoMatMul(3, typeMatrix, matrix, right);
        double sum = 0.0;
        for (int i = 0; i < 9; ++i)
            sum += (left[i] - right[i]) * (left[i] - right[i]);
        // The Frobenius norm of the commutator, divided by 9, measures how far the two matrices
        // are from commuting.
        const double value = std::sqrt(sum) / 9.0;
        if (value < bestValue) {
            bestValue = value;
            best = type;
        }
    }
    // Returns the earliest type below the tolerance. The identity commutes with every candidate,
    // so it scores 0 at type 1 and returns 1.
    return bestValue < 0.0001 ? best : 0;
}

namespace {

// XYZ of the reflectance under the light of an adaptation matrix to D50.
NxoErr spectrumToPCSByMatrix(const double* reflectance, const double* adaptation, const double* illuminant, double* xyz,
                             int* recognised)
{
    // A singular adaptation matrix fails here, and its error is returned.
    double inverse[9];
    NxoErr err = nxoMatInvert3(adaptation, inverse);
    if (err)
        return err;
    double sourceWhite[3];
    // The matrix takes the source white to D50, so its inverse recovers the source white from D50.
    nxoMat3Apply(inverse, nxoWhiteD50, sourceWhite);
    *recognised = nxoNearestStandardIlluminant(sourceWhite);
    // A given spectrum takes priority; the recognised illuminant is still reported but does not
    // choose the light.
    if (illuminant) {
        err = nxoSpectrumToXYZ(reflectance, illuminant, nullptr, xyz, nullptr);
        if (!err)
            nxoMat3Apply(adaptation, xyz, xyz);
        return err;
    }
    if (*recognised >= 0 && *recognised < nxoStandardIlluminantCount) {
        err = nxoSpectrumToXYZ(reflectance, nxoStandardIlluminantSpectra[*recognised], nullptr, xyz, nullptr);
        // Index 0 is D50 and is used without the matrix; any other standard light is adapted by
        // the matrix.
        if (!err && *recognised != 0)
            nxoMat3Apply(adaptation, xyz, xyz);
        return err;
    }
    // A colour temperature: the black body of that temperature, adapted to
    // the matrix's own source white first.
    double body[nxoSpectrumBands];
    double bodyWhite[3];
    // In this branch *recognised holds a colour temperature in kelvin, not an index.
    err = nxoPlanckSpectrum(body, *recognised);
    if (!err)
        err = nxoPlanckWhitePoint(bodyWhite, *recognised);
    if (!err)
        err = nxoSpectrumToXYZ(reflectance, body, nullptr, xyz, nullptr);
    if (err)
        return err;
    NxoChromaticAdaptation toSource;
    // The black body's white usually differs from the matrix's own source white, so XYZ is first
    // moved onto that white with the type the matrix best matches, and then the matrix itself is
    // applied.
    err = toSource.setTransform(nxoAdaptationTypeOfMatrix(adaptation), bodyWhite, sourceWhite, 1.0);
    if (err)
        return err;
    toSource.apply(xyz, xyz);
    nxoMat3Apply(adaptation, xyz, xyz);
    return nxoNoErr;
}

} // namespace

NxoErr nxoSpectrumToPCS(const double* reflectance, const double* adaptation, const double* illuminant, double* xyz,
                        int* illuminantOut)
{
    // Both pointers are checked before any work, so nothing is written on this error.
    if (!reflectance || !xyz)
        return nxoErrColorArgument;
    double result[3];
    int recognised = 0;
    NxoErr err;
    // The matrix path wins whenever a matrix is given; the spectrum then only overrides the light.
    if (adaptation) {
        err = spectrumToPCSByMatrix(reflectance, adaptation, illuminant, result, &recognised);
    } else if (illuminant) {
        // A default adaptation has D50 as its destination, so this adapts XYZ under the given
        // light to D50.
        NxoChromaticAdaptation adaptationOfLight;
        err = adaptationOfLight.setSourceSpectrum(illuminant);
        if (!err)
            err = adaptationOfLight.adaptSpectrum(reflectance, result);
        if (!err)
            recognised = nxoNearestStandardIlluminant(adaptationOfLight.sourceWhite());
    } else {
        // With neither a matrix nor a spectrum the light is D50, and the recognised illuminant
        // stays 0.
        err = nxoSpectrumToXYZ(reflectance, nxoD50Spectrum, nullptr, result, nullptr);
    }
    if (err)
        return err;
    // The result goes through a local array, so xyz and illuminantOut are written only on success.
    copy3(result, xyz);
    if (illuminantOut)
        *illuminantOut = recognised;
    return nxoNoErr;
}

NxoErr nxoIlluminantOfAdaptation(const double* adaptation, const double* illuminant, int* illuminantOut)
{
    double xyz[3];
    // D50 is passed as the reflectance only to drive the recognition; the XYZ output is discarded.
    return nxoSpectrumToPCS(nxoD50Spectrum, adaptation, illuminant, xyz, illuminantOut);
}

int nxoSignatureWhiteClass(NxoSignature signature)
{
    // 1 marks the spaces that are relative to the white, 0 the absolute ones, and 2 any other
    // signature.
    if (signature == nxoSigLab || signature == nxoSigLCh || signature == nxoSigLChu)
        return 1;
    if (signature == nxoSigXYZ || signature == nxoSigYxy || signature == nxoSigNxox)
        return 0;
    return 2;
}

NxoErr nxoAdaptBetweenWhites(NxoSignature from, NxoSignature to, const double* sourceWhite,
                             const double* destinationWhite, const double* in, double* out, int type)
{
    double xyz[3];
    // The hub's error is kept for later rather than returned here, so the adaptation still runs on
    // whatever XYZ the hub produced.
    NxoErr hubErr = nxoConvertColorimetric(from, in, nxoSigXYZ, xyz);
    // XYZ of a relative space comes out relative to D50, so it is rescaled from D50 to the actual
    // source white.
    if (nxoSignatureWhiteClass(from) == 1)
        nxoScaleByWhites(nxoWhiteD50, xyz, sourceWhite, xyz);
    double source[3], destination[3];
    // Local copies keep the caller's whites unchanged while setTransform normalises them to Y =
    // 100.
    copy3(sourceWhite, source);
    copy3(destinationWhite, destination);
    NxoChromaticAdaptation adaptation;
    const NxoErr err = adaptation.setTransform(type, source, destination, 1.0);
    if (err)
        return err;
    adaptation.apply(xyz, xyz);
    // The normalised destination white is used to move back onto D50 before converting into a
    // relative space.
    if (nxoSignatureWhiteClass(to) == 1)
        nxoScaleByWhites(destination, xyz, nxoWhiteD50, xyz);
    const NxoErr backErr = nxoConvertColorimetric(nxoSigXYZ, xyz, to, out);
    // The hub error from the first conversion comes first, then the error from the second one.
    return hubErr ? hubErr : backErr;
}

NxoErr nxoSpectrumLuminance500(const double* reflectance, double* out)
{
    if (!out)
        return nxoErrBadArgument;
    double xyz[3];
    NxoChromaticAdaptation adaptation;
    // A default adaptation is D50 to D50 with the identity matrix and the D50 spectrum, so this
    // gives plain XYZ under D50. For example, Y = 20 gives 100.
    const NxoErr err = adaptation.adaptSpectrum(reflectance, xyz);
    *out = err ? 500.0 : xyz[1] / 100.0 * 500.0;
    return err;
}
