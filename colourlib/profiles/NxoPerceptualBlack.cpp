/*
 * Moves a colour between a version-2 PCS, whose black sits at XYZ 0, and the engine's version-4
 * one. The colour is converted to XYZ on the 0 to 100 scale, each component gets an affine scale,
 * and it is converted back. The word form first decodes the engine's 16-bit PCS encoding and
 * re-encodes it afterwards; other PCSs pass through untouched.
 */
#include "profiles/NxoPerceptualBlack.h"

#include "colour/NxoColorimetricHub.h"
#include "profiles/NxoPixelEncodings.h"
#include "profiles/NxoProfile.h"

namespace {

constexpr std::uint32_t xyz = nxoSig('X', 'Y', 'Z', ' ');
constexpr double black[3] = {0.336, 0.34731, 0.287};
constexpr double factor[3] = {0.99651524579962658, 0.9965269, 0.99652079039883623};

// The colour through XYZ (0 to 100 scale), scaled, and back.
NxoErr scale(const double* values, std::uint32_t signature, bool toVersion4, double* out)
{
    double v[3];
    NxoErr err = nxoConvertColorimetric(signature, values, xyz, v);
    if (err != nxoNoErr)
        return err;
    for (int i = 0; i < 3; ++i)
        v[i] = toVersion4 ? v[i] * factor[i] + black[i] : (v[i] - black[i]) / factor[i];
    return nxoConvertColorimetric(xyz, v, signature, out);
}

} // namespace

NxoErr nxoScalePerceptualBlack(int on, int direction, std::uint16_t* words, std::uint32_t pcs)
{
    if (on == 0 || (pcs != nxoSig('L', 'a', 'b', ' ') && pcs != xyz))
        return nxoNoErr;
    double v[3];
    nxoDecodeEngineColor16(pcs, words, v);
    const NxoErr err = scale(v, pcs, direction == 1, v);
    if (err != nxoNoErr)
        return err;
    return nxoEncodeEngineColor16(pcs, v, words);
}

NxoErr nxoPerceptualBlackToV4(double* values, std::uint32_t signature)
{
    return scale(values, signature, true, values);
}

NxoErr nxoPerceptualBlackFromV4(double* values, std::uint32_t signature)
{
    return scale(values, signature, false, values);
}
