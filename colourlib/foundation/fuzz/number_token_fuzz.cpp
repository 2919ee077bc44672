// Feeds arbitrary bytes to the number-text, token and path-text parsers.
// Every parser must stay inside the text and inside the caller's buffers.
#include "huemaro_test/FuzzTarget.h"
#include "foundation/NxoMemory.h"
#include "foundation/NxoNumberText.h"
#include "foundation/NxoString.h"
#include "foundation/NxoText.h"
#include "foundation/NxoUtf.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The std::string copy adds a terminator, so parsers that read up to a NUL stop inside the
    // buffer. An embedded zero byte ends the text early.
    const std::string text(reinterpret_cast<const char*>(data), size); // NUL-terminated copy
    const char* t = text.c_str();

    std::uint32_t u = 0;
    std::int32_t i = 0;
    double d = 0;
    // The parity of size flips the flag between these two calls, so both flag values are reached
    // for each parser.
    nxoParseUnsigned(t, &u, size % 2 == 0);
    nxoParseInt(t, &i, size % 2 == 1);
    nxoParseFraction(t, &d, true);
    nxoParseDecimal(t, &d);
    nxoParseReal(t, &d);
    nxoParseRadixNumber(t, &u);
    // The radix comes from the first byte and falls in 2..36; for example, data[0] = 40 gives 2 +
    // 40 % 35 = 7. Empty input uses 10.
    nxoParseRadixDigits(t, size > 0 ? 2 + data[0] % 35 : 10, &u);
    nxoParseUnsignedClamped(t);

    // The counts passed match these arrays, so any write past them is outside the object.
    double values[4];
    nxoReadFloatsDefault(t, 4, values);
    unsigned char bytes[4];
    nxoReadBytes(t, 4, bytes);

    NxoString s(t);
    s.toShort();
    s.toInt();
    s.toDouble();
    s.fieldsFrom(1, ';');
    s.convertLineEnds("\r\n");

    // An 8-byte token buffer makes long tokens take the truncation path.
    char token[8];
    std::size_t needed = 0;
    // Each call resumes at the position returned by the previous one, and the loop ends when
    // nxoGetToken returns null.
    for (const char* p = nxoGetToken(t, token, sizeof token, &needed); p != nullptr;
         p = nxoGetToken(p, token, sizeof token, &needed)) {
    }
    for (std::size_t at = 0; at < size && t[at] != '\0';) {
        const std::size_t next = nxoNextToken(t + at, token, sizeof token, true);
        // A zero advance would never move at forward, so the loop stops there.
        if (next == 0)
            break;
        at += next;
    }
    std::size_t count = 0;
    char** tokens = nullptr;
    // The tokens are freed only when the split reports 0.
    if (nxoSplitTokens(t, &count, &tokens) == 0)
        nxoFreeTokens(count, tokens);
    char line[8];
    nxoCopyLine(t, line, sizeof line);
    char converted[16];
    nxoConvertLineEnds(converted, sizeof converted, t, "\r\n");

    // Paths: valid UTF-8 must come back unchanged through its UTF-16 twin.
    std::u16string wide;
    if (nxoUtf8ToUtf16(t, &wide) == nxoNoErr) {
        std::string back;
        if (nxoUtf16ToUtf8(wide.c_str(), &back) != nxoNoErr || back != std::string(t))
            __builtin_trap();
    }
    return 0;
}
