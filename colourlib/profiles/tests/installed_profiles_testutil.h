// The ICC profiles the system's profile packages install, for the profile
// tests and the engine's benchmarks.
#pragma once

#include <string>
#include <vector>

// icc-profiles-free's and colord-data's folders.
const std::vector<std::string>& freeProfileFolders();
// Every *.icc / *.icm (any case) directly in the folders, sorted; a missing
// folder adds nothing.
std::vector<std::string> installedProfiles(const std::vector<std::string>& folders = freeProfileFolders());
