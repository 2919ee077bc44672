/*
 * Maps four-character colour-space codes to channel counts, legal ranges, channel names and
 * letters, and clamps colours into those ranges. Most lookups are linear searches over small
 * constant tables through findEntry or std::find. Codes of the form 'xCLR' and 'MCHx' are
 * recognised by bit masks instead, and the plain values 1..8 skip the ranges entirely.
 * nxoClampColor takes per-channel limits from nxoChannelMinimum and nxoChannelMaximum and sends
 * 'LCh ' to nxoClampLCh. nxoIsColorOutOfRange clamps a copy and compares it with the original
 * through nxoColorsEqual. The constant tables are the only state.
 */
#include "colour/NxoSignatures.h"

#include "colour/NxoColorimetricHub.h"
#include "colour/NxoColourErrors.h"
#include "foundation/numerics/NxoNumericConstants.h"
#include "foundation/numerics/NxoScalar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

constexpr NxoSignature clrSuffix = 0x00434C52; // "CLR" in the low three bytes
constexpr NxoSignature mchPrefix = 0x4D434800; // "MCH" in the high three bytes

bool isPlainCount(NxoSignature signature)
{
    return signature >= 1 && signature <= 8;
}

// Channel count of an n-colour code from its hexadecimal first character;
// 0 when the code is not one.
int nColorCount(NxoSignature signature)
{
    // Only the low three bytes are compared, so the first character carries the count: '4' gives 4
    // and 'A' gives 10 ('ACLR'). '0', '1' and anything past 'F' give 0, so '1CLR' and 'GCLR' are
    // not n-colour codes.
    if ((signature & 0x00FFFFFF) != clrSuffix)
        return 0;
    const char first = char(signature >> 24);
    if (first >= '2' && first <= '9')
        return first - '0';
    if (first >= 'A' && first <= 'F')
        return first - 'A' + 10;
    return 0;
}

// Only 'MCH2'..'MCH8' count; 'MCH1' and 'MCH9' give 0.
int multiChannelCount(NxoSignature signature)
{
    if ((signature & 0xFFFFFF00) != mchPrefix)
        return 0;
    const char last = char(signature & 0xFF);
    return last >= '2' && last <= '8' ? last - '0' : 0;
}

const char* numberText(int channel, char* buffer)
{
    if (!buffer)
        return nullptr;
    // Writes channel + 1, so channel 15 becomes "16". The buffer must hold
    // nxoChannelNameBufferSize bytes, and snprintf cuts the text to fit.
    std::snprintf(buffer, nxoChannelNameBufferSize, "%d", channel + 1);
    return buffer;
}

// The names of up to four channels; null where a channel has no name.
struct ChannelNames {
    NxoSignature signature;
    const char* names[4];
};

const ChannelNames channelNames[] = {
    {nxoSigCMY, {"Cyan", "Magenta", "Yellow", "Black"}},
    {nxoSigCMYK, {"Cyan", "Magenta", "Yellow", "Black"}},
    {nxoSigGray, {"Gray", nullptr, nullptr, nullptr}},
    {nxoSigRGB, {"Red", "Green", "Blue", nullptr}},
    {nxoSigRGB2, {"R", "G", "B", nullptr}},
    {nxoSigLab, {"L", "a", "b", "K"}},
    {nxoSigLabK, {"L", "a", "b", "K"}},
    {nxoSigLCh, {"L", "C", "h", nullptr}},
    {nxoSigLuv, {"L", "u", "v", nullptr}},
    {nxoSigXYZ, {"X", "Y", "Z", nullptr}},
    {nxoSigYxy, {"Y", "x", "y", nullptr}},
    {nxoSigYCbr, {"Y", "Cb", "Cr", nullptr}},
    {nxoSigHSV, {"H", "s", "v", nullptr}},
    {nxoSigHLS, {"H", "l", "s", nullptr}},
    {nxoSigJMh2, {"J", "M", "h", nullptr}},
    {nxoSigJab2, {"J", "a", "b", nullptr}},
};

