/*
 * Checks that an hbase::LockFile held in a process shuts out a second holder there. A move hands
 * the hold over without dropping it, and a release lets the waiting one in. A path that is a
 * symbolic link is refused with ELOOP, and nothing is made where the link leads.
 */
#include "base/lock_file.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>

namespace {

TEST(LockFile, TwoHoldersExcludeEachOtherInOneProcess)
{
    const std::string path = scratchFolder() + "/state.lock";
    hbase::LockFile first;
    ASSERT_EQ(first.acquire(path), 0);
    EXPECT_TRUE(first.locked());
    hbase::LockFile second;
    EXPECT_EQ(second.acquire(path, hbase::LockFile::Wait::DontWait), EWOULDBLOCK);
    EXPECT_FALSE(second.locked());
    EXPECT_GE(second.fd(), 0); // open, so that what the holder wrote can be read
    // The moved-to object still holds the lock, so the retry below is still refused.
    hbase::LockFile moved = std::move(first);
    EXPECT_EQ(second.acquire(path, hbase::LockFile::Wait::DontWait), EWOULDBLOCK);
    moved.release();
    EXPECT_EQ(second.acquire(path, hbase::LockFile::Wait::DontWait), 0);
}

TEST(LockFile, NeverFollowsASymbolicLink)
{
    const std::string folder = scratchFolder();
    ASSERT_EQ(::symlink((folder + "/elsewhere").c_str(), (folder + "/link.lock").c_str()), 0);
    hbase::LockFile lock;
    EXPECT_EQ(lock.acquire(folder + "/link.lock"), ELOOP);
    EXPECT_EQ(lock.fd(), -1);
    EXPECT_NE(::access((folder + "/elsewhere").c_str(), F_OK), 0);
}

} // namespace
