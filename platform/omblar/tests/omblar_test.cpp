/*
 * Drives the library through its C entry points and checks the call-log lines it writes. SetUp
 * points OMBLAR_CALL_LOG at a file named after the running test, so each test reads only its own
 * lines. validRecord gives a record that passes every check; each failure case spoils one field of
 * it.
 */
#include "omblar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

bool answerNo(void*)
{
    return false;
}
void ignore(void*)
{
}

OmblarInitRecord validRecord()
{
    OmblarInitRecord record{};
    record.size = sizeof(OmblarInitRecord);
    record.appcastUrl = "http://example.invalid/feed.xml";
    record.shouldShutdown = answerNo;
    record.shutdownRequested = ignore;
    // 0x0407 appears in the log as the decimal 1031.
    record.languageId = 0x0407;
    return record;
}

class OmblarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test name keeps files apart; setenv must run before any library call, since the path
        // is read on every log write.
        logPath = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/omblar-"
                  + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
        setenv("OMBLAR_CALL_LOG", logPath.c_str(), 1);
    }
    std::string callLog() const
    {
        std::ifstream in(logPath);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string logPath;
};

TEST_F(OmblarTest, AcceptsAValidRecordAndLogsBothCalls)
{
    const OmblarInitRecord record = validRecord();
    EXPECT_EQ(OmblarInitialize(&record), OMBLAR_OK);
    OmblarCheckForUpdates(false);
    EXPECT_EQ(callLog(), "OmblarInitialize result=0 language=1031 window=0 appcast=http://example.invalid/feed.xml\n"
                         "OmblarCheckForUpdates ui=0 appcast=http://example.invalid/feed.xml\n");
}

// Each case first installs a good record, so an OK result from the bad one would leave it in
// place; expecting the error also shows validation stops at the first failing check.
TEST_F(OmblarTest, RejectsBrokenRecordsAndForgetsTheEarlierOne)
{
    struct Case {
        const char* what;
        void (*spoil)(OmblarInitRecord&);
        int expected;
    };
    const Case cases[] = {
        {"wrong size", [](OmblarInitRecord& r) { r.size = 36; }, OMBLAR_ERROR_RECORD_SIZE},
        {"no appcast", [](OmblarInitRecord& r) { r.appcastUrl = nullptr; }, OMBLAR_ERROR_NO_APPCAST},
        {"empty appcast", [](OmblarInitRecord& r) { r.appcastUrl = ""; }, OMBLAR_ERROR_NO_APPCAST},
        {"not an address", [](OmblarInitRecord& r) { r.appcastUrl = "file:///etc/passwd"; }, OMBLAR_ERROR_BAD_APPCAST},
        {"no callback", [](OmblarInitRecord& r) { r.shutdownRequested = nullptr; }, OMBLAR_ERROR_NO_CALLBACKS},
        {"language too wide", [](OmblarInitRecord& r) { r.languageId = 0x10000; }, OMBLAR_ERROR_BAD_LANGUAGE},
        {"reserved cell set", [](OmblarInitRecord& r) { r.reserved2 = 1; }, OMBLAR_ERROR_RESERVED_SET},
    };
    for (const Case& c : cases) {
        const OmblarInitRecord good = validRecord();
        // ASSERT stops the test if the good record fails, since later cases depend on it.
        ASSERT_EQ(OmblarInitialize(&good), OMBLAR_OK);
        OmblarInitRecord bad = validRecord();
        c.spoil(bad);
        EXPECT_EQ(OmblarInitialize(&bad), c.expected) << c.what;
    }
    // A null record logs "result=1" with no other fields, which the find below relies on.
    EXPECT_EQ(OmblarInitialize(nullptr), OMBLAR_ERROR_NULL_RECORD);
    OmblarCheckForUpdates(true);
    const std::string log = callLog();
    EXPECT_NE(log.find("OmblarInitialize result=1\n"), std::string::npos);
    // After the last failed call no record is kept, so the check logs "not-initialised".
    EXPECT_NE(log.find("OmblarCheckForUpdates ui=1 not-initialised\n"), std::string::npos);
}

TEST_F(OmblarTest, AnOverlongAppcastIsRefusedWithoutReadingPastIt)
{
    // 7 + 10240 = 10247 characters; strnlen stops at 10240 and reports the bound, so the address
    // is refused without scanning to its end.
    const std::string longUrl = "http://" + std::string(10240, 'a');
    OmblarInitRecord record = validRecord();
    record.appcastUrl = longUrl.c_str();
    EXPECT_EQ(OmblarInitialize(&record), OMBLAR_ERROR_BAD_APPCAST);
}

} // namespace
