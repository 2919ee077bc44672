#include "foundation/NxoMemory.h"
#include "foundation/NxoResult.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

TEST(ResultCodes, LastOSErrorMapsErrno)
{
    struct Case {
        bool ok;
        int err;
        NxoErr expected;
    };
    const Case cases[] = {
        {true, ENOENT, 0},        // success wins over a stale errno
        {false, 0, 21001},        // failure without a number
        {false, ENOENT, -ENOENT}, // -2
        {false, 32766, -32766},   {false, 32767, 21001}, {false, 40000, 21001},
    };
    for (const Case& c : cases) {
        errno = c.err;
        EXPECT_EQ(nxoLastOSError(c.ok), c.expected) << "errno " << c.err;
    }
}

TEST(ResultCodes, CoarseOSErrorMapping)
{
    EXPECT_EQ(nxoOSErrorToCode(0), 0);
    EXPECT_EQ(nxoOSErrorToCode(EACCES), nxoErrAccessDenied);
    EXPECT_EQ(nxoOSErrorToCode(EPERM), nxoErrAccessDenied);
    EXPECT_EQ(nxoOSErrorToCode(ENOENT), nxoErrOSFailed);
    errno = EACCES;
    EXPECT_EQ(nxoGetOSErrorCode(), 21205);
    EXPECT_EQ(nxoMakeError(20003), 20003);
}

TEST(Memory, FixedBlocksAndOverlappingMove)
{
    char* block = static_cast<char*>(nxoAllocPtr(16));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "abcdefgh", 9);
    nxoBlockMove(block, block + 2, 6); // overlapping, source first
    EXPECT_STREQ(block, "ababcdef");
    nxoFreePtr(block);
    nxoFreePtr(nullptr);
}

TEST(Memory, OneUnlockReleasesEveryLock)
{
    NxoHandle h = nxoAllocHandle(8);
    ASSERT_NE(h, nullptr);
    void* a = nxoLockHandle(h);
    EXPECT_EQ(nxoLockHandle(h), a);
    nxoLockHandle(h);
    EXPECT_EQ(nxoHandleLockCount(h), 3);
    EXPECT_EQ(nxoUnlockHandle(h), 3);
    EXPECT_EQ(nxoHandleLockCount(h), 0);
    EXPECT_EQ(nxoUnlockHandle(h), 0);
    nxoFreeHandle(h);
}

TEST(Memory, NullHandleIsHarmless)
{
    EXPECT_EQ(nxoLockHandle(nullptr), nullptr);
    EXPECT_EQ(nxoHandleSize(nullptr), 0u);
    EXPECT_EQ(nxoUnlockHandle(nullptr), 0);
    EXPECT_EQ(nxoResizeHandle(nullptr, 4), nxoErrBadArgument);
    nxoFreeHandle(nullptr);
}

TEST(Memory, ResizeKeepsContentsAndRefusesToMoveALockedBlock)
{
    NxoHandle h = nxoAllocHandle(4);
    ASSERT_NE(h, nullptr);
    std::memcpy(nxoLockHandle(h), "xyz", 4);
    nxoUnlockHandle(h);

    ASSERT_EQ(nxoResizeHandle(&h, 1 << 20), 0);
    EXPECT_EQ(nxoHandleSize(h), size_t(1) << 20);
    EXPECT_STREQ(static_cast<char*>(nxoLockHandle(h)), "xyz");

    // Locked: growing fails and leaves the handle variable and size unchanged.
    NxoHandle before = h;
    EXPECT_EQ(nxoResizeHandle(&h, 1 << 22), nxoErrNoMemory);
    EXPECT_EQ(h, before);
    EXPECT_EQ(nxoHandleSize(h), size_t(1) << 20);
    nxoUnlockHandle(h);

    // An impossible size fails the same way.
    EXPECT_EQ(nxoResizeHandle(&h, SIZE_MAX), nxoErrNoMemory);
    EXPECT_EQ(h, before);
    nxoFreeHandle(h);
}
