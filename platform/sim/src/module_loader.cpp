/*
 * Finds the simulation shared library beside the running executable, opens it once per process and
 * fills a SimulationModule with function pointers from its exported symbols. simulationModulePath
 * tries the install-layout folders relative to /proc/self/exe. loadModule checks the library's
 * version before resolving the other entry points. simulationModule caches the outcome for every
 * caller, whether that is the table or the failure message.
 */
#include "sim/module_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

#include "huemaro/InstallLayout.h"

namespace huemaro::sim {
namespace {

namespace fs = std::filesystem;

constexpr char kModuleName[] = "huemaro-simulation.so";

template <typename Function>
bool resolve(void* handle, const char* symbol, Function& function, std::string& message)
{
    // The out-parameter's type picks the cast, so one template serves every entry point; a null
    // result leaves a message naming the missing symbol.
    function = reinterpret_cast<Function>(dlsym(handle, symbol));
    if (!function)
        message = std::string("the simulation module has no ") + symbol;
    return function != nullptr;
}

bool loadModule(SimulationModule& module, std::string& message)
{
    const std::string path = simulationModulePath();
    if (path.empty()) {
        message = "the simulation module " + std::string(kModuleName) + " is not installed beside this program";
        return false;
    }
    // RTLD_NOW resolves the library's own references at once, so a broken library fails here
    // rather than at a later call; RTLD_LOCAL keeps its symbols out of the global namespace.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        message = "the simulation module cannot be loaded: " + std::string(reason ? reason : path);
        return false;
    }
    HsimVersionFunction version = nullptr;
    if (!resolve(handle, HSIM_VERSION_SYMBOL, version, message))
        return false;
    // The version is checked before any entry point is resolved, so a library from another build
    // never fills the table.
    if (version() != HSIM_MODULE_VERSION) {
        message = path + " is of another build (module version " + std::to_string(version()) + ", expected "
                  + std::to_string(HSIM_MODULE_VERSION) + ")";
        return false;
    }
    // The && chain stops at the first missing symbol, so the message names that one.
    return resolve(handle, HSIM_OPEN_SYMBOL, module.open, message)
           && resolve(handle, HSIM_DISPLAY_COUNT_SYMBOL, module.displayCount, message)
           && resolve(handle, HSIM_DISPLAY_SYMBOL, module.display, message)
           && resolve(handle, HSIM_INSTRUMENT_COUNT_SYMBOL, module.instrumentCount, message)
           && resolve(handle, HSIM_INSTRUMENT_SYMBOL, module.instrument, message)
           && resolve(handle, HSIM_INSTRUMENT_OPTION_SYMBOL, module.instrumentOption, message)
           && resolve(handle, HSIM_READ_RAMP_SYMBOL, module.readRamp, message)
           && resolve(handle, HSIM_WRITE_RAMP_SYMBOL, module.writeRamp, message);
}

} // namespace

std::string simulationModulePath()
{
    std::error_code error;
    const fs::path programFolder = fs::read_symlink("/proc/self/exe", error).parent_path();
    if (error)
        return std::string();
    // A program (bin/, or the tests' folder beside it) or a helper (libexec/huemaro/).
    for (const char* relative : {layout::kProgramsToLibrary, layout::kHelpersToLibrary}) {
        const fs::path candidate = (programFolder / relative / kModuleName).lexically_normal();
        if (fs::is_regular_file(candidate, error))
            return candidate.string();
    }
    return std::string();
}

const SimulationModule* simulationModule(std::string& message)
{
    static std::once_flag once;
    static SimulationModule module{};
    static bool loaded = false;
    static std::string failure;
    // The load runs once even when first calls come concurrently; a failure is cached as well, so
    // later calls repeat its message without retrying.
    std::call_once(once, [] { loaded = loadModule(module, failure); });
    if (!loaded)
        message = failure;
    return loaded ? &module : nullptr;
}

} // namespace huemaro::sim
