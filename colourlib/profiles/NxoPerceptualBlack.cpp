#include "profiles/NxoPerceptualBlack.h"

#include "profiles/NxoPixelEncodings.h"
#include "profiles/NxoProfile.h"

#include <cmath>

namespace {

constexpr double white[3] = {96.42, 100.0, 82.49};
constexpr double black[3] = {0.336, 0.34731, 0.287};
constexpr double factor[3] = {0.99651524579962658, 0.9965269, 0.99652079039883623};

// CIE Lab <-> XYZ relative to the D50 PCS white, XYZ on the 0 to 100 scale.
double labF(double t)
{
    return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
}

double labFInverse(double f)
{
    const double cube = f * f * f;
    return cube > 216.0 / 24389.0 ? cube : (116.0 * f - 16.0) / (24389.0 / 27.0);
}

void labToXyz(const double* lab, double* xyz)
{
    const double fy = (lab[0] + 16.0) / 116.0;
    const double f[3] = {fy + lab[1] / 500.0, fy, fy - lab[2] / 200.0};
    for (int i = 0; i < 3; ++i)
        xyz[i] = white[i] * labFInverse(f[i]);
}

void xyzToLab(const double* xyz, double* lab)
{
    double f[3];
    for (int i = 0; i < 3; ++i)
        f[i] = labF(xyz[i] / white[i]);
    lab[0] = 116.0 * f[1] - 16.0;
    lab[1] = 500.0 * (f[0] - f[1]);
    lab[2] = 200.0 * (f[1] - f[2]);
}

} // namespace

NxoErr nxoScalePerceptualBlack(int on, int direction, std::uint16_t* words, std::uint32_t pcs)
{
    const bool isLab = pcs == nxoSig('L', 'a', 'b', ' ');
    if (on == 0 || (!isLab && pcs != nxoSig('X', 'Y', 'Z', ' ')))
        return nxoNoErr;
    double v[3];
    double xyz[3];
    nxoDecodeEngineColor16(pcs, words, v);
    if (isLab)
        labToXyz(v, xyz);
    else
        for (int i = 0; i < 3; ++i)
            xyz[i] = v[i];
    for (int i = 0; i < 3; ++i)
        xyz[i] = direction == 1 ? xyz[i] * factor[i] + black[i] : (xyz[i] - black[i]) / factor[i];
    if (isLab)
        xyzToLab(xyz, v);
    else
        for (int i = 0; i < 3; ++i)
            v[i] = xyz[i];
    return nxoEncodeEngineColor16(pcs, v, words);
}
