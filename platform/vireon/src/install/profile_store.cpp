#include "install/profile_store.h"

#include "core/engine_support.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vireon {

namespace {

using nlohmann::json;

std::string xdgFolder(const char* variable, const char* fallbackUnderHome)
{
    const char* value = std::getenv(variable);
    if (value && *value == '/')
        return value;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/" + fallbackUnderHome;
}

bool matches(const json& entry, const DisplayDescription& display)
{
    return entry.value("output", "") == display.outputName && entry.value("hardwareId", "") == display.hardwareId
           && entry.value("name", "") == display.name;
}

// The association entries; an absent file is empty, a damaged one an error.
int readAssociations(const std::string& file, json& entries, std::string& message)
{
    entries = json::array();
    std::string text;
    if (!readWholeFile(file, text, message))
        return errno == ENOENT ? CV_NO_ERROR : CV_ERR_FILE_READ;
    try {
        const json root = json::parse(text);
        if (root.is_object() && root.contains("displays") && root["displays"].is_array()) {
            entries = root["displays"];
            return CV_NO_ERROR;
        }
    } catch (const json::exception&) {
    }
    message = "the association file " + file + " is damaged";
    return CV_ERR_FILE_READ;
}

} // namespace

std::string colourDirectory()
{
    return xdgFolder("XDG_DATA_HOME", ".local/share") + "/icc/";
}

bool makeFolders(const std::string& path, std::string& message)
{
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            message = "cannot create " + part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos)
            break;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        message = path + " is not a folder";
        return false;
    }
    return true;
}

AssociationStore::AssociationStore()
    : file_(xdgFolder("XDG_CONFIG_HOME", ".config") + "/vireon/display-profiles.json")
{
}

int AssociationStore::profileOf(const DisplayDescription& display, std::string& path, std::string& message) const
{
    path.clear();
    json entries;
    const int code = readAssociations(file_, entries, message);
    if (code != CV_NO_ERROR)
        return code;
    for (const json& entry : entries) {
        if (entry.is_object() && matches(entry, display)) {
            path = entry.value("profile", "");
            break;
        }
    }
    return CV_NO_ERROR;
}

int AssociationStore::setProfile(const DisplayDescription& display, const std::string& path, std::string& message) const
{
    const std::string folder = file_.substr(0, file_.rfind('/'));
    if (!makeFolders(folder, message))
        return CV_ERR_COLOR_DIRECTORY;
    const std::string lockPath = file_ + ".lock";
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) {
        message = "cannot open " + lockPath + ": " + std::strerror(errno);
        return CV_ERR_COLOR_DIRECTORY;
    }
    int locked = ::flock(lock, LOCK_EX);
    while (locked != 0 && errno == EINTR)
        locked = ::flock(lock, LOCK_EX);
    if (locked != 0) {
        message = "cannot lock " + lockPath + ": " + std::strerror(errno);
        ::close(lock);
        return CV_ERR_COLOR_DIRECTORY;
    }
    json entries;
    int code = readAssociations(file_, entries, message);
    if (code == CV_NO_ERROR) {
        json kept = json::array();
        for (const json& entry : entries) {
            if (!entry.is_object() || !matches(entry, display))
                kept.push_back(entry);
        }
        if (!path.empty()) {
            kept.push_back({{"output", display.outputName},
                            {"hardwareId", display.hardwareId},
                            {"name", display.name},
                            {"profile", path}});
        }
        const json root = {{"displays", kept}};
        if (!writeFileAtomically(file_, root.dump(2) + "\n", message))
            code = CV_ERR_COLOR_DIRECTORY;
    }
    ::close(lock); // releases the lock
    return code;
}

} // namespace vireon
