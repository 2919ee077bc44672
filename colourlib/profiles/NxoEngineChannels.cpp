/*
 * Maps colour-space signatures to the channel count and per-channel value range the engine uses.
 * nxoEngineChannelCount checks fixed signatures first. It then falls back to two families whose
 * names carry a hex digit, 'nCLR' and 'MCHn', and returns 0 for anything it does not recognise.
 * The minimum and maximum lookups are independent of the count and default to 0 and 100 for
 * unlisted spaces.
 */
#include "profiles/NxoEngineChannels.h"

#include "profiles/NxoProfile.h"

#include <initializer_list>

namespace {

// Only digits and uppercase A to F are read, so a signature with a lowercase hex letter gets -1
// and counts as unknown.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Each colorimetric space listed here is treated as three channels by nxoEngineChannelCount.
bool isColorimetric(std::uint32_t s)
{
    for (std::uint32_t c : {nxoSig('X', 'Y', 'Z', ' '), nxoSig('L', 'a', 'b', ' '), nxoSig('L', 'C', 'h', ' '),
                            nxoSig('L', 'u', 'v', ' '), nxoSig('L', 'C', 'h', 'u'), nxoSig('Y', 'x', 'y', ' '),
                            nxoSig('J', 'a', 'b', '2'), nxoSig('J', 'M', 'h', '2'), nxoSig('L', 'M', 'S', 'h'),
                            nxoSig('L', 'M', 'S', 'j'), nxoSig('L', 'a', 'b', 'm'), nxoSig('L', 'C', 'h', 'm'),
                            nxoSig('N', 'x', 'o', ' '), nxoSig('N', 'x', 'o', 'x'), nxoSig('R', 'G', 'B', '2'),
                            nxoSig('c', 'i', 'e', '1')})
        if (s == c)
            return true;
    return false;
}

} // namespace

int nxoEngineChannelCount(std::uint32_t s)
{
    // nxoGraySignature is a second grey signature alongside 'GRAY', and both count as one channel.
    if (s == nxoSig('G', 'R', 'A', 'Y') || s == nxoGraySignature)
        return 1;
    if (s == nxoSig('C', 'M', 'Y', 'K'))
        return 4;
    if (s == nxoSig('s', 'p', 'k', 't'))
        return 36;
    if (s == nxoSig('C', 'M', 'Y', ' ') || s == nxoSig('R', 'G', 'B', ' ') || s == nxoSig('R', 'G', 'B', 'L')
        || s == nxoSig('n', 'r', 'm', '3') || s == nxoSig('L', 'a', 'b', 'S') || isColorimetric(s))
        return 3;
    // The top byte is the first character of the signature, so '5CLR' gives 5 channels and 'FCLR'
    // gives 15. Digits 0 and 1 fail the >= 2 test and fall through to the checks below.
    const int first = hexDigit(static_cast<char>(s >> 24));
    if ((s & 0x00FFFFFFu) == (nxoSig(0, 'C', 'L', 'R') & 0x00FFFFFFu) && first >= 2)
        return first;
    // This test is 'MCH' followed by one hex digit, so 'MCHA' gives 10, while 'MCH0' fails the >=
    // 1 test and ends at 0.
    const int last = hexDigit(static_cast<char>(s & 0xFF));
    if ((s & 0xFFFFFF00u) == nxoSig('M', 'C', 'H', 0) && last >= 1)
        return last;
    return 0;
}

double nxoEngineChannelMinimum(std::uint32_t s, int channel)
{
    // Only Lab's a and b channels (channel > 0) can go negative; L and every other space start at
    // 0.
    if ((s == nxoSig('L', 'a', 'b', ' ') || s == nxoSig('L', 'a', 'b', 'S')) && channel > 0)
        return -128.0;
    return 0.0;
}

double nxoEngineChannelMaximum(std::uint32_t s, int channel)
{
    if (s == nxoSig('L', 'a', 'b', ' ') || s == nxoSig('L', 'a', 'b', 'S'))
        return channel == 0 ? 100.0 : 128.0;
    // XYZ gets its own ceiling, while the RGB spaces use 0 to 255 and 'nrm3' uses 0 to 1.
    if (s == nxoSig('X', 'Y', 'Z', ' '))
        return 199.997;
    if (s == nxoSig('R', 'G', 'B', ' ') || s == nxoSig('R', 'G', 'B', 'L'))
        return 255.0;
    if (s == nxoSig('n', 'r', 'm', '3'))
        return 1.0;
    // The hue of the LCh spaces is the third channel and runs to 360 degrees; their other
    // channels, like any unlisted space, use the default of 100.
    if ((s == nxoSig('L', 'C', 'h', ' ') || s == nxoSig('L', 'C', 'h', 'u') || s == nxoSig('L', 'C', 'h', 'm'))
        && channel == 2)
        return 360.0;
    return 100.0;
}
