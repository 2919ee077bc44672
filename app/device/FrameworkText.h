// Conversions between std::string and the framework's strings.
#pragma once

#include <cvdevice/CVBase.h>

#include <string>

namespace CalvoraDevice {
inline namespace Client {

// The text of a framework string; "" for null or for an object that is no string.
std::string textOf(CVTypeRef string);
// A constant framework string (never released) for keys and fixed words.
CVStringRef constString(const std::string& text);

// Numbers as text in the "C" notation, whatever locale Qt gave the process:
// the value written with "%f", and text read as atof reads it.
std::string fixedText(double value);
double decimalValue(const std::string& text);

} // namespace Client
} // namespace CalvoraDevice
