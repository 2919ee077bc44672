// ICC fixed-point numbers held as host-order integers; the integer part is
// the upper half. The encoders round to the nearest step of 1/65536
// (16.16) or 1/256 (8.8), the steps that ICC readers decode with.
#pragma once

#include <cstdint>

double nxoS15Fixed16ToDouble(std::int32_t v);
// Values outside -32768..32767.99998 are held at the nearest end.
std::int32_t nxoDoubleToS15Fixed16(double x);
double nxoU16Fixed16ToDouble(std::uint32_t v);
// Negative values count as 0; values beyond the range give 0xFFFFFFFF.
std::uint32_t nxoDoubleToU16Fixed16(double x);
// Negative values count as 0; values beyond the range give 0xFFFF.
std::uint16_t nxoDoubleToU8Fixed8(double x);
double nxoU8Fixed8ToDouble(std::uint16_t v);
// numerator = (upper half) x 65535 + lower half, denominator = 65535; either
// output may be null.
void nxoS15Fixed16ToRatio(std::int32_t v, std::uint32_t* numerator, std::uint32_t* denominator);
// A sign-magnitude number whose low 24 bits count 1/16777215 steps.
double nxoSignMagnitude24ToDouble(std::int32_t v);
