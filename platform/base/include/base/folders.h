// Creating a folder with its missing parents (mkdir -p).
#pragma once

#include <sys/types.h>

#include <string>

namespace hbase {

// Creates `path` and each missing parent with `mode` (less the umask); folders
// that exist stay as they are. 0, ENOTDIR when a part of the path is not a
// folder, or the errno value of the mkdir that failed.
int makeFolders(const std::string& path, mode_t mode);

} // namespace hbase
