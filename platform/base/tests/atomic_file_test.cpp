/*
 * Tests atomic replacement and exclusive creation of files in a scratch folder, using the
 * scratch.h helpers to read back contents, modes and folder listings. The replaceFile tests cover
 * content, mode choice, the umask, failures, and temporaries under concurrent threads and forked
 * processes. The createFileWith tests cover the mode from the file's first moment, refusing any
 * existing name, and failures. removeLeftoverTemporaries is checked against live and killed
 * writers and against the user's own copies.
 */
#include "base/atomic_file.h"
#include "huemaro_test/SpawnedProcess.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <vector>

namespace {

TEST(AtomicFile, ReplacesTheContentAndLeavesOnlyTheTarget)
{
    const std::string folder = scratchFolder();
    const std::string path = folder + "/state";
    ASSERT_EQ(hbase::replaceFile(path, "first"), 0);
    // The embedded NUL checks that the length is kept, not cut at a C-string end.
    ASSERT_EQ(hbase::replaceFile(path, std::string("sec\0nd", 6)), 0);
    EXPECT_EQ(contentOf(path), std::string("sec\0nd", 6));
    // No temporary stays beside the target after a replace.
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"state"});
}

TEST(AtomicFile, ConcurrentWritersNeverShareATemporary)
{
    const std::string folder = scratchFolder();
    const std::string path = folder + "/shared";
    // Large bytes make the two writers' temporaries overlap in time.
    const std::string a(100000, 'a'), b(100000, 'b');
    std::vector<int> failures(2, 0);
    auto writer = [&](int index, const std::string& text) {
        for (int i = 0; i < 50; ++i)
            failures[index] += hbase::replaceFile(path, text) != 0;
    };
    std::thread first(writer, 0, a), second(writer, 1, b);
    first.join();
    second.join();
    EXPECT_EQ(failures, (std::vector<int>{0, 0}));
    const std::string last = contentOf(path);
    // A mix of the two texts would show that both writers wrote into one temporary.
    EXPECT_TRUE(last == a || last == b) << "a mixture of " << last.size() << " bytes";
    EXPECT_EQ(namesIn(folder).size(), 1u);
}

// Making a new file never touches the process's umask: a thread creating
// files all the while gets every one of them under the umask.
TEST(AtomicFile, ANewFilesModeLeavesOtherThreadsUmaskAlone)
{
    // Under umask 022 a new file made with mode 0666 comes out 0644, both from the creator thread
    // and from replaceFile.
    const mode_t saved = ::umask(022);
    const std::string folder = scratchFolder();
    constexpr int kWritten = 200;
    std::vector<mode_t> written(kWritten), created;
    std::atomic<bool> writing{true};
    std::thread creator([&] {
        // The i == 0 test makes the creator make at least one file, even if writing is already
        // false.
        for (int i = 0; writing || i == 0; ++i) {
            const std::string path = folder + "/created" + std::to_string(i);
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0)
                ::close(fd);
            created.push_back(modeOf(path));
        }
    });
    for (int i = 0; i < kWritten; ++i) {
        const std::string path = folder + "/written" + std::to_string(i);
        EXPECT_EQ(hbase::replaceFile(path, "x"), 0);
        written[i] = modeOf(path);
    }
    writing = false;
    creator.join();
    ::umask(saved);
    // Any file created while replaceFile changed the process umask would have a different mode.
    EXPECT_EQ(std::count(created.begin(), created.end(), 0644u), std::ptrdiff_t(created.size()));
    EXPECT_EQ(std::count(written.begin(), written.end(), 0644u), kWritten);
}

TEST(AtomicFile, ModeIsTheCallersElseTheReplacedFiles)
{
    const std::string path = scratchFolder() + "/file";
    // An explicit mode is applied. A later replace that gives no mode keeps the replaced file's
    // mode, even after chmod.
    ASSERT_EQ(hbase::replaceFile(path, "x", {0640}), 0);
    EXPECT_EQ(modeOf(path), 0640u);
    ASSERT_EQ(hbase::replaceFile(path, "y"), 0);
    EXPECT_EQ(modeOf(path), 0640u);
    ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    ASSERT_EQ(hbase::replaceFile(path, "z"), 0);
    EXPECT_EQ(modeOf(path), 0604u);
}

TEST(AtomicFile, AFailedWriteLeavesTheTargetAndNoTemporary)
{
    const std::string folder = scratchFolder();
    const std::string path = folder + "/kept";
    ASSERT_EQ(hbase::replaceFile(path, "old"), 0);
    // Returning false with errno set makes replaceFileWith return that errno and keep the old
    // content.
    const int error = hbase::replaceFileWith(path, [](int fd) {
        hbase::writeAll(fd, "half", 4);
        errno = ENOSPC;
        return false;
    });
    EXPECT_EQ(error, ENOSPC);
    EXPECT_EQ(contentOf(path), "old");
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"kept"});
    // A missing parent folder gives ENOENT, and a name ending in a slash gives EINVAL.
    EXPECT_EQ(hbase::replaceFile(folder + "/missing/file", "x"), ENOENT);
    EXPECT_EQ(hbase::replaceFile(folder + "/", "x"), EINVAL);
}

