/*
 * Exercises the file layer: path-name helpers, UTF-8/UTF-16 conversion, disk files opened through
 * NxoFile, whole-file loading into pointers and handles, and NxoStream over memory or disk through
 * an NxoFileSpec. The UTF-16 entry points are expected to reach the same files as their UTF-8
 * twins, so several tests write under one encoding and read under the other. Failures come back as
 * numeric codes. The tests pin down which code each failure gives and check that outputs such as
 * the file pointer or handle stay or become null. ScratchFolder supplies the folder that the disk
 * tests create files in.
 */
#include "foundation/NxoFile.h"
#include "foundation/NxoFileSpec.h"
#include "foundation/NxoPath.h"
#include "foundation/NxoStream.h"
#include "foundation/NxoUtf.h"
#include "foundation/NxoWholeFile.h"
#include "scratch_folder_testutil.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

namespace {

TEST(Paths, FileNamePartTable)
{
    struct Case {
        const char* path;
        const char* name;
    };
    // A backslash outranks a slash: "a\\b/c" yields "b/c", the text after the last backslash, and
    // a trailing separator yields an empty name.
    const Case cases[] = {
        {"C:\\data\\chart.txt", "chart.txt"},
        {"a/b/c.icc", "c.icc"},
        {"plain", "plain"},
        {"dir/", ""},
        {"a\\b/c", "b/c"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(nxoPathFileName(c.path), c.name) << c.path;
    EXPECT_EQ(std::u16string(nxoPathFileNameW(u"a/b/\u00e9.icc")), u"\u00e9.icc");
    // A null path gives back null rather than an empty name.
    EXPECT_EQ(nxoPathFileName(nullptr), nullptr);

    char path[16] = "dir/old.txt";
    EXPECT_EQ(nxoReplaceFileName(path, sizeof path, "new.icc"), 0);
    EXPECT_STREQ(path, "dir/new.icc");
    // The result would be "dir/much-too-long.icc", 21 characters plus terminator, which exceeds
    // the 16-byte buffer, so the call fails and the path stays as it was.
    EXPECT_EQ(nxoReplaceFileName(path, sizeof path, "much-too-long.icc"), 20003);
    EXPECT_STREQ(path, "dir/new.icc");
    char bare[8] = "x";
    // With no separator the whole string is the file name and is replaced outright.
    EXPECT_EQ(nxoReplaceFileName(bare, sizeof bare, "y.txt"), 0);
    EXPECT_STREQ(bare, "y.txt");
    char name[4];
    // "c.icc" needs 6 bytes with its terminator, more than the 4 available.
    EXPECT_EQ(nxoCopyFileName("a/b/c.icc", name, sizeof name), 20003);
    EXPECT_STREQ(nxoLineEnd(), "\n");
    EXPECT_STREQ(nxoPathSeparator(), "/");
}

TEST(Utf16, TwinsRoundTripAndRefuseMalformedText)
{
    std::u16string wide;
    // The four-byte sequence must become a surrogate pair in UTF-16, and converting back must
    // restore the original bytes exactly.
    ASSERT_EQ(nxoUtf8ToUtf16("Gr\xC3\xBC\xC3\x9F \xF0\x9F\x8E\xA8", &wide), 0);
    EXPECT_EQ(wide, u"Gr\u00fc\u00df \U0001F3A8");
    std::string narrow;
    ASSERT_EQ(nxoUtf16ToUtf8(wide.c_str(), &narrow), 0);
    EXPECT_EQ(narrow, "Gr\xC3\xBC\xC3\x9F \xF0\x9F\x8E\xA8");

    const char* badUtf8[] = {"\xFF", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "a\xE2\x82", "\xF4\x90\x80\x80"};
    // The converter and nxoIsValidUtf8 must reject each malformed input alike, so the two checks
    // stay in agreement.
    for (const char* bad : badUtf8) {
        EXPECT_EQ(nxoUtf8ToUtf16(bad, &wide), 3001);
        EXPECT_EQ(nxoIsValidUtf8(bad), 0);
    }
    const char16_t lone[] = {u'a', 0xD800, 0};
    const char16_t trail[] = {0xDC00, 0};
    // A high surrogate with no low one after it, and a low one on its own, fail with the same code
    // as bad UTF-8.
    EXPECT_EQ(nxoUtf16ToUtf8(lone, &narrow), 3001);
    EXPECT_EQ(nxoUtf16ToUtf8(trail, &narrow), 3001);
}

TEST(DiskFiles, OpenErrors)
{
    ScratchFolder dir;
    NxoFile file = nullptr;
    // Each failure to open reports 20204, except the conversion errors and the null output pointer
    // below.
    EXPECT_EQ(nxoFileOpen("", nxoModeRead, &file), 20204);
    EXPECT_EQ(nxoFileOpen(dir.file("missing").c_str(), nxoModeRead, &file), 20204);
    // Modes 0 and 5 are refused.
    EXPECT_EQ(nxoFileOpen(dir.file("x").c_str(), 0, &file), 20204);
    EXPECT_EQ(nxoFileOpen(dir.file("x").c_str(), 5, &file), 20204);
    EXPECT_EQ(nxoFileOpen(dir.path().c_str(), nxoModeRead, &file), 20204); // a folder
    // An invalid UTF-8 byte in the name gives the conversion code 3001, not the open-failure code.
    EXPECT_EQ(nxoFileOpen((dir.path() + "/bad\xFF").c_str(), nxoModeWrite, &file), 3001);
    EXPECT_EQ(nxoFileOpen(dir.file("no/such/dir/f").c_str(), nxoModeWrite, &file), 20204);
    EXPECT_EQ(nxoFileOpen(dir.file(std::string(5000, 'l')).c_str(), nxoModeWrite, &file), 20204);
    EXPECT_EQ(nxoFileOpen(nullptr, nxoModeRead, &file), 20204);
    EXPECT_EQ(nxoFileOpen("x", nxoModeRead, nullptr), 20003);
    // None of the failed calls above may set the output.
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(nxoFileOpenW(u"", nxoModeRead, &file), 20204);
    const char16_t lone[] = {u'/', 0xD800, 0};
    EXPECT_EQ(nxoFileOpenW(lone, nxoModeWrite, &file), 3001);
    // The narrow opener returns null, not a code, for the invalid mode 7.
    EXPECT_EQ(nxoFileOpenNarrow(dir.file("x").c_str(), 7), nullptr);
}

TEST(DiskFiles, ReadWriteSeekSizeAndUtf16Twin)
{
    ScratchFolder dir;
    std::u16string wide;
    // The file is created through the UTF-16 name and later opened through the UTF-8 one, so both
    // must name the same file.
    ASSERT_EQ(nxoUtf8ToUtf16(dir.file("\xC3\xA9t\xC3\xA9.bin").c_str(), &wide), 0);
    NxoFile file = nullptr;
    ASSERT_EQ(nxoFileOpenW(wide.c_str(), nxoModeWrite, &file), 0);
    std::size_t done = 0;
    EXPECT_EQ(nxoFileWrite(file, 6, &done, "abcdef"), 0);
    EXPECT_EQ(done, 6u);
    // A null data pointer is refused even for a one-byte write.
    EXPECT_EQ(nxoFileWrite(file, 1, &done, nullptr), 20003);
    nxoFileClose(file);

    ASSERT_EQ(nxoFileOpen(dir.file("\xC3\xA9t\xC3\xA9.bin").c_str(), nxoModeRead, &file), 0);
    char buffer[8] = {};
    // Origin 1 seeks from the start and origin 0 from the current position, so 2 and then +1 leave
    // the position at 3.
    EXPECT_EQ(nxoFileSeek(file, 2, 1), 0);
    EXPECT_EQ(nxoFileSeek(file, 1, 0), 0); // relative to the current position
    std::uint32_t size = 0;
    EXPECT_EQ(nxoFileGetSize(file, &size), 0);
    EXPECT_EQ(size, 6u);
    std::int64_t position = 0;
    EXPECT_EQ(nxoFileTell(file, &position), 0);
    EXPECT_EQ(position, 3); // measuring kept the position
    // Only bytes 3 to 5 remain, so asking for 5 delivers 3 and reports the short read as 3003; the
    // zeroed buffer keeps "def" terminated.
    EXPECT_EQ(nxoFileRead(file, 5, &done, buffer), 3003);
    EXPECT_EQ(done, 3u);
    EXPECT_STREQ(buffer, "def");
    // Moving 100 back from position 3 would go before the start, so the seek is refused.
    EXPECT_EQ(nxoFileSeek(file, -100, 0), 3002);
    EXPECT_EQ(nxoFileRead(file, 1, &done, nullptr), 20003);
    nxoFileClose(file);
}

TEST(DiskFiles, PrintfHasNoFixedBufferAndUsesTheCLocale)
{
    ScratchFolder dir;
    const std::string path = dir.file("printf.txt");
    NxoFile file = nullptr;
    ASSERT_EQ(nxoFileOpen(path.c_str(), nxoModeWrite, &file), 0);
    // 5000 characters exceed any small fixed formatting buffer, so finding the whole string in the
    // file shows the output is sized to fit.
    const std::string longText(5000, 'z');
    {
        CommaLocale german;
        // While the comma locale is active, %.2f must still print a point, as the expected "0.50"
        // requires.
        EXPECT_EQ(nxoFilePrintf(file, "%s|%.2f", longText.c_str(), 0.5), 0);
    }
    nxoFileClose(file);
    EXPECT_EQ(readWholeFile(path), longText + "|0.50");
}

TEST(DiskFiles, HexLinesCarryTheColumnAcrossCalls)
{
    ScratchFolder dir;
    const std::string path = dir.file("hex.txt");
    NxoFile file = nullptr;
    ASSERT_EQ(nxoFileOpen(path.c_str(), nxoModeWrite, &file), 0);
    unsigned char bytes[40];
    for (int i = 0; i < 40; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7);
    // The first call opens a line with '%'; the second passes false as its first flag and so
    // continues that line.
    EXPECT_EQ(nxoFileWriteHex(file, 20, bytes, true, true), 0);
    EXPECT_EQ(nxoFileWriteHex(file, 20, bytes + 20, false, true), 0);
    // True as the first flag ends the open line and starts another, and false as the second leaves
    // out the '%', so this byte appears as "\n00"; bytes[0] is 0.
    EXPECT_EQ(nxoFileWriteHex(file, 1, bytes, true, false), 0);
    EXPECT_EQ(nxoFileWriteHex(file, 0, nullptr, true, false), 0); // ends the started line
    nxoFileClose(file);
    std::string expected = "%";
    for (int i = 0; i < 40; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        expected += pair;
        // A line holds 32 bytes (64 hex digits), counted across both calls, so the break falls
        // after index 31, inside the second call's data.
        if (i == 31)
            expected += "\n%";
    }
    expected += "\n00\n";
    EXPECT_EQ(readWholeFile(path), expected);
}

TEST(WholeFiles, FixedAndMovableBlocks)
{
    ScratchFolder dir;
    // The content has no trailing line end: 11 bytes in all.
    const std::string path = dir.write("whole.txt", std::string("line1\nline2", 11));
    std::size_t size = 0;
    // The returned block holds a terminator after the reported 11 bytes, which lets EXPECT_STREQ
    // read it; nxoFreePtr releases it.
    char* text = nxoLoadFile(path.c_str(), &size);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(size, 11u);
    EXPECT_STREQ(text, "line1\nline2");
    nxoFreePtr(text);
    EXPECT_EQ(nxoLoadFile(dir.file("missing").c_str(), &size), nullptr);
    EXPECT_EQ(nxoLoadFile(nullptr, &size), nullptr);

    NxoHandle handle = nullptr;
    ASSERT_EQ(nxoLoadFileToHandle(path.c_str(), &handle, &size), 0);
    // The handle's size counts the terminator: 11 bytes plus one.
    EXPECT_EQ(nxoHandleSize(handle), 12u);
    EXPECT_EQ(nxoHandleLockCount(handle), 0); // handed over unlocked
    EXPECT_STREQ(static_cast<char*>(nxoLockHandle(handle)), "line1\nline2");
    nxoFreeHandle(handle);
    // A missing file gives 20206 here but 20204 from nxoLoadFileHandle, and the handle output is
    // reset to null.
    EXPECT_EQ(nxoLoadFileToHandle(dir.file("missing").c_str(), &handle, &size), 20206);
    EXPECT_EQ(handle, nullptr);

    ASSERT_EQ(nxoLoadFileHandle(path.c_str(), &handle), 0);
    // This loader adds no terminator, so the handle holds exactly the 11 file bytes.
    EXPECT_EQ(nxoHandleSize(handle), 11u);
    nxoFreeHandle(handle);
    EXPECT_EQ(nxoLoadFileHandle(dir.file("missing").c_str(), &handle), 20204);
    EXPECT_EQ(nxoFileReadToHandle(nullptr, &handle), 20003);

    const std::string empty = dir.write("empty", "");
    text = nxoLoadFile(empty.c_str(), &size);
    // An empty file still yields a non-null block, so null from nxoLoadFile can only mean failure.
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(size, 0u);
    nxoFreePtr(text);
}

struct MemoryStream : ::testing::Test {
    // The stream works on this array in place: writes in the tests below change these bytes.
    unsigned char data[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    NxoFileSpec spec;
    NxoStream* stream = nullptr;

    // Each test opens through this helper, which wraps data in spec and then opens a stream over
    // it in the given mode.
    void open(int mode)
    {
        ASSERT_EQ(nxoMemFileFromData(data, sizeof data, &spec), 0);
        ASSERT_EQ(nxoStreamOpen(&spec, mode, &stream), 0);
    }
    void TearDown() override { nxoStreamClose(stream); }
};

TEST_F(MemoryStream, ReadingPastTheEnd)
{
    open(nxoModeRead);
    EXPECT_EQ(spec.mem.mode, nxoModeRead); // the caller's spec receives the mode
    EXPECT_EQ(nxoStreamIsDiskFile(stream), 0);
    char buffer[4] = {};
    // done starts at 99, so the checks below show that the read overwrites it.
    std::size_t done = 99;
    ASSERT_EQ(nxoStreamSeek(stream, 8, 1), 0);
    // From position 8 only two bytes remain, so asking for four gives two and the short-read code.
    EXPECT_EQ(nxoStreamRead(stream, 4, &done, buffer), 3003);
    EXPECT_EQ(done, 2u);
    EXPECT_EQ(std::string(buffer, 2), "89");
    // At the end a read delivers nothing and again reports the short-read code.
    EXPECT_EQ(nxoStreamRead(stream, 4, &done, buffer), 3003);
    EXPECT_EQ(done, 0u);
    // A stream opened for reading refuses writes with 20211.
    EXPECT_EQ(nxoStreamWrite(stream, 1, &done, "x"), 20211);
}

TEST_F(MemoryStream, WritingPastTheEndChangesNothing)
{
    open(nxoModeWriteToo);
    ASSERT_EQ(nxoStreamSeek(stream, 6, 1), 0);
    std::size_t done = 99;
    // Five bytes from position 6 would end at 11, past the 10-byte array, so the whole write is
    // refused: nothing is copied, done becomes 0 and the position stays at 6.
    EXPECT_EQ(nxoStreamWrite(stream, 5, &done, "abcde"), 3004);
    EXPECT_EQ(done, 0u);
    std::int64_t position = -1;
    EXPECT_EQ(nxoStreamTell(stream, &position), 0);
    EXPECT_EQ(position, 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 10), "0123456789");
    // Four bytes from 6 end exactly at 10 and land in data.
    EXPECT_EQ(nxoStreamWrite(stream, 4, &done, "abcd"), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 10), "012345abcd");
    char buffer[2];
    // -2 from the current position 10 lands at 8.
    EXPECT_EQ(nxoStreamSeek(stream, -2, 0), 0);
    EXPECT_EQ(nxoStreamRead(stream, 2, &done, buffer), 0); // mode 3 reads too
}

TEST_F(MemoryStream, SeeksOutsideTheDataAreRefused)
{
    open(nxoModeAppendRead);
    // Positions must stay within 0 to 10: -1 and 11 from the start are out, and 10 is allowed.
    EXPECT_EQ(nxoStreamSeek(stream, -1, 1), 3002);
    EXPECT_EQ(nxoStreamSeek(stream, 11, 1), 3002);
    EXPECT_EQ(nxoStreamSeek(stream, 10, 1), 0); // the end itself is a position
    // From the current 10, -11 would give -1, and INT64_MAX must be refused although adding it to
    // 10 exceeds the int64 range.
    EXPECT_EQ(nxoStreamSeek(stream, -11, 0), 3002);
    EXPECT_EQ(nxoStreamSeek(stream, INT64_MAX, 0), 3002);
    std::int64_t position = 0;
    EXPECT_EQ(nxoStreamTell(stream, &position), 0);
    // Refused seeks leave the position where the last accepted one put it.
    EXPECT_EQ(position, 10);
    std::size_t done = 0;
    // Appending at the end cannot grow the memory, so even one byte is refused.
    EXPECT_EQ(nxoStreamWrite(stream, 1, &done, "z"), 3004);
    std::uint32_t size = 0;
    EXPECT_EQ(nxoStreamSize(stream, &size), 0);
    EXPECT_EQ(size, 10u);
}

TEST_F(MemoryStream, WriteOnlyRefusesReads)
{
    open(nxoModeWrite);
    char buffer[1];
    std::size_t done = 0;
    // Write-only mode refuses reads with the same code that read-only mode gives for writes.
    EXPECT_EQ(nxoStreamRead(stream, 1, &done, buffer), 20211);
}

TEST(MemoryFiles, SpecsHandlesAndNames)
{
    NxoFileSpec spec;
    const unsigned char magicLE[] = {0x53, 0xE4, 0xDC, 0xFB};
    // The spec is zeroed and only its first four bytes are set, and those bytes alone make
    // nxoFileSpecIsMemFile true.
    std::memset(&spec, 0, sizeof spec);
    std::memcpy(&spec, magicLE, 4);
    EXPECT_TRUE(nxoFileSpecIsMemFile(&spec));
    // Initialising sets the name to "MemFile" and the mode to 3, the mode that also reads.
    nxoMemFileInit(&spec.mem);
    EXPECT_STREQ(nxoFileSpecName(&spec), "MemFile");
    EXPECT_EQ(spec.mem.mode, 3);
    EXPECT_EQ(nxoFileSpecIsPath(&spec), 0);
    EXPECT_EQ(nxoFileSpecIsPath(nullptr), 0);

    NxoHandle handle = nxoAllocHandle(4);
    // The handle is filled under a lock and unlocked again, so the stream starts with a lock count
    // of zero.
    std::memcpy(nxoLockHandle(handle), "wxyz", 4);
    nxoUnlockHandle(handle);
    ASSERT_EQ(nxoMemFileFromHandle(handle, &spec), 0);
    NxoStream* stream = nullptr;
    ASSERT_EQ(nxoStreamOpen(&spec, nxoModeRead, &stream), 0);
    char buffer[4];
    // A null done pointer is allowed when the caller needs no count.
    EXPECT_EQ(nxoStreamRead(stream, 4, nullptr, buffer), 0);
    EXPECT_EQ(std::string(buffer, 4), "wxyz");
    EXPECT_EQ(nxoHandleLockCount(handle), 0); // unlocked after the copy
    nxoStreamClose(stream);

    NxoFileSpec copy;
    nxoFileSpecCopy(&spec, &copy);
    char name[8];
    EXPECT_EQ(nxoFileSpecCopyName(&copy, name, sizeof name), 0);
    EXPECT_STREQ(name, "MemFile");
    // "MemFile" needs 8 bytes with its terminator, so 7 is refused.
    EXPECT_EQ(nxoFileSpecCopyName(&copy, name, 7), 20003);

    ASSERT_EQ(nxoFileSpecFromPath(&spec, "dir/chart.txt"), 0);
    EXPECT_EQ(nxoFileSpecIsPath(&spec), 1);
    EXPECT_STREQ(nxoFileSpecName(&spec), "chart.txt");
    // A 1024-character path is refused with 20003.
    EXPECT_EQ(nxoFileSpecFromPath(&spec, std::string(1024, 'a').c_str()), 20003);
    // Mode 9 is refused, and the stream output is reset to null although it still held the closed
    // stream's pointer.
    EXPECT_EQ(nxoStreamOpen(&spec, 9, &stream), 20204);
    EXPECT_EQ(stream, nullptr);
    // The handle is freed only after the stream over it has been closed.
    nxoFreeHandle(handle);
}

TEST(MemoryFiles, Utf16TwinSpecs)
{
    ScratchFolder dir;
    NxoFileSpecW spec;
    std::u16string path;
    ASSERT_EQ(nxoUtf8ToUtf16(dir.file("tw\xC3\xAFn.txt").c_str(), &path), 0);
    // The spec built from the UTF-16 path opens the file whose UTF-8 name is read back below.
    ASSERT_EQ(nxoFileSpecFromPathW(&spec, path.c_str()), 0);
    NxoStream* stream = nullptr;
    ASSERT_EQ(nxoStreamOpenW(&spec, nxoModeWrite, &stream), 0);
    EXPECT_EQ(nxoStreamIsDiskFile(stream), 1);
    EXPECT_EQ(nxoStreamWrite(stream, 3, nullptr, "abc"), 0);
    nxoStreamClose(stream);
    EXPECT_EQ(readWholeFile(dir.file("tw\xC3\xAFn.txt")), "abc");

    char data[3] = {'x', 'y', 'z'};
    ASSERT_EQ(nxoMemFileFromDataW(data, sizeof data, &spec), 0);
    EXPECT_TRUE(nxoFileSpecIsMemFileW(&spec));
    // The UTF-16 memory spec carries its name as UTF-16.
    EXPECT_EQ(std::u16string(spec.mem.name), u"MemFile");
    ASSERT_EQ(nxoStreamOpenW(&spec, nxoModeRead, &stream), 0);
    EXPECT_EQ(spec.mem.mode, nxoModeRead);
    char buffer[3];
    EXPECT_EQ(nxoStreamRead(stream, 3, nullptr, buffer), 0);
    EXPECT_EQ(std::string(buffer, 3), "xyz");
    nxoStreamClose(stream);
    EXPECT_EQ(nxoFileSpecFromPathW(&spec, std::u16string(1024, u'a').c_str()), 20003);
}

TEST(MemoryFiles, WriteSpecToFile)
{
    ScratchFolder dir;
    const std::string big(70000, 'q'); // more than two copy pieces
    const std::string source = dir.write("source.bin", big);
    NxoFileSpec spec;
    ASSERT_EQ(nxoFileSpecFromPath(&spec, source.c_str()), 0);
    NxoFile out = nullptr;
    ASSERT_EQ(nxoFileOpen(dir.file("copy.bin").c_str(), nxoModeWrite, &out), 0);
    // Each call appends the spec's content at the output's current position, disk content first
    // and memory second, as the expected text shows.
    EXPECT_EQ(nxoFileSpecWriteTo(&spec, out), 0);
    char data[] = "mem";
    ASSERT_EQ(nxoMemFileFromData(data, 3, &spec), 0);
    EXPECT_EQ(nxoFileSpecWriteTo(&spec, out), 0);
    nxoFileClose(out);
    EXPECT_EQ(readWholeFile(dir.file("copy.bin")), big + "mem");
    EXPECT_EQ(nxoFileSpecWriteTo(nullptr, out), 20003);
    // Building a spec does not check that the file exists; the failure appears only when its
    // content is read.
    ASSERT_EQ(nxoFileSpecFromPath(&spec, dir.file("missing").c_str()), 0);
    ASSERT_EQ(nxoFileOpen(dir.file("copy2.bin").c_str(), nxoModeWrite, &out), 0);
    EXPECT_EQ(nxoFileSpecWriteTo(&spec, out), 20204);
    nxoFileClose(out);
}

} // namespace
