#include "profiles/tests/real_profiles_testutil.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

std::string scratchPath(const std::string& name)
{
    const char* tmp = std::getenv("TMPDIR");
    const fs::path folder = fs::path(tmp != nullptr ? tmp : "/tmp") / ("icc-tests-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    return (folder / name).string();
}

std::string profileTestName(const ::testing::TestParamInfo<std::string>& info)
{
    const fs::path path(info.param);
    std::string name = path.parent_path().filename().string() + "_" + path.stem().string();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}
