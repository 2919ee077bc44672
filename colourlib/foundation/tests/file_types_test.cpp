/*
 * Tests file-type detection and the file-type table. Detection looks only at the head of a file
 * and checks its bytes first. It falls back to the extension when no content rule matches or the
 * file cannot be read, and the tests check both the returned code and the type written out. The
 * table helpers map type codes to Mac type and creator pairs and to extensions, rewrite
 * extensions, and change the type held in the AFP_AfpInfo extended attribute.
 */
#include "foundation/NxoFileTypeDetect.h"
#include "foundation/NxoFileTypes.h"
#include "foundation/NxoMacFileInfo.h"
#include "scratch_folder_testutil.h"

#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <set>
#include <string>
#include <utility>

namespace {

// The filler is 0x01 rather than zero, so the all-zero content rule cannot match, and the marker
// overwrites filler from offset onward.
std::string bytesWith(std::size_t size, std::size_t offset, const std::string& marker)
{
    std::string bytes(size, '\x01');
    bytes.replace(offset, marker.size(), marker);
    return bytes;
}

struct DetectCase {
    const char* name;
    std::string content;
    int type;
};

TEST(FileTypes, ContentDecidesBeforeTheExtension)
{
    // A content match overrides the extension, as with the PDF in chart.txt, while content that
    // matches no rule falls back to the extension, as with picture.eps.
    const DetectCase cases[] = {
        {"chart.txt", "%PDF-1.4\n", nxoFilePDF},
        {"picture.eps", "plain words", nxoFileEPS},
        {"page.ps", "%!PS-Adobe-3.0 EPSF-3.0\n", nxoFilePostScript},
        {"page.txt", "%!PS-Adobe-3.0 EPSF-3.0\nmore", nxoFileEPS},
        {"page.txt", "%!PS-Adobe-3.0 EPSF-3.0", nxoFileEPS}, // first line without a line end
        {"page.txt", "%!PS\nEPSF %!PS-Adobe", nxoFilePostScript},
        {"page.prn", "words", nxoFilePostScript},
        {"magic.bin",
         "\xC5\xD0\xD3\xC6"
         "rest",
         nxoFileEPS},
        {"image.jpg", "II*" + std::string(1, '\0') + "tiff", nxoFileTIFF},
        {"image.png", "MM" + std::string(1, '\0') + "*", nxoFileTIFF},
        {"photo.txt", "\xFF\xD8\xFF\xE0", nxoFileJPEG},
        {"zeros.png", std::string(300, '\0'), nxoFilePICT},
        {"profile.txt", bytesWith(128, 36, "acsp"), nxoFileICC},
        {"short.dat", bytesWith(39, 36, "acs"), nxoFileUnknown},
        {"scan.txt", bytesWith(90, 80, "CT"), nxoFileScitexCT},
        {"icon.gif", "\x89PNG", nxoFilePNG},
        {"pic.txt", std::string("BM\x10\0\0\0", 6) + std::string(4, '\0'), nxoFileBMP},
        {"pic.txt", std::string("BM\x10\0\0\0", 6) + std::string(3, '\0'), nxoFileText}, // too short for the test
        {"anim.txt", "GIF89a", nxoFileGIF},
        {"anim.txt", "GIF89", nxoFileText},
        {"chart.xml", "<?xml version=\"1.0\"?><cc:CxF xmlns:cc=\"CXF3\"/>", nxoFileCxF},
        {"chart.cxf", "<?xml version=\"1.0\"?><chart/>", nxoFileXML},
        {"chart.cxf3", "<?xml version=\"1.0\"?><cc:CxF xmlns:cc=\"http://colorexchangeformat.com/CxF3-core\"/>",
         nxoFileCxF},
        {"lower.xml", "<?xml version=\"1.0\"?><cxf/>", nxoFileXML},
        {"noext", "nothing known", nxoFileUnknown},
        {"upper.TXT", "nothing known", nxoFileText},
        {"profile.icm", "nothing known", nxoFileICC},
        {"ends.", "nothing known", nxoFileData},
    };
    // EPSF counts only on the first line, a BMP needs ten bytes and a GIF all six signature
    // characters; with less, the .txt extension decides.
    ScratchFolder folder;
    for (const DetectCase& c : cases) {
        // Extensions match without regard to case, .icm counts as ICC, a name with no dot is
        // unknown, and a trailing dot alone gives the data type.
        const std::string path = folder.write(c.name, c.content);
        // -99 is no type code, so a call that left type unset would fail the check.
        int type = -99;
        // CxF needs the uppercase CXF text in the content: lower.xml with a lowercase tag stays
        // XML, and chart.cxf without that text is XML despite its extension.
        EXPECT_EQ(nxoDetectFileType(path.c_str(), &type), nxoNoErr) << c.name;
        // The ICC marker must sit at offset 36; 39 bytes holding only part of it give no content
        // type, and .dat has no extension entry.
        EXPECT_EQ(type, c.type) << c.name << " " << c.content.size();
    }
    // "CXF" counts only after the first "xml".
    const std::string late = std::string(200, ' ') + "<?xml?>" + "CXF";
    const std::string early = "CXF" + std::string(10, ' ') + "<?xml?>";
    // The declaration in late starts at byte 200, still inside the first 256 bytes, and CXF
    // follows it.
    EXPECT_EQ(nxoFileTypeFromContent("a", reinterpret_cast<const unsigned char*>(late.data()), late.size()),
              nxoFileCxF);
    EXPECT_EQ(nxoFileTypeFromContent("a", reinterpret_cast<const unsigned char*>(early.data()), early.size()),
              nxoFileXML);
    // Beyond the first 256 bytes nothing counts.
    const std::string beyond = std::string(256, ' ') + "<?xml";
    // The declaration starts at byte 256, just past the window, so the content gives nothing and
    // the .csv extension decides.
    EXPECT_EQ(nxoFileTypeFromContent("a.csv", reinterpret_cast<const unsigned char*>(beyond.data()), beyond.size()),
              nxoFileCSV);
}

TEST(FileTypes, UnreadableFilesAreTypedByExtension)
{
    ScratchFolder folder;
    int type = -99;
    const std::string empty = folder.write("empty.pdf", "");
    // An empty file reports a short read but still takes its type from the .pdf extension.
    EXPECT_EQ(nxoDetectFileType(empty.c_str(), &type), nxoErrShortRead);
    EXPECT_EQ(type, nxoFilePDF);
    // A missing file fails, yet the type is still filled from .tif.
    EXPECT_NE(nxoDetectFileType(folder.file("absent.tif").c_str(), &type), nxoNoErr);
    EXPECT_EQ(type, nxoFileTIFF);
    EXPECT_NE(nxoDetectFileType(folder.path().c_str(), &type), nxoNoErr); // a folder
    // With no path there is no extension either, so the type is unknown.
    EXPECT_EQ(nxoDetectFileType(nullptr, &type), nxoErrOpenFailed);
    EXPECT_EQ(type, nxoFileUnknown);

    // A large file: only its head is read.
    const std::string big = folder.write("big.txt", "GIF89a" + std::string(1 << 20, 'x'));
    // The GIF signature at the start decides although the file runs past a megabyte.
    EXPECT_EQ(nxoDetectFileType(big.c_str(), &type), nxoNoErr);
    EXPECT_EQ(type, nxoFileGIF);

    const std::u16string wide = std::u16string(u"") + std::u16string(big.begin(), big.end());
    EXPECT_EQ(nxoDetectFileTypeW(wide.c_str(), &type), nxoNoErr);
    EXPECT_EQ(type, nxoFileGIF);
    const char16_t unpaired[] = {u'a', 0xD800, u'.', u'p', u'd', u'f', 0};
    // The unpaired surrogate stops the path conversion, but the type still comes from the .pdf
    // ending.
    EXPECT_EQ(nxoDetectFileTypeW(unpaired, &type), nxoErrPathConversion);
    EXPECT_EQ(type, nxoFilePDF);

    // A TIFF extension alone is enough and matches regardless of case; this path need not exist.
    EXPECT_EQ(nxoIsTiffFile("x/scan.TIFF"), 1);
    EXPECT_EQ(nxoIsTiffFile(folder.write("scan.bin", "II*" + std::string(1, '\0')).c_str()), 1);
    // big holds GIF content in a .txt file, so it is not TIFF.
    EXPECT_EQ(nxoIsTiffFile(big.c_str()), 0);
}

TEST(FileTypes, TableLookUps)
{
    const NxoFileTypeRow* table = nxoFileTypeTable();
    // The last row, with code -1, ends the table.
    EXPECT_EQ(table[nxoFileTypeRowCount - 1].code, -1);
    std::set<std::pair<std::uint32_t, std::uint32_t>> familyCodes;
    for (int row : {11, 12, 39, 42})
        familyCodes.insert({table[row].macType, table[row].macCreator});
    // Rows 11, 12, 39 and 42 must each have a different type and creator pair.
    EXPECT_EQ(familyCodes.size(), 4u); // the family's rows are told apart
    // Each row's UTF-16 extension must equal its narrow extension widened character by character.
    for (int i = 0; i < nxoFileTypeRowCount; ++i)
        EXPECT_EQ(std::u16string(table[i].extensionW),
                  std::u16string(table[i].extension,
                                 table[i].extension + std::char_traits<char>::length(table[i].extension)));

    std::uint32_t typeAndCreator[2] = {};
    const char* extension = nullptr;
    // Type code 14 yields row 11's codes, so type codes are not row indexes.
    ASSERT_EQ(nxoFileTypeInfo(14, typeAndCreator, &extension), nxoNoErr);
    EXPECT_EQ(typeAndCreator[0], table[11].macType);
    EXPECT_EQ(typeAndCreator[1], table[11].macCreator);
    ASSERT_EQ(nxoFileTypeInfo(3, typeAndCreator, &extension), nxoNoErr);
    EXPECT_EQ(typeAndCreator[0], nxoFourCC("PICT"));
    EXPECT_EQ(typeAndCreator[1], nxoFourCC("****"));
    EXPECT_STREQ(extension, "pct");
    // Type 6 is refused with nxoErrFileType.
    EXPECT_EQ(nxoFileTypeInfo(6, typeAndCreator, &extension), nxoErrFileType);
    // The four characters pack big-endian: 'L' 0x4C, 'a' 0x61, 'b' 0x62, ' ' 0x20.
    EXPECT_EQ(nxoFourCC("Lab "), 0x4C616220u);

    // Only the text after the last dot that follows the last slash counts, compared without regard
    // to case, so the dot in a.b is ignored.
    EXPECT_EQ(nxoFileTypeFromExtension("/a.b/NOTES.TXT"), 5);
    EXPECT_EQ(nxoFileTypeFromExtension("p.icm"), 4);
    EXPECT_EQ(nxoFileTypeFromExtension("a.b/name"), -1); // the dot is in a folder
    // An empty extension after a trailing dot has a type of its own: 7.
    EXPECT_EQ(nxoFileTypeFromExtension("name."), 7);
    EXPECT_EQ(nxoFileTypeFromExtension("x.jpeg"), 2);
    EXPECT_EQ(nxoFileTypeFromExtension(nullptr), -1);
    EXPECT_EQ(nxoFileTypeFromExtensionW(u"C.CXF"), 32);
}

struct ExtensionCase {
    const char* name;
    const char* extension;
    int replace;
    const char* result;
};

TEST(FileTypes, SettingExtensions)
{
    // Replacing swaps the last extension; not replacing appends, unless the name already ends in
    // that extension in any case.
    const ExtensionCase cases[] = {
        {"image.tif", ".jpg", 1, "image.jpg"}, {"image.tif", ".jpg", 0, "image.tif.jpg"},
        {"image.JPG", ".jpg", 0, "image.JPG"}, {"image.JPG", ".jpg", 1, "image.jpg"},
        {"image", ".jpg", 1, "image.jpg"},     {"a.b.c", ".d", 1, "a.b.d"},
    };
    for (const ExtensionCase& c : cases) {
        char name[32];
        std::snprintf(name, sizeof name, "%s", c.name);
        ASSERT_EQ(nxoSetExtension(name, sizeof name, c.extension, c.replace), nxoNoErr) << c.name;
        EXPECT_STREQ(name, c.result) << c.name << c.extension;
    }
    char small[10] = "image.tif";
    // "image.jpeg" needs 11 bytes with its terminator, one more than the buffer, so the call fails
    // and the name is left unchanged.
    EXPECT_EQ(nxoSetExtension(small, sizeof small, ".jpeg", 1), nxoErrBadArgument);
    EXPECT_STREQ(small, "image.tif");

    char name[32] = "chart";
    EXPECT_EQ(nxoSetExtensionForType(name, sizeof name, nxoFileCxF, 1), nxoNoErr);
    EXPECT_STREQ(name, "chart.cxf");
    // Type 6 yields an empty extension, so .cxf is replaced by a bare dot, although
    // nxoFileTypeInfo refuses type 6.
    EXPECT_EQ(nxoSetExtensionForType(name, sizeof name, 6, 1), nxoNoErr);
    EXPECT_STREQ(name, "chart.");
    char path[32] = "dir.v2/chart";
    // The path form ignores the dot in the folder name and adds .tif to chart.
    EXPECT_EQ(nxoSetPathExtensionForType(path, sizeof path, nxoFileTIFF, 1), nxoNoErr);
    EXPECT_STREQ(path, "dir.v2/chart.tif");
    EXPECT_EQ(nxoSetPathExtensionForType(nullptr, 0, 0, 1), nxoErrBadArgument);
}

TEST(FileTypes, MacintoshTypeInTheInformationStream)
{
    ScratchFolder folder;
    const std::string file = folder.write("chart.txt", "data");
    const std::string copy = folder.write("copy.txt", "data");
    // Without the attribute there is no information stream to change, so the call fails.
    EXPECT_EQ(nxoSetMacFileType(file.c_str(), nxoFileText, nxoFileCSV), nxoErrNamedStream); // no stream yet

    // An information record: zero bytes before the type, as the real one has.
    const std::string info = std::string("AFP\0\0\0\1\0\0\0\0\0", 12) + "TEXT" + "ttxt" + std::string(4, '\0');
    // A file system without user extended attributes cannot run the rest of the test, so the test
    // is skipped there.
    if (setxattr(file.c_str(), "user.AFP_AfpInfo", info.data(), info.size(), 0) != 0)
        GTEST_SKIP() << "no extended attributes on this file system";
    // The stored type matched the first code's type, so it is replaced by the second's, while the
    // creator and the other bytes stay as they were.
    EXPECT_EQ(nxoSetMacFileType(file.c_str(), nxoFileText, nxoFileCSV), nxoNoErr);
    char back[64] = {};
    ASSERT_EQ(getxattr(file.c_str(), "user.AFP_AfpInfo", back, sizeof back), static_cast<ssize_t>(info.size()));
    EXPECT_EQ(std::string(back, info.size()),
              std::string("AFP\0\0\0\1\0\0\0\0\0", 12) + "CSV " + "ttxt" + std::string(4, '\0'));
    // A second change fails because the record no longer holds the first type's code, and type 6
    // fails as well.
    EXPECT_EQ(nxoSetMacFileType(file.c_str(), nxoFileText, nxoFileCSV), nxoErrNamedStream); // TEXT is gone
    EXPECT_EQ(nxoSetMacFileType(file.c_str(), 6, nxoFileCSV), nxoErrNamedStream);

    // The stream name maps to the user.-prefixed attribute, which is copied whole to the second
    // file.
    EXPECT_EQ(nxoCopyFileStream(file.c_str(), copy.c_str(), "AFP_AfpInfo"), nxoNoErr);
    char copied[64] = {};
    EXPECT_EQ(getxattr(copy.c_str(), "user.AFP_AfpInfo", copied, sizeof copied), static_cast<ssize_t>(info.size()));
    // The source has no resource fork, so copying one fails with the named-stream code.
    EXPECT_EQ(nxoCopyResourceFork(file.c_str(), copy.c_str()), nxoErrNamedStream); // no resource fork
    EXPECT_EQ(nxoCopyFileStream(nullptr, copy.c_str(), "x"), nxoErrBadArgument);
}

} // namespace
