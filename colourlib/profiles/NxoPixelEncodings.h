// Pixel encodings of the colour-management engine: the engine's 16-bit
// words, the callers' double, 8-bit and 16-bit forms, the version-2 Lab
// encoding and the in-place buffer converters, all keyed by a colour-space
// signature. Codecs for a signature they do not handle leave the output as
// it was and return 0.
#pragma once

#include "foundation/NxoResult.h"

#include <cstddef>
#include <cstdint>

// The top of a channel in the engine's words: Lab a and b end at 127, every
// other channel at nxoChannelMaximum (the bottom is nxoChannelMinimum).
double nxoEngineChannelMaximum(std::uint32_t signature, int channel);

NxoErr nxoDecodeEngineColor16(std::uint32_t signature, const std::uint16_t* words, double* values);
NxoErr nxoEncodeEngineColor16(std::uint32_t signature, const double* values, std::uint16_t* words);
NxoErr nxoDecodeColor16LabV2(std::uint32_t signature, const std::uint16_t* words, double* values);
NxoErr nxoEncodeColor16LabV2(std::uint32_t signature, const double* values, std::uint16_t* words);
NxoErr nxoDecodeColor16(std::uint32_t signature, const std::uint16_t* words, double* values);
NxoErr nxoEncodeColor16(std::uint32_t signature, const double* values, std::uint16_t* words);
NxoErr nxoDecodeColor8(std::uint32_t signature, const std::uint8_t* bytes, double* values);
NxoErr nxoEncodeColor8(std::uint32_t signature, const double* values, std::uint8_t* bytes);
NxoErr nxoDecodeColor8Inverted(std::uint32_t signature, const std::uint8_t* bytes, double* values);
NxoErr nxoEncodeColor8Inverted(std::uint32_t signature, const double* values, std::uint8_t* bytes);

NxoErr nxoConvertPixels8(std::uint32_t signature, std::size_t count, const std::uint8_t* source,
                         std::uint8_t* destination);
NxoErr nxoInvertPixels8(std::uint32_t signature, std::size_t count, const std::uint8_t* source,
                        std::uint8_t* destination, int extra);
NxoErr nxoConvertPixels8Extra(std::uint32_t signature, std::size_t count, const std::uint8_t* source,
                              std::uint8_t* destination, int extra);
NxoErr nxoConvertPixels8ExtraGrayLab(std::uint32_t signature, std::size_t count, const std::uint8_t* source,
                                     std::uint8_t* destination, int extra);
NxoErr nxoConvertPixels16Down(std::uint32_t signature, std::size_t count, const std::uint16_t* source,
                              std::uint16_t* destination, int extra);
NxoErr nxoConvertPixels16Up(std::uint32_t signature, std::size_t count, const std::uint16_t* source,
                            std::uint16_t* destination, int extra);
NxoErr nxoInvertInkPixels8(std::uint32_t signature, std::size_t count, const std::uint8_t* source,
                           std::uint8_t* destination);
// Records of four words per pixel; the pixel buffer advances by its stride.
NxoErr nxoPixels8ToRecords(std::size_t count, std::size_t stride, const std::uint8_t* source, std::uint16_t* records,
                           std::uint32_t signature);
NxoErr nxoRecordsToPixels8(std::size_t count, std::size_t stride, const std::uint16_t* records,
                           std::uint8_t* destination, std::uint32_t signature);
// Moves every pixel's channel bytes in place from oldExtra to newExtra extra
// bytes per pixel (the extra bytes are not kept); 20003 for a null buffer.
NxoErr nxoRestridePixels(std::uint8_t* buffer, std::size_t count, int channelBytes, int oldExtra, int newExtra);
