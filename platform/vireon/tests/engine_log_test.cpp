// The engine's log handler: the host receives every failure with its reason and
// code, and standard error gets the lines back once the handler is taken away.
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace test;

namespace {

using Lines = std::vector<std::pair<int, std::string>>;

void keepLine(void* context, int code, const char* text)
{
    static_cast<Lines*>(context)->emplace_back(code, text);
}

int installMissingProfile()
{
    ::setenv("HUEMARO_SIMULATION", (kSimulations + "two-displays.json").c_str(), 1);
    int error = -1;
    EngineString path(runtimePath("no-such-profile.icc"));
    CVInstallActivateDisplayProfile(path.ref, 0, &error);
    return error;
}

TEST(EngineLog, TheHostsHandlerReceivesEachFailureWithItsReasonAndCode)
{
    Lines lines;
    CVSetLogHandler(&keepLine, &lines);
    EXPECT_EQ(installMissingProfile(), CV_ERR_FILE_NOT_FOUND);
    int error = -1;
    CVProfileDisplayParamsRef params = CVProfileDisplayParamsCreate(&error);
    ASSERT_EQ(error, 0);
    CVDisplayProfileObjectRef object = CVDisplayProfileObjectRefCreate(params, &error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(CVDiplayProfileObjectBuildProfile(object), CV_ERR_PATCH_COUNT);
    CVDisplayProfileObjectRefRelease(object);
    CVProfileDisplayParamsRelease(params);
    CVSetLogHandler(nullptr, nullptr);

    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].first, CV_ERR_FILE_NOT_FOUND);
    EXPECT_EQ(lines[0].second.rfind("CVInstallActivateDisplayProfile: ", 0), 0u) << lines[0].second;
    EXPECT_NE(lines[0].second.find("no-such-profile.icc"), std::string::npos) << lines[0].second;
    EXPECT_EQ(lines[1], (std::pair<int, std::string>{CV_ERR_PATCH_COUNT,
                                                     "CVDiplayProfileObjectBuildProfile: too few patches (error "
                                                         + std::to_string(CV_ERR_PATCH_COUNT) + ")"}));

    // Taken away: the next failure goes to standard error, not to the old handler.
    testing::internal::CaptureStderr();
    installMissingProfile();
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(written.rfind("vireon: CVInstallActivateDisplayProfile: ", 0), 0u) << written;
}

} // namespace
