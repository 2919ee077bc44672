#pragma once

#include <string>
#include <vector>

namespace CalvoraDevice {

// Appends the pieces of `text` between occurrences of `delimiter`, empty pieces
// included: "a,,b" gives "a", "", "b" and "" gives one empty piece. The delimiter
// must not be empty.
void splitString(const std::string& text, std::vector<std::string>& pieces, const std::string& delimiter);

// True when one element equals `text` exactly.
bool containsString(const std::vector<std::string>& list, const std::string& text);

} // namespace CalvoraDevice