// The letters of the listed channels; channels past the text have none.
struct ChannelLetters {
    NxoSignature signature;
    const char* letters;
};

const ChannelLetters channelLetters[] = {
    {nxoSigCMY, "CMYK"},  {nxoSigCMYK, "CMYK"}, {nxoSigGray, "G"},   {nxoSigLab, "LabK"},
    {nxoSigLabK, "LabK"}, {nxoSigLCh, "LCh"},   {nxoSigLuv, "Luv"},  {nxoSigXYZ, "XYZ"},
    {nxoSigYxy, "Yxy"},   {nxoSigYCbr, "Ybr"},  {nxoSigRGB, "RGB"},  {nxoSigRGB2, "RGB"},
    {nxoSigHSV, "Hsv"},   {nxoSigHLS, "Hls"},   {nxoSigJMh2, "JMh"}, {nxoSigJab2, "Jab"},
};

// The spaces whose short name is their channel letter.
const NxoSignature letterShortNames[] = {nxoSigCMY,  nxoSigCMYK, nxoSigGray, nxoSigRGB, nxoSigLab,
                                         nxoSigLabK, nxoSigLCh,  nxoSigLuv,  nxoSigXYZ, nxoSigYxy,
                                         nxoSigYCbr, nxoSigHSV,  nxoSigHLS};

// Exactly the sixteen codes that nxoIsColorimetricSignature accepts.
const NxoSignature colorimetric[] = {nxoSigXYZ,  nxoSigLab,  nxoSigLCh,  nxoSigLuv,  nxoSigLChu, nxoSigYxy,
                                     nxoSigJab2, nxoSigJMh2, nxoSigLMSh, nxoSigLMSj, nxoSigLabm, nxoSigLChm,
                                     nxoSigNxo,  nxoSigNxox, nxoSigRGB2, nxoSigCie1};

// Returns a pointer into the static table, so callers may keep it. The first entry with the
// signature wins, and null means the table has none.
template <typename Table>
auto findEntry(const Table& table, NxoSignature signature) -> decltype(&table[0])
{
    for (const auto& entry : table)
        if (entry.signature == signature)
            return &entry;
    return nullptr;
}

// The polar/cartesian partners, cartesian first.
const NxoSignature partners[][2] = {{nxoSigLab, nxoSigLCh}, {nxoSigLuv, nxoSigLChu}, {nxoSigJab2, nxoSigJMh2}};

// side 0 picks the cartesian code and side 1 the polar one. Either member of a pair matches, so
// asking for the cartesian partner of 'Lab ' gives 'Lab ' itself. out is written only on success.
NxoErr partner(NxoSignature signature, int side, NxoSignature* out)
{
    for (const auto& pair : partners) {
        if (pair[0] == signature || pair[1] == signature) {
            *out = pair[side];
            return nxoNoErr;
        }
    }
    return nxoErrUnknownSignature;
}

} // namespace

std::int16_t nxoChannelCount(NxoSignature signature)
{
    // The plain counts are tested first because these small integers are not four-character codes
    // and no case below would match them. A code that no test or case recognises falls to default
    // and counts as three channels.
    if (isPlainCount(signature))
        return std::int16_t(signature);
    if (const int n = nColorCount(signature))
        return std::int16_t(n);
    if (const int n = multiChannelCount(signature))
        return std::int16_t(n);
    switch (signature) {
    case nxoSigGray:
    case nxoSigGrayComplement:
    case nxoSigNorm1:
        return 1;
    case nxoSigCMYK:
    case nxoSigLabK:
    case nxoSigNorm4:
    case nxoSigDensity:
    case nxoSigStatistics:
        return 4;
    case nxoSigSpectrum:
        return 36;
    default:
        return 3;
    }
}

