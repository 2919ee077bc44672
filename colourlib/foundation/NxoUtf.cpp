/*
 * Thin wrappers that reject null arguments and then run the base library's strict UTF-8 and UTF-16
 * conversions, turning any refusal into the path-conversion error.
 */
#include "foundation/NxoUtf.h"

#include "base/utf.h"

NxoErr nxoUtf8ToUtf16(const char* text, std::u16string* out)
{
    if (text == nullptr || out == nullptr)
        return nxoErrBadArgument;
    // With OnInvalid::Refuse, malformed input makes the base call return false, so the caller gets
    // the path-conversion error instead of replacement characters.
    return hbase::utf8ToUtf16(text, *out, hbase::OnInvalid::Refuse) ? nxoNoErr : nxoErrPathConversion;
}

NxoErr nxoUtf16ToUtf8(const char16_t* text, std::string* out)
{
    if (text == nullptr || out == nullptr)
        return nxoErrBadArgument;
    return hbase::utf16ToUtf8(text, *out, hbase::OnInvalid::Refuse) ? nxoNoErr : nxoErrPathConversion;
}

int nxoIsValidUtf8(const char* text)
{
    // A null text counts as not valid and gives 0.
    return text != nullptr && hbase::isValidUtf8(text);
}

std::size_t nxoUtf16Length(const char16_t* text)
{
    // A null text gives length 0.
    return text != nullptr ? std::char_traits<char16_t>::length(text) : 0;
}
