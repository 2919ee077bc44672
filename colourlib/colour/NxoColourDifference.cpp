/*
 * Measures how far apart two colours are by converting both through the colorimetric hub into the
 * space a formula needs and summing squared terms. The squared functions do the work and return
 * nxoDifferenceUnknown for a NaN channel or a non-finite sum. The plain functions take the root
 * through root(), which passes that marker through unchanged. CIE94 and CMC share LabTerms, which
 * splits the Lab distance into lightness, chroma and hue parts. The inconstancy and metamerism
 * indices build two Lab colours from one reflectance under two lights with labUnder and compare
 * them.
 */
#include "colour/NxoColourDifference.h"

#include "colour/NxoChromaticAdaptation.h"
#include "colour/NxoColorimetricHub.h"
#include "colour/NxoSpectral.h"
#include "colour/NxoWhitePoints.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double cmcPi = 3.141592653589793;

bool hasNaN(const double* a, const double* b)
{
    return std::isnan(a[0]) || std::isnan(a[1]) || std::isnan(a[2]) || std::isnan(b[0]) || std::isnan(b[1])
           || std::isnan(b[2]);
}

// A NaN or an overflow in the formula means the colours cannot be compared.
double known(double squared)
{
    // isfinite rejects both NaN and infinity, so an overflowing sum becomes the marker instead of
    // propagating.
    return std::isfinite(squared) ? squared : nxoDifferenceUnknown;
}

double root(double squared)
{
    // The marker is left as it is, because its root (about 1.8e19) would no longer compare equal
    // to nxoDifferenceUnknown.
    return squared == nxoDifferenceUnknown ? squared : std::sqrt(squared);
}

// The terms CIE94 and CMC share, from both colours in CIELAB.
struct LabTerms {
    double lab1[3], lab2[3];
    double c1, dL2, dC2, dH2;

    // lab1 and lab2 keep the converted colours, and c1 keeps the reference chroma, because CMC
    // also needs the reference's lightness and hue.
    LabTerms(NxoSignature signature, const double* a, const double* b)
    {
        // A signature the hub refuses is taken as CIELAB as it is.
        if (nxoConvertColorimetric(signature, a, nxoSigLab, lab1))
            std::copy(a, a + 3, lab1);
        if (nxoConvertColorimetric(signature, b, nxoSigLab, lab2))
            std::copy(b, b + 3, lab2);
        c1 = std::hypot(lab1[1], lab1[2]);
        const double c2 = std::hypot(lab2[1], lab2[2]);
        const double dE2 = nxoDistanceSquared3(lab1, lab2);
        dL2 = (lab1[0] - lab2[0]) * (lab1[0] - lab2[0]);
        dC2 = (c1 - c2) * (c1 - c2);
        // The hue term is what remains of the full distance. Example: (50, 3, 4) against (50, 0,
        // 5) gives dE2 = 10, dL2 = 0, and dC2 = 0 since both chromas are 5, so dH2 = 10. Rounding
        // can leave a tiny negative, and the test also turns NaN into 0.
        dH2 = dE2 - dL2 - dC2;
        if (!(dH2 > 0.0))
            dH2 = 0.0;
    }
};

} // namespace

double nxoDistanceSquared3(const double* a, const double* b)
{
    const double d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
    return d0 * d0 + d1 * d1 + d2 * d2;
}

double nxoDistance3(const double* a, const double* b)
{
    return std::sqrt(nxoDistanceSquared3(a, b));
}

double nxoDifferenceSquaredIn(NxoSignature signature, const double* a, const double* b, NxoSignature space)
{
    if (hasNaN(a, b))
        return nxoDifferenceUnknown;
    double first[3], second[3];
    // On failure the hub may leave XYZ rather than the input in the buffer, so the input is copied
    // back explicitly.
    if (nxoConvertColorimetric(signature, a, space, first))
        std::copy(a, a + 3, first);
    if (nxoConvertColorimetric(signature, b, space, second))
        std::copy(b, b + 3, second);
    return known(nxoDistanceSquared3(first, second));
}

