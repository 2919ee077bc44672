/*
 * Converts between doubles and packed fixed-point words that hold the integer part in the upper
 * bits and a fraction of 65536 or 256 steps in the lower bits. The unsigned forms round half up
 * and clamp; the signed form clamps to -32768..32767.99998 and quantises the fraction separately.
 */
#include "foundation/numerics/NxoFixed.h"

#include "foundation/numerics/NxoQuantize.h"

#include <cmath>

namespace {

std::uint32_t upperHalf(std::uint32_t v)
{
    return v >> 16;
}

std::uint32_t lowerHalf(std::uint32_t v)
{
    return v & 0xFFFFu;
}

// x scaled by steps per unit and rounded half up, limited to 0..largest.
double roundedSteps(double x, double steps, double largest)
{
    const double v = std::floor(x * steps + 0.5);
    // Negative and NaN inputs give 0. For example, 1.5 at 256 steps gives 384.
    if (!(v > 0.0))
        return 0.0;
    return v > largest ? largest : v;
}

} // namespace

double nxoS15Fixed16ToDouble(std::int32_t v)
{
    const auto bits = static_cast<std::uint32_t>(v);
    // The upper 16 bits are read as signed, so 0xFFFF8000 gives -1 + 0.5 = -0.5.
    const auto integer = static_cast<std::int16_t>(upperHalf(bits));
    return integer + lowerHalf(bits) / 65536.0;
}

std::int32_t nxoDoubleToS15Fixed16(double x)
{
    if (std::isnan(x))
        return 0;
    const double largest = 32767.0 + 65535.0 / 65536.0;
    x = std::fmin(std::fmax(x, -32768.0), largest);
    // For x = -0.5, a = -1 and the fraction to quantise is 0.5; the integer part keeps its
    // two's-complement low 16 bits.
    const double a = std::floor(x + 1.0 / 131072.0);
    const std::uint32_t fraction = nxoQuantize16(x - a, 0.0, 65535.0 / 65536.0);
    const auto integer = static_cast<std::uint32_t>(static_cast<std::int32_t>(a)) & 0xFFFFu;
    return static_cast<std::int32_t>((integer << 16) | fraction);
}

double nxoU16Fixed16ToDouble(std::uint32_t v)
{
    return upperHalf(v) + lowerHalf(v) / 65536.0;
}

std::uint32_t nxoDoubleToU16Fixed16(double x)
{
    return static_cast<std::uint32_t>(roundedSteps(x, 65536.0, 4294967295.0));
}

std::uint16_t nxoDoubleToU8Fixed8(double x)
{
    return static_cast<std::uint16_t>(roundedSteps(x, 256.0, 65535.0));
}

double nxoU8Fixed8ToDouble(std::uint16_t v)
{
    return (v >> 8) + (v & 0xFFu) / 256.0;
}

void nxoS15Fixed16ToRatio(std::int32_t v, std::uint32_t* numerator, std::uint32_t* denominator)
{
    const auto bits = static_cast<std::uint32_t>(v);
    if (numerator)
        *numerator = upperHalf(bits) * 65535u + lowerHalf(bits);
    if (denominator)
        *denominator = 65535u;
}

double nxoSignMagnitude24ToDouble(std::int32_t v)
{
    const std::uint32_t m = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
    const double magnitude = m / 16777215u + (m & 0xFFFFFFu) / 16777215.0;
    return v < 0 ? -magnitude : magnitude;
}
