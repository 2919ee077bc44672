// The ICC profiles installed by the system's free profile packages, and a
// scratch folder for files the tests write.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Every *.icc / *.icm under /usr/share/color/icc and its colord folder, sorted.
std::vector<std::string> installedProfiles();
// A path in this process's scratch folder (made on first use).
std::string scratchPath(const std::string& name);
// A test-name suffix made of the file name's letters and digits.
std::string profileTestName(const ::testing::TestParamInfo<std::string>& info);
