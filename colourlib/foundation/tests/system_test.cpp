#include "foundation/NxoCommandLine.h"
#include "foundation/NxoFileOps.h"
#include "foundation/NxoFolderList.h"
#include "foundation/NxoMemory.h"
#include "foundation/NxoPlatform.h"
#include "foundation/NxoProcess.h"
#include "foundation/NxoResourceTable.h"
#include "foundation/NxoResources.h"
#include "foundation/NxoShell.h"
#include "foundation/NxoSystem.h"
#include "foundation/NxoThreads.h"
#include "scratch_folder_testutil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const NxoResourceEntry programEntries[] = {
    {nxoSystemTypeText, "ProgramText", "from the program", 16},
    {nxoSystemTypeText, "Shadowed", "from the program", 16},
};

} // namespace

// The program's own resources (the test program exports its symbols).
extern "C" __attribute__((visibility("default"))) const NxoResourceEntry* nxoResourceTable(std::size_t* count)
{
    *count = sizeof programEntries / sizeof programEntries[0];
    return programEntries;
}

namespace {

std::string handleText(NxoHandle handle)
{
    const std::string text(static_cast<char*>(nxoLockHandle(handle)));
    nxoUnlockHandle(handle);
    return text;
}

TEST(System, PlatformCodeTextsAndVersions)
{
    EXPECT_EQ(nxoPlatformCode(), nxoPlatformLinux);
    EXPECT_STREQ(nxoLineEndFor(nxoPlatformCode()), "\n");
    EXPECT_STREQ(nxoPathSeparatorFor(nxoPlatformCode()), "/");
    EXPECT_STREQ(nxoLineEndFor(0x20001), "\r\n");
    EXPECT_STREQ(nxoPathSeparatorFor(0x20001), "\\");
    EXPECT_STREQ(nxoLineEndFor(0x30000), "\r");

    char text[16];
    EXPECT_STREQ(nxoVersionText(0x01230004, text, sizeof text), "1.2.3.4");
    EXPECT_STREQ(nxoVersionText(0x01230004, text, 7), "");
    EXPECT_EQ(nxoGetModuleVersion(nullptr), 0u);
}

TEST(System, ProgramPathsAndCommandLine)
{
    char path[4096];
    ASSERT_EQ(nxoGetModulePath(path, sizeof path), 0);
    EXPECT_EQ(path[0], '/');
    char folder[4096];
    ASSERT_EQ(nxoGetProgramFolder(folder, sizeof folder), 0);
    char name[256];
    ASSERT_EQ(nxoGetProgramName(name, sizeof name), 0);
    EXPECT_EQ(std::string(folder) + "/" + name, path);
    EXPECT_EQ(nxoGetModulePath(path, 4), 20003);

    char line[8192];
    ASSERT_EQ(nxoGetCommandLine(line, sizeof line), 0);
    EXPECT_EQ(nxoSplitCommandLine(line)[0].find(name) != std::string::npos, true);
    EXPECT_EQ(nxoGetCommandLine(line, 2), 20003);
    EXPECT_EQ(nxoGetCommandLine(nullptr, 0), 20003);

    char cwd[4096];
    EXPECT_EQ(nxoGetCurrentDir(cwd, sizeof cwd), 0);
    EXPECT_EQ(nxoGetCurrentDir(cwd, 1), -ERANGE);
    EXPECT_EQ(nxoSetCurrentDir("/no/such/folder"), -ENOENT);

    ScratchFolder dir;
    EXPECT_EQ(nxoCreateFolder(dir.file("one").c_str()), 0);
    EXPECT_EQ(nxoCreateFolder(dir.file("one").c_str()), -EEXIST);
    EXPECT_EQ(nxoCreateFolder(dir.file("a/b").c_str()), -ENOENT); // no parents
}

TEST(System, CommandLineSplittingTable)
{
    struct Case {
        const char* line;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"  \"my prog\"\t\"x y\"  z ", {"my prog", "x y", "z"}},
        {"a\\\\b \"c\\\"d\" e\\\\\\\"f", {"a\\\\b", "c\"d", "e\\\"f"}},
        {"\"a\\\\\" b", {"a\\", "b"}},
        {"x\"\"y", {"xy"}},
        {"\"\"", {""}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nxoSplitCommandLine(c.line), c.arguments) << c.line;
    for (const char* argument : {"plain", "two words", "", "quote\"inside", "trailing\\", "a\\\"b"})
        EXPECT_EQ(nxoSplitCommandLine(nxoQuoteArgument(argument)), std::vector<std::string>{argument}) << argument;
}

TEST(System, TimeAndProcessTimes)
{
    const std::uint32_t before = nxoTickCount();
    const auto start = std::chrono::steady_clock::now();
    nxoBeep(1);
    nxoSleep(20);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(120));
    EXPECT_GE(nxoTickCount() - before, 100u);
    std::uint32_t elapsed = 0, kernel = 0, user = 0;
    EXPECT_EQ(nxoProcessTimes(&elapsed, &kernel, &user), 0);
    EXPECT_GE(elapsed, 100u);
    EXPECT_LT(elapsed, 600000u);
    EXPECT_EQ(nxoProcessTimes(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(nxoIsAdministrator(), geteuid() == 0 ? 1 : 0);
}

TEST(System, WindowsOnlyServicesAreNotSupported)
{
    char buffer[16] = "x";
    EXPECT_EQ(nxoMakeShellLink("Report", "/bin/true", nullptr), 20005);
    EXPECT_EQ(nxoCreateShellLink("/bin/true", nullptr, nullptr, "l.lnk", nullptr), 20005);
    EXPECT_EQ(nxoResolveLink("x.lnk", buffer, sizeof buffer), 20005);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(nxoGetProgramsFolder(buffer, sizeof buffer), 20005);
    EXPECT_EQ(nxoBrowseForFolder("t", buffer, sizeof buffer, nullptr), 20005);
    EXPECT_EQ(nxoPumpMessages(), 20005);
    EXPECT_EQ(nxoPumpMessagesQuit(true), 20005);
    void* attributes = buffer;
    EXPECT_EQ(nxoOpenSecurityAttributes(&attributes), 20005);
    EXPECT_EQ(attributes, nullptr);
    EXPECT_EQ(nxoKeepScreenSaverAway(), 20005);
    EXPECT_EQ(nxoIsLinkFile("Report.LnK"), 1);
    EXPECT_EQ(nxoIsLinkFile("Report.lnkx"), 0);
    EXPECT_EQ(nxoIsLinkFile("lnk"), 0);
}

// A folder on PATH holding stand-in programs, so that the tests see exactly
// what was started.
struct Programs : ::testing::Test {
    ScratchFolder dir;
    std::string savedPath;

    void SetUp() override
    {
        savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (dir.path() + ":" + savedPath).c_str(), 1);
    }
    void TearDown() override { setenv("PATH", savedPath.c_str(), 1); }

    void script(const std::string& name, const std::string& body)
    {
        const std::string path = dir.write(name, "#!/bin/sh\n" + body + "\n");
        chmod(path.c_str(), 0755);
    }
    std::vector<std::string> recordedArguments() { return nxoSplitCommandLine(readWholeFile(dir.file("args"))); }
};

TEST_F(Programs, RunAndWaitSplitsArgumentsWithoutAShell)
{
    script("record", "for a in \"$@\"; do printf '\"%s\" ' \"$a\" >> \"" + dir.file("args") + "\"; done; exit 7");
    EXPECT_EQ(nxoRunAndWait("record \"two words\" $HOME;echo `x` '*'"), 7);
    EXPECT_EQ(recordedArguments(), (std::vector<std::string>{"two words", "$HOME;echo", "`x`", "'*'"}));
    EXPECT_EQ(nxoRunAndWait("no-such-program-anywhere"), 21524);
    EXPECT_EQ(nxoRunAndWait("   "), 21524);
    EXPECT_EQ(nxoRunAndWait(nullptr), 20003);
    // A line longer than 2047 bytes is refused, never cut into another command.
    EXPECT_EQ(nxoRunAndWait(("record " + std::string(2041, 'x')).c_str()), 20003);
    script("killed", "kill -9 $$");
    EXPECT_EQ(nxoRunAndWait("killed"), 128 + 9);
}

TEST_F(Programs, OpenDocumentUsesXdgOpenWithOneArgument)
{
    script("xdg-open", "printf '\"%s\" ' \"$@\" > \"" + dir.file("args") + "\"; [ -e \"$1\" ] || exit 2");
    const std::string document = dir.write("my chart; rm -rf.txt", "x");
    EXPECT_EQ(nxoOpenDocument(document.c_str()), 0);
    EXPECT_EQ(recordedArguments(), std::vector<std::string>{document});
    EXPECT_EQ(nxoOpenDocument(dir.file("missing.txt").c_str()), 2);
    EXPECT_EQ(nxoOpenDocument(nullptr), 20003);
    EXPECT_EQ(nxoOpenDocument(""), 20003);
    setenv("PATH", dir.file("empty").c_str(), 1);
    EXPECT_EQ(nxoOpenDocument(document.c_str()), -ENOENT);
}

TEST(Threads, StartWaitAndClose)
{
    // The thread runs until the test lets it go: the first wait times out
    // however slow the machine.
    struct Shared {
        std::atomic<bool> go{false};
        std::atomic<int> ran{0};
    } shared;
    NxoSyncHandle* thread = nullptr;
    ASSERT_EQ(nxoStartThread(
                  [](void* p) {
                      auto* s = static_cast<Shared*>(p);
                      while (!s->go.load())
                          nxoSleep(1);
                      s->ran.store(1);
                  },
                  &shared, &thread),
              0);
    EXPECT_EQ(nxoWait(thread, 0), nxoWaitTimedOut);
    shared.go.store(true);
    EXPECT_EQ(nxoWait(thread, nxoWaitInfinite), nxoWaitSignalled);
    EXPECT_EQ(shared.ran.load(), 1);
    EXPECT_EQ(nxoWait(thread, 0), nxoWaitSignalled); // ended threads stay signalled
    EXPECT_EQ(nxoCloseHandle(thread), 0);

    // Without a handle the thread runs detached.
    std::atomic<int> detached{0};
    ASSERT_EQ(nxoStartThread([](void* p) { static_cast<std::atomic<int>*>(p)->store(2); }, &detached, nullptr), 0);
    while (detached.load() == 0) // a thread that never runs is caught by the test's time limit
        nxoSleep(5);
    EXPECT_EQ(detached.load(), 2);
    EXPECT_EQ(nxoStartThread(nullptr, nullptr, &thread), 20003);
}

TEST(Threads, RobustMutexReportsAnAbandonedOwner)
{
    NxoSyncHandle* mutex = nxoCreateMutex(false);
    ASSERT_NE(mutex, nullptr);
    // A thread takes the mutex and ends without releasing it.
    NxoSyncHandle* thread = nullptr;
    ASSERT_EQ(nxoStartThread([](void* m) { nxoWait(static_cast<NxoSyncHandle*>(m), nxoWaitInfinite); }, mutex, &thread),
              0);
    EXPECT_EQ(nxoWaitForever(thread), 0);
    nxoCloseHandle(thread);
    EXPECT_EQ(nxoWait(mutex, 100), nxoWaitAbandoned);
    EXPECT_EQ(nxoWait(mutex, 0), nxoWaitSignalled); // recursive: the owner takes it again
    EXPECT_EQ(nxoReleaseMutex(mutex), 0);
    EXPECT_EQ(nxoReleaseMutex(mutex), 0);
    EXPECT_EQ(nxoReleaseMutex(mutex), 20001); // not held any more
    EXPECT_EQ(nxoCloseHandle(mutex), 0);

    NxoSyncHandle* owned = nxoCreateMutex(true);
    ASSERT_NE(owned, nullptr);
    NxoSyncHandle* waiter = nullptr;
    static std::atomic<int> result{0};
    ASSERT_EQ(nxoStartThread([](void* m) { result = nxoWait(static_cast<NxoSyncHandle*>(m), 30); }, owned, &waiter), 0);
    nxoWaitForever(waiter);
    nxoCloseHandle(waiter);
    EXPECT_EQ(result.load(), nxoWaitTimedOut);
    EXPECT_EQ(nxoCloseHandle(owned), 0);
    EXPECT_EQ(nxoCloseHandle(nullptr), 20001);
    EXPECT_EQ(nxoWait(nullptr, 0), 20003);
}

struct Resources : ::testing::Test {
    ScratchFolder dir;
    void TearDown() override { nxoSetResourceFolder(""); }
};

TEST_F(Resources, FolderIsTakenBelowTheProgramWhenRelative)
{
    char programFolder[4096];
    ASSERT_EQ(nxoGetProgramFolder(programFolder, sizeof programFolder), 0);
    char folder[1024];
    EXPECT_EQ(nxoSetResourceFolder("Resources"), -ENOENT); // the listing fails: no such folder
    ASSERT_EQ(nxoGetResourceFolder(folder, sizeof folder), 0);
    EXPECT_EQ(std::string(folder), std::string(programFolder) + "/Resources");
    nxoSetResourceFolder("./Res");
    ASSERT_EQ(nxoGetResourceFolder(folder, sizeof folder), 0);
    EXPECT_STREQ(folder, "./Res");
    EXPECT_EQ(nxoSetResourceFolder(dir.path().c_str()), 0);
    ASSERT_EQ(nxoGetResourceFolder(folder, sizeof folder), 0);
    EXPECT_EQ(std::string(folder), dir.path());
    char path[1024];
    ASSERT_EQ(nxoResourceFolderPath(path, sizeof path, "Chart.txt"), 0);
    EXPECT_EQ(std::string(path), dir.file("Chart.txt"));
    EXPECT_EQ(nxoSetResourceFolder(std::string(1100, 'x').c_str()), 20003);
}

TEST_F(Resources, FilesComeFirstThenLibrariesThenTheProgram)
{
    dir.write("Chart.txt", "file chart");
    ASSERT_EQ(nxoSetResourceFolder(dir.path().c_str()), 0);
    NxoHandle handle = nullptr;
    // A file whose name without extension matches comes before any library resource.
    ASSERT_EQ(nxoLoadResource(nullptr, nxoResourceText, "Chart", &handle), 0);
    EXPECT_EQ(handleText(handle), "file chart");
    EXPECT_EQ(nxoHandleLockCount(handle), 0);
    nxoFreeHandle(handle);
    char path[1024];
    EXPECT_EQ(nxoFindResourceFile(nullptr, 103, "Chart", path, sizeof path), 20206);
    EXPECT_EQ(nxoFindResourceFile(nullptr, nxoResourceText, "Nothing", path, sizeof path), nxoEndOfListing);

    // The resource library of this folder.
    ASSERT_EQ(nxoSetResourceFolder(COLOURLIB_TEST_MODULE_DIR), 0);
    ASSERT_EQ(nxoLoadResource(nullptr, nxoResourceText, "LibraryChart", &handle), 0);
    EXPECT_EQ(handleText(handle), "library chart");
    EXPECT_EQ(nxoHandleSize(handle), 14u);
    nxoFreeHandle(handle);
    ASSERT_EQ(nxoLoadResource(nullptr, nxoResourceRawToo, "Separation", &handle), 0);
    EXPECT_EQ(nxoHandleSize(handle), 5u);
    nxoFreeHandle(handle);
    EXPECT_NE(nxoFindResourceModuleByType(nxoResourceText, "LibraryChart"), nullptr);
    // Libraries are searched before the program.
    ASSERT_EQ(nxoLoadResource(nullptr, nxoResourceText, "Shadowed", &handle), 0);
    EXPECT_EQ(handleText(handle), "from the library");
    nxoFreeHandle(handle);

    // The program's own table.
    EXPECT_EQ(nxoFindResourceModuleByType(nxoResourceText, "ProgramText"), nullptr);
    ASSERT_EQ(nxoLoadResource(nullptr, nxoResourceText, "ProgramText", &handle), 0);
    EXPECT_EQ(handleText(handle), "from the program");
    nxoFreeHandle(handle);

    EXPECT_EQ(nxoLoadResource(nullptr, nxoResourceText, "Missing", &handle), 20206);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(nxoLoadResource(nullptr, nxoResourceRaw, "LibraryChart", &handle), 20206); // wrong type
}

} // namespace
