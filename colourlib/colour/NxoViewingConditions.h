// The viewing situation shared by the older appearance models (CIECAM97s,
// RLAB and LLAB).
#pragma once

struct NxoViewingConditions {
    double white[3];   // white point XYZ
    double luminance;  // adapting luminance La in cd/m2 (RLAB and LLAB: the absolute luminance of the white)
    double background; // background relative luminance Yb
    int medium;        // 2 transparencies, 3 displays, any other reflection samples
    int surround;      // 1 average, 3 dark, any other dim
};

constexpr int nxoMediumTransparency = 2;
constexpr int nxoMediumDisplay = 3;
constexpr int nxoSurroundAverage = 1;
constexpr int nxoSurroundDim = 2;
constexpr int nxoSurroundDark = 3;

// Fills the record; a null record is ignored.
void nxoSetViewingConditions(NxoViewingConditions* conditions, const double* white, double luminance, double background,
                             int medium, int surround);
