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
using NxoFileType = int;
constexpr NxoFileType nxoFileTIFF = 0;
constexpr NxoFileType nxoFilePostScript = 1;
constexpr NxoFileType nxoFileJPEG = 2;
constexpr NxoFileType nxoFilePICT = 3; // also a file whose header is all zero bytes
constexpr NxoFileType nxoFileICC = 4;
constexpr NxoFileType nxoFileText = 5;
constexpr NxoFileType nxoFileData = 7;
constexpr NxoFileType nxoFileScitexCT = 12;
constexpr NxoFileType nxoFileFamilyChart = 14;
constexpr NxoFileType nxoFilePNG = 15;
constexpr NxoFileType nxoFileTarga = 16;
constexpr NxoFileType nxoFileGIF = 17;
constexpr NxoFileType nxoFileBMP = 18;
constexpr NxoFileType nxoFilePDF = 20;
constexpr NxoFileType nxoFileIllustrator = 21;
constexpr NxoFileType nxoFileEPS = 24;
constexpr NxoFileType nxoFileApplication = 25;
constexpr NxoFileType nxoFileIllustratorEPS = 26;
constexpr NxoFileType nxoFileICCUnspecified = 28;
constexpr NxoFileType nxoFileCSV = 30;
constexpr NxoFileType nxoFileCxF = 32;
constexpr NxoFileType nxoFileXML = 35;
constexpr NxoFileType nxoFileText2 = 36;
constexpr NxoFileType nxoFileUnknown = -1;

struct NxoFileTypeRow {
    std::int32_t code;
    std::uint32_t macType;
    std::uint32_t macCreator;   // '****' for any application
    const char* extension;      // lower case, without the dot; may be empty
    const char16_t* extensionW; // the same as UTF-16
};

constexpr NxoFileType nxoFileTypeRowCount = 50;
const NxoFileTypeRow* nxoFileTypeTable();

// The Macintosh type and creator (typeAndCreator[0], [1]) and the extension
// of the first row with that code; 21506 when no row has it. Either output
// may be null.
NxoErr nxoFileTypeInfo(NxoFileType code, std::uint32_t* typeAndCreator, const char** extension);
// The code of the first row whose extension equals the text after the last
// "." of the path's file name, lower-cased; -1 without a "." or a match.
NxoFileType nxoFileTypeFromExtension(const char* path);
NxoFileType nxoFileTypeFromExtensionW(const char16_t* path);

// Gives name (a buffer of size bytes) the extension (given with its "."):
// with replace, the text from the name's last "." is replaced unless it
// already equals the extension exactly; otherwise the extension is appended
// unless the name already ends in it ignoring letter case. 20003 for null
// arguments or when the result does not fit (name then unchanged).
NxoErr nxoSetExtension(char* name, std::size_t size, const char* extension, int replace);
// The same with "." and the extension of the first row with that code ("."
// alone when no row has it).
NxoErr nxoSetExtensionForType(char* name, std::size_t size, NxoFileType code, int replace);
// nxoSetExtensionForType on the file-name part of path (a buffer of size bytes).
NxoErr nxoSetPathExtensionForType(char* path, std::size_t size, NxoFileType code, int replace);
