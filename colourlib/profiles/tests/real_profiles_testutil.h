// The ICC profiles installed by the system's free profile packages
// (installed_profiles_testutil.h), a scratch folder for files the tests
// write, and test names made of profile paths.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "profiles/tests/installed_profiles_testutil.h"

// A path in this process's scratch folder (made on first use).
std::string scratchPath(const std::string& name);

// A tone curve as a profile holds it: a 'curv' of these entries, or where
// parametricType is 0..4, a 'para' of that type and parameters.
struct ToneCurveTag {
    std::vector<std::uint16_t> entries;
    int parametricType = -1;
    std::vector<double> params;
};

// A display profile written once into the scratch folder as name.icc, its
// every tone curve this one: RGB on sRGB's primaries, or grey; of the
// writer's default version unless one is given (header encoding).
std::string toneCurveProfile(const std::string& name, bool grey, const ToneCurveTag& curve, std::uint32_t version = 0);
// A display profile of a negative device: its tone curves fall,
// Y = (1 - X)^2.2, sampled (a 'curv' of 1024 entries) or parametric ('para'
// type 3); RGB on sRGB's primaries, or grey.
std::string fallingCurvesProfile(bool grey, bool parametric);

// Tone curves of real displays and tools that are not plain rising or
// falling ones: curves whose extreme lies before their end (droops, one of
// 256 entries and one of 4096 with noisyToneCurve's noise, a falling curve
// that rises again, a parametric bump), a steep falling parametric curve, a
// two-entry table, and a falling parametric curve with a step.
struct ToneCurveFixture {
    std::string name; // letters, digits and underscores
    ToneCurveTag curve;
};
const std::vector<ToneCurveFixture>& toneCurveFixtures();
// A display's measured table: 4096 entries of gamma 2.2, each off by up to
// +-0.3 % (noise), which wiggle but keep within 1 % of their range of
// monotone.
ToneCurveTag noisyToneCurve();
// Tables of the kinds a display's measurement makes, at 256, 1024 and 4096
// entries, on a gamma of 2.4: a first entry that reads high and a dip at
// the start (of 0.1 % to 3 % of the range, down to 0 at 2 % input), a
// droop at the end (from a peak at 0.9 input), a plateau that falls a
// little before it rises again, and noise of +-0.1 % to 0.5 %, absolute
// (of the range, as at black) and relative (of the value). every: all of
// them, else one of each kind and size (the largest and smallest amounts).
std::vector<ToneCurveFixture> measuredTableFamilies(bool every);
// The 'curv' element of a table, in host order and padded to four bytes.
std::vector<std::uint8_t> curvElement(const std::vector<std::uint16_t>& entries);
// What the 65 536 words of a table's input give, every word searched: how
// much farther from a value asked for word w's value lies than the nearest
// any word gives.
class WordValues {
public:
    explicit WordValues(const std::vector<std::uint16_t>& entries);
    double beyondBest(std::uint16_t w, double y) const;

private:
    std::vector<double> values_;
    std::vector<double> sorted_;
};
// A test-name suffix made of the file name's letters and digits.
std::string profileTestName(const ::testing::TestParamInfo<std::string>& info);
