// Held scratch files on a real folder, their makers real processes: what a
// killed maker left goes, with its companions where asked; a live maker's
// files and everything else that looks like them stay.
#include "base/held_file.h"
#include "huemaro_test/SpawnedProcess.h"
#include "huemaro_test/TracedChild.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>

namespace {

constexpr char kPattern[] = "/.check-XXXXXX";

void makeFile(const std::string& path, const std::string& bytes = "x")
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    ::close(fd);
}

void killAndWait(huemaro_test::SpawnedProcess& maker)
{
    ASSERT_EQ(::kill(maker.pid(), SIGKILL), 0);
    ASSERT_TRUE(huemaro_test::eventually([&] { return maker.exitCode().has_value(); }));
}

// A child that makes a held file, runs `work` on its path with the end of a
// pipe it speaks on, and once that succeeds waits to be killed. The end of
// the pipe this process hears on.
int startMaker(const std::string& folder, std::unique_ptr<huemaro_test::SpawnedProcess>& maker,
               const std::function<bool(const std::string& path, int say)>& work)
{
    int made[2];
    if (::pipe2(made, O_CLOEXEC) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::setpgid(0, 0);
        std::string path;
        if (hbase::createHeldFile(folder + kPattern, path) >= 0 && work(path, made[1]))
            ::pause();
        ::_exit(1);
    }
    maker = std::make_unique<huemaro_test::SpawnedProcess>(child);
    ::close(made[1]);
    return made[0];
}

// The path a maker names on the pipe; empty when it names none.
std::string heardPath(int heard)
{
    char path[4096];
    const ssize_t n = heard >= 0 ? ::read(heard, path, sizeof path) : -1;
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

// A maker of a held file and its companions ".conf" and ".conf.lock", which
// holds the lock as a library's lock file is held. The held file's path, once
// the child has made all three.
std::string makerOfThree(const std::string& folder, std::unique_ptr<huemaro_test::SpawnedProcess>& maker)
{
    const int heard = startMaker(folder, maker, [](const std::string& path, int say) {
        makeFile(path + ".conf", "a copy");
        const int lock = ::open((path + ".conf.lock").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        return lock >= 0 && ::flock(lock, LOCK_EX) == 0 && ::write(say, path.data(), path.size()) > 0;
    });
    const std::string path = heardPath(heard);
    ::close(heard);
    return path;
}

// A maker of a held file that makes its companion ".conf" when asked (a byte
// on `ask`) and answers on `heard` once it has. The held file's path, once made.
std::string makerOnRequest(const std::string& folder, int ask, std::unique_ptr<huemaro_test::SpawnedProcess>& maker,
                           int& heard)
{
    heard = startMaker(folder, maker, [ask](const std::string& path, int say) {
        char request = 0;
        if (::write(say, path.data(), path.size()) != ssize_t(path.size()) || ::read(ask, &request, 1) != 1)
            return false;
        makeFile(path + ".conf", "a copy");
        return ::write(say, "+", 1) == 1;
    });
    return heardPath(heard);
}

// The text at `address` in the stopped child's memory, up to its end.
std::string textIn(pid_t child, uint64_t address)
{
    std::string text;
    for (;;) {
        errno = 0;
        const long word = ::ptrace(PTRACE_PEEKDATA, child, reinterpret_cast<void*>(address + text.size()), nullptr);
        if (errno != 0)
            return text;
        const char* bytes = reinterpret_cast<const char*>(&word);
        for (size_t i = 0; i < sizeof word; ++i) {
            if (bytes[i] == '\0')
                return text;
            text += bytes[i];
        }
    }
}

// Clears the pattern's leftovers, with their companions, in a child that this
// process traces from one system call to the next: `beforeOpening` runs when
// the child is about to open `name`, which it does only after it has listed
// the folder. Empty when the clear ran so; else why this machine cannot trace
// it.
std::string clearHeldBeforeOpening(const std::string& pattern, const std::string& name,
                                   const std::function<void()>& beforeOpening)
{
    huemaro_test::TracedChild cleaner([&] { hbase::removeUnheldFiles(pattern, hbase::Companions::Remove); });
    if (!cleaner.refused().empty())
        return cleaner.refused();
    std::string refused;
    bool held = false;
    cleaner.runUntil([&] {
        __ptrace_syscall_info call{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, cleaner.pid(), sizeof call, &call) <= 0) {
            refused = "the kernel does not describe a traced system call";
            return true;
        }
        if (!held && call.op == PTRACE_SYSCALL_INFO_ENTRY && call.entry.nr == SYS_openat
            && textIn(cleaner.pid(), call.entry.args[1]) == name) {
            held = true;
            beforeOpening();
        }
        return false;
    });
    if (refused.empty()) {
        EXPECT_EQ(cleaner.finish(), 0) << "the clear did not end well";
        EXPECT_TRUE(held) << "the clear never opened " << name;
    }
    return refused;
}

TEST(HeldFile, AKilledMakersFileGoesWithItsCompanionsALiveOnesStays)
{
    const std::string folder = scratchFolder();
    std::unique_ptr<huemaro_test::SpawnedProcess> killed;
    std::unique_ptr<huemaro_test::SpawnedProcess> live;
    const std::string gone = makerOfThree(folder, killed);
    const std::string kept = makerOfThree(folder, live);
    ASSERT_FALSE(gone.empty());
    ASSERT_FALSE(kept.empty());
    killAndWait(*killed);
    const std::string goneName = gone.substr(folder.size() + 1);
    const std::string keptName = kept.substr(folder.size() + 1);
    ASSERT_EQ(namesIn(folder).size(), 6u);

    // Kept companions stay although their file goes.
    hbase::removeUnheldFiles(folder + kPattern);
    std::vector<std::string> left = {goneName + ".conf", goneName + ".conf.lock", keptName, keptName + ".conf",
                                     keptName + ".conf.lock"};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(namesIn(folder), left);
    ASSERT_EQ(::unlink((folder + "/" + goneName + ".conf").c_str()), 0);
    ASSERT_EQ(::unlink((folder + "/" + goneName + ".conf.lock").c_str()), 0);

    std::unique_ptr<huemaro_test::SpawnedProcess> killedAgain;
    const std::string goneAgain = makerOfThree(folder, killedAgain);
    ASSERT_FALSE(goneAgain.empty());
    killAndWait(*killedAgain);
    hbase::removeUnheldFiles(folder + kPattern, hbase::Companions::Remove);
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{keptName, keptName + ".conf", keptName + ".conf.lock"}));

    killAndWait(*live);
    hbase::removeUnheldFiles(folder + kPattern, hbase::Companions::Remove);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{});
}

