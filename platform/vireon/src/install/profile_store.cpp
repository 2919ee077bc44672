/*
 * Records which profile belongs to which display in a JSON file of the form {"displays": [{output,
 * hardwareId, name, profile}, ...]}, and names the folder that profiles are installed in.
 * profileOf reads the file and answers the first matching entry's profile. setProfile, while
 * holding a lock file, reads the file, drops every matching entry, appends the new entry unless
 * the path is empty, and replaces the whole file. A display matches an entry only when output,
 * hardware id and name all equal the stored values.
 */
#include "install/profile_store.h"

#include "core/engine_support.h"

#include <nlohmann/json.hpp>

#include "base/atomic_file.h"
#include "base/folders.h"
#include "base/lock_file.h"
#include "base/xdg.h"

#include <cerrno>
#include <cstring>

namespace vireon {

namespace {

using nlohmann::json;

bool matches(const json& entry, const DisplayDescription& display)
{
    // Missing keys read as empty strings, so an entry without "hardwareId" matches a display whose
    // hardwareId is empty.
    return entry.value("output", "") == display.outputName && entry.value("hardwareId", "") == display.hardwareId
           && entry.value("name", "") == display.name;
}

// The association entries; an absent file is empty, a damaged one an error.
int readAssociations(const std::string& file, json& entries, std::string& message)
{
    entries = json::array();
    std::string text;
    // Relies on errno from the failed read: a missing file gives an empty list, any other failure
    // an error.
    if (!readWholeFile(file, text, message))
        return errno == ENOENT ? CV_NO_ERROR : CV_ERR_FILE_READ;
    try {
        const json root = json::parse(text);
        // A file that parses but has no "displays" array is reported the same way as unparseable
        // text.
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
    return hbase::dataHome() + "/icc/";
}

bool makeFolders(const std::string& path, std::string& message)
{
    if (const int error = hbase::makeFolders(path, 0755)) {
        message = "cannot create " + path + ": " + std::strerror(error);
        return false;
    }
    return true;
}

AssociationStore::AssociationStore()
    : file_(hbase::configHome() + "/vireon/display-profiles.json")
{
}

int AssociationStore::profileOf(const DisplayDescription& display, std::string& path, std::string& message) const
{
    // Cleared first, so a display with no entry, or an entry without "profile", answers an empty
    // path with success.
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
    // Everything before the last '/' of the file path, created before locking so the lock file has
    // a folder to live in.
    const std::string folder = file_.substr(0, file_.rfind('/'));
    if (!makeFolders(folder, message))
        return CV_ERR_COLOR_DIRECTORY;
    const std::string lockPath = file_ + ".lock";
    hbase::LockFile lock;
    // The LockFile object holds the lock until return, across the read, merge and write, so a
    // concurrent writer cannot drop entries written in between.
    if (const int error = lock.acquire(lockPath)) {
        message = "cannot lock " + lockPath + ": " + std::strerror(error);
        return CV_ERR_COLOR_DIRECTORY;
    }
    json entries;
    int code = readAssociations(file_, entries, message);
    if (code == CV_NO_ERROR) {
        json kept = json::array();
        // Non-object entries are kept as they are. Every matching entry is dropped, so duplicates
        // collapse into the single entry appended below.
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
        // The whole document is rewritten with an indent of two, ending in a newline.
        if (const int error = hbase::replaceFile(file_, root.dump(2) + "\n")) {
            message = "cannot write " + file_ + ": " + std::strerror(error);
            code = CV_ERR_COLOR_DIRECTORY;
        }
    }
    return code;
}

} // namespace vireon
