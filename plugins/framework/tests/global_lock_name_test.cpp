/*
 * Pins the two naming functions behind the system locks. globalLockName turns a hardware name into
 * a lowercased name under the "Global\" prefix, and lockFileNameFor turns such a name into a file
 * name. The first table fixes exact results, including empty and all-hash input. The other tests
 * feed hostile and very long names and check that the file name stays a single name inside its
 * folder and that distinct names never share a file.
 */
#include "CalvoraDevice/GlobalLockName.h"

#include <gtest/gtest.h>

using CalvoraDevice::globalLockName;
using CalvoraDevice::lockFileNameFor;

TEST(GlobalLockName, LowersReplacesBackslashesAndCutsAtTheThirdHash)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\\B#c#d#e", "Global\\a_b#c#"},
        {"USB\\VID_0765#PID", "Global\\usb_vid_0765#pid"},
        {"A#B#", "Global\\a#b#"},
        {"###", "Global\\#"},
        {"", "Global\\"},
        {"/dev/Sim/VUD3-1", "Global\\/dev/sim/vud3-1"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(globalLockName(name), expected) << "name '" << name << "'";
}

TEST(LockFileName, NeverLeavesItsFolder)
{
    const std::vector<std::string> hostile = {
        globalLockName("../../etc/passwd"),
        globalLockName("/dev/sim/vud3/1"),
        "..",
        ".",
        std::string("a\0b", 3),
        "Global\\x/../y",
    };
    for (const std::string& name : hostile) {
        const std::string file = lockFileNameFor(name);
        EXPECT_EQ(file.find('/'), std::string::npos) << file;
        EXPECT_EQ(file.find(".."), std::string::npos) << file;
        EXPECT_EQ(file.find('\0'), std::string::npos) << file;
        // Together with the next check, the only dot allowed is the one in ".lock", so neither "."
        // nor ".." can come out as a file name.
        EXPECT_EQ(file.substr(file.size() - 5), ".lock") << file;
        EXPECT_EQ(file.find('.'), file.size() - 5) << file;
    }
}

TEST(LockFileName, DistinctNamesGiveDistinctFiles)
{
    EXPECT_NE(lockFileNameFor("Global\\a_b"), lockFileNameFor("Global\\a/b"));
    // The '%' itself must be encoded, or a name already holding "%2F" would collide with the
    // encoded '/'.
    EXPECT_NE(lockFileNameFor("Global\\a%2Fb"), lockFileNameFor("Global\\a/b"));
    // Each of '\', ':' and '/' becomes its percent code, giving %5C, %3A and %2F, and the name
    // ends in ".lock".
    EXPECT_EQ(lockFileNameFor("Global\\sim:vud3/1"), "Global%5Csim%3Avud3%2F1.lock");

    const std::string longA = "Global\\" + std::string(400, 'a');
    const std::string longB = "Global\\" + std::string(399, 'a') + "b";
    EXPECT_LE(lockFileNameFor(longA).size(), 255u);
    // The two long names differ only in their last character, so trimming to 255 alone would make
    // them collide; the result must still tell them apart.
    EXPECT_NE(lockFileNameFor(longA), lockFileNameFor(longB));
}