// A profile's save: the leftovers of killed saves go first, then the new bytes.
int saveProfile(const std::string& path, std::string_view bytes)
{
    // Clearing runs before the write, so this save's own temporary does not exist yet.
    hbase::removeLeftoverTemporaries(path);
    return hbase::replaceFile(path, bytes);
}

// Copies a user keeps beside a profile, under names a user or another tool
// gives them, are the user's way back after a re-profile: a save leaves each
// one as it was.
TEST(AtomicFile, ASaveLeavesTheUsersCopiesBesideTheTarget)
{
    const std::string folder = scratchFolder();
    const std::string name = "Luveno L24_D65.icm";
    // Some copies share the hidden "." + name + "." start of a temporary, yet no writer made them,
    // so each must stay.
    const std::vector<std::string> copies = {name + ".backup",       name + ".before", name + ".mycopy",
                                             name + ".orig01",       name + ".201212", "." + name + ".backup",
                                             "." + name + ".q7Zk2B", "." + name};
    for (const std::string& copy : copies)
        ASSERT_EQ(hbase::replaceFile(folder + "/" + copy, "copy " + copy), 0);

    ASSERT_EQ(saveProfile(folder + "/" + name, "first"), 0);
    ASSERT_EQ(saveProfile(folder + "/" + name, "second"), 0);
    EXPECT_EQ(contentOf(folder + "/" + name), "second");
    for (const std::string& copy : copies)
        EXPECT_EQ(contentOf(folder + "/" + copy), "copy " + copy) << copy;
    // Only the copies and the target remain.
    EXPECT_EQ(namesIn(folder).size(), copies.size() + 1);
}

// Two programs saving one profile at once, each clearing leftovers first, and
// a third clearing them all the while: none takes away a saver's temporary
// while it is being written or renamed, so every save succeeds.
TEST(AtomicFile, TwoSaversOfOneTargetBothSucceed)
{
    const std::string folder = scratchFolder();
    const std::string path = folder + "/Luveno L24_D65.icm";
    constexpr int kSaves = 500;
    struct Tally {
        std::atomic<int> saves{0};
        std::atomic<int> failures{0};
        std::atomic<int> firstError{0};
    };
    struct Tallies {
        Tally of[2];
    };
    // Anonymous shared memory lets the parent read counts that forked children write.
    void* shared = ::mmap(nullptr, sizeof(Tallies), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    Tally* tallies = (new (shared) Tallies)->of;
    std::vector<std::unique_ptr<huemaro_test::SpawnedProcess>> savers;
    for (int s = 0; s < 2; ++s) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::setpgid(0, 0);
            // Each saver writes 4096 bytes of its own letter, so a mixed result would show.
            const std::string bytes(4096, char('a' + s));
            for (int i = 0; i < kSaves; ++i) {
                if (const int error = saveProfile(path, bytes)) {
                    int none = 0;
                    // Only the first error is kept: the exchange succeeds only while firstError is
                    // still 0.
                    tallies[s].firstError.compare_exchange_strong(none, error);
                    ++tallies[s].failures;
                }
                // Counts attempts, failed or not, so that all kSaves must be reached.
                ++tallies[s].saves;
            }
            ::_exit(0);
        }
        savers.push_back(std::make_unique<huemaro_test::SpawnedProcess>(child));
    }
    const auto ended = [&] { return savers[0]->exitCode().has_value() && savers[1]->exitCode().has_value(); };
    // The total of attempts shows that the savers are still making progress.
    const auto saves = [&] { return tallies[0].saves + tallies[1].saves; };
    // Meanwhile this process clears leftovers too, as a third program would.
    const auto clear = [&] { hbase::removeLeftoverTemporaries(path); };
    // Waits for both savers to end, clearing leftovers all the while.
    ASSERT_TRUE(huemaro_test::eventuallyWhileMoving(ended, saves, 60, clear));
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(savers[s]->exitCode(), 0);
        EXPECT_EQ(tallies[s].saves, kSaves);
        EXPECT_EQ(tallies[s].failures, 0) << "saver " << s << ", first error: " << std::strerror(tallies[s].firstError);
    }
    const std::string last = contentOf(path);
    // The target holds one saver's whole content.
    EXPECT_TRUE(last == std::string(4096, 'a') || last == std::string(4096, 'b'));
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"Luveno L24_D65.icm"});
    ::munmap(shared, sizeof(Tallies));
}

