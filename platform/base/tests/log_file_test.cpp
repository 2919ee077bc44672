#include "base/atomic_file.h"
#include "base/log_file.h"
#include "huemaro_test/RegularFile.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>

namespace {

using huemaro_test::regularFileContent;

const std::string kUsersLines = "the user's own lines\n";
const std::string kEarlierRun = "an earlier run's lines\n";
const std::string kLogged = "logged\n";
// Only a bound for an open that waits; a sound one answers at once.
constexpr std::chrono::seconds kBound(30);

// One folder with the user's own file beside the log's path.
struct Scene {
    std::string folder = scratchFolder();
    std::string log = folder + "/cvdeviced.log";
    std::string usersFile = folder + "/notes.txt";
    std::string nowhere = folder + "/nowhere.txt";
    int reader = -1; // a FIFO's reader, when the case has one

    ~Scene()
    {
        if (reader >= 0)
            ::close(reader);
    }
};

// What the log's path holds after the open.
enum class Outcome {
    OwnFileKept, // the same file, emptied or appended to
    FreshFile,   // a new file of the log's own in place of what was there
    Refused      // nothing opened, what was there stays
};

struct Case {
    const char* what;
    std::function<bool(Scene&)> plant;
    Outcome outcome;
};

const Case kCases[] = {
    {"nothing", [](Scene&) { return true; }, Outcome::FreshFile},
    {"its own file of an earlier run", [](Scene& s) { return hbase::replaceFile(s.log, kEarlierRun) == 0; },
     Outcome::OwnFileKept},
    {"a symbolic link to the user's file", [](Scene& s) { return ::symlink(s.usersFile.c_str(), s.log.c_str()) == 0; },
     Outcome::FreshFile},
    {"a symbolic link to nowhere", [](Scene& s) { return ::symlink(s.nowhere.c_str(), s.log.c_str()) == 0; },
     Outcome::FreshFile},
    {"a second name of the user's file", [](Scene& s) { return ::link(s.usersFile.c_str(), s.log.c_str()) == 0; },
     Outcome::FreshFile},
    {"a FIFO without a reader", [](Scene& s) { return ::mkfifo(s.log.c_str(), 0600) == 0; }, Outcome::FreshFile},
    {"a FIFO with a reader",
     [](Scene& s) {
         return ::mkfifo(s.log.c_str(), 0600) == 0
                && (s.reader = ::open(s.log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) >= 0;
     },
     Outcome::FreshFile},
    {"a folder", [](Scene& s) { return ::mkdir(s.log.c_str(), 0700) == 0; }, Outcome::Refused},
};

struct Opened {
    int fd = -1;
    int error = 0;
    bool waited = false; // past the bound, until the test gave a FIFO a reader
};

// Opens on another thread, so that an open waiting for a FIFO's reader fails
// the case by the bound: a reader then releases it.
Opened openWithinBound(const std::string& path, hbase::LogStart start)
{
    auto opening = std::async(std::launch::async, [&] {
        Opened opened;
        opened.fd = hbase::openLogFile(path, start, 0600);
        opened.error = errno;
        return opened;
    });
    if (opening.wait_for(kBound) == std::future_status::ready)
        return opening.get();
    const int release = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    Opened opened = opening.get();
    opened.waited = true;
    if (release >= 0)
        ::close(release);
    return opened;
}

TEST(LogFile, OpensItsOwnFileWhateverWasPlantedAtItsPath)
{
    for (const hbase::LogStart start : {hbase::LogStart::Empty, hbase::LogStart::Append}) {
        for (const Case& c : kCases) {
            const std::string what =
                std::string(c.what) + (start == hbase::LogStart::Empty ? ", emptied" : ", appended to");
            Scene scene;
            ASSERT_EQ(hbase::replaceFile(scene.usersFile, kUsersLines), 0) << what;
            ASSERT_TRUE(c.plant(scene)) << what << ": " << std::strerror(errno);
            struct stat before {};
            ::lstat(scene.log.c_str(), &before);

            const Opened opened = openWithinBound(scene.log, start);
            EXPECT_FALSE(opened.waited) << what << ": the open waited for a reader";
            if (opened.fd >= 0) {
                EXPECT_EQ(::write(opened.fd, kLogged.data(), kLogged.size()), static_cast<ssize_t>(kLogged.size()))
                    << what;
                ::close(opened.fd);
            }

            struct stat after {};
            ASSERT_EQ(::lstat(scene.log.c_str(), &after), 0) << what;
            if (c.outcome == Outcome::Refused) {
                EXPECT_EQ(opened.fd, -1) << what;
                EXPECT_EQ(opened.error, EISDIR) << what;
                EXPECT_TRUE(S_ISDIR(after.st_mode)) << what;
            } else {
                EXPECT_GE(opened.fd, 0) << what << ": " << std::strerror(opened.error);
                EXPECT_TRUE(S_ISREG(after.st_mode)) << what;
                EXPECT_EQ(after.st_nlink, 1u) << what;
                const bool kept = c.outcome == Outcome::OwnFileKept;
                if (kept) {
                    EXPECT_EQ(after.st_ino, before.st_ino) << what;
                } else {
                    EXPECT_EQ(after.st_mode & 07777, 0600u) << what;
                }
                EXPECT_EQ(regularFileContent(scene.log),
                          (kept && start == hbase::LogStart::Append ? kEarlierRun : "") + kLogged)
                    << what;
            }
            // Nothing reached what the path led to.
            EXPECT_EQ(regularFileContent(scene.usersFile), kUsersLines) << what;
            struct stat users {};
            EXPECT_EQ(::stat(scene.usersFile.c_str(), &users), 0) << what;
            EXPECT_EQ(users.st_nlink, 1u) << what;
            EXPECT_NE(::access(scene.nowhere.c_str(), F_OK), 0) << what;
            if (scene.reader >= 0) {
                char byte;
                EXPECT_LE(::read(scene.reader, &byte, 1), 0) << what << ": the FIFO's reader got the log";
            }
        }
    }
}

} // namespace
