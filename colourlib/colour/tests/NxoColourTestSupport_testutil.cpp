/*
 * Holds the shared test helpers: choosing a shipped display simulation through the
 * HUEMARO_SIMULATION environment variable, listing display names through the vireon backend,
 * finding the virtual card's state file under XDG_RUNTIME_DIR, and a guard that creates a folder
 * at that file's lock path while it lives. The guard builds its path from virtualCardStateFile, so
 * when no state file is found the lock path is just ".lock" in the working directory.
 */
#include "NxoColourTestSupport.h"

#include <vireon/display_backend.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nxotest {

void useShippedSimulation(const std::string& fileName)
{
    // HUEMARO_SOURCE_DIR is a compile-time definition; overwrite is 1, so the last simulation
    // chosen is the one in effect.
    const std::string path = std::string(HUEMARO_SOURCE_DIR) + "/platform/sim/simulations/" + fileName;
    ::setenv("HUEMARO_SIMULATION", path.c_str(), 1);
}

std::vector<std::string> engineDisplayNames()
{
    std::string message;
    std::vector<std::string> names;
    // If the backend cannot be opened, the list comes back empty and the message is dropped.
    const std::unique_ptr<vireon::DisplayBackend> backend = vireon::openDisplayBackend(message);
    if (!backend)
        return names;
    for (const vireon::DisplayDescription& d : backend->displays())
        names.push_back(d.name);
    return names;
}

std::string virtualCardStateFile()
{
    // The card keeps its state in $XDG_RUNTIME_DIR/huemaro-sim/card-<hash>.state;
    // each test process has a runtime folder of its own and one simulation.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // With XDG_RUNTIME_DIR unset, the folder becomes "/huemaro-sim".
    const std::string folder = std::string(runtime ? runtime : "") + "/huemaro-sim";
    std::string found;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            const std::string suffix = ".state";
            // Matches names that start with "card-" and end in ".state"; if several match, the
            // last one readdir returns wins.
            if (name.rfind("card-", 0) == 0 && name.size() > suffix.size()
                && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                found = folder + "/" + name;
        }
        ::closedir(dir);
    }
    // Empty when the folder cannot be opened or nothing matches.
    return found;
}

CardRefusal::CardRefusal()
    : lockPath_(virtualCardStateFile() + ".lock")
{
    ::unlink(lockPath_.c_str());
    // Anything at the lock path is unlinked first so that mkdir can succeed; EXPECT is used
    // because gtest's fatal ASSERT cannot be used in a constructor.
    EXPECT_EQ(::mkdir(lockPath_.c_str(), 0700), 0) << lockPath_;
}

// rmdir removes the folder only if it is empty, and once it is gone the card accepts new ramps
// again.
CardRefusal::~CardRefusal()
{
    ::rmdir(lockPath_.c_str());
}

} // namespace nxotest
