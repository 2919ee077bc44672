/*
 * Rewrites pugixml's two-digit decimal references to control characters that XML 1.0 forbids into
 * the UTF-8 bytes EE 80 (0x80 + code), and turns those bytes back into references. Both functions
 * copy byte by byte and change only matching sequences. The writer runs escapeControlReferences
 * last on its output, and the reader runs restoreControlReferences first on its input.
 */
#include "cxf_control_characters.h"

namespace huemaro::cxf::detail {
namespace {

bool forbiddenInXml10(int code)
{
    // Code 0 counts as forbidden too; TAB, LF and CR are the only codes below 0x20 that pass.
    return code >= 0 && code < 0x20 && code != '\t' && code != '\n' && code != '\r';
}

int digit(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

// U+E000 + code in UTF-8: EE 80 80+code (code < 0x40).
constexpr char kLead0 = '\xEE';
constexpr char kLead1 = '\x80';

} // namespace

std::string escapeControlReferences(std::string_view xml)
{
    std::string out;
    out.reserve(xml.size());
    for (std::size_t i = 0; i < xml.size(); ++i) {
        // pugixml writes a control character as "&#" two digits ";".
        if (xml[i] == '&' && i + 4 < xml.size() && xml[i + 1] == '#' && xml[i + 4] == ';') {
            // Only exactly two decimal digits between "&#" and ";" match, so "&#7;" or a hex
            // reference is copied unchanged.
            const int high = digit(xml[i + 2]);
            const int low = digit(xml[i + 3]);
            if (high >= 0 && low >= 0 && forbiddenInXml10(high * 10 + low)) {
                out += kLead0;
                out += kLead1;
                // Example: "&#07;" gives high 0 and low 7, so the third byte is 0x87 and the
                // output is EE 80 87.
                out += static_cast<char>(0x80 + high * 10 + low);
                i += 4;
                continue;
            }
        }
        out += xml[i];
    }
    return out;
}

std::string restoreControlReferences(std::string_view xml)
{
    std::string out;
    out.reserve(xml.size());
    for (std::size_t i = 0; i < xml.size(); ++i) {
        if (xml[i] == kLead0 && i + 2 < xml.size() && xml[i + 1] == kLead1) {
            // Third bytes below 0x80 give a negative code and bytes from 0xA0 up give 32 or more;
            // forbiddenInXml10 rejects both, so such characters pass through unchanged.
            const int code = static_cast<unsigned char>(xml[i + 2]) - 0x80;
            if (forbiddenInXml10(code)) {
                out += "&#";
                // Always two digits, the form escapeControlReferences accepts: third byte 0x9F
                // gives code 31 and "&#31;".
                out += static_cast<char>('0' + code / 10);
                out += static_cast<char>('0' + code % 10);
                out += ';';
                i += 2;
                continue;
            }
        }
        out += xml[i];
    }
    return out;
}

} // namespace huemaro::cxf::detail