double nxoChannelMinimum(NxoSignature signature, int channel)
{
    // Paired with -nxoInfinity as the maximum, this gives the plain counts an empty range.
    // nxoClampColor therefore skips them.
    if (isPlainCount(signature))
        return nxoInfinity;
    switch (signature) {
    case nxoSigLab:
    case nxoSigJab2:
    case nxoSigNxo:
    case nxoSigLuv:
    case nxoSigLabK:
    case nxoSigLabm:
        // Only the lightness-like channel 0 starts at 0 in these spaces. Every other channel
        // index, including ones past the space's count, gets -128.
        return channel == 0 ? 0.0 : -128.0;
    default:
        return 0.0;
    }
}

double nxoChannelMaximum(NxoSignature signature, int channel)
{
    if (isPlainCount(signature))
        return -nxoInfinity;
    switch (signature) {
    case nxoSigLab:
    case nxoSigJab2:
    case nxoSigNxo:
    case nxoSigLuv:
        return channel == 0 ? 100.0 : 128.0;
    case nxoSigLabK:
        return channel == 0 || channel == 3 ? 100.0 : 128.0;
    case nxoSigLabm:
        return channel == 0 ? 112.22 : 128.0;
    case nxoSigLCh:
    case nxoSigLChu:
    case nxoSigJMh2:
    case nxoSigLChm: {
        // Index by channel: lightness (112.22 for 'LChm'), chroma 181, hue 360, and a fourth value
        // of 100. Indices outside 0..3 get 128.
        const double polar[] = {signature == nxoSigLChm ? 112.22 : 100.0, 181.0, 360.0, 100.0};
        return channel >= 0 && channel < 4 ? polar[channel] : 128.0;
    }
    case nxoSigHSV:
    case nxoSigHLS:
        return channel == 0 ? 360.0 : 100.0;
    case nxoSigRGB:
    case nxoSigRGBL:
        return 255.0;
    case nxoSigXYZ:
    case nxoSigNxox:
        return 199.997;
    case nxoSigYxy:
        return channel == 0 ? 199.997 : 1.0;
    case nxoSigDensity:
        return 4.0;
    case nxoSigNorm1:
    case nxoSigNorm3:
    case nxoSigNorm4:
        return 1.0;
    case nxoSigSpectrum:
        return 200.0;
    default:
        return 100.0;
    }
}

double nxoChannelEncodingMaximum(NxoSignature signature, int channel)
{
    // Only channel 0 of 'Lab ' has the lower code maximum. Every other channel, and every other
    // signature, uses 65535.
    return signature == nxoSigLab && channel == 0 ? 65280.0 : 65535.0;
}

const char* nxoChannelName(NxoSignature signature, int channel, char* buffer)
{
    if (nColorCount(signature) || multiChannelCount(signature)) {
        // For n-colour and 'MCH' codes, channels 0..14 get these constant strings and the buffer
        // is left alone. Any other index is written as a number into the buffer.
        static const char* const digits[] = {"1", "2",  "3",  "4",  "5",  "6",  "7", "8",
                                             "9", "10", "11", "12", "13", "14", "15"};
        if (channel >= 0 && channel < 15)
            return digits[channel];
        return numberText(channel, buffer);
    }
    // The table entry needs both an index in 0..3 and a non-null name. For example, 'RGB ' channel
    // 3 is null and falls through to "4", and channel -1 becomes "0".
    if (const ChannelNames* entry = findEntry(channelNames, signature))
        if (channel >= 0 && channel < 4 && entry->names[channel])
            return entry->names[channel];
    return numberText(channel, buffer);
}

char nxoChannelLetter(NxoSignature signature, int channel)
{
    // The bound is the length of the letter string, so 'LCh ' channel 3 falls past "LCh" to the
    // fallback.
    if (const ChannelLetters* entry = findEntry(channelLetters, signature))
        if (channel >= 0 && channel < int(std::strlen(entry->letters)))
            return entry->letters[channel];
    // The fallback uses the low four bits: 0..8 give '1'..'9' and 9..15 give 'A'..'G'. Channel 9
    // is 'A', and channel 16 wraps back to '1'.
    const int digit = channel & 0x0F;
    return digit <= 8 ? char('1' + digit) : char('A' + digit - 9);
}

