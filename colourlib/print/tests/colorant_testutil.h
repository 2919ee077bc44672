// A six-channel colorant list that uses every part of the persistent form
// (names, spectra and UV spectra at full precision, a paper with UV,
// priorities, limits, ink control and two lights of their own), and the
// comparison of two lists within a tolerance for the spectra.
#pragma once

#include "print/NxoColorantList.h"

#include <string>

void fillSixChannelList(TColorantList& list);
// Every failure names what differs.
void expectSameLists(const TColorantList& expected, const TColorantList& actual, double spectrumTolerance,
                     double lightTolerance);
std::string scratchPath(const std::string& name);
