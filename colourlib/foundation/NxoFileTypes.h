// The file-type table: the library's file-type codes with their file
// extensions and the Macintosh type and creator codes used when files are
// exchanged with Macintosh systems. Look-ups scan the rows in order and take
// the first match; the last row (code -1) closes the table and is scanned
// like the others.
#pragma once

#include "foundation/NxoFourCC.h"
#include "foundation/NxoResult.h"

#include <cstddef>
#include <cstdint>

// File-type codes.
constexpr int nxoFileTIFF = 0;
constexpr int nxoFilePostScript = 1;
constexpr int nxoFileJPEG = 2;
constexpr int nxoFilePICT = 3; // also a file whose header is all zero bytes
constexpr int nxoFileICC = 4;
constexpr int nxoFileText = 5;
constexpr int nxoFileData = 7;
constexpr int nxoFileScitexCT = 12;
constexpr int nxoFileFamilyChart = 14;
constexpr int nxoFilePNG = 15;
constexpr int nxoFileTarga = 16;
constexpr int nxoFileGIF = 17;
constexpr int nxoFileBMP = 18;
constexpr int nxoFilePDF = 20;
constexpr int nxoFileIllustrator = 21;
constexpr int nxoFileEPS = 24;
constexpr int nxoFileApplication = 25;
constexpr int nxoFileIllustratorEPS = 26;
constexpr int nxoFileICCUnspecified = 28;
constexpr int nxoFileCSV = 30;
constexpr int nxoFileCxF = 32;
constexpr int nxoFileXML = 35;
constexpr int nxoFileText2 = 36;
constexpr int nxoFileUnknown = -1;

struct NxoFileTypeRow {
    std::int32_t code;
    std::uint32_t macType;
    std::uint32_t macCreator;   // '****' for any application
    const char* extension;      // lower case, without the dot; may be empty
    const char16_t* extensionW; // the same as UTF-16
};

constexpr int nxoFileTypeRowCount = 50;
const NxoFileTypeRow* nxoFileTypeTable();

// The Macintosh type and creator (typeAndCreator[0], [1]) and the extension
// of the first row with that code; 21506 when no row has it. Either output
// may be null.
NxoErr nxoFileTypeInfo(int code, std::uint32_t* typeAndCreator, const char** extension);
// The code of the first row whose extension equals the text after the last
// "." of the path's file name, lower-cased; -1 without a "." or a match.
int nxoFileTypeFromExtension(const char* path);
int nxoFileTypeFromExtensionW(const char16_t* path);

// Gives name (a buffer of size bytes) the extension (given with its "."):
// with replace, the text from the name's last "." is replaced unless it
// already equals the extension exactly; otherwise the extension is appended
// unless the name already ends in it ignoring letter case. 20003 for null
// arguments or when the result does not fit (name then unchanged).
NxoErr nxoSetExtension(char* name, std::size_t size, const char* extension, int replace);
// The same with "." and the extension of the first row with that code ("."
// alone when no row has it).
NxoErr nxoSetExtensionForType(char* name, std::size_t size, int code, int replace);
// nxoSetExtensionForType on the file-name part of path (a buffer of size bytes).
NxoErr nxoSetPathExtensionForType(char* path, std::size_t size, int code, int replace);
