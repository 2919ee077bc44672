/*
 * Tests makeFolders, which makes each missing level of a path with the given mode. It returns 0 on
 * success, including when all levels already exist, and an errno value otherwise.
 */
#include "base/folders.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <fstream>

namespace {

TEST(Folders, CreatesEveryMissingPartWithTheMode)
{
    const std::string base = scratchFolder();
    const std::string deep = base + "/a/b/c";
    // A trailing slash is accepted.
    ASSERT_EQ(hbase::makeFolders(deep + "/", 0700), 0);
    for (const std::string& folder : {base + "/a", base + "/a/b", deep}) {
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0) << folder;
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        // & 0777 drops the file-type bits from st_mode.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
    EXPECT_EQ(hbase::makeFolders(deep, 0700), 0); // existing folders are fine
}

TEST(Folders, AFileInThePathIsNotAFolder)
{
    const std::string base = scratchFolder();
    std::ofstream(base + "/file") << "x";
    // A file at the path itself, or as one of its parents, gives ENOTDIR. An empty path gives
    // ENOENT.
    EXPECT_EQ(hbase::makeFolders(base + "/file", 0700), ENOTDIR);
    EXPECT_EQ(hbase::makeFolders(base + "/file/below", 0700), ENOTDIR);
    EXPECT_EQ(hbase::makeFolders("", 0700), ENOENT);
}

} // namespace
