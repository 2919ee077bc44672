// Entries added to an ICC profile's 'meta' dictionary.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vireon {

// The profile `bytes` with `entries` in its 'meta' dictionary (replacing
// entries of the same names, keeping the others and every other tag). False
// with a message when LittleCMS cannot read or write the profile.
bool withMetadata(const std::string& bytes, const std::vector<std::pair<std::string, std::string>>& entries,
                  std::string& result, std::string& message);

} // namespace vireon
