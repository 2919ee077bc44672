// The ICC profiles installed by the system's free profile packages
// (installed_profiles_testutil.h), a scratch folder for files the tests
// write, and test names made of profile paths.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "profiles/tests/installed_profiles_testutil.h"

// A path in this process's scratch folder (made on first use).
std::string scratchPath(const std::string& name);
// A test-name suffix made of the file name's letters and digits.
std::string profileTestName(const ::testing::TestParamInfo<std::string>& info);
