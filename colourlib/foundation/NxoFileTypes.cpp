/*
 * Keeps one fixed table tying each file-type code to its Macintosh type and creator and to its
 * extension in narrow and UTF-16 form, and answers look-ups both ways by scanning that table in
 * row order. Code look-ups take the first row with that code. Extension look-ups lower-case the
 * text after the file name's last "." and take the first row that equals it. The extension setters
 * build the new name in a string and only then copy it into the caller's buffer.
 */
#include "foundation/NxoFileTypes.h"

#include "foundation/NxoPath.h"
#include "foundation/NxoText.h"

#include <cstring>
#include <string>

namespace {

// The family's own application formats and applications.
constexpr std::uint32_t chartType = nxoFourCC("HmCh");
constexpr std::uint32_t chartApp = nxoFourCC("HmBl");
constexpr std::uint32_t chartApp2 = nxoFourCC("HmCv");
constexpr std::uint32_t textApp2 = nxoFourCC("HmPr");
constexpr std::uint32_t presetType = nxoFourCC("HmPs");
constexpr std::uint32_t measureType = nxoFourCC("HmMs");
constexpr std::uint32_t any = nxoFourCC("****");

// Concatenating u"" with the narrow literal makes the whole literal UTF-16, so each row's two
// extension spellings come from one written text.
#define NXO_ROW(code, type, creator, ext)                                                                              \
    {                                                                                                                  \
        code, type, creator, ext, u"" ext                                                                              \
    }

// Row order decides both look-ups: code 2 gives "jpg" with type JPEG, "txt" gives 5 (never 27 or
// 36), and "icm" gives 4 (never 28). A name ending in "." has an empty extension, which finds code
// 7 rather than -1. The array size is fixed by nxoFileTypeRowCount, so a further row will not
// compile until that count is raised.
const NxoFileTypeRow table[nxoFileTypeRowCount] = {
    NXO_ROW(0, nxoFourCC("TIFF"), any, "tif"),
    NXO_ROW(2, nxoFourCC("JPEG"), any, "jpg"),
    NXO_ROW(3, nxoFourCC("PICT"), any, "pct"),
    NXO_ROW(4, nxoFourCC("prof"), nxoFourCC("sync"), "icm"),
    NXO_ROW(4, nxoFourCC("prof"), nxoFourCC("sync"), "icc"),
    NXO_ROW(5, nxoFourCC("TEXT"), any, "txt"),
    NXO_ROW(8, nxoFourCC("PhCg"), any, "phc"),
    NXO_ROW(9, nxoFourCC("8BST"), nxoFourCC("8BIM"), "ast"),
    NXO_ROW(10, nxoFourCC("8BMS"), nxoFourCC("8BIM"), "ams"),
    NXO_ROW(11, nxoFourCC("ECRD"), any, "crd"),
    NXO_ROW(13, nxoFourCC("8BCO"), nxoFourCC("8BIM"), "aco"),
    NXO_ROW(14, chartType, chartApp, "hmc"),
    NXO_ROW(14, chartType, chartApp2, "hmc"),
    NXO_ROW(19, nxoFourCC("8BAM"), nxoFourCC("8BIM"), "8ba"),
    NXO_ROW(15, nxoFourCC("PNGf"), any, "png"),
    NXO_ROW(16, nxoFourCC("TPIC"), any, "tga"),
    NXO_ROW(2, nxoFourCC("JFIF"), any, "jpg"),
    NXO_ROW(12, nxoFourCC("..CT"), any, "sct"),
    NXO_ROW(17, nxoFourCC("GIFf"), any, "gif"),
    NXO_ROW(20, nxoFourCC("PDF "), any, "pdf"),
    NXO_ROW(20, nxoFourCC("APDF"), any, "pdf"),
    NXO_ROW(1, nxoFourCC("TEXT"), nxoFourCC("vgrd"), "ps"),
    NXO_ROW(24, nxoFourCC("EPSF"), any, "eps"),
    NXO_ROW(24, nxoFourCC("TEXT"), any, "eps"),
    NXO_ROW(7, nxoFourCC("DATA"), any, ""),
    NXO_ROW(7, nxoFourCC("BINA"), any, ""),
    NXO_ROW(5, nxoFourCC("TEXT"), nxoFourCC("ttxt"), "txt"),
    NXO_ROW(5, nxoFourCC("TEXT"), chartApp, "txt"),
    NXO_ROW(5, nxoFourCC("TEXT"), textApp2, "txt"),
    NXO_ROW(27, nxoFourCC("TEXT"), chartApp, "txt"),
    NXO_ROW(21, nxoFourCC("TEXT"), nxoFourCC("ART5"), "ai"),
    NXO_ROW(21, nxoFourCC("TEXT"), nxoFourCC("ART3"), "ai"),
    NXO_ROW(21, nxoFourCC("TEXT"), nxoFourCC("ARTY"), "ai"),
    NXO_ROW(26, nxoFourCC("EPSF"), nxoFourCC("ART5"), "ai"),
    NXO_ROW(22, nxoFourCC("TEXT"), nxoFourCC("ttxt"), "acf"),
    NXO_ROW(23, nxoFourCC("BClf"), nxoFourCC("AD65"), "acf"),
    NXO_ROW(5, nxoFourCC("Acmr"), nxoFourCC("AGft"), "txt"),
    NXO_ROW(28, nxoFourCC("...."), nxoFourCC("...."), "icm"),
    NXO_ROW(25, nxoFourCC("APPL"), any, "exe"),
    NXO_ROW(29, presetType, presetType, "hmp"),
    NXO_ROW(18, nxoFourCC("BMP "), any, "bmp"),
    NXO_ROW(30, nxoFourCC("CSV "), any, "csv"),
    NXO_ROW(31, measureType, chartApp, "hmm"),
    NXO_ROW(32, nxoFourCC("CXFX"), nxoFourCC("CXFX"), "cxf"),
    NXO_ROW(2, nxoFourCC("JPEG"), any, "jpeg"),
    NXO_ROW(0, nxoFourCC("TIFF"), any, "tiff"),
    NXO_ROW(5, nxoFourCC("TEXT"), any, "text"),
    NXO_ROW(35, nxoFourCC("XML "), any, "xml"),
    NXO_ROW(36, nxoFourCC("TEXT"), any, "txt"),
    NXO_ROW(-1, nxoFourCC("xxxx"), nxoFourCC("xxxx"), ""),
};

#undef NXO_ROW

// A code listed twice, such as 4 or 20, always yields its earlier row; the closing -1 row makes
// rowOf(-1) succeed.
const NxoFileTypeRow* rowOf(int code)
{
    for (const NxoFileTypeRow& row : table) {
        if (row.code == code)
            return &row;
    }
    return nullptr;
}

// Example: "Photo.TIFF" takes the last ".", lower-cases "TIFF" to "tiff" and matches code 0 near
// the table's end; "a.tar.gz" looks for "gz" and gives -1. Only ASCII A to Z is lower-cased.
template <typename Char>
int typeFromExtension(const Char* fileName)
{
    const Char* dot = nullptr;
    for (const Char* p = fileName; *p != 0; ++p) {
        if (*p == Char('.'))
            dot = p;
    }
    if (dot == nullptr)
        return nxoFileUnknown;
    std::basic_string<Char> extension(dot + 1);
    for (Char& c : extension) {
        if (c >= Char('A') && c <= Char('Z'))
            c = Char(c - 'A' + 'a');
    }
    for (const NxoFileTypeRow& row : table) {
        bool equal = false;
        if constexpr (sizeof(Char) == 1)
            equal = extension == row.extension;
        else
            equal = extension == row.extensionW;
        if (equal)
            return row.code;
    }
    return nxoFileUnknown;
}

} // namespace

