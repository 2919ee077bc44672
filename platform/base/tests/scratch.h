// A fresh folder under the test's runtime folder.
#pragma once

#include <cstdlib>
#include <string>

#include <unistd.h>

inline std::string scratchFolder()
{
    std::string folder = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/base-XXXXXX";
    return ::mkdtemp(folder.data()) ? folder : std::string();
}
