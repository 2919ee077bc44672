/*
 * Lists the ICC profiles found directly in a fixed pair of system profile folders, picked by file
 * extension and returned in sorted order.
 */
#include "profiles/tests/installed_profiles_testutil.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

const std::vector<std::string>& freeProfileFolders()
{
    static const std::vector<std::string> folders{"/usr/share/color/icc", "/usr/share/color/icc/colord"};
    return folders;
}

std::vector<std::string> installedProfiles(const std::vector<std::string>& folders)
{
    std::vector<std::string> paths;
    for (const std::string& folder : folders) {
        // The error_code overload turns a missing or unreadable folder into an empty iteration
        // instead of an exception, so that folder adds nothing.
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            std::string ext = entry.path().extension().string();
            // Lowercasing first lets .ICC or .Icm match too; the unsigned char parameter keeps
            // tolower defined for bytes above 127.
            std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
            if (entry.is_regular_file() && (ext == ".icc" || ext == ".icm"))
                paths.push_back(entry.path().string());
        }
    }
    // Directory iteration order is unspecified, so sorting keeps the list the same from run to
    // run.
    std::sort(paths.begin(), paths.end());
    return paths;
}
