// Reading a file a test expects at a path where a FIFO may have been planted.
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

namespace huemaro_test {

// The content of a regular file at the path; nothing for anything else, so
// that the test never waits on a FIFO itself.
inline std::string regularFileContent(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::string();
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace huemaro_test
