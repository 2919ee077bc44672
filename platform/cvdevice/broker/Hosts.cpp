// Plug-in modules, the instruments they match and one host process per match.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <sysexits.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "Broker.h"
#include "Coder.h"
#include "Layout.h"
#include "Values.h"

namespace cvd {
namespace {

namespace fs = std::filesystem;

// How long a plug-in may take to end after its instrument is removed.
constexpr auto kRemovalGrace = std::chrono::seconds(5);

std::string hostProgram()
{
    if (const char* program = std::getenv("CVDEVICE_HOST_PROGRAM"); program && *program)
        return program;
    const std::string program = layout::hostProgram();
    if (program.empty())
        CVLogError("cvdeviced: cannot read /proc/self/exe to find cvdevicehost; set CVDEVICE_HOST_PROGRAM\n");
    return program;
}

CVTypeRef property(CVLibraryRef library, const char* key)
{
    CVStringRef name = CVStringCreateWithCString(key);
    CVTypeRef value = CVLibraryCopyPropertyForKey(library, name);
    CVRelease(name);
    return value;
}

// The criteria a plug-in matches its instruments with: vendor and product id
// when given, and the device class of this architecture.
CVDictionaryRef matchingCriteria(CVLibraryRef library)
{
    CVMutableDictionaryRef criteria = CVDictionaryCreate();
    const std::pair<const char*, CVStringRef> keys[] = {{"CVDevicePluginVendorID", kCVHardwareVendorID},
                                                        {"CVDevicePluginProductID", kCVHardwareProductID},
                                                        {"CVDevicePluginDeviceClassx64", kCVHardwareDeviceClass}};
    for (const auto& key : keys)
        if (CVTypeRef value = property(library, key.first)) {
            CVDictionarySetObjectForKey(criteria, key.second, value);
            CVRelease(value);
        }
    return criteria;
}

} // namespace

void Broker::loadModules()
{
    // When several modules match one instrument, the first one runs: folders
    // in the order given, modules in the order of their names.
    for (const std::string& folder : pluginFolders_) {
        std::error_code error;
        std::vector<fs::path> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
            if (entry.path().extension() == ".cvdevice")
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            CVStringRef path = CVStringCreateWithCString(file.c_str());
            CVLibraryRef library = CVLibraryCreateWithPath(path);
            CVRelease(path);
            CVTypeRef name = library ? property(library, "CVPluginDeviceName") : nullptr;
            if (name && CVGetTypeID(name) == CVStringGetTypeID()) {
                auto module = std::make_unique<Module>();
                module->broker = this;
                module->path = file.string();
                module->deviceName = stringText(name);
                if (CVTypeRef keeps = CVLibraryCopyPropertyForKey(library, kCVHardwareHandlesDisconnection)) {
                    module->handlesDisconnection =
                        CVGetTypeID(keeps) == CVNumberGetTypeID() && CVNumberGetBoolean(keeps);
                    CVRelease(keeps);
                }
                module->manager = CVHardwareManagerCreate();
                CVDictionaryRef criteria = matchingCriteria(library);
                CVHardwareManagerSetDeviceMatchingCriteria(module->manager, criteria);
                CVRelease(criteria);
                CVHardwareManagerSetMatchCallback(module->manager, instrumentMatched, module.get());
                CVHardwareManagerSetRemovalCallback(module->manager, instrumentRemoved, module.get());
                CVHardwareManagerSetRunLoop(module->manager, loop_);
                CVHardwareManagerOpen(module->manager);
                CVLogInfo("cvdeviced: module %s serves \"%s\"\n", module->path.c_str(), module->deviceName.c_str());
                modules_.push_back(std::move(module));
            } else {
                CVLogWarning("cvdeviced: %s has no device name in its properties; skipped\n", file.c_str());
            }
            if (name)
                CVRelease(name);
            if (library)
                CVRelease(library);
        }
        if (error)
            CVLogWarning("cvdeviced: plug-in folder %s: %s\n", folder.c_str(), error.message().c_str());
    }
}

void Broker::instrumentMatched(CVHardwareManagerRef, CVHardwareDeviceRef device, void* context)
{
    auto* module = static_cast<Module*>(context);
    module->broker->startHost(*module, device);
}

