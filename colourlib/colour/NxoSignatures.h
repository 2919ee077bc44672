// Colour-space signatures: 32-bit four-character codes, first character most
// significant ('Lab ' is 0x4C616220), with their channel counts, names,
// letters and legal ranges, the clamping rules and the small predicates that
// the converters and chart formats use. The plain values 1..8 stand for a
// colour of that many channels of unknown meaning. Nothing here allocates.
#pragma once

#include "foundation/NxoFourCC.h"
#include "foundation/NxoResult.h"

#include <cstdint>

using NxoSignature = std::uint32_t;

constexpr NxoSignature nxoSigGray = nxoFourCC("GRAY");
constexpr NxoSignature nxoSigGrayComplement = nxoFourCC("GRA`");
constexpr NxoSignature nxoSigNorm1 = nxoFourCC("nrm1");
constexpr NxoSignature nxoSigNorm3 = nxoFourCC("nrm3");
constexpr NxoSignature nxoSigNorm4 = nxoFourCC("nrm4");
constexpr NxoSignature nxoSigCMY = nxoFourCC("CMY ");
constexpr NxoSignature nxoSigCMYK = nxoFourCC("CMYK");
constexpr NxoSignature nxoSigRGB = nxoFourCC("RGB ");
constexpr NxoSignature nxoSigRGBL = nxoFourCC("RGBL");
constexpr NxoSignature nxoSigHSV = nxoFourCC("HSV ");
constexpr NxoSignature nxoSigHLS = nxoFourCC("HLS ");
constexpr NxoSignature nxoSigYCbr = nxoFourCC("YCbr");
constexpr NxoSignature nxoSigXYZ = nxoFourCC("XYZ ");
constexpr NxoSignature nxoSigYxy = nxoFourCC("Yxy ");
constexpr NxoSignature nxoSigLab = nxoFourCC("Lab ");
constexpr NxoSignature nxoSigLabK = nxoFourCC("LabK");
constexpr NxoSignature nxoSigLCh = nxoFourCC("LCh ");
constexpr NxoSignature nxoSigLuv = nxoFourCC("Luv ");
constexpr NxoSignature nxoSigLChu = nxoFourCC("LChu");
constexpr NxoSignature nxoSigLabm = nxoFourCC("Labm");
constexpr NxoSignature nxoSigLChm = nxoFourCC("LChm");
constexpr NxoSignature nxoSigJab2 = nxoFourCC("Jab2");
constexpr NxoSignature nxoSigJMh2 = nxoFourCC("JMh2");
constexpr NxoSignature nxoSigLMSh = nxoFourCC("LMSh");
constexpr NxoSignature nxoSigLMSj = nxoFourCC("LMSj");
constexpr NxoSignature nxoSigNxo = nxoFourCC("Nxo ");
constexpr NxoSignature nxoSigNxox = nxoFourCC("Nxox");
constexpr NxoSignature nxoSigRGB2 = nxoFourCC("RGB2");
constexpr NxoSignature nxoSigCie1 = nxoFourCC("cie1");
constexpr NxoSignature nxoSigDensity = nxoFourCC("dens");
constexpr NxoSignature nxoSigStatistics = nxoFourCC("stat");
constexpr NxoSignature nxoSigSpectrum = nxoFourCC("spkt");

// The most channels any signature has ('spkt').
constexpr int nxoMaxChannels = 36;

// Channel count: 1..8 for the plain counts, 36 for 'spkt', 4 for 'dens',
// 'stat', 'CMYK', 'LabK' and 'nrm4', n for the n-colour and 'MCHn' codes,
// 1 for the grey and 'nrm1' codes, 3 for every other value.
std::int16_t nxoChannelCount(NxoSignature signature);
// Legal range of channel i. The plain counts 1..8 have the empty range
// 3.4e38 .. -3.4e38.
double nxoChannelMinimum(NxoSignature signature, int channel);
double nxoChannelMaximum(NxoSignature signature, int channel);
// Largest 16-bit code of a channel: 65280 for channel 0 of 'Lab ', else 65535.
double nxoChannelEncodingMaximum(NxoSignature signature, int channel);

// Size a caller's buffer needs for nxoChannelName and nxoChannelShortName.
constexpr int nxoChannelNameBufferSize = 12;
// A constant name ("Cyan", "L", ...) or, where the channel has no name, the
// decimal text of channel + 1 written into buffer (null when buffer is null).
const char* nxoChannelName(NxoSignature signature, int channel, char* buffer);
// One letter per channel; channels without a letter get the digit of
// channel + 1 from its low four bits ('1'..'9', then 'A'..'G').
char nxoChannelLetter(NxoSignature signature, int channel);
// The letter for the thirteen common spaces, else the name cut to three
// characters; written into buffer and returned (null for a null buffer).
char* nxoChannelShortName(NxoSignature signature, int channel, char* buffer);

// The four characters and a NUL (5 bytes); one trailing blank is dropped.
char* nxoSignatureToString(NxoSignature signature, char* buffer);
// The four characters as UTF-16 code units and a zero (5 units), blank kept.
char16_t* nxoSignatureToWideString(NxoSignature signature, char16_t* buffer);
// The first four characters of text, padded with blanks (null gives "    ").
NxoSignature nxoStringToSignature(const char* text);

// '2CLR'..'FCLR' for 2..15 channels, 0 for any other count.
NxoSignature nxoNColorSignature(int count);
bool nxoIsNColorSignature(NxoSignature signature);       // '2CLR'..'FCLR'
bool nxoIsManyColorSignature(NxoSignature signature);    // '5CLR'..'FCLR'
bool nxoIsMultiChannelSignature(NxoSignature signature); // 'MCH2'..'MCH8'
// The sixteen spaces of the colorimetric hub.
bool nxoIsColorimetricSignature(NxoSignature signature);

// The polar or cartesian partner of 'Lab '/'LCh ', 'Luv '/'LChu' and
// 'Jab2'/'JMh2'; 20704 for any other signature (out unchanged).
NxoErr nxoPolarSignature(NxoSignature signature, NxoSignature* out);
NxoErr nxoCartesianSignature(NxoSignature signature, NxoSignature* out);

// Clamps the nxoChannelCount(signature) channels in place into their ranges
// (a NaN channel stays NaN) and returns the channel count; 'LCh ' goes
// through nxoClampLCh and returns 0. Colours of the plain counts 1..8 have
// no known range and are left unchanged.
int nxoClampColor(NxoSignature signature, double* values);
// Clamps lightness 0..100 and chroma 0..181, wraps the hue once into 0..360
// and limits the chroma so that neither a nor b passes 128 in magnitude.
void nxoClampLCh(double* values);
// The chroma nxoClampLCh allows at the lightness and hue of values.
double nxoMaximumLChChroma(const double* values);
// True when nxoClampColor would change the colour (compared with
// nxoColorsEqual).
bool nxoIsColorOutOfRange(NxoSignature signature, const double* values);
// 1 when the first nxoChannelCount(signature) channels agree within 1e-6.
int nxoColorsEqual(NxoSignature signature, const double* a, const double* b);