char* nxoChannelShortName(NxoSignature signature, int channel, char* buffer)
{
    if (!buffer)
        return nullptr;
    // The thirteen listed spaces use a single letter. 'RGB2', 'JMh2' and 'Jab2' have letters but
    // are not in this list, so they take the name path. For example, 'JMh2' channel 0 gives "J".
    if (std::find(std::begin(letterShortNames), std::end(letterShortNames), signature) != std::end(letterShortNames)) {
        buffer[0] = nxoChannelLetter(signature, channel);
        buffer[1] = '\0';
        return buffer;
    }
    char number[nxoChannelNameBufferSize];
    const char* name = nxoChannelName(signature, channel, number);
    // A size of 4 keeps at most three characters, so channel 999 of an 'MCH' code ("1000") becomes
    // "100".
    std::snprintf(buffer, 4, "%s", name);
    return buffer;
}

char* nxoSignatureToString(NxoSignature signature, char* buffer)
{
    if (!buffer)
        return nullptr;
    // The most significant byte comes first. For a plain count such as 3, the first three bytes
    // are zero, so the result reads as an empty string.
    for (int i = 0; i < 4; ++i)
        buffer[i] = char((signature >> (24 - 8 * i)) & 0xFF);
    buffer[4] = '\0';
    // Only the last character is checked, so 'CMY ' becomes "CMY" but a code with two trailing
    // blanks keeps one.
    if (buffer[3] == ' ')
        buffer[3] = '\0';
    return buffer;
}

char16_t* nxoSignatureToWideString(NxoSignature signature, char16_t* buffer)
{
    if (!buffer)
        return nullptr;
    // Each byte is widened to one code unit as it stands, and a trailing blank is kept.
    for (int i = 0; i < 4; ++i)
        buffer[i] = char16_t((signature >> (24 - 8 * i)) & 0xFF);
    buffer[4] = 0;
    return buffer;
}

NxoSignature nxoStringToSignature(const char* text)
{
    NxoSignature signature = 0;
    bool ended = text == nullptr;
    for (int i = 0; i < 4; ++i) {
        if (!ended && text[i] == '\0')
            ended = true;
        // Once a NUL is seen, every later position is a blank, so "RGB" gives 'RGB '. Characters
        // past the fourth are ignored. The unsigned byte cast stops high characters from
        // sign-extending into the upper bits.
        const std::uint8_t c = ended ? std::uint8_t(' ') : std::uint8_t(text[i]);
        signature = (signature << 8) | c;
    }
    return signature;
}

NxoSignature nxoNColorSignature(int count)
{
    if (count < 2 || count > 15)
        return 0;
    // This is the inverse of nColorCount: 12 gives 'C', and so 'CCLR'.
    const char first = count <= 9 ? char('0' + count) : char('A' + count - 10);
    return (NxoSignature(std::uint8_t(first)) << 24) | clrSuffix;
}

bool nxoIsNColorSignature(NxoSignature signature)
{
    return nColorCount(signature) != 0;
}

bool nxoIsManyColorSignature(NxoSignature signature)
{
    // True for five or more channels, that is '5CLR' onward.
    return nColorCount(signature) >= 5;
}

bool nxoIsMultiChannelSignature(NxoSignature signature)
{
    return multiChannelCount(signature) != 0;
}

bool nxoIsColorimetricSignature(NxoSignature signature)
{
    return std::find(std::begin(colorimetric), std::end(colorimetric), signature) != std::end(colorimetric);
}

NxoErr nxoPolarSignature(NxoSignature signature, NxoSignature* out)
{
    return partner(signature, 1, out);
}

NxoErr nxoCartesianSignature(NxoSignature signature, NxoSignature* out)
{
    return partner(signature, 0, out);
}

