/*
 * Stores and reads the CxF3 document as an ICC 'text' element written raw through LittleCMS. The
 * element is the four-byte 'text' signature, four zero bytes, the UTF-8 text and a closing zero.
 * Reading checks the size and the signature, and stops at the first zero in the tag.
 */
#include "core/private_tags.h"

#include "vireon/vireon_base.h"

#include <cstring>
#include <vector>

namespace vireon {

namespace {
constexpr unsigned char kTextTypeSignature[4] = {'t', 'e', 'x', 't'};
constexpr size_t kTextHeaderSize = 8; // type signature and four reserved bytes
} // namespace

bool writeCxfTag(cmsHPROFILE profile, const std::string& utf8Document)
{
    // The vector starts zero-filled, which gives both the reserved bytes and the terminator. A
    // 10-byte document makes 8 + 10 + 1 = 19 bytes.
    std::vector<unsigned char> raw(kTextHeaderSize + utf8Document.size() + 1, 0);
    std::memcpy(raw.data(), kTextTypeSignature, sizeof kTextTypeSignature);
    std::memcpy(raw.data() + kTextHeaderSize, utf8Document.data(), utf8Document.size());
    return cmsWriteRawTag(profile, static_cast<cmsTagSignature>(CV_CXF3_TAG_SIGNATURE), raw.data(),
                          static_cast<cmsUInt32Number>(raw.size()))
           != 0;
}

std::optional<std::string> readCxfTag(cmsHPROFILE profile)
{
    const auto sig = static_cast<cmsTagSignature>(CV_CXF3_TAG_SIGNATURE);
    if (!cmsIsTag(profile, sig))
        return std::nullopt;
    // With a null buffer, LittleCMS answers only the tag's size.
    const cmsUInt32Number size = cmsReadRawTag(profile, sig, nullptr, 0);
    if (size < kTextHeaderSize)
        return std::nullopt;
    std::vector<unsigned char> raw(size);
    if (cmsReadRawTag(profile, sig, raw.data(), size) != size
        || std::memcmp(raw.data(), kTextTypeSignature, sizeof kTextTypeSignature) != 0)
        return std::nullopt;
    const char* text = reinterpret_cast<const char*>(raw.data() + kTextHeaderSize);
    const size_t maxLength = size - kTextHeaderSize;
    // strnlen stops at the tag's end, so a tag with no terminator still gives its whole text.
    return std::string(text, strnlen(text, maxLength));
}

} // namespace vireon
