// The cross-check's second half: chromatic adaptation, colour temperature
// and colour differences beside LittleCMS in process, and the dumps
// (adaptation.txt, temperatures.txt, differences.txt) for crosscheck.py and
// crosscheck.mjs.
#pragma once

#include <random>
#include <string>

void checkAdaptationTemperatureDifferences(std::mt19937& random, const std::string& folder);
