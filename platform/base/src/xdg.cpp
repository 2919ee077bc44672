/*
 * Works out the home folder and the XDG data, config, cache and runtime folders. Each XDG folder
 * comes from its variable when that holds an absolute path, otherwise from a fixed subfolder of
 * the home folder. Home comes from HOME, or else from the password database entry of the real
 * user. An empty string means the folder could not be found, and found paths lose their trailing
 * slashes.
 */
#include "base/xdg.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace hbase {

namespace {

std::string absoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    // An unset, empty or relative value gives an empty string, which callers treat as unset.
    return value && value[0] == '/' ? std::string(value) : std::string();
}

std::string withoutTrailingSlash(std::string path)
{
    // Keeps a lone "/" as it is. "/home/u//" becomes "/home/u".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string folderOr(const char* variable, const char* underHome)
{
    std::string value = absoluteVariable(variable);
    if (!value.empty())
        return withoutTrailingSlash(value);
    const std::string home = homeFolder();
    // With XDG_CONFIG_HOME unset and HOME "/home/u/", configHome gives "/home/u/.config".
    return home.empty() ? std::string() : withoutTrailingSlash(home) + "/" + underHome;
}

} // namespace

std::string homeFolder()
{
    std::string home = absoluteVariable("HOME");
    if (!home.empty())
        return home;
    // Holds the strings of the password entry. If it is too small, getpwuid_r fails and the result
    // is empty.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // Takes the entry's folder only if the lookup succeeded, found an entry and gave an absolute
    // path.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir
        && found->pw_dir[0] == '/')
        return found->pw_dir;
    return std::string();
}

std::string dataHome()
{
    return folderOr("XDG_DATA_HOME", ".local/share");
}

std::string configHome()
{
    return folderOr("XDG_CONFIG_HOME", ".config");
}

std::string cacheHome()
{
    return folderOr("XDG_CACHE_HOME", ".cache");
}

std::string runtimeDir()
{
    // Unlike the other folders, this one has no fallback under home: it is empty unless the
    // variable is absolute.
    return withoutTrailingSlash(absoluteVariable("XDG_RUNTIME_DIR"));
}

} // namespace hbase