// A writer killed before its rename leaves its temporary: removeLeftoverTemporaries
// knows it by the writer's own naming, and leaves it while its writer lives.
TEST(AtomicFile, TheTemporaryOfAKilledWriterGoesThatOfALiveOneStays)
{
    const std::string folder = scratchFolder();
    const std::string path = folder + "/profile.icm";
    ASSERT_EQ(hbase::replaceFile(path, "old"), 0);
    int writing[2];
    // The child writes a byte here once its temporary is half written, so the parent knows it
    // exists.
    ASSERT_EQ(::pipe2(writing, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setpgid(0, 0);
        // The callback pauses after writing, so the rename is never reached while the child lives.
        hbase::replaceFileWith(path, [&](int fd) {
            if (hbase::writeAll(fd, "half", 4) && ::write(writing[1], "w", 1) == 1)
                ::pause();
            return false;
        });
        ::_exit(1);
    }
    huemaro_test::SpawnedProcess writer(child);
    ::close(writing[1]);
    char byte = 0;
    // The parent closed its write end, so a child that died early makes read return 0, not block.
    ASSERT_EQ(::read(writing[0], &byte, 1), 1) << "the writer ended before writing";
    ::close(writing[0]);
    const std::vector<std::string> names = namesIn(folder);
    ASSERT_EQ(names.size(), 2u);
    const std::string temporary = names[0] == "profile.icm" ? names[1] : names[0];
    // rfind with position 0 checks that the name begins with the hidden prefix.
    EXPECT_EQ(temporary.rfind(".profile.icm.", 0), 0u) << "not hidden: " << temporary;

    hbase::removeLeftoverTemporaries(path);
    // The writer is alive, so its temporary stays.
    EXPECT_EQ(namesIn(folder).size(), 2u);
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    ASSERT_TRUE(huemaro_test::eventually([&] { return writer.exitCode().has_value(); }));
    // Killing the writer removes nothing by itself.
    EXPECT_EQ(namesIn(folder).size(), 2u);
    hbase::removeLeftoverTemporaries(path);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"profile.icm"});
    // The killed write never reached the target.
    EXPECT_EQ(contentOf(path), "old");
}

std::function<bool(int)> writing(const std::string& bytes)
{
    // Captures bytes by value, so the callback outlives a temporary argument such as the "x"
    // passed in the last NewFile test.
    return [bytes](int fd) { return hbase::writeAll(fd, bytes.data(), bytes.size()); };
}

// The mode holds from the file's first moment: a reader that opens it while
// the bytes go in gets no more than the mode lets it.
TEST(NewFile, MakesTheFileWholeWithItsModeFromTheStart)
{
    const std::string folder = scratchFolder();
    // Umask 027 removes write for the group and everything for others.
    const mode_t saved = ::umask(027);
    const std::string bytes("a\0b\n", 4);
    const struct {
        const char* name;
        std::optional<mode_t> given;
        mode_t expected;
    } cases[] = {
        {"private", mode_t(0600), 0600},
        {"given", mode_t(0604), 0604}, // beyond the umask: exactly as given
        {"masked", std::nullopt, 0640},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mode_t whileWritten = 0;
        EXPECT_EQ(hbase::createFileWith(
                      folder + "/" + c.name,
                      [&](int fd) {
                          // Read from inside the callback, so it shows the mode while the bytes
                          // are still going in.
                          whileWritten = modeOf(folder + "/" + c.name);
                          return hbase::writeAll(fd, bytes.data(), bytes.size());
                      },
                      c.given),
                  0);
        EXPECT_EQ(whileWritten, c.expected);
        EXPECT_EQ(contentOf(folder + "/" + c.name), bytes);
        EXPECT_EQ(modeOf(folder + "/" + c.name), c.expected);
    }
    ::umask(saved);
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"given", "masked", "private"}));
}

TEST(NewFile, WhatIsAtTheNameAlreadyStaysAsItIs)
{
    const std::string folder = scratchFolder();
    const std::string existing = folder + "/existing";
    ASSERT_EQ(hbase::replaceFile(existing, "kept"), 0);
    ASSERT_EQ(::chmod(existing.c_str(), 0600), 0);
    // A dangling link, a link to a file and a folder must all count as taken, as the existing file
    // does.
    ASSERT_EQ(::symlink("missing", (folder + "/dangling").c_str()), 0);
    ASSERT_EQ(::symlink("existing", (folder + "/link").c_str()), 0);
    ASSERT_EQ(::mkdir((folder + "/folder").c_str(), 0700), 0);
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
    // No "missing" file was made through the dangling link.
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
        const int error = hbase::createFileWith(folder + "/new", [&](int fd) {
            hbase::writeAll(fd, "part", 4);
            errno = c.errnoSet;
            return false;
        });
        EXPECT_EQ(error, c.expected);
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{});
    }
    // A name in a folder that is not there.
    EXPECT_EQ(hbase::createFileWith(folder + "/none/new", writing("x")), ENOENT);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{});
}

// Another file put at the name while the new one is written (its own file
// renamed there by another program) is not the one made: a failure leaves it.
TEST(NewFile, AFailureRemovesOnlyTheFileItMade)
{
    const std::string folder = scratchFolder();
    const std::string path = folder + "/new";
    ASSERT_EQ(hbase::replaceFile(folder + "/theirs", "their bytes"), 0);
    const int error = hbase::createFileWith(path, [&](int) {
        // Puts another file at the name while the new one is being written.
        if (::rename((folder + "/theirs").c_str(), path.c_str()) != 0)
            return false;
        errno = ENOSPC;
        return false;
    });
    EXPECT_EQ(error, ENOSPC);
    EXPECT_EQ(contentOf(path), "their bytes");
    // The made file is gone from the name, and only theirs, now named "new", remains.
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"new"});
}

} // namespace
