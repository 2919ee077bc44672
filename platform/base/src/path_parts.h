// What the files made beside a target go by: the parts of its path, and
// whether a name still leads to the file opened.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace hbase {

inline std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The last part of the path: the file's name in its folder.
inline std::string_view nameOf(std::string_view path)
{
    return path.substr(path.rfind('/') + 1);
}

inline bool isSameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace hbase