double nxoDifferenceIn(NxoSignature signature, const double* a, const double* b, NxoSignature space)
{
    return root(nxoDifferenceSquaredIn(signature, a, b, space));
}

double nxoCIE94Squared(NxoSignature signature, const double* a, const double* b, double kL, double kC, double kH)
{
    if (hasNaN(a, b))
        return nxoDifferenceUnknown;
    const LabTerms t(signature, a, b);
    // Only the reference chroma is used. For c1 = 20, sC = 1.9 and sH = 1.3.
    const double sC = 1.0 + 0.045 * t.c1;
    const double sH = 1.0 + 0.015 * t.c1;
    return known(t.dL2 / (kL * kL) + t.dC2 / (kC * kC * sC * sC) + t.dH2 / (kH * kH * sH * sH));
}

double nxoCIE94Weighted(NxoSignature signature, const double* a, const double* b, double kL, double kC, double kH)
{
    return root(nxoCIE94Squared(signature, a, b, kL, kC, kH));
}

double nxoCIE94SquaredDefault(NxoSignature signature, const double* a, const double* b)
{
    return nxoCIE94Squared(signature, a, b, 1.0, 1.0, 1.0);
}

double nxoCIE94(NxoSignature signature, const double* a, const double* b)
{
    return root(nxoCIE94SquaredDefault(signature, a, b));
}

double nxoCMCSquared(NxoSignature signature, const double* a, const double* b, double l, double c)
{
    if (hasNaN(a, b))
        return nxoDifferenceUnknown;
    const LabTerms t(signature, a, b);
    const double L1 = t.lab1[0];
    // At L1 = 50 this gives 2.04875 / 1.8825, about 1.088. Below 16 the constant 0.511 replaces
    // the formula.
    const double sL = L1 < 16.0 ? 0.511 : 0.040975 * L1 / (1.0 + 0.01765 * L1);
    const double sC = 0.0638 * t.c1 / (1.0 + 0.0131 * t.c1) + 0.638;
    // sqrt(C^4 / (C^4 + 1900)), written so that a huge chroma gives 1, not
    // infinity over infinity.
    const double c4 = t.c1 * t.c1 * t.c1 * t.c1;
    // A neutral reference (c1 = 0) gives 1900 / 0 = infinity, so f = 0 and sH falls back to sC.
    const double f = 1.0 / std::sqrt(1.0 + 1900.0 / c4);
    double h1 = 0.0;
    nxoCartesianToPolar(t.lab1[1], t.lab1[2], nullptr, &h1);
    const double degree = cmcPi / 180.0;
    // The hue window 164..345 is inclusive at both ends and uses the reference hue in degrees.
    const double tHue = h1 >= 164.0 && h1 <= 345.0 ? 0.56 + std::fabs(0.2 * std::cos((h1 + 168.0) * degree))
                                                   : 0.36 + std::fabs(0.4 * std::cos((h1 + 35.0) * degree));
    const double sH = sC * (f * tHue + 1.0 - f);
    // l scales only the lightness term and c only the chroma term. The hue term has no user
    // weight.
    return known(t.dL2 / (l * l * sL * sL) + t.dC2 / (c * c * sC * sC) + t.dH2 / (sH * sH));
}

double nxoCMC(NxoSignature signature, const double* a, const double* b, double l, double c)
{
    return root(nxoCMCSquared(signature, a, b, l, c));
}

double nxoCMC11Squared(NxoSignature signature, const double* a, const double* b)
{
    return nxoCMCSquared(signature, a, b, 1.0, 1.0);
}

double nxoCMC21Squared(NxoSignature signature, const double* a, const double* b)
{
    return nxoCMCSquared(signature, a, b, 2.0, 1.0);
}

