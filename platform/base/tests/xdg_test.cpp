/*
 * Tests how hbase resolves the XDG base folders. An absolute variable wins, with its trailing
 * slash dropped. A relative, empty or unset one falls back to a folder under HOME, or to an empty
 * string for the runtime folder. A relative HOME is not used either, so the home found instead is
 * empty or absolute.
 */
#include "base/xdg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

struct Folder {
    const char* variable;
    const char* underHome;
    std::function<std::string()> resolve;
};

TEST(Xdg, AbsoluteValuesWinRelativeOnesAreIgnored)
{
    ::setenv("HOME", "/home/tester", 1);
    const Folder folders[] = {
        {"XDG_DATA_HOME", "/home/tester/.local/share", hbase::dataHome},
        {"XDG_CONFIG_HOME", "/home/tester/.config", hbase::configHome},
        {"XDG_CACHE_HOME", "/home/tester/.cache", hbase::cacheHome},
        {"XDG_RUNTIME_DIR", "", hbase::runtimeDir},
    };
    for (const Folder& f : folders) {
        SCOPED_TRACE(f.variable);
        ::setenv(f.variable, "/somewhere/else/", 1);
        EXPECT_EQ(f.resolve(), "/somewhere/else");
        ::setenv(f.variable, "relative/path", 1);
        EXPECT_EQ(f.resolve(), f.underHome);
        ::setenv(f.variable, "", 1);
        EXPECT_EQ(f.resolve(), f.underHome);
        ::unsetenv(f.variable);
        EXPECT_EQ(f.resolve(), f.underHome);
    }
}

TEST(Xdg, ARelativeHomeFallsBackToThePasswordDatabase)
{
    ::setenv("HOME", "not/absolute", 1);
    ::unsetenv("XDG_CONFIG_HOME");
    const std::string home = hbase::homeFolder();
    EXPECT_TRUE(home.empty() || home[0] == '/') << home;
    if (!home.empty()) {
        EXPECT_EQ(hbase::configHome(), home + "/.config");
    }
}

} // namespace
