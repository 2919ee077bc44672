#include "Layout.h"

#include <dlfcn.h>

#include <filesystem>

#include "huemaro/InstallLayout.h"

namespace cvd::layout {
namespace {

namespace fs = std::filesystem;

// The folder of the running program; empty when /proc/self/exe cannot be read.
fs::path programFolder()
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self.parent_path();
}

// The folder of the file this code was loaded from: libcvdevice.so for its
// clients, whichever program loaded it.
fs::path libraryFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&libraryFolder), &info) == 0 || !info.dli_fname || !*info.dli_fname)
        return fs::path();
    std::error_code error;
    const fs::path library = fs::absolute(info.dli_fname, error);
    return error ? fs::path() : library.parent_path();
}

std::string within(const fs::path& folder, const char* relative, const char* name)
{
    if (folder.empty())
        return std::string();
    return (folder / relative / name).lexically_normal().string();
}

} // namespace

std::string brokerProgram()
{
    return within(libraryFolder(), huemaro::layout::kLibraryToHelpers, "cvdeviced");
}

std::string hostProgram()
{
    return within(programFolder(), ".", "cvdevicehost");
}

std::string pluginFolder()
{
    const fs::path folder = programFolder();
    return folder.empty() ? std::string() : (folder / huemaro::layout::kHelpersToPlugins).lexically_normal().string();
}

} // namespace cvd::layout