double nxoCMC11(NxoSignature signature, const double* a, const double* b)
{
    return root(nxoCMC11Squared(signature, a, b));
}

double nxoCMC21(NxoSignature signature, const double* a, const double* b)
{
    return root(nxoCMC21Squared(signature, a, b));
}

double nxoColorDifferenceSquared(int type, NxoSignature signature, const double* a, const double* b)
{
    switch (type) {
    case nxoDifferenceCIE76:
        return nxoDifferenceSquaredIn(signature, a, b, nxoSigLab);
    case nxoDifferenceCIE94:
        return nxoCIE94SquaredDefault(signature, a, b);
    case nxoDifferenceCMC11:
        return nxoCMC11Squared(signature, a, b);
    case nxoDifferenceCMC21:
        return nxoCMC21Squared(signature, a, b);
    default:
        // The root of this 0 is also 0, so an unrecognised type reports the colours as identical.
        return 0.0;
    }
}

double nxoColorDifference(int type, NxoSignature signature, const double* a, const double* b)
{
    return root(nxoColorDifferenceSquared(type, signature, a, b));
}

namespace {

// The reflectance under one light as CIELAB under the connection white.
NxoErr labUnder(const double* reflectance, const double* illuminant, const double* matrix, double* lab)
{
    double xyz[3];
    // With no matrix, the light's own white point is adapted to D50 by CAT02. With a matrix, the
    // row-major product is taken straight to Lab against the hub's white.
    NxoErr err = nxoSpectrumToXYZ(reflectance, illuminant, nullptr, xyz, nullptr);
    if (err)
        return err;
    if (matrix) {
        const double adapted[3] = {matrix[0] * xyz[0] + matrix[1] * xyz[1] + matrix[2] * xyz[2],
                                   matrix[3] * xyz[0] + matrix[4] * xyz[1] + matrix[5] * xyz[2],
                                   matrix[6] * xyz[0] + matrix[7] * xyz[1] + matrix[8] * xyz[2]};
        return nxoConvertColorimetric(nxoSigXYZ, adapted, nxoSigLab, lab);
    }
    double white[3];
    err = nxoIlluminantWhitePoint(illuminant, nullptr, &white[0], &white[1], &white[2]);
    if (err)
        return err;
    return nxoAdaptBetweenWhites(nxoSigXYZ, nxoSigLab, white, nxoWhiteD50, xyz, lab, nxoAdaptCat02);
}

} // namespace

double nxoColorInconstancyIndex(const double* reflectance, const double* illuminant0, const double* illuminant1,
                                const double* matrix0, const double* matrix1, bool squared)
{
    double lab0[3], lab1[3];
    // Short-circuiting rejects null pointers before any use and skips the second light once the
    // first fails.
    if (!reflectance || !illuminant0 || !illuminant1 || labUnder(reflectance, illuminant0, matrix0, lab0)
        || labUnder(reflectance, illuminant1, matrix1, lab1))
        return -1.0;
    // The squared form is plain squared Euclidean Lab distance. The other form is the CIE94 root
    // with lab0 as reference.
    return squared ? known(nxoDistanceSquared3(lab0, lab1)) : nxoCIE94(nxoSigLab, lab0, lab1);
}

double nxoMetamerismIndex(const double* reflectance, const double* illuminants, const double* matrices, bool euclidean)
{
    if (!illuminants)
        return -1.0;
    // The second matrix starts 9 doubles in, and the second light starts 36 doubles in.
    const double* matrix1 = matrices ? matrices + 9 : nullptr;
    const double index =
        nxoColorInconstancyIndex(reflectance, illuminants, illuminants + 36, matrices, matrix1, euclidean);
    // Only the Euclidean index arrives squared, so only it is rooted here. The -1 failure and the
    // unknown marker pass through untouched.
    if (!euclidean || index < 0.0 || index >= nxoDifferenceUnknown)
        return index;
    return std::sqrt(index);
}