void Broker::instrumentRemoved(CVHardwareManagerRef, CVHardwareDeviceRef device, void* context)
{
    auto* module = static_cast<Module*>(context);
    Broker& broker = *module->broker;
    const std::string path = stringText(CVHardwareDeviceGetPath(device));
    if (broker.launchErrors_.count(pathKey(path)))
        broker.announceGone(path);
    Host* host = broker.hostForPath(path);
    if (host && host->nextHardware) {
        // The instrument a new host was to start for has gone again.
        CVRelease(host->nextHardware);
        host->nextHardware = nullptr;
        host->nextModule = nullptr;
        return;
    }
    if (!host || host->module != module || host->instrumentRemoved)
        return;
    host->instrumentRemoved = true;
    host->removedAt = now();
    if (host->connection < 0) {
        // Not yet connected, so it cannot be told: it would serve a missing instrument.
        if (!host->reaped)
            kill(host->pid, SIGTERM);
        return;
    }
    wire::Frame frame;
    frame.type = wire::Type::HardwareRemoved;
    frame.text = path;
    broker.queue(*broker.connections_.at(host->connection), frame);
}

Broker::Host* Broker::hostForPath(const std::string& path)
{
    for (auto& entry : hosts_)
        if (asciiCaseEqual(entry.second.path, path))
            return &entry.second;
    return nullptr;
}

Broker::Host* Broker::hostForPid(pid_t pid)
{
    auto it = hosts_.find(pid);
    return it == hosts_.end() ? nullptr : &it->second;
}

void Broker::startHost(Module& module, CVHardwareDeviceRef device)
{
    const std::string path = stringText(CVHardwareDeviceGetPath(device));
    if (Host* running = hostForPath(path)) {
        if (!running->instrumentRemoved) {
            CVLogWarning("cvdeviced: %s already has the host of %s; %s not started\n", path.c_str(),
                         running->module->path.c_str(), module.path.c_str());
        } else if (running->module == &module && module.handlesDisconnection && running->connection >= 0) {
            // Its plug-in stayed for the instrument's return.
            wire::Frame frame;
            frame.type = wire::Type::HardwareAttached;
            if (encodeObject(CVHardwareDeviceGetProperties(device), frame.envelope.payload)) {
                running->instrumentRemoved = false;
                CVRelease(running->hardware);
                running->hardware = CVRetain(device);
                queue(*connections_.at(running->connection), frame);
            }
        } else if (!running->nextHardware) {
            running->nextModule = &module;
            running->nextHardware = CVRetain(device);
        }
        return;
    }
    const std::string program = hostProgram();
    const pid_t broker = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        CVLogError("cvdeviced: cannot start a host for %s: %s\n", path.c_str(), std::strerror(errno));
        return;
    }
    if (pid == 0) {
        // The host dies with the broker; it gets the signals the broker blocked.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != broker)
            _exit(127);
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(module.path.c_str()),
                        const_cast<char*>(path.c_str()), nullptr};
        execv(program.c_str(), argv);
        _exit(127);
    }
    Host host;
    host.pid = pid;
    host.module = &module;
    host.path = path;
    host.hardware = CVRetain(device);
    hosts_[pid] = host;
    CVLogInfo("cvdeviced: host %d runs %s for %s\n", static_cast<int>(pid), module.path.c_str(), path.c_str());
}

void Broker::reapHosts()
{
    int status;
    pid_t pid;
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
        Host* host = hostForPid(pid);
        if (!host)
            continue;
        host->reaped = true;
        host->waitStatus = status;
        if (host->connection < 0)
            host->connectionClosed = true;
        finishHostIfDone(pid);
    }
}

