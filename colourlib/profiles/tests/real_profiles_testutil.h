// The ICC profiles installed by the system's free profile packages
// (installed_profiles_testutil.h), a scratch folder for files the tests
// write, and test names made of profile paths.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "profiles/tests/installed_profiles_testutil.h"

// A path in this process's scratch folder (made on first use).
std::string scratchPath(const std::string& name);
// A display profile of a negative device, written once into the scratch
// folder: its tone curves fall, Y = (1 - X)^2.2, sampled (a 'curv' of 1024
// entries) or parametric ('para' type 3); RGB on sRGB's primaries, or grey.
std::string fallingCurvesProfile(bool grey, bool parametric);
// A test-name suffix made of the file name's letters and digits.
std::string profileTestName(const ::testing::TestParamInfo<std::string>& info);
