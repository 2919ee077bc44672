#include "colour/NxoViewingConditions.h"

void nxoSetViewingConditions(NxoViewingConditions* conditions, const double* white, double luminance, double background,
                             int medium, int surround)
{
    if (!conditions)
        return;
    for (int i = 0; i < 3; ++i)
        conditions->white[i] = white[i];
    conditions->luminance = luminance;
    conditions->background = background;
    conditions->medium = medium;
    conditions->surround = surround;
}
