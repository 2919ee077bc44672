// A value clipped to 0..1, where not a number gives 0: the engine's stages
// clip before they index a table, and an index must never come from one.
#pragma once

inline double nxoClipToUnit(double v)
{
    return v > 0.0 ? (v > 1.0 ? 1.0 : v) : 0.0;
}
