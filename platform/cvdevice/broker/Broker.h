// The broker: routes envelopes between the processes' centres as the
// in-process bus does between the centres of one process, keeps each device's
// last status, and runs one plug-in host per matched instrument.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Wire.h"
#include "cvdevice/CVDeviceFramework.h"

namespace cvd {

// A listening, non-blocking socket at `path` (replacing a file left there),
// reachable by this user only; -1, having said why on standard error, when it
// cannot listen.
int listenOn(const std::string& path);

class Broker {
public:
    // The broker's time is the framework clock's (CVClockGetCurrentTime): the
    // system's monotonic time, or a test's virtual time.
    using Clock = std::chrono::steady_clock;

    // `ownsSocketFile`: the broker made the socket file and removes it when it
    // stops; false for a socket that a service manager passed in.
    Broker(int listenFd, std::string socketPath, bool ownsSocketFile, std::vector<std::string> pluginFolders);
    ~Broker();
    Broker(const Broker&) = delete;
    Broker& operator=(const Broker&) = delete;

    // Serves until SIGTERM, SIGINT or SIGHUP, until its socket file is removed
    // or replaced, or until it has had no client (a connection other than its
    // hosts') for "CVDEVICED_IDLE_TIMEOUT" seconds (30 by default); returns
    // the process's exit code.
    int run();
    // One turn of run(): waits at most `wait` for something to do, does it,
    // and answers the exit code once the broker stops.
    std::optional<int> turn(std::chrono::milliseconds wait);
    // A connection other than a host's is open.
    bool hasClients() const;

private:
    static Clock::time_point now();

    struct Connection {
        int fd = -1;
        pid_t pid = 0;
        Clock::time_point acceptedAt;
        bool greeted = false;
        bool closing = false;
        std::vector<uint8_t> input;
        std::vector<uint8_t> output;
        size_t outputSent = 0;           // bytes at the front of output already written
        std::vector<std::string> served; // source names, as registered
    };

    // A plug-in module and the hardware manager that matches its instruments.
    struct Module {
        Broker* broker = nullptr;
        std::string path;
        std::string deviceName;
        bool handlesDisconnection = false; // its plug-in outlives a removal
        CVHardwareManagerRef manager = nullptr;
    };

    struct Host {
        pid_t pid = 0;
        Module* module = nullptr;
        std::string path;                       // hardware path
        CVHardwareDeviceRef hardware = nullptr; // retained
        int connection = -1;                    // descriptor once it said hello
        bool connectionClosed = false;
        bool reaped = false;
        int waitStatus = 0;
        bool exitReported = false;
        int exitCode = 0;
        bool instrumentRemoved = false;
        bool launched = false;   // it said hello as the host of its path
        bool relaunched = false; // it replaces a host killed by a signal
        Clock::time_point removedAt;
        // An instrument attached at the path again while this host still ends:
        // its host starts once this one is gone.
        Module* nextModule = nullptr;
        CVHardwareDeviceRef nextHardware = nullptr; // retained
    };

    // Connections and frames (Broker.cpp).
    void acceptConnections();
    void refuseOneConnection();
    void enforceMemoryLimit();
    void dropSilentConnections();
    void readFrom(Connection& connection);
    void flush(Connection& connection);
    void queue(Connection& connection, const wire::Frame& frame);
    void reply(Connection& connection, uint32_t serial, CVResult result, std::vector<uint8_t> payload = {});
    // The answer to a Hello: a reply that names this broker's protocol version.
    void replyToHello(Connection& connection, uint32_t serial, CVResult result, std::vector<uint8_t> payload = {});
    void deliver(Connection& connection, const Envelope& envelope);
    void deliverToAll(const Envelope& envelope);
    void handle(Connection& connection, wire::Frame& frame);
    void greet(Connection& connection, const wire::Frame& frame);
    CVResult route(Connection& connection, Envelope& envelope);
    CVResult registerServer(Connection& connection, const std::string& name);
    CVResult unregisterServer(Connection& connection, const std::string& name);
    void announceGone(const std::string& path);
    void closeConnection(Connection& connection);
    void sweepClosed();
    bool socketStillOurs() const;
    void releaseSocketFile() const;

    // Modules, hosts and instruments (Hosts.cpp).
    void loadModules();
    static void instrumentMatched(CVHardwareManagerRef, CVHardwareDeviceRef device, void* context);
    static void instrumentRemoved(CVHardwareManagerRef, CVHardwareDeviceRef device, void* context);
    void startHost(Module& module, CVHardwareDeviceRef device);
    Host* hostForPath(const std::string& path);
    Host* hostForPid(pid_t pid);
    void reapHosts();
    void finishHostIfDone(pid_t pid);
    void publishLaunchError(const Host& host, int code);
    void stopHosts();
    void endLingeringHosts();

    // Siblings: instruments with the same parent path (Siblings.cpp).
    void sendSiblingsTo(Host& host);
    // Tells the hosts of the path's siblings that it came (its description)
    // or went (null).
    void tellSiblingHosts(const std::string& path, const std::string& parent, CVDictionaryRef description);

    const int listenFd_;
    const std::string socketPath_;
    const bool ownsSocketFile_;
    const std::vector<std::string> pluginFolders_;
    ino_t socketInode_ = 0;
    int signalFd_ = -1;
    // Kept open so that, out of descriptors, the broker can still accept and
    // close a connection rather than leave it pending (and its socket readable).
    int reserveFd_ = -1;
    Clock::duration helloTimeout_;
    Clock::duration idleTimeout_;
    Clock::time_point idleSince_; // when the last client went (or the broker started)
    Clock::time_point lastCheck_; // of the once-a-second sweeps
    size_t memoryLimit_;          // bytes all connections' buffers may hold together
    CFRunLoopRef loop_ = nullptr; // the hardware managers' callbacks run here
    std::map<int, std::unique_ptr<Connection>> connections_;
    std::map<std::string, std::pair<int, std::string>> servers_; // key -> (descriptor, source name)
    std::map<std::string, Envelope> statuses_;                   // key -> last status
    std::set<std::string> launchErrors_;                         // keys whose status is the broker's own
    std::vector<std::unique_ptr<Module>> modules_;
    std::map<pid_t, Host> hosts_;
};

} // namespace cvd
