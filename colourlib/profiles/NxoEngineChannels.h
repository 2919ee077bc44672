// Channel counts and ranges of the colour spaces the engine encodes. This is
// the part of the colour science's channel tables that the engine needs;
// it is kept here until those tables serve the engine directly.
#pragma once

#include <cstdint>

constexpr std::uint32_t nxoGraySignature = 0x47524160u; // "GRA`": grey stored inverted, then extras

int nxoEngineChannelCount(std::uint32_t signature);
double nxoEngineChannelMinimum(std::uint32_t signature, int channel);
double nxoEngineChannelMaximum(std::uint32_t signature, int channel);
