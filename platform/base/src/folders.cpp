/*
 * Walks the path prefix by prefix, calling mkdir on each; EEXIST passes only where stat shows a
 * folder.
 */
#include "base/folders.h"

#include <sys/stat.h>

#include <cerrno>

namespace hbase {

namespace {

bool isFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

int makeFolders(const std::string& path, mode_t mode)
{
    if (path.empty())
        return ENOENT;
    // Searching from index 1 skips a leading slash: "/a/b" tries "/a", then "/a/b"; a doubled
    // slash yields a prefix ending in '/', which is skipped.
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string part = path.substr(0, end);
        if (!part.empty() && part.back() != '/' && ::mkdir(part.c_str(), mode) != 0) {
            if (errno != EEXIST)
                return errno;
            if (!isFolder(part))
                return ENOTDIR;
        }
        if (end == std::string::npos)
            return 0;
    }
}

} // namespace hbase