const NxoFileTypeRow* nxoFileTypeTable()
{
    return table;
}

NxoErr nxoFileTypeInfo(int code, std::uint32_t* typeAndCreator, const char** extension)
{
    const NxoFileTypeRow* row = rowOf(code);
    if (row == nullptr)
        return nxoErrFileType;
    if (typeAndCreator != nullptr) {
        typeAndCreator[0] = row->macType;
        typeAndCreator[1] = row->macCreator;
    }
    if (extension != nullptr)
        *extension = row->extension;
    return nxoNoErr;
}

int nxoFileTypeFromExtension(const char* path)
{
    if (path == nullptr)
        return nxoFileUnknown;
    return typeFromExtension(nxoPathFileName(path));
}

int nxoFileTypeFromExtensionW(const char16_t* path)
{
    if (path == nullptr)
        return nxoFileUnknown;
    return typeFromExtension(nxoPathFileNameW(path));
}

// With ".tif" and replace, "scan.TIF" becomes "scan.tif" because the exact comparison differs.
// Without replace, "scan.TIF" stays as it is (equal ignoring case) and "scan.jpg" becomes
// "scan.jpg.tif".
NxoErr nxoSetExtension(char* name, std::size_t size, const char* extension, int replace)
{
    if (name == nullptr || extension == nullptr)
        return nxoErrBadArgument;
    char* dot = std::strrchr(name, '.');
    std::string result;
    if (dot != nullptr && replace) {
        if (std::strcmp(dot, extension) == 0)
            return nxoNoErr;
        result.assign(name, static_cast<std::size_t>(dot - name));
    } else {
        if (dot != nullptr && nxoEqualNoCase(dot, extension))
            return nxoNoErr;
        result = name;
    }
    result += extension;
    return nxoStrCopy(name, size, result.c_str());
}

NxoErr nxoSetExtensionForType(char* name, std::size_t size, int code, int replace)
{
    const NxoFileTypeRow* row = rowOf(code);
    // An unknown code gives "." alone, so with replace "scan.tif" becomes "scan.".
    const std::string extension = std::string(".") + (row != nullptr ? row->extension : "");
    return nxoSetExtension(name, size, extension.c_str(), replace);
}

NxoErr nxoSetPathExtensionForType(char* path, std::size_t size, int code, int replace)
{
    if (path == nullptr)
        return nxoErrBadArgument;
    // keep is the length of the folder part, so only the file name and the rest of the buffer are
    // passed on, and a "." in a folder name is never taken for an extension. For example,
    // "/out/scan.tif" with size 64 passes "scan.tif" and 59. Taking 0 when size is not above keep
    // avoids unsigned wrap-around.
    const std::size_t keep = static_cast<std::size_t>(nxoPathFileName(path) - path);
    return nxoSetExtensionForType(path + keep, size > keep ? size - keep : 0, code, replace);
}
