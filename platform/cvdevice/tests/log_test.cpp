// The framework log: files in the log folder, level filter, one line per message.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TestSupport.h"

namespace {

// Reads the whole file into a string; a file that cannot be opened yields an empty string, so
// every find on it reports npos.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Log, RelativeNamesGoToTheLogFolderAndLevelsFilter)
{
    std::string folder = std::string(std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "/tmp")
                         + "/cvdevice-log-test/nested";
    // The variable is overwritten and set before CVLogSetOutputFile, because the relative name is
    // joined to this folder when the file is set, as the path check just below shows.
    setenv("CVDEVICE_LOG_DIR", folder.c_str(), 1);
    ASSERT_EQ(CVLogSetOutputFile("vud3_123.log"), kCVSuccess);
    EXPECT_EQ(std::string(CVLogGetOutputFile()), folder + "/vud3_123.log");
    // At Info level the Debug line below must not reach the file, while Info, Error and the
    // current level pass.
    ASSERT_EQ(CVLogSetLevel(kCVLogLevelInfo), kCVSuccess);
    CVLogDebug("hidden %d\n", 1);
    CVLogInfo("[DevicePluginEntry] - Exiting with code %d\n", -1020);
    // Without a trailing newline the log still ends the line, which the check for "ERROR no
    // newline here\n" relies on.
    CVLogError("no newline %s", "here");
    CVLogWithLevel(CVLogGetLevel(), "at the current level\n");
    // Passing nullptr ends file output, so the file is closed before it is read back.
    CVLogSetOutputFile(nullptr);

    std::string text = readFile(folder + "/vud3_123.log");
    EXPECT_EQ(text.find("hidden"), std::string::npos);
    // Each line is the level name, one space, then the formatted message.
    EXPECT_NE(text.find("INFO [DevicePluginEntry] - Exiting with code -1020\n"), std::string::npos);
    EXPECT_NE(text.find("ERROR no newline here\n"), std::string::npos);
    EXPECT_NE(text.find("at the current level"), std::string::npos);
    // Levels outside the known range are refused with kCVErrorInvalidArgument.
    EXPECT_EQ(CVLogSetLevel(9), kCVErrorInvalidArgument);
}

TEST(Log, AHandlerTakesTheLinesInsteadOfTheFileUntilItIsTakenAway)
{
    std::string folder = std::string(std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "/tmp")
                         + "/cvdevice-log-handler-test";
    setenv("CVDEVICE_LOG_DIR", folder.c_str(), 1);
    ASSERT_EQ(CVLogSetOutputFile("handled.log"), kCVSuccess);
    ASSERT_EQ(CVLogSetLevel(kCVLogLevelInfo), kCVSuccess);
    std::vector<std::pair<int, std::string>> lines;
    // The handler gets the context pointer, the level and the text; it copies each message into
    // the vector, since the text pointer is not kept here past the call.
    CVLogSetHandler(
        [](void* context, int level, const char* text) {
            static_cast<std::vector<std::pair<int, std::string>>*>(context)->emplace_back(level, text);
        },
        &lines);
    // The level filter applies before the handler, so this Debug line never arrives.
    CVLogDebug("below the level\n");
    CVLogWarning("instrument %s gone\n", "V3-1");
    // The handler receives text without a trailing newline, so "instrument V3-1 gone\n" arrives as
    // "instrument V3-1 gone".
    CVLogError("no newline");
    // Clearing the handler with nullptr sends lines to the file again.
    CVLogSetHandler(nullptr, nullptr);
    CVLogInfo("back in the file\n");
    CVLogSetOutputFile(nullptr);

    EXPECT_EQ(lines, (std::vector<std::pair<int, std::string>>{{kCVLogLevelWarning, "instrument V3-1 gone"},
                                                               {kCVLogLevelError, "no newline"}}));
    const std::string text = readFile(folder + "/handled.log");
    // While the handler was set nothing went to the file, so "gone" must be absent.
    EXPECT_EQ(text.find("gone"), std::string::npos) << text;
    EXPECT_NE(text.find("INFO back in the file\n"), std::string::npos) << text;
}

TEST(Log, AnUnwritableFileIsAnError)
{
    // The folder under /proc cannot be created or written, so setting the file fails with
    // kCVErrorIO and leaves an empty output path, not the failed one.
    EXPECT_EQ(CVLogSetOutputFile("/proc/no-such-folder/x.log"), kCVErrorIO);
    EXPECT_STREQ(CVLogGetOutputFile(), "");
}

// A plug-in's log goes on in its own file across opens; a link planted at its
// name is replaced, and what it led to stays as it was.
TEST(Log, APluginLogGrowsInItsOwnFileAndNeverThroughALink)
{
    const std::string folder = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/cvdevice-log-link-test";
    setenv("CVDEVICE_LOG_DIR", folder.c_str(), 1);
    const std::string log = folder + "/vud3_7.log";
    const std::string usersFile = folder + "/notes.txt";
    // Opening the same name twice appends rather than truncates, so both runs' lines must be in
    // the file.
    ASSERT_EQ(CVLogSetOutputFile("vud3_7.log"), kCVSuccess);
    CVLogError("first run\n");
    CVLogSetOutputFile(nullptr);
    ASSERT_EQ(CVLogSetOutputFile("vud3_7.log"), kCVSuccess);
    CVLogError("second run\n");
    CVLogSetOutputFile(nullptr);
    const std::string both = readFile(log);
    EXPECT_NE(both.find("ERROR first run\n"), std::string::npos) << both;
    EXPECT_NE(both.find("ERROR second run\n"), std::string::npos) << both;

    // A user's file is made, and the log's name is turned into a symbolic link to it.
    std::ofstream(usersFile) << "the user's own lines\n";
    ASSERT_EQ(unlink(log.c_str()), 0);
    ASSERT_EQ(symlink(usersFile.c_str(), log.c_str()), 0);
    // The set still succeeds; the link is replaced by a regular file, so the user's text stays
    // unchanged.
    ASSERT_EQ(CVLogSetOutputFile("vud3_7.log"), kCVSuccess);
    CVLogError("after the link\n");
    CVLogSetOutputFile(nullptr);
    EXPECT_EQ(readFile(usersFile), "the user's own lines\n");
    struct stat info {};
    ASSERT_EQ(lstat(log.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // The 07777 mask keeps the permission and special bits, which must be exactly owner read and
    // write.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_NE(readFile(log).find("ERROR after the link\n"), std::string::npos);
}

// The path handed out stays readable when the output file changes afterwards.
TEST(Log, TheOutputPathHandedOutOutlivesTheNextFileChange)
{
    std::string folder = std::string(std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "/tmp");
    setenv("CVDEVICE_LOG_DIR", folder.c_str(), 1);
    ASSERT_EQ(CVLogSetOutputFile("a.log"), kCVSuccess);
    // This pointer is kept across the next change; the 200-character name makes the new path
    // longer than the old one.
    const char* first = CVLogGetOutputFile();
    ASSERT_EQ(CVLogSetOutputFile(std::string(200, 'b').append(".log").c_str()), kCVSuccess);
    EXPECT_EQ(std::string(first), folder + "/a.log");
    EXPECT_EQ(std::string(CVLogGetOutputFile()), folder + "/" + std::string(200, 'b') + ".log");
    CVLogSetOutputFile(nullptr);
}

// Plug-ins set the level and the file while other threads log.
TEST(Log, LevelAndFileChangeWhileOtherThreadsLog)
{
    std::string folder = std::string(std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "/tmp");
    setenv("CVDEVICE_LOG_DIR", folder.c_str(), 1);
    // The writer logs 2000 Debug lines while the main thread flips the level and file 200 times;
    // at Error level those lines are dropped, at Debug level they go to whichever file is current.
    std::thread writer([] {
        for (int i = 0; i < 2000; ++i)
            CVLogDebug("line %d\n", i);
    });
    for (int i = 0; i < 200; ++i) {
        CVLogSetLevel(i % 2 ? kCVLogLevelDebug : kCVLogLevelError);
        CVLogSetOutputFile(i % 2 ? "racing.log" : "racing-too.log");
        // At no point after a set may the returned path be empty.
        EXPECT_NE(CVLogGetOutputFile()[0], '\0');
    }
    writer.join();
    CVLogSetOutputFile(nullptr);
    // The level is process-wide, so Info is restored for the tests that follow.
    CVLogSetLevel(kCVLogLevelInfo);
}

} // namespace
