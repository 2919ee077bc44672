#include "profiles/tests/real_profiles_testutil.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

std::vector<std::string> installedProfiles()
{
    std::vector<std::string> paths;
    for (const char* folder : {"/usr/share/color/icc", "/usr/share/color/icc/colord"}) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            std::string ext = entry.path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
            if (entry.is_regular_file() && (ext == ".icc" || ext == ".icm"))
                paths.push_back(entry.path().string());
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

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