// A maker that held its file while the cleaner listed the folder, then made
// its companion and was killed before the cleaner opened its file: the
// companion goes too, though the listing did not name it.
TEST(HeldFile, ACompanionMadeAfterTheListingGoesWithItsFile)
{
    const std::string folder = scratchFolder();
    int ask[2];
    ASSERT_EQ(::pipe2(ask, O_CLOEXEC), 0);
    std::unique_ptr<huemaro_test::SpawnedProcess> maker;
    int heard = -1;
    const std::string held = makerOnRequest(folder, ask[0], maker, heard);
    ASSERT_FALSE(held.empty());
    const std::string name = held.substr(folder.size() + 1);
    ASSERT_EQ(namesIn(folder), std::vector<std::string>{name});

    const std::string refused = clearHeldBeforeOpening(folder + kPattern, name, [&] {
        char answer = 0;
        ASSERT_EQ(::write(ask[1], "+", 1), 1);
        ASSERT_EQ(::read(heard, &answer, 1), 1);
        killAndWait(*maker);
    });
    ::close(ask[0]);
    ::close(ask[1]);
    ::close(heard);
    if (!refused.empty())
        GTEST_SKIP() << "the clear cannot be held at its open here: " << refused;
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{});
}

// Things at a leftover's name, or a companion's, that are not what a killed
// maker left: each stays as it is, and so does what a link leads to.
TEST(HeldFile, OnlyUnheldRegularFilesOfOneLinkGo)
{
    const std::string folder = scratchFolder();
    const std::string outside = scratchFolder() + "/outside";
    makeFile(outside, "the user's");
    makeFile(folder + "/.check-left01");
    ASSERT_EQ(::mkfifo((folder + "/.check-left01.fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(outside.c_str(), (folder + "/.check-left01.link").c_str()), 0);
    makeFile(folder + "/.check-left01.twice");
    ASSERT_EQ(::link((folder + "/.check-left01.twice").c_str(), (folder + "/second-name").c_str()), 0);
    makeFile(folder + "/.check-left01.held");
    const int held = ::open((folder + "/.check-left01.held").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    ASSERT_EQ(::symlink(outside.c_str(), (folder + "/.check-link22").c_str()), 0);
    makeFile(folder + "/.check-link22.conf");
    ASSERT_EQ(::mkfifo((folder + "/.check-fifo33").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((folder + "/.check-dir444").c_str(), 0700), 0);
    makeFile(folder + "/.check-two555");
    ASSERT_EQ(::link((folder + "/.check-two555").c_str(), (folder + "/.check-two555-name").c_str()), 0);
    for (const char* name : {".check-short", ".check-longer7", ".check-bad-_!", "+check-noDot", ".Check-other6"})
        makeFile(folder + "/" + name);

    hbase::removeUnheldFiles(folder + kPattern, hbase::Companions::Remove);
    std::vector<std::string> left = {
        ".Check-other6",      ".check-bad-_!",      ".check-dir444",      ".check-fifo33",
        ".check-left01.fifo", ".check-left01.held", ".check-left01.link", ".check-left01.twice",
        ".check-link22",      ".check-link22.conf", ".check-longer7",     ".check-short",
        ".check-two555",      ".check-two555-name", "+check-noDot",       "second-name"};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(namesIn(folder), left);
    EXPECT_EQ(contentOf(outside), "the user's");
    ::close(held);
}

} // namespace
