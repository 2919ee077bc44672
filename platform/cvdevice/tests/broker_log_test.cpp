// The broker's log, "cvdeviced.log" in the framework's log folder, as a client
// starts the broker (--detach): it goes on in the broker's own file across
// runs, whatever was planted at its path, and the start never waits on what
// is there.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "BrokerTestSupport.h"
#include "base/atomic_file.h"
#include "base/folders.h"
#include "huemaro_test/RegularFile.h"
#include "huemaro_test/SpawnedProcess.h"

using namespace cvtest;
using huemaro_test::regularFileContent;

namespace {

// Only a bound for a start that hangs; a sound one returns within a moment.
constexpr double kBound = 60;
const std::string kUsersLines = "the user's own lines\n";
const std::string kEarlierRun = "an earlier run's lines\n";
const std::string kListens = " listens on ";

std::string dataFile(const std::string& name)
{
    return std::string(std::getenv("XDG_DATA_HOME")) + "/" + name;
}

const std::string kLogFolder = dataFile("CalvoraDevice/Logs");
const std::string kLog = kLogFolder + "/cvdeviced.log";
const std::string kUsersFile = dataFile("notes.txt");
const std::string kNowhere = dataFile("nowhere.txt");

// One start of the broker as a client makes it; the daemon it leaves is ended
// when the object goes, and with it a start that never returned.
class BrokerRun {
public:
    // Whether the start returned 0 within the bound.
    bool started()
    {
        return start_.pid() > 0 && eventually([&] { return start_.exitCode().has_value(); }, kBound)
               && start_.exitCode() == 0;
    }

    ~BrokerRun()
    {
        // Only the daemon of this start, which stays in its process group.
        const pid_t daemon = brokerPid();
        if (daemon > 0 && getpgid(daemon) == start_.pid()) {
            kill(daemon, SIGTERM);
            eventually([&] { return processEnded(daemon); }, kBound);
        }
    }

private:
    huemaro_test::SpawnedProcess start_{{CVDEVICED_PROGRAM, "--detach"}};
};

// The log is the broker's own regular file, new or of an earlier run, and
// holds this run's first line.
void expectOwnLog(const std::string& what, const std::string& earlier)
{
    struct stat info {};
    ASSERT_EQ(lstat(kLog.c_str(), &info), 0) << what;
    EXPECT_TRUE(S_ISREG(info.st_mode)) << what;
    EXPECT_EQ(info.st_nlink, 1u) << what;
    EXPECT_EQ(info.st_mode & 07777, 0600u) << what;
    const std::string log = regularFileContent(kLog);
    EXPECT_EQ(log.rfind(earlier, 0), 0u) << what << ":\n" << log;
    EXPECT_NE(log.find(kListens, earlier.size()), std::string::npos) << what << ":\n" << log;
}

TEST(BrokerLog, GoesOnInItsOwnFileWhateverLinkWasPlantedAtItsPath)
{
    ASSERT_EQ(hbase::makeFolders(kLogFolder, 0700), 0);
    const struct {
        const char* what;
        std::function<bool()> plant;
        std::string earlier; // what the log starts with after the run
    } cases[] = {
        {"its own log of an earlier run", [] { return hbase::replaceFile(kLog, kEarlierRun, {mode_t{0600}}) == 0; },
         kEarlierRun},
        {"a symbolic link to the user's file", [] { return symlink(kUsersFile.c_str(), kLog.c_str()) == 0; },
         std::string()},
        {"a symbolic link to nowhere", [] { return symlink(kNowhere.c_str(), kLog.c_str()) == 0; }, std::string()},
        {"a second name of the user's file", [] { return link(kUsersFile.c_str(), kLog.c_str()) == 0; }, std::string()},
    };
    for (const auto& c : cases) {
        unlink(kLog.c_str());
        ASSERT_EQ(hbase::replaceFile(kUsersFile, kUsersLines), 0) << c.what;
        ASSERT_TRUE(c.plant()) << c.what << ": " << std::strerror(errno);
        {
            BrokerRun run;
            EXPECT_TRUE(run.started()) << c.what;
            expectOwnLog(c.what, c.earlier);
        }
        EXPECT_EQ(regularFileContent(kUsersFile), kUsersLines) << c.what;
        struct stat users {};
        EXPECT_EQ(stat(kUsersFile.c_str(), &users), 0) << c.what;
        EXPECT_EQ(users.st_nlink, 1u) << c.what;
        EXPECT_NE(access(kNowhere.c_str(), F_OK), 0) << c.what;
    }
}

TEST(BrokerLog, AFifoAtItsLogPathNeitherHoldsTheStartNorGetsTheLog)
{
    ASSERT_EQ(hbase::makeFolders(kLogFolder, 0700), 0);
    for (const bool withReader : {false, true}) {
        const std::string what = withReader ? "a FIFO with a reader" : "a FIFO without a reader";
        unlink(kLog.c_str());
        ASSERT_EQ(mkfifo(kLog.c_str(), 0600), 0) << what;
        const int reader = withReader ? open(kLog.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        ASSERT_EQ(reader >= 0, withReader) << what;
        {
            BrokerRun run;
            EXPECT_TRUE(run.started()) << what << ": the start did not return";
            expectOwnLog(what, std::string());
            if (reader >= 0) {
                char byte;
                EXPECT_LE(read(reader, &byte, 1), 0) << what << ": the FIFO's reader got the log";
            }
        }
        if (reader >= 0)
            close(reader);
    }
}

} // namespace
