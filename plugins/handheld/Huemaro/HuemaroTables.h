#pragma once

// The fixed tables of the dial spectrophotometer's plug-in.
#include <string>
#include <vector>

#include "CalvoraDevice/CommandVocabulary.h"

namespace huemaro_plugin {

constexpr int kNotCalibratedSdkError = 6;

CalvoraDevice::Error responseCodeForSdkError(int sdkError);
// "Emissive", "Reflective", "Ambient" or "Unknown".
std::string measurementKind(const std::string& mode);
// The modes a dial position offers, in order, kept to those available.
std::vector<std::string> modesForPosition(const std::string& position, const std::vector<std::string>& available);
// The mode the dial switches to at the position; "" for none.
std::string modeForPosition(const std::string& position);
// The display name from the option "IsLirven".
std::string displayNameFor(const std::string& isLirven);

} // namespace huemaro_plugin
