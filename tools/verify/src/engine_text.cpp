#include "engine_text.h"

#include "base/utf.h"

namespace huemaro::verify {

EngineString::EngineString(const std::string& utf8)
    : ref_(CVUniStringCreate(hbase::utf8ToUtf16(utf8).c_str()))
{
}

std::string EngineString::utf8() const
{
    char16_t* data = CVUniStringCopyCStringData(ref_);
    if (!data)
        return {};
    std::string text = hbase::utf16ToUtf8(data);
    CVUniCStringRelease(data);
    return text;
}

} // namespace huemaro::verify