int nxoClampColor(NxoSignature signature, double* values)
{
    // 'LCh ' reports 0 rather than its channel count, so callers cannot use the return value as a
    // count for it.
    if (signature == nxoSigLCh) {
        nxoClampLCh(values);
        return 0;
    }
    const int count = nxoChannelCount(signature);
    // The plain counts have no known range: clamping into the empty one
    // would turn every channel into -3.4e38.
    if (isPlainCount(signature))
        return count;
    for (int i = 0; i < count; ++i) {
        const double lo = nxoChannelMinimum(signature, i);
        const double hi = nxoChannelMaximum(signature, i);
        double v = values[i];
        if (v < lo)
            v = lo;
        if (v > hi)
            v = hi;
        values[i] = v;
    }
    return count;
}

void nxoClampLCh(double* values)
{
    // Lightness is held to 0..100 and chroma to 0..181 before the a and b limit is applied.
    for (int i = 0; i < 2; ++i) {
        const double hi = i == 0 ? 100.0 : 181.0;
        if (values[i] < 0.0)
            values[i] = 0.0;
        if (values[i] > hi)
            values[i] = hi;
    }
    // The hue is wrapped only once: -30 becomes 330 and 400 becomes 40, but -400 becomes -40. A
    // -40 hue then matches no sector, so the limit stays 128.
    double& hue = values[2];
    if (hue < 0.0)
        hue += 360.0;
    else if (hue >= 360.0)
        hue -= 360.0;

    const double chroma = values[1];
    double ab[2];
    nxoPolarToCartesian(chroma, hue, &ab[0], &ab[1]);
    const double a = ab[0];
    const double b = ab[1];
    double limit = 128.0;
    // Each 90-degree sector centred on an axis limits the dominant component. In the first sector,
    // chroma - chroma*(a - 128)/a simplifies to chroma*128/a. At hue 0, a equals the chroma, so a
    // chroma of 181 is cut to 128. A zero a or b (zero chroma) leaves the limit at 128.
    if (a != 0.0 && ((hue >= 315.0 && hue <= 360.0) || (hue >= 0.0 && hue < 45.0)))
        limit = chroma - chroma * (a - 128.0) / a;
    else if (b != 0.0 && hue >= 45.0 && hue < 135.0)
        limit = chroma - chroma * (b - 128.0) / b;
    else if (a != 0.0 && hue >= 135.0 && hue < 225.0)
        limit = chroma - chroma * (128.0 + a) / a;
    else if (b != 0.0 && hue >= 225.0 && hue < 315.0)
        limit = chroma - chroma * (128.0 + b) / b;
    values[1] = std::min(limit, std::max(chroma, 0.0));
}

double nxoMaximumLChChroma(const double* values)
{
    // Starting from the largest chroma, 181, makes the result the sector limit itself, capped at
    // 181. At hue 0 this gives 128. Lightness is only clamped and does not change the limit.
    double copy[3] = {values[0], 181.0, values[2]};
    nxoClampLCh(copy);
    return copy[1];
}

bool nxoIsColorOutOfRange(NxoSignature signature, const double* values)
{
    // Room for the widest colour ('spkt'), so that no space reads past it.
    double copy[nxoMaxChannels];
    const int count = nxoChannelCount(signature);
    std::copy(values, values + count, copy);
    nxoClampColor(signature, copy);
    // This compares nxoChannelCount channels even for 'LCh ', where nxoClampColor returns 0. Any
    // channel that moved beyond the nxoNearlyEqual tolerance makes the colour out of range.
    return nxoColorsEqual(signature, values, copy) == 0;
}

int nxoColorsEqual(NxoSignature signature, const double* a, const double* b)
{
    const int count = nxoChannelCount(signature);
    // Stops at the first channel that differs.
    for (int i = 0; i < count; ++i)
        if (!nxoNearlyEqual(a[i], b[i]))
            return 0;
    return 1;
}
