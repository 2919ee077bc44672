// The one rule for rewriting line ends, shared by NxoString and the C-text
// utilities: every run of CR and LF characters yields one line end for its
// first character and one more for every later character equal to that first
// one (so CR LF gives one, LF LF two, CR LF LF one).
#pragma once

#include <cstddef>

// Calls emitByte(char) for every kept byte and emitLineEnd() for every line
// end, in order, for the bytes text[0..length).
template <typename EmitByte, typename EmitLineEnd>
void nxoForEachLineEnd(const char* text, std::size_t length, EmitByte emitByte, EmitLineEnd emitLineEnd)
{
    std::size_t i = 0;
    while (i < length) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            emitByte(c);
            ++i;
            continue;
        }
        const char first = c;
        while (i < length && (text[i] == '\r' || text[i] == '\n')) {
            if (text[i] == first)
                emitLineEnd();
            ++i;
        }
    }
}
