// File-type recognition: the content of a file's first bytes decides, and
// only when no content test recognises them does the extension.
//
// Each content test looks at the n bytes it is given (at most the first 256
// of a file) and never past them; the EPS, PostScript and PDF tests also look
// at the extension of the whole path (the text after its last ".").
#pragma once

#include "foundation/NxoFileTypes.h"
#include "foundation/NxoResult.h"

#include <cstddef>

// Bytes read from the start of a file for the content tests.
constexpr std::size_t nxoFileTypeProbeSize = 256;

// Offset of the first occurrence of pattern within the n bytes, -1 when absent.
long nxoFindBytes(const unsigned char* bytes, std::size_t n, const char* pattern);

int nxoIsTIFFData(const unsigned char* bytes, std::size_t n);
// "eps" as extension (any case) is EPS, "ps" never; otherwise the EPS magic
// or a first line holding both "%!PS-Adobe" and "EPSF".
int nxoIsEPSData(const char* path, const unsigned char* bytes, std::size_t n);
// Not EPS, and the extension is "ps" or "prn", or the bytes begin "%!".
int nxoIsPostScriptData(const char* path, const unsigned char* bytes, std::size_t n);
int nxoIsPDFData(const char* path, const unsigned char* bytes, std::size_t n);
int nxoIsJPEGData(const unsigned char* bytes, std::size_t n);
// All bytes 0 (n at least 1).
int nxoIsBlankData(const unsigned char* bytes, std::size_t n);
// 'acsp' at offset 36.
int nxoIsICCData(const unsigned char* bytes, std::size_t n);
int nxoIsScitexCTData(const unsigned char* bytes, std::size_t n);
int nxoIsPNGData(const unsigned char* bytes, std::size_t n);
int nxoIsBMPData(const unsigned char* bytes, std::size_t n);
int nxoIsGIFData(const unsigned char* bytes, std::size_t n);
// "xml" and, after its first occurrence, "CXF" or the CxF3 spelling "CxF".
int nxoIsCxFData(const unsigned char* bytes, std::size_t n);
// "<?xml" and not CxF.
int nxoIsXMLData(const unsigned char* bytes, std::size_t n);

// The type of the first content test that recognises the bytes (at most the
// first 256 are looked at), else the type of the path's extension.
NxoFileType nxoFileTypeFromContent(const char* path, const unsigned char* bytes, std::size_t n);
// Reads up to the first 256 bytes of the file and types it. The result is 0
// when bytes were read; otherwise the open or read error (3003 for an empty
// file), and the type then comes from the extension.
NxoErr nxoDetectFileType(const char* path, NxoFileType* type);
NxoErr nxoDetectFileTypeW(const char16_t* path, NxoFileType* type);
// 1 when the extension is ".tif" or ".tiff" (any case) or the content is TIFF.
int nxoIsTiffFile(const char* path);
