// A check shared by the tests of paired three-channel conversions.
#pragma once

#include <gtest/gtest.h>

// Expects inverse(forward(v)) to give v back, channel by channel.
template <typename Forward, typename Inverse>
void expectRoundTrip(Forward forward, Inverse inverse, const double* v, double tolerance)
{
    double there[3];
    double back[3];
    forward(v, there);
    inverse(there, back);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(back[k], v[k], tolerance) << "channel " << k << " of " << v[0] << ", " << v[1] << ", " << v[2];
}