// Once its process and its connection have ended: a failure of a host whose
// instrument is still attached becomes the device's last launch error.
void Broker::finishHostIfDone(pid_t pid)
{
    auto it = hosts_.find(pid);
    if (it == hosts_.end() || !it->second.reaped || !it->second.connectionClosed)
        return;
    const Host& host = it->second;
    int code = 0;
    if (host.exitReported)
        code = host.exitCode;
    else if (WIFEXITED(host.waitStatus))
        code = WEXITSTATUS(host.waitStatus); // a plug-in that ended without reporting: the low 8 bits
    const bool instrumentStays = !host.instrumentRemoved && !host.nextHardware;
    // A host killed by a signal while its instrument stays gets one more
    // launch; when that one dies too, the signal is the launch error (as a
    // shell reports it: 128 + its number).
    bool relaunch = false;
    const bool signalled = WIFSIGNALED(host.waitStatus);
    if (signalled) {
        CVLogWarning("cvdeviced: the host of %s died on signal %d\n", host.path.c_str(), WTERMSIG(host.waitStatus));
        relaunch = instrumentStays && !host.relaunched;
        if (!host.exitReported)
            code = 128 + WTERMSIG(host.waitStatus);
    } else if (host.launched && !host.exitReported && code == EX_TEMPFAIL) {
        // Its session ended under it (its X server went away): no failure.
        // The instrument is still there, so a fresh host serves the next one.
        CVLogInfo("cvdeviced: the host of %s ended with its session\n", host.path.c_str());
        code = 0;
        relaunch = instrumentStays;
    }
    if (code != 0 && !host.instrumentRemoved && !relaunch)
        publishLaunchError(host, code);
    Module* nextModule = relaunch ? host.module : host.nextModule;
    CVHardwareDeviceRef nextHardware = relaunch ? host.hardware : host.nextHardware;
    const std::string path = host.path;
    if (!relaunch)
        CVRelease(host.hardware);
    hosts_.erase(it);
    if (nextHardware) {
        if (relaunch)
            CVLogInfo("cvdeviced: starting the host of %s once more\n", path.c_str());
        startHost(*nextModule, nextHardware);
        CVRelease(nextHardware);
        Host* started = hostForPath(path);
        if (started && relaunch && signalled)
            started->relaunched = true;
    }
}

// A plug-in that is still there some time after its instrument went away
// (one that missed the removal, or hangs) is ended, unless it keeps running
// on purpose.
void Broker::endLingeringHosts()
{
    const Clock::time_point time = now();
    for (auto& entry : hosts_) {
        Host& host = entry.second;
        if (host.instrumentRemoved && !host.reaped && !host.module->handlesDisconnection
            && time - host.removedAt > kRemovalGrace) {
            CVLogWarning("cvdeviced: the host of %s did not end after its removal; killing it\n", host.path.c_str());
            kill(entry.first, SIGKILL);
            host.removedAt = time; // once per grace period
        }
    }
}

void Broker::publishLaunchError(const Host& host, int code)
{
    const std::string key = pathKey(host.path);
    if (servers_.count(key))
        return; // someone serves the path again
    CVStringRef name = makeString(host.module->deviceName);
    CVStringRef path = makeString(host.path);
    CVMutableDeviceRef record = CVDeviceCreate(name);
    CVDeviceSetPath(record, path);
    CVDeviceSetConnected(record, false);
    CVDeviceSetAvailable(record, false);
    CVDeviceSetAttributeForKey(record, kCVDeviceAttributeDevicePath, path);
    CVNumberRef number = CVNumberCreateWithInteger(code);
    CVDeviceSetAttributeForKey(record, kCVDeviceLastLaunchErrorCode, number);
    Envelope status;
    status.kind = Envelope::Status;
    status.path = host.path;
    status.deviceName = host.module->deviceName;
    if (encodeObject(record, status.payload)) {
        statuses_[key] = status;
        launchErrors_.insert(key);
        CVLogInfo("cvdeviced: %s: last launch error %d\n", host.path.c_str(), code);
        deliverToAll(status);
    }
    for (CVTypeRef object : {CVTypeRef(name), CVTypeRef(path), CVTypeRef(record), CVTypeRef(number)})
        CVRelease(object);
}

void Broker::stopHosts()
{
    for (auto& entry : hosts_) {
        if (!entry.second.reaped)
            kill(entry.first, SIGTERM);
        CVRelease(entry.second.hardware);
        if (entry.second.nextHardware)
            CVRelease(entry.second.nextHardware);
    }
    hosts_.clear();
}

} // namespace cvd
