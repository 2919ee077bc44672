#include "foundation/NxoFileTypeDetect.h"

#include "foundation/NxoFile.h"
#include "foundation/NxoFileTypes.h"
#include "foundation/NxoText.h"
#include "foundation/NxoUtf.h"

#include <cstring>
#include <string>

namespace {

// The text after the last "." of the whole path ("" without one).
const char* pathExtension(const char* path)
{
    const char* dot = path != nullptr ? std::strrchr(path, '.') : nullptr;
    return dot != nullptr ? dot + 1 : "";
}

bool extensionIs(const char* path, const char* extension)
{
    return nxoEqualNoCase(pathExtension(path), extension) != 0;
}

bool beginsWith(const unsigned char* bytes, std::size_t n, const char* prefix, std::size_t length)
{
    return n >= length && std::memcmp(bytes, prefix, length) == 0;
}

} // namespace

long nxoFindBytes(const unsigned char* bytes, std::size_t n, const char* pattern)
{
    if (bytes == nullptr || pattern == nullptr)
        return -1;
    const std::size_t length = std::strlen(pattern);
    if (length == 0 || length > n)
        return length == 0 ? 0 : -1;
    for (std::size_t i = 0; i + length <= n; ++i) {
        if (std::memcmp(bytes + i, pattern, length) == 0)
            return static_cast<long>(i);
    }
    return -1;
}

int nxoIsTIFFData(const unsigned char* bytes, std::size_t n)
{
    return n > 3 && (std::memcmp(bytes, "II*\0", 4) == 0 || std::memcmp(bytes, "MM\0*", 4) == 0);
}

int nxoIsEPSData(const char* path, const unsigned char* bytes, std::size_t n)
{
    if (extensionIs(path, "eps"))
        return 1;
    if (extensionIs(path, "ps"))
        return 0;
    if (beginsWith(bytes, n, "\xC5\xD0\xD3\xC6", 4))
        return 1;
    std::size_t line = 0;
    while (line < n && bytes[line] != '\r' && bytes[line] != '\n')
        ++line;
    return nxoFindBytes(bytes, line, "%!PS-Adobe") >= 0 && nxoFindBytes(bytes, line, "EPSF") >= 0;
}

int nxoIsPostScriptData(const char* path, const unsigned char* bytes, std::size_t n)
{
    if (nxoIsEPSData(path, bytes, n))
        return 0;
    if (extensionIs(path, "ps") || extensionIs(path, "prn"))
        return 1;
    return !extensionIs(path, "eps") && beginsWith(bytes, n, "%!", 2);
}

int nxoIsPDFData(const char* path, const unsigned char* bytes, std::size_t n)
{
    return extensionIs(path, "pdf") || beginsWith(bytes, n, "%PDF", 4);
}

int nxoIsJPEGData(const unsigned char* bytes, std::size_t n)
{
    return n > 3 && beginsWith(bytes, n, "\xFF\xD8\xFF", 3);
}

int nxoIsBlankData(const unsigned char* bytes, std::size_t n)
{
    if (n == 0)
        return 0;
    for (std::size_t i = 0; i < n && i < nxoFileTypeProbeSize; ++i) {
        if (bytes[i] != 0)
            return 0;
    }
    return 1;
}

int nxoIsICCData(const unsigned char* bytes, std::size_t n)
{
    return n >= 40 && std::memcmp(bytes + 36, "acsp", 4) == 0;
}

int nxoIsScitexCTData(const unsigned char* bytes, std::size_t n)
{
    return n > 81 && bytes[80] == 'C' && bytes[81] == 'T';
}

int nxoIsPNGData(const unsigned char* bytes, std::size_t n)
{
    // The full signature has 8 bytes; its first 4 are enough.
    return beginsWith(bytes, n, "\x89PNG", 4);
}

int nxoIsBMPData(const unsigned char* bytes, std::size_t n)
{
    return n >= 10 && (beginsWith(bytes, n, "BM", 2) || beginsWith(bytes, n, "MB", 2))
           && std::memcmp(bytes + 6, "\0\0\0\0", 4) == 0;
}

