// Installing and activating display profiles; the displays' active profiles.
#include "base/atomic_file.h"
#include "core/engine_support.h"
#include "displays/engine_displays.h"
#include "install/colour_daemon_registration.h"
#include "install/profile_metadata.h"
#include "install/profile_store.h"
#include "profile/profile_file.h"
#include "vireon/install.h"
#include "vireon/profile.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

using vireon::logFailure;
using vireon::setError;

namespace {

// Puts the profile's bytes at `target` and remembers what was there, so that a
// later failure can put the old state back.
class ProfileCopy {
public:
    int install(const std::string& target, const std::string& bytes, std::string& message)
    {
        target_ = target;
        std::string old;
        std::string ignored;
        if (vireon::readWholeFile(target, old, ignored)) {
            if (old == bytes)
                return CV_NO_ERROR; // already there
            previous_ = std::move(old);
        }
        if (const int error = hbase::replaceFile(target, bytes)) {
            message = "cannot write " + target + ": " + std::strerror(error);
            return CV_ERR_COLOR_DIRECTORY;
        }
        changed_ = true;
        return CV_NO_ERROR;
    }

    void undo()
    {
        if (!changed_)
            return;
        if (previous_)
            hbase::replaceFile(target_, *previous_);
        else
            ::unlink(target_.c_str());
    }

private:
    std::string target_;
    std::optional<std::string> previous_;
    bool changed_ = false;
};

// The bytes to install: a profile this engine built from measurements (it keeps
// them in its private tag) carries the 'meta' entries that tie it to the
// display it is installed on; any other profile goes as it is.
std::string installedBytes(const char* call, const CVProfile& profile, const vireon::DisplayDescription& display)
{
    if (!cmsIsTag(profile.handle, static_cast<cmsTagSignature>(CV_CXF3_TAG_SIGNATURE)))
        return profile.bytes;
    std::string bytes;
    std::string message;
    if (vireon::withMetadata(profile.bytes, vireon::colourDaemonMetadata(display), bytes, message))
        return bytes;
    vireon::logLine(call, message + "; installing the profile as it is");
    return profile.bytes;
}

// The desktop's colour daemon for the display, null where none answers (with
// the reason). A simulated display meets only a daemon on a system bus named
// for the process (a test's private one), never the machine's own: null
// without a reason.
std::unique_ptr<vireon::ColourDaemon> colourDaemonFor(bool simulated, std::string& message)
{
    if (simulated && !std::getenv("DBUS_SYSTEM_BUS_ADDRESS"))
        return nullptr;
    return vireon::connectColourDaemon(message);
}

// The desktop's colour daemon, where one answers, makes the profile the
// display's default too; without it our association stays the one truth.
void tellColourDaemon(const char* call, bool simulated, const vireon::DisplayDescription& display,
                      const std::string& target, const std::string& bytes)
{
    std::string message;
    auto daemon = colourDaemonFor(simulated, message);
    if (!daemon && message.empty())
        return;
    if (!daemon || !vireon::registerWithColourDaemon(*daemon, display, target, bytes, message))
        vireon::logLine(call, message + " (the profile is installed and active without the colour daemon)");
}

int install(const std::string& path, int displayIndex, std::string& message)
{
    static const char* call = "CVInstallActivateDisplayProfile";
    int code = CV_NO_ERROR;
    auto backend = vireon::openBackendFor(call, &code);
    if (!backend)
        return code;
    if (displayIndex < 0 || displayIndex >= static_cast<int>(backend->displays().size())) {
        message = "no display with index " + std::to_string(displayIndex);
        return CV_ERR_DISPLAY_INDEX;
    }
    const vireon::DisplayDescription& display = backend->displays()[static_cast<size_t>(displayIndex)];

    // Everything is checked before anything changes.
    CVProfile profile;
    code = vireon::readProfile(path, profile, message);
    if (code != CV_NO_ERROR)
        return code;
    if (cmsGetDeviceClass(profile.handle) != cmsSigDisplayClass) {
        message = path + " is a '" + vireon::signatureText(cmsGetDeviceClass(profile.handle))
                  + "' profile, not a display profile";
        return CV_ERR_WRONG_PROFILE_CLASS;
    }
    vireon::GammaRamp curves;
    code = vireon::profileCurves(profile, curves);
    if (code == CV_ERR_NO_VCGT) {
        curves = vireon::identityGammaRamp(); // an uncalibrated display profile
    } else if (code != CV_NO_ERROR) {
        message = path + ": unreadable 'vcgt' tag";
        return code;
    }
    vireon::GammaRamp previousCurves;
    code = vireon::readDisplayRamp(call, *backend, displayIndex, previousCurves);
    if (code != CV_NO_ERROR) {
        message = "cannot read the display's curves";
        return code;
    }

    const std::string folder = vireon::colourDirectory();
    if (!vireon::makeFolders(folder.substr(0, folder.size() - 1), message))
        return CV_ERR_COLOR_DIRECTORY;
    const std::string target = folder + path.substr(path.rfind('/') + 1);
    const std::string bytes = installedBytes(call, profile, display);
    // Installing from the colour directory itself changes the file only when its entries do.
    ProfileCopy copy;
    code = copy.install(target, bytes, message);
    if (code != CV_NO_ERROR)
        return code;
    code = vireon::writeDisplayRamp(call, *backend, displayIndex, curves);
    if (code != CV_NO_ERROR) {
        copy.undo();
        message = "cannot load the profile's curves";
        return code;
    }
    code = vireon::AssociationStore().setProfile(display, target, message);
    if (code != CV_NO_ERROR) {
        vireon::writeDisplayRamp(call, *backend, displayIndex, previousCurves);
        copy.undo();
        return code;
    }
    // A simulated display that stands for an output of the X server in use
    // publishes there too, so that colour-managed programs on it see the profile.
    const int atomDisplay = backend->simulated() ? vireon::xDisplayIndexOfOutput(display.outputName) : displayIndex;
    if (atomDisplay >= 0) {
        const std::vector<uint8_t> atom(bytes.begin(), bytes.end());
        std::string atomMessage;
        if (!vireon::publishIccProfileAtom(atomDisplay, atom, atomMessage))
            vireon::logLine(call, atomMessage + " (the profile is installed)");
    }
    tellColourDaemon(call, backend->simulated(), display, target, bytes);
    return CV_NO_ERROR;
}

// The display's profile path (empty without one), or an engine code.
int activeProfile(const char* call, int displayIndex, std::string& path)
{
    int code = CV_NO_ERROR;
    auto backend = vireon::openBackendFor(call, &code);
    if (!backend)
        return code;
    if (displayIndex < 0 || displayIndex >= static_cast<int>(backend->displays().size()))
        return logFailure(call, "no display with index " + std::to_string(displayIndex), CV_ERR_DISPLAY_INDEX);
    std::string message;
    code = vireon::AssociationStore().profileOf(backend->displays()[static_cast<size_t>(displayIndex)], path, message);
    if (code != CV_NO_ERROR)
        logFailure(call, message, code);
    return code;
}

// As activeProfile, with CV_ERR_NO_ACTIVE_PROFILE for a display without a profile.
int requiredProfile(const char* call, int displayIndex, std::string& path)
{
    const int code = activeProfile(call, displayIndex, path);
    return code == CV_NO_ERROR && path.empty() ? CV_ERR_NO_ACTIVE_PROFILE : code;
}

} // namespace

