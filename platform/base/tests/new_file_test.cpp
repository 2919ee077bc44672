/*
 * Tests hbase::createFileWith, which makes a file at a name only when nothing is there and fills
 * it through a writer callback given the descriptor. Small helpers read a file's text, list a
 * folder's names sorted, and read its permission bits. Each test works in its own scratch folder
 * and checks that folder's names at the end, so a leftover temporary or partial file fails it. The
 * cases cover how the mode is chosen, refusal of any existing entry, links and folders included,
 * and clean-up with an error code after a failed write.
 */
#include "base/atomic_file.h"
#include "base/new_file.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

std::string contentOf(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

mode_t modeOf(const std::string& path)
{
    struct stat info {};
    ::lstat(path.c_str(), &info);
    // Keeps the permission, setuid, setgid and sticky bits only; lstat reports a link itself, not
    // its target.
    return info.st_mode & 07777;
}

std::function<bool(int)> writing(const std::string& bytes)
{
    // Captures the bytes by value so the callback outlives the caller's string; writeAll's result
    // becomes the callback's answer.
    return [bytes](int fd) { return hbase::writeAll(fd, bytes.data(), bytes.size()); };
}

TEST(NewFile, MakesTheFileWholeWithTheCallersModeElseUnderTheUmask)
{
    const std::string folder = scratchFolder();
    // Without an explicit mode the file is made under this umask, and the masked check below
    // expects 0640; the given 0604 must come through unmasked.
    const mode_t saved = ::umask(027);
    // Holds a NUL, so the content must be written and compared by length, not as a C string.
    const std::string bytes("a\0b\n", 4);
    EXPECT_EQ(hbase::createFileWith(folder + "/given", writing(bytes), mode_t(0604)), 0);
    EXPECT_EQ(hbase::createFileWith(folder + "/masked", writing(bytes)), 0);
    ::umask(saved);
    EXPECT_EQ(contentOf(folder + "/given"), bytes);
    EXPECT_EQ(modeOf(folder + "/given"), mode_t(0604));
    EXPECT_EQ(contentOf(folder + "/masked"), bytes);
    EXPECT_EQ(modeOf(folder + "/masked"), mode_t(0640));
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"given", "masked"}));
}

TEST(NewFile, WhatIsAtTheNameAlreadyStaysAsItIs)
{
    const std::string folder = scratchFolder();
    const std::string existing = folder + "/existing";
    ASSERT_EQ(hbase::replaceFile(existing, "kept"), 0);
    ASSERT_EQ(::chmod(existing.c_str(), 0600), 0);
    ASSERT_EQ(::symlink("missing", (folder + "/dangling").c_str()), 0);
    ASSERT_EQ(::symlink("existing", (folder + "/link").c_str()), 0);
    ASSERT_EQ(::mkdir((folder + "/folder").c_str(), 0700), 0);
    // Each name already holds an entry: a regular file, a link to nothing, a link to that file and
    // a folder. Every one must give EEXIST before the writer runs, so a dangling link is not
    // followed to make its target.
    for (const char* name : {"existing", "dangling", "link", "folder"}) {
        SCOPED_TRACE(name);
        bool written = false;
        EXPECT_EQ(hbase::createFileWith(
                      folder + "/" + name, [&](int) { return written = true; }, mode_t(0644)),
                  EEXIST);
        EXPECT_FALSE(written);
    }
    EXPECT_EQ(contentOf(existing), "kept");
    EXPECT_EQ(modeOf(existing), mode_t(0600));
    // No temporary name is left behind, and the folder received nothing inside it.
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"dangling", "existing", "folder", "link"}));
    EXPECT_EQ(namesIn(folder + "/folder"), std::vector<std::string>{});
}

TEST(NewFile, AFailedWriteLeavesNothingAndGivesItsReason)
{
    const std::string folder = scratchFolder();
    const struct {
        const char* failure;
        int errnoSet;
        int expected;
    } cases[] = {
        {"a full disk after some bytes", ENOSPC, ENOSPC},
        {"a failure that sets no errno", 0, EIO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        // The writer writes part of the data and then fails with the case's errno; an errno of 0
        // must come back as EIO, so the caller still gets a nonzero reason.
        const int error = hbase::createFileWith(folder + "/new", [&](int fd) {
            hbase::writeAll(fd, "part", 4);
            errno = c.errnoSet;
            return false;
        });
        EXPECT_EQ(error, c.expected);
        // The partly written file must be gone.
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{});
    }
    // A name in a folder that is not there.
    EXPECT_EQ(hbase::createFileWith(folder + "/none/new", writing("x")), ENOENT);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{});
}

} // namespace