int nxoIsGIFData(const unsigned char* bytes, std::size_t n)
{
    return n > 5 && beginsWith(bytes, n, "GIF", 3);
}

int nxoIsCxFData(const unsigned char* bytes, std::size_t n)
{
    const long xml = nxoFindBytes(bytes, n, "xml");
    if (xml < 0)
        return 0;
    // CxF3 spells its root element and namespace "CxF"; older documents "CXF".
    const unsigned char* rest = bytes + xml;
    const std::size_t left = n - static_cast<std::size_t>(xml);
    return nxoFindBytes(rest, left, "CXF") >= 0 || nxoFindBytes(rest, left, "CxF") >= 0;
}

int nxoIsXMLData(const unsigned char* bytes, std::size_t n)
{
    return nxoFindBytes(bytes, n, "<?xml") >= 0 && !nxoIsCxFData(bytes, n);
}

int nxoFileTypeFromContent(const char* path, const unsigned char* bytes, std::size_t n)
{
    if (bytes == nullptr || n == 0)
        return nxoFileTypeFromExtension(path);
    if (n > nxoFileTypeProbeSize)
        n = nxoFileTypeProbeSize;
    if (nxoIsTIFFData(bytes, n))
        return nxoFileTIFF;
    if (nxoIsEPSData(path, bytes, n))
        return nxoFileEPS;
    if (nxoIsPostScriptData(path, bytes, n))
        return nxoFilePostScript;
    if (nxoIsPDFData(path, bytes, n))
        return nxoFilePDF;
    if (nxoIsJPEGData(bytes, n))
        return nxoFileJPEG;
    if (nxoIsBlankData(bytes, n))
        return nxoFilePICT;
    if (nxoIsICCData(bytes, n))
        return nxoFileICC;
    if (nxoIsScitexCTData(bytes, n))
        return nxoFileScitexCT;
    if (nxoIsPNGData(bytes, n))
        return nxoFilePNG;
    if (nxoIsBMPData(bytes, n))
        return nxoFileBMP;
    if (nxoIsGIFData(bytes, n))
        return nxoFileGIF;
    if (nxoIsCxFData(bytes, n))
        return nxoFileCxF;
    if (nxoIsXMLData(bytes, n))
        return nxoFileXML;
    return nxoFileTypeFromExtension(path);
}

NxoErr nxoDetectFileType(const char* path, int* type)
{
    if (type == nullptr)
        return nxoErrBadArgument;
    unsigned char bytes[nxoFileTypeProbeSize];
    std::size_t got = 0;
    NxoFile file = nullptr;
    NxoErr err = nxoFileOpen(path, nxoModeRead, &file);
    if (err == nxoNoErr) {
        err = nxoFileRead(file, sizeof bytes, &got, bytes);
        nxoFileClose(file);
    }
    *type = nxoFileTypeFromContent(path, bytes, got);
    return got > 0 ? nxoNoErr : err;
}

NxoErr nxoDetectFileTypeW(const char16_t* path, int* type)
{
    if (type == nullptr)
        return nxoErrBadArgument;
    std::string utf8;
    if (const NxoErr err = nxoUtf16ToUtf8(path, &utf8)) {
        *type = nxoFileTypeFromExtensionW(path);
        return err;
    }
    return nxoDetectFileType(utf8.c_str(), type);
}

int nxoIsTiffFile(const char* path)
{
    if (extensionIs(path, "tif") || extensionIs(path, "tiff"))
        return 1;
    unsigned char bytes[4];
    std::size_t got = 0;
    NxoFile file = nullptr;
    if (nxoFileOpen(path, nxoModeRead, &file) != nxoNoErr)
        return 0;
    nxoFileRead(file, sizeof bytes, &got, bytes);
    nxoFileClose(file);
    return nxoIsTIFFData(bytes, got);
}
