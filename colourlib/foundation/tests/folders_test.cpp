/*
 * Exercises the file and folder layer through its C-style functions against real scratch folders.
 * It covers deleting, copying, moving and sizing files, probing writability, and creating and
 * pruning folder chains. It also covers deriving paths as plain strings, splitting and
 * incrementing numbered names, listing folders into fixed-slot blocks or through an open list, and
 * making temporary files. Each test makes its own ScratchFolder and writes fixtures into it with
 * write(). Calls return 0 on success and a negated errno such as -ENOENT for a missing path.
 * Checks that need a folder the process cannot write to get it from unwritableFolder and are
 * skipped when it returns an empty string.
 */
#include "foundation/NxoFileOps.h"
#include "foundation/NxoFolderList.h"
#include "foundation/NxoFolders.h"
#include "foundation/NxoMemory.h"
#include "foundation/NxoNumberedNames.h"
#include "foundation/NxoPath.h"
#include "foundation/NxoTempFile.h"
#include "scratch_folder_testutil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// A folder this process cannot create files in: a read-only folder, or for
// root (who ignores permission bits) the kernel's /sys.
std::string unwritableFolder(const ScratchFolder& dir)
{
    // Ordinary users get a subfolder made with mode 0555, which can be listed but not written to.
    if (geteuid() != 0) {
        const std::string folder = dir.file("readonly");
        mkdir(folder.c_str(), 0555);
        return folder;
    }
    // For root, /sys is probed. If a folder can be made there after all, it is removed again and
    // the empty result tells callers to skip their unwritable-folder checks.
    const std::string probe = "/sys/nxo-probe";
    if (mkdir(probe.c_str(), 0700) == 0) {
        rmdir(probe.c_str());
        return std::string();
    }
    return "/sys";
}

TEST(FileOps, DeleteExistsAndErrors)
{
    ScratchFolder dir;
    const std::string file = dir.write("ro.txt", "x");
    // A second delete of the same path below reports the missing file as a negated errno. Null and
    // empty paths make nxoFileExists report plain absence with 0.
    chmod(file.c_str(), 0444);
    EXPECT_EQ(nxoFileExists(file.c_str()), 1);
    EXPECT_EQ(nxoDeleteFile(file.c_str()), 0); // read-only files are deleted too
    EXPECT_EQ(nxoFileExists(file.c_str()), 0);
    EXPECT_EQ(nxoDeleteFile(file.c_str()), -ENOENT);
    EXPECT_EQ(nxoDeleteFile(nullptr), 20003);
    EXPECT_EQ(nxoFileExists(""), 0);
    EXPECT_EQ(nxoFileExists(nullptr), 0);
}

TEST(FileOps, CopyNeverOverwrites)
{
    ScratchFolder dir;
    const std::string a = dir.write("a.txt", "alpha");
    const std::string b = dir.write("b.txt", "beta");
    // Copying onto an existing file fails and, as the next check shows, leaves the target's
    // content untouched.
    EXPECT_EQ(nxoCopyFile(a.c_str(), b.c_str()), 21201);
    EXPECT_EQ(readWholeFile(b), "beta");
    EXPECT_EQ(nxoCopyFile(a.c_str(), dir.file("c.txt").c_str()), 0);
    EXPECT_EQ(readWholeFile(dir.file("c.txt")), "alpha");
    // A missing source gives the same code as an existing target, and no target file is left
    // behind.
    EXPECT_EQ(nxoCopyFile(dir.file("missing").c_str(), dir.file("d.txt").c_str()), 21201);
    EXPECT_EQ(nxoFileExists(dir.file("d.txt").c_str()), 0);
    const std::string locked = unwritableFolder(dir);
    if (!locked.empty()) {
        // Inside the unwritable folder the copy fails with a code different from the source and
        // target conflicts above.
        EXPECT_EQ(nxoCopyFile(a.c_str(), (locked + "/c.txt").c_str()), 21205);
    }
}

