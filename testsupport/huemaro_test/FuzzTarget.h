// The entry point every fuzz target defines. libFuzzer calls it with each
// input; without libFuzzer, cmake/fuzz-replay-main.cpp replays the target's
// seed corpus through it.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
