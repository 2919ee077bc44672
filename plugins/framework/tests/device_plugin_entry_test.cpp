// A module built against another framework version is refused before any of
// its code runs, with both versions named in the log.
#include <cvdevice/CVDeviceFramework.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CalvoraDevice/DevicePluginEntry.h"

using namespace CalvoraDevice;

namespace {

int gPluginsMade = 0;

DevicePlugin* countingFactory(CVStringRef, CVStringRef)
{
    ++gPluginsMade;
    return nullptr;
}

void keepLine(void* context, int, const char* text)
{
    static_cast<std::vector<std::string>*>(context)->push_back(text);
}

TEST(DevicePluginEntry, AModuleOfAnotherFrameworkVersionMakesNoPluginAndSaysWhy)
{
    ASSERT_EQ(CVGetFrameworkVersion(), CV_FRAMEWORK_VERSION);
    const int other = CV_FRAMEWORK_VERSION + 1;
    const wchar_t* argv[] = {L"sim:test-device/old", L"/plugins/Old.cvdevice"};
    std::vector<std::string> lines;
    CVLogSetHandler(&keepLine, &lines);
    const int code = runDevicePluginEntry(2, argv, &countingFactory, other);
    const CVDictionaryRef info = copyDevicePluginInfo(&countingFactory, other);
    CVLogSetHandler(nullptr, nullptr);

    EXPECT_EQ(code, kDevicePluginWrongFrameworkExitCode);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(CVDictionaryGetCount(info), 0u);
    CVRelease(info);
    EXPECT_EQ(gPluginsMade, 0) << "none of the module's code ran";
    const std::string expected = "[DevicePluginEntry] - the module was built against device framework version "
                                 + std::to_string(other) + ", this framework is version "
                                 + std::to_string(CV_FRAMEWORK_VERSION) + "; the module must be rebuilt";
    EXPECT_EQ(lines, (std::vector<std::string>{expected, expected}));

    // Its own version gets as far as making the plug-in.
    EXPECT_EQ(runDevicePluginEntry(2, argv, &countingFactory, CV_FRAMEWORK_VERSION), 1);
    EXPECT_EQ(gPluginsMade, 1);
}

} // namespace
