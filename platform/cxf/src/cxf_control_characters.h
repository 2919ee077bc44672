// XML 1.0 has no way to carry the control characters U+0001 to U+001F other
// than TAB, LF and CR, not even as character references (U+0000 cannot
// reach the document: its texts are C strings). pugixml writes them as references such as "&#01;", which conforming
// readers refuse. The writer therefore carries each of them as the private-use
// character U+E000 + its code, which every reader accepts, and our reader
// turns those back, so a name with a stray control character survives a round
// trip and other readers still read the document.
#pragma once

#include <string>
#include <string_view>

namespace huemaro::cxf::detail {

// Replaces pugixml's references to forbidden control characters in
// serialised XML with their private-use stand-ins.
std::string escapeControlReferences(std::string_view xml);

// Turns the private-use stand-ins back into references that pugixml reads as
// the control characters.
std::string restoreControlReferences(std::string_view xml);

} // namespace huemaro::cxf::detail
