#include "CalvoraDevice/StringHelpers.h"

#include <algorithm>

namespace CalvoraDevice {

void splitString(const std::string& text, std::vector<std::string>& pieces, const std::string& delimiter)
{
    if (delimiter.empty()) {
        pieces.push_back(text);
        return;
    }
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type found = text.find(delimiter, start);
        if (found == std::string::npos) {
            pieces.push_back(text.substr(start));
            return;
        }
        pieces.push_back(text.substr(start, found - start));
        start = found + delimiter.size();
    }
}

bool containsString(const std::vector<std::string>& list, const std::string& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

} // namespace CalvoraDevice
