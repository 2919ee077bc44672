#pragma once

// The fixed tables of the handheld spectrophotometer's plug-in.
#include <string>
#include <utility>
#include <vector>

#include "CalvoraDevice/CommandVocabulary.h"

namespace vupro {

// Framework mode name and SDK "MeasurementMode", both ways.
const std::vector<std::pair<std::string, std::string>>& modeTable();
// The framework's code for an SDK error number.
CalvoraDevice::Error responseCodeForSdkError(int sdkError);
// The modes in which only the instrument's button measures.
bool isScanningMode(const std::string& mode);
// Splits an SDK list at every ";": empty pieces between separators stay, an
// empty last piece is dropped, an empty text gives no piece.
std::vector<std::string> splitOptionList(const std::string& text);
// "SetAttribute" values: yes/true -> "1", no/false -> "0", others unchanged.
std::string normalisedAttributeValue(const std::string& value);
// The decimal value of the leading digits; 0 without any.
int leadingNumber(const std::string& text);

} // namespace vupro