extern "C" {

void CVInstallActivateDisplayProfile(CVUniStringRef path, int displayIndex, int* error)
{
    const std::string file = vireon::utf8Of(path);
    if (file.empty()) {
        setError(error, logFailure("CVInstallActivateDisplayProfile", "no profile path", CV_ERR_BAD_ARGUMENT));
        return;
    }
    std::string message;
    const int code = install(file, displayIndex, message);
    if (code != CV_NO_ERROR)
        logFailure("CVInstallActivateDisplayProfile", message.empty() ? file : message, code);
    setError(error, code);
}

CVUniStringRef CVGetActiveDisplayProfile(int displayIndex, int* error)
{
    std::string path;
    const int code = activeProfile("CVGetActiveDisplayProfile", displayIndex, path);
    setError(error, code);
    return code == CV_NO_ERROR ? vireon::stringResultFromUtf8(path, error) : nullptr;
}

CVUniStringRef CVDisplayProfileGetPathByIndex(int displayIndex, int* error)
{
    std::string path;
    const int code = requiredProfile("CVDisplayProfileGetPathByIndex", displayIndex, path);
    setError(error, code);
    return code == CV_NO_ERROR ? vireon::stringResultFromUtf8(path, error) : nullptr;
}

CVProfileRef CVDisplayProfileGetFromIndex(int displayIndex, int* error)
{
    std::string path;
    const int code = requiredProfile("CVDisplayProfileGetFromIndex", displayIndex, path);
    setError(error, code);
    if (code != CV_NO_ERROR)
        return nullptr;
    CVUniStringRef enginePath = vireon::newUniStringFromUtf8(path);
    CVProfileRef profile = CVProfileFromPathCreate(enginePath, error);
    CVUniStringRelease(enginePath);
    return profile;
}

int CVColourDaemonHasActiveDisplayProfile(int displayIndex, int* error)
{
    static const char* call = "CVColourDaemonHasActiveDisplayProfile";
    std::string path;
    int code = activeProfile(call, displayIndex, path);
    setError(error, code);
    if (code != CV_NO_ERROR || path.empty())
        return 0;
    auto backend = vireon::openBackendFor(call, &code);
    if (!backend) {
        setError(error, code);
        return 0;
    }
    std::string message;
    auto daemon = colourDaemonFor(backend->simulated(), message);
    return daemon
                   && vireon::colourDaemonHasDefault(*daemon, backend->displays()[static_cast<size_t>(displayIndex)],
                                                     path)
               ? 1
               : 0;
}

CVUniStringRef CVCopyColorDirectory(int* error)
{
    setError(error, CV_NO_ERROR);
    return vireon::stringResultFromUtf8(vireon::colourDirectory(), error);
}

} // extern "C"
