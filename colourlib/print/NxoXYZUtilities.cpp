/*
 * Shared helper changeInXYZ converts both records from the signature to XYZ, applies a
 * per-component lambda to the first and converts the result back into it. The subtraction and the
 * two white scalings differ only in that lambda. The display clip goes its own way: in to XYZ, a
 * possible Y change, through the RGB model with clamping, and back to out.
 */
#include "print/NxoXYZUtilities.h"

#include "foundation/NxoResult.h"

#include <algorithm>

namespace {

constexpr double white[3] = {96.42, 100.0, 82.49};

// a (in XYZ) changed by op(a_i, b_i, i), then converted back in place.
template <typename Op>
NxoErr changeInXYZ(NxoSignature signature, NxoColorValues* a, const NxoColorValues* b, Op op)
{
    // A null a returns success before b is checked, so a null a with a null b gives no error.
    if (!a)
        return nxoNoErr;
    if (!b)
        return nxoErrBadArgument;
    NxoColorValues xa{}, xb{};
    NxoErr err = nxoConvertColor(signature, *a, nxoSigXYZ, &xa);
    // The second conversion runs only after the first succeeds; on any failure a is left
    // unchanged.
    if (err == nxoNoErr)
        err = nxoConvertColor(signature, *b, nxoSigXYZ, &xb);
    if (err != nxoNoErr)
        return err;
    for (int k = 0; k < 3; ++k)
        xa.v[k] = op(xa.v[k], xb.v[k], k);
    return nxoConvertColor(nxoSigXYZ, xa, signature, a);
}

} // namespace

NxoErr nxoSubtractXYZ(NxoSignature signature, NxoColorValues* a, const NxoColorValues* b)
{
    return changeInXYZ(signature, a, b, [](double x, double y, int) { return std::max(0.0, x - y); });
}

NxoErr nxoScaleXYZToWhite(NxoSignature signature, NxoColorValues* a, const NxoColorValues* b)
{
    // Example: x = 50 with white X = 90 gives 96.42 / 90 * 50 ≈ 53.57.
    return changeInXYZ(signature, a, b, [](double x, double w, int k) { return white[k] / w * x; });
}

NxoErr nxoScaleXYZFromWhite(NxoSignature signature, NxoColorValues* a, const NxoColorValues* b)
{
    return changeInXYZ(signature, a, b, [](double x, double w, int k) { return w / white[k] * x; });
}

NxoErr nxoClipToDisplayRGB(const double* inverse, const double* forward, double gamma, NxoSignature signature,
                           const NxoColorValues* in, NxoColorValues* out)
{
    if (!inverse || !forward || !in || !out)
        return nxoErrBadArgument;
    NxoColorValues xyz{};
    if (NxoErr err = nxoConvertColor(signature, *in, nxoSigXYZ, &xyz))
        return err;
    double& Y = xyz.v[1];
    // Example: Y = 100 fails the margin test, and with Z = 82.49 it becomes 85 + 15 = 100.
    if (Y < 1.2e-6 || Y + 1.2e-6 > 100)
        Y = 0.85 * Y + 15 * xyz.v[2] / 82.49;
    double rgb[3];
    nxoXYZToRGB(xyz.v[0], xyz.v[1], xyz.v[2], white[0], white[1], white[2], inverse, gamma, rgb);
    for (double& c : rgb)
        c = std::clamp(c, 0.0, 255.0);
    nxoRGBToXYZ(forward, gamma, rgb[0], rgb[1], rgb[2], xyz.v, white[0], white[1], white[2]);
    // Components the forward model returns below zero are floored at zero before the conversion
    // back.
    for (int k = 0; k < 3; ++k)
        xyz.v[k] = std::max(0.0, xyz.v[k]);
    return nxoConvertColor(nxoSigXYZ, xyz, signature, out);
}