TEST(FileOps, MoveReplacesAndCrossesFileSystems)
{
    ScratchFolder dir;
    const std::string a = dir.write("a.txt", "alpha");
    const std::string b = dir.write("b.txt", "beta");
    // Unlike copy, move replaces an existing target. The source path is gone afterwards, so moving
    // it again reports -ENOENT.
    EXPECT_EQ(nxoMoveFile(a.c_str(), b.c_str()), 0);
    EXPECT_EQ(readWholeFile(b), "alpha");
    EXPECT_EQ(nxoFileExists(a.c_str()), 0);
    EXPECT_EQ(nxoMoveFile(a.c_str(), b.c_str()), -ENOENT);

    // /dev/shm is a tmpfs on Linux; moving there from the test folder crosses file systems.
    struct stat here, shm;
    // Different st_dev values for the scratch folder and /dev/shm mean they sit on different file
    // systems. The rest is skipped when either stat fails or both share one device.
    if (stat("/dev/shm", &shm) != 0 || stat(dir.path().c_str(), &here) != 0 || here.st_dev == shm.st_dev)
        GTEST_SKIP() << "no second file system to move across";
    // A folder of the test's own there, removed with all it holds; where none
    // can be made (a /dev/shm that only root may write, say) nothing can move there.
    std::string made = "/dev/shm/nxo-move-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, which is why the string's own buffer is passed.
    // Afterwards made holds the real folder name.
    if (mkdtemp(made.data()) == nullptr)
        GTEST_SKIP() << "cannot write to the second file system /dev/shm: " << std::strerror(errno);
    // The destructor clears the folder even when an ASSERT below leaves the test early. The
    // error_code overload of remove_all keeps failures from throwing.
    struct RemovedAtEnd {
        std::string folder;
        ~RemovedAtEnd()
        {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } removed{made};
    const std::string target = made + "/moved.txt";
    // A distinctive mode is set before the move, so the check after it shows that the permission
    // bits survive the crossing.
    chmod(b.c_str(), 0640);
    ASSERT_EQ(nxoMoveFile(b.c_str(), target.c_str()), 0);
    EXPECT_EQ(readWholeFile(target), "alpha");
    EXPECT_EQ(nxoFileExists(b.c_str()), 0);
    struct stat moved;
    ASSERT_EQ(stat(target.c_str(), &moved), 0);
    EXPECT_EQ(moved.st_mode & 0777, 0640u);
    // And back over an existing file.
    dir.write("c.txt", "old");
    // The move back targets an existing file, so replacing must also work across file systems.
    EXPECT_EQ(nxoMoveFile(target.c_str(), dir.file("c.txt").c_str()), 0);
    EXPECT_EQ(readWholeFile(dir.file("c.txt")), "alpha");
    EXPECT_EQ(nxoFileExists(target.c_str()), 0);
}

TEST(FileOps, SizesEmptyFilesAndWritability)
{
    ScratchFolder dir;
    // Starting at 99 lets the next check prove the size was actually written.
    std::uint32_t size = 99;
    EXPECT_EQ(nxoGetFileSize(dir.write("five", "12345").c_str(), &size), 0);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(nxoGetFileSize(dir.file("missing").c_str(), &size), -ENOENT);

    // An existing file is truncated to zero length rather than refused. A path whose folders are
    // missing gives a nonzero code instead.
    EXPECT_EQ(nxoCreateEmptyFile(dir.write("full", "content").c_str()), 0);
    EXPECT_EQ(readWholeFile(dir.file("full")), "");
    EXPECT_EQ(nxoCreateEmptyFile(dir.file("no/such/folder/f").c_str()), 20204);

    // The probe path does not exist beforehand. For an existing file the call also reports 1 and
    // keeps the file in place.
    EXPECT_EQ(nxoCanWriteFile(dir.file("probe").c_str()), 1);
    EXPECT_EQ(nxoFileExists(dir.file("probe").c_str()), 0); // made by the test, deleted again
    EXPECT_EQ(nxoCanWriteFile(dir.file("full").c_str()), 1);
    EXPECT_EQ(nxoFileExists(dir.file("full").c_str()), 1);
    EXPECT_EQ(nxoCanWriteFile(nullptr), 0);
    const std::string locked = unwritableFolder(dir);
    if (!locked.empty()) {
        EXPECT_EQ(nxoCanWriteFile((locked + "/probe").c_str()), 0);
        EXPECT_EQ(nxoCreateEmptyFile((locked + "/probe").c_str()), 20204);
    }
}

TEST(Folders, CreateChainsWithoutEndlessRecursion)
{
    ScratchFolder dir;
    const std::string deep = dir.file("a/b/c/d");
    // Four missing levels are created in one call.
    EXPECT_EQ(nxoCreateFolders(deep.c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    EXPECT_EQ(nxoCreateFolders((deep + "/").c_str()), 0); // exists already
    EXPECT_EQ(nxoCreateFolders(""), -1);
    // A name without a separator that cannot be made ends at once.
    EXPECT_EQ(nxoCreateFolders(std::string(300, 'n').c_str()), -1);
    // A 5000-character name must also return -1; the test passes only if the call ends at all.
    EXPECT_EQ(nxoCreateFolders(std::string(5000, 'n').c_str()), -1);
    // Below a file: cannot be made.
    dir.write("file", "");
    // Here a path component is an existing regular file, so nothing below it can be made.
    EXPECT_EQ(nxoCreateFolders(dir.file("file/sub/x").c_str()), -1);
    const std::string locked = unwritableFolder(dir);
    if (!locked.empty()) {
        EXPECT_EQ(nxoCreateFolders((locked + "/x/y").c_str()), -1);
    }

    // Starting from the folder of the given file path, which need not exist, empty folders are
    // removed upward. The second argument is kept, so d, c and b go while a remains.
    EXPECT_EQ(nxoRemoveEmptyFolders((deep + "/gone.txt").c_str(), dir.file("a").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("a/b")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("a")));
}

TEST(Folders, PathDerivationTable)
{
    // Containment ignores letter case here. A shared prefix without a separator does not count, a
    // folder is not inside itself, and an empty folder contains nothing.
    EXPECT_EQ(nxoIsInFolder("/Data/a.icc", "/data"), 1);
    EXPECT_EQ(nxoIsInFolder("/Database/a.icc", "/Data"), 0);
    EXPECT_EQ(nxoIsInFolder("/Data", "/Data"), 0);
    EXPECT_EQ(nxoIsInFolder("/Data/x", ""), 0);

    char out[32];
    // Joining onto the root adds no second separator.
    EXPECT_EQ(nxoJoinPath(out, sizeof out, "/", "a.txt"), 0);
    EXPECT_STREQ(out, "/a.txt");
    EXPECT_EQ(nxoJoinPath(out, sizeof out, "/x", "a.txt"), 0);
    EXPECT_STREQ(out, "/x/a.txt");
    // "/x/a.txt" needs 9 bytes with its terminator, one more than 8, so the join is refused.
    EXPECT_EQ(nxoJoinPath(out, 8, "/x", "a.txt"), 20003);
    EXPECT_EQ(nxoJoinPath(out, sizeof out, nullptr, "a"), 20003);

    // The folder keeps its trailing separator; a bare file name yields an empty folder.
    EXPECT_EQ(nxoFolderOfPath("/x/y/a.txt", out, sizeof out), 0);
    EXPECT_STREQ(out, "/x/y/");
    EXPECT_EQ(nxoFolderOfPath("a.txt", out, sizeof out), 0);
    EXPECT_STREQ(out, "");

    // Trace: "." is dropped, the double slash collapses, ".." cancels b, and the trailing slash
    // goes, leaving /a/c.
    EXPECT_EQ(nxoFullPath("/a/./b//../c/", out, sizeof out), 0);
    EXPECT_STREQ(out, "/a/c");

    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    char rel[4096];
    // Paths under the current directory lose that directory and its separator. Paths elsewhere
    // come back unchanged.
    EXPECT_STREQ(nxoRelativeToCurrentDir((std::string(cwd) + "/x.icc").c_str(), rel, sizeof rel), "x.icc");
    EXPECT_STREQ(nxoRelativeToCurrentDir("/elsewhere/x.icc", rel, sizeof rel), "/elsewhere/x.icc");

    EXPECT_STREQ(nxoFindReservedNameChar("a;b/c"), "/c"); // "/" is tried before ";"
    // Without a "/", the ";" at index 1 comes before the later quote, so the result starts there.
    EXPECT_STREQ(nxoFindReservedNameChar("a;b\"c"), ";b\"c");
    EXPECT_EQ(nxoFindReservedNameChar("plain"), nullptr);
}

TEST(Folders, MirrorFolder)
{
    ScratchFolder dir;
    char out[1024];
    const std::string base = dir.file("src");
    const std::string target = dir.file("dst");
    // The source file's folder relative to base, x/y, is recreated under the target. out receives
    // that folder without a trailing separator.
    EXPECT_EQ(nxoMirrorFolder((base + "/x/y/f.icc").c_str(), base.c_str(), out, sizeof out, target.c_str()), 0);
    EXPECT_EQ(std::string(out), target + "/x/y");
    EXPECT_TRUE(std::filesystem::is_directory(target + "/x/y"));
    // srcother begins with the text of base but is not inside it, and base is not inside itself,
    // so both calls are refused.
    EXPECT_EQ(nxoMirrorFolder((dir.file("srcother/f.icc")).c_str(), base.c_str(), out, sizeof out, target.c_str()),
              20003);
    EXPECT_EQ(nxoMirrorFolder(base.c_str(), base.c_str(), out, sizeof out, target.c_str()), 20003);
    dir.write("blocker", "");
    // With a regular file as the target, the mirrored folders cannot be created and a different
    // code comes back.
    EXPECT_EQ(nxoMirrorFolder((base + "/x/f.icc").c_str(), base.c_str(), out, sizeof out, dir.file("blocker").c_str()),
              20001);
}

TEST(NumberedNames, SplitAndNextTable)
{
    struct Split {
        const char* name;
        const char* base;
        int number;
    };
    // Per this table, Chart12 and Chart 150 stay whole, while a blank-separated 7 or 007 and a
    // bare 42 are split off as decimal numbers. A name without a split number reports 1.
    const Split splits[] = {
        {"Chart12", "Chart12", 1},
        {"Chart 150", "Chart 150", 1},
        {"Chart 7", "Chart", 7},
        {"42", "", 42},
        {"Chart", "Chart", 1},
        {"Chart 007", "Chart", 7},
        {"", "", 1},
    };
    for (const Split& c : splits) {
        char base[32];
        int number = 0;
        ASSERT_EQ(nxoSplitTrailingNumber(c.name, base, sizeof base, &number), 0) << c.name;
        EXPECT_STREQ(base, c.base) << c.name;
        EXPECT_EQ(number, c.number) << c.name;
    }
    struct Next {
        const char* path;
        const char* next;
    };
    // The folder and extension are kept and the stem is numbered. An unnumbered stem gets " 2", a
    // split number is incremented (99 becomes 100), and a dot inside a folder name is not taken
    // for an extension.
    const Next nexts[] = {
        {"/d/Chart.txt", "/d/Chart 2.txt"},   {"/d/Chart 2.txt", "/d/Chart 3.txt"}, {"99.txt", "100.txt"},
        {"Chart 100.txt", "Chart 100 2.txt"}, {"/d.x/noext", "/d.x/noext 2"},
    };
    for (const Next& c : nexts) {
        char next[64];
        ASSERT_EQ(nxoNextNumberedName(c.path, next, sizeof next), 0) << c.path;
        EXPECT_STREQ(next, c.next);
    }
    char small[4];
    // A 4-byte buffer cannot hold "Chart 2.txt".
    EXPECT_EQ(nxoNextNumberedName("Chart.txt", small, sizeof small), 20003);
}

// Two visible files, one dot-file and a subfolder holding one file; the count and listing tables
// below depend on exactly this set.
struct Listing : ::testing::Test {
    ScratchFolder dir;
    void SetUp() override
    {
        dir.write("one.txt", "1");
        dir.write("two.txt", "2");
        dir.write(".hidden", "h");
        mkdir(dir.file("sub").c_str(), 0700);
        dir.write("sub/inner.txt", "i");
    }
    // Entries are NUL-terminated full paths packed at a stride of nxoListingSlot bytes in one
    // block that the caller frees with nxoFreePtr. Cutting off the folder prefix and its separator
    // gives relative names.
    std::set<std::string> list(std::uint16_t flags)
    {
        std::size_t count = 0;
        char* block = nullptr;
        EXPECT_EQ(nxoListFolder(dir.path().c_str(), &count, &block, flags), 0);
        std::set<std::string> names;
        for (std::size_t i = 0; i < count; ++i)
            names.insert(std::string(block + i * nxoListingSlot).substr(dir.path().size() + 1));
        nxoFreePtr(block);
        return names;
    }
};

TEST_F(Listing, CountFlagsTable)
{
    // Flag 0 counts the two visible files, bits 1, 2 and 4 each add one entry, and 7 adds all
    // three for five in total.
    const std::pair<std::uint16_t, std::size_t> cases[] = {{0, 2}, {4, 3}, {2, 3}, {1, 3}, {7, 5}};
    for (const auto& c : cases) {
        std::size_t count = 0;
        EXPECT_EQ(nxoCountFolder(dir.path().c_str(), &count, c.first), 0);
        EXPECT_EQ(count, c.second) << "flags " << c.first;
    }
    std::size_t count = 0;
    // A missing folder gives -ENOENT, and a null folder gives a code of its own.
    EXPECT_EQ(nxoCountFolder(dir.file("missing").c_str(), &count, 0), -ENOENT);
    EXPECT_EQ(nxoCountFolder(nullptr, &count, 0), 20003);
}

TEST_F(Listing, ListsFullPathsWithTheFlags)
{
    EXPECT_EQ(list(0), (std::set<std::string>{"one.txt", "two.txt"}));
    EXPECT_EQ(list(7), (std::set<std::string>{"one.txt", "two.txt", ".hidden", "sub", "sub/inner.txt"}));
    // Flag 1 reaches the file inside sub without listing sub itself.
    EXPECT_EQ(list(1), (std::set<std::string>{"one.txt", "two.txt", "sub/inner.txt"}));
    std::size_t count = 0;
    char* block = nullptr;
    ASSERT_EQ(nxoListFolderFlat(dir.path().c_str(), &count, &block), 0);
    EXPECT_EQ(count, 4u);
    nxoFreePtr(block);
    // A null count pointer is rejected.
    EXPECT_EQ(nxoListFolder(dir.path().c_str(), nullptr, &block, 0), 20003);
}

TEST_F(Listing, SubFolderFollowsItsOwnPosition)
{
    std::size_t count = 0;
    char* block = nullptr;
    // With flags 3 both sub and its file appear. The file's entry directly follows its folder's
    // entry rather than being listed elsewhere.
    ASSERT_EQ(nxoListFolder(dir.path().c_str(), &count, &block, 3), 0);
    std::vector<std::string> order;
    for (std::size_t i = 0; i < count; ++i)
        order.push_back(block + i * nxoListingSlot);
    nxoFreePtr(block);
    const auto sub = std::find(order.begin(), order.end(), dir.file("sub"));
    ASSERT_NE(sub, order.end());
    ASSERT_NE(sub + 1, order.end());
    EXPECT_EQ(*(sub + 1), dir.file("sub/inner.txt"));
}

TEST_F(Listing, PathsTooLongForASlotAreAnError)
{
    std::string deep = dir.path();
    // Folders with 200-character names are nested until the path passes 1100 characters, so the
    // deepest paths are too long for a listing slot.
    while (deep.size() < 1100) {
        deep += "/" + std::string(200, 'd');
        mkdir(deep.c_str(), 0700);
    }
    std::size_t count = 0;
    char* block = nullptr;
    // The whole listing fails and nothing is handed back: block stays null and count zero.
    EXPECT_EQ(nxoListFolder(dir.path().c_str(), &count, &block, 3), 20003);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(count, 0u);
}

TEST_F(Listing, EntriesAttributesAndEndOfListing)
{
    NxoFolderList* list = nullptr;
    ASSERT_EQ(nxoOpenFolderList(dir.path().c_str(), &list), 0);
    EXPECT_EQ(nxoCountFolderEntries(list), 4u);
    std::set<std::string> seen;
    char path[1024];
    std::uint32_t attributes = 0;
    NxoErr err;
    // Reading goes on until a nonzero status. Attributes are compared exactly: the folder carries
    // only the folder bit, the dot-file only the hidden bit, and a plain file none.
    while ((err = nxoNextFolderEntryWithAttributes(list, path, sizeof path, &attributes)) == 0) {
        const std::string name = std::string(path).substr(dir.path().size() + 1);
        seen.insert(name);
        if (name == "sub") {
            EXPECT_EQ(attributes, nxoAttributeFolder);
        }
        if (name == ".hidden") {
            EXPECT_EQ(attributes, nxoAttributeHidden);
        }
        if (name == "one.txt") {
            EXPECT_EQ(attributes, 0u);
        }
    }
    EXPECT_EQ(err, nxoEndOfListing);
    EXPECT_EQ(seen.size(), 4u); // the count started the listing over
    // Once the end is reached, further reads keep returning nxoEndOfListing.
    EXPECT_EQ(nxoNextFolderEntry(list, path, sizeof path), nxoEndOfListing);
    nxoCloseFolderList(list);

    ASSERT_EQ(nxoOpenFolderList(dir.path().c_str(), &list), 0);
    char tiny[4];
    // A 4-byte buffer cannot hold a full path, so the read fails instead of returning a cut path.
    EXPECT_EQ(nxoNextFolderEntry(list, tiny, sizeof tiny), 20003);
    nxoCloseFolderList(list);
    // A failed open also resets the out-pointer to null.
    EXPECT_EQ(nxoOpenFolderList(dir.file("missing").c_str(), &list), -ENOENT);
    EXPECT_EQ(list, nullptr);
}

TEST(TempFiles, MadeSafelyAndDeletedWithTheirHolder)
{
    char name[1024];
    // The temp name is created as a file, so it is already taken when returned. Its file name
    // starts with "nxo".
    ASSERT_EQ(nxoMakeTempFileName(name, sizeof name), 0);
    EXPECT_EQ(std::strncmp(nxoPathFileName(name), "nxo", 3), 0);
    EXPECT_EQ(nxoFileExists(name), 1);
    nxoDeleteFile(name);
    char small[8];
    // An 8-byte buffer is too small for the name, and the refusal code differs from those of the
    // other calls.
    EXPECT_EQ(nxoMakeTempFileName(small, sizeof small), 3005);

    char16_t wide[1024];
    ASSERT_EQ(nxoMakeTempFileNameW(wide, 1024), 0);
    // The wide variant also yields an absolute path.
    EXPECT_EQ(wide[0], u'/');

    char folder[256];
    ASSERT_EQ(nxoGetTempFolder(folder, sizeof folder), 0);
    // The trailing separator lets a file name be appended directly.
    EXPECT_EQ(folder[std::strlen(folder) - 1], '/');

    std::string kept;
    {
        // Calling create again deletes the file from the previous call, and leaving the scope
        // deletes the last one.
        NxoTempFileSpec temp;
        ASSERT_EQ(temp.create(), 0);
        const std::string first = temp.path();
        ASSERT_EQ(temp.create(), 0);
        EXPECT_EQ(nxoFileExists(first.c_str()), 0); // the first one was deleted
        kept = temp.path();
        EXPECT_EQ(nxoFileExists(kept.c_str()), 1);
    }
    EXPECT_EQ(nxoFileExists(kept.c_str()), 0);
}

} // namespace
