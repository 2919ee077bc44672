/*
 * Connects a process to the device broker, a separate daemon reached over a Unix socket in the
 * runtime folder. Before using that socket the code checks that the folder is this user's own and
 * that the listener runs as this user; a client starts the broker when nothing listens there.
 * BrokerConnection keeps one connection per process. connect greets the broker, sends the served
 * names again and starts a single detached reader thread. The reader's dispatch hands replies to
 * waiting requests by serial, commands to the endpoint serving that path, and statuses to every
 * attached endpoint. A lost connection ends a host process, while a client reconnects with growing
 * pauses and reports every known device as gone.
 */
#include "BrokerConnection.h"

#include "base/xdg.h"

#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "Coder.h"
#include "HardwareSource.h"
#include "Layout.h"
#include "cvdevice/CVHardware.h"
#include "cvdevice/CVLog.h"
#include "cvdevice/CVValues.h"

// posix_spawn receives this process's own environment, so the broker sees the same CVDEVICE_* and
// XDG variables that decide where the socket lies.
extern char** environ;

namespace cvd {
namespace {

using Clock = std::chrono::steady_clock;

// Past this, request gives up and returns kCVErrorNotConnected even though the connection may
// still be up; a late reply is then dropped by dispatch.
constexpr auto kReplyTimeout = std::chrono::seconds(10);
// connectToBroker tries the socket every 20 ms for this long after starting the broker, about 250
// attempts.
constexpr auto kStartTimeout = std::chrono::seconds(5);
// Used only by connectionLost, and only in the host role.
constexpr int kHostLostBrokerExitCode = 70;

std::string brokerProgram()
{
    // An empty value counts as unset and falls back to the path the layout derives.
    if (const char* program = std::getenv("CVDEVICE_BROKER_PROGRAM"); program && *program)
        return program;
    return layout::brokerProgram();
}

// Starts the broker program; its first process returns once the daemon
// listens (or has failed). False when the program cannot be run at all.
bool startBroker()
{
    const std::string program = brokerProgram();
    if (program.empty()) {
        CVLogError("device broker: cannot tell where libcvdevice.so lies; set CVDEVICE_BROKER_PROGRAM\n");
        return false;
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The broker runs in a session of its own, so it is not tied to this process's session or
    // process group.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--detach"), nullptr};
    pid_t pid;
    const int error = posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        CVLogError("device broker: cannot start %s: %s\n", program.c_str(), std::strerror(error));
        return false;
    }
    int status;
    // Only the first process is awaited, retrying when a signal interrupts the wait. Its exit
    // status is ignored, so a daemon that failed to start shows only as the connect loop running
    // out of kStartTimeout.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

// Set by becomeHost and read once, in processTransport's initializer; becomeHost has an effect
// only if it runs before the first processTransport call.
std::string hostPath;
bool hostMode = false;

// Whoever can write to the runtime folder can put a socket there: it must be
// this user's own, open to nobody else.
bool runtimeFolderTrusted()
{
    const std::string folder = hbase::runtimeDir();
    struct stat info {};
    if (folder.empty() || lstat(folder.c_str(), &info) != 0) {
        CVLogError("device broker: cannot inspect the runtime folder: %s\n", std::strerror(errno));
        return false;
    }
    // lstat makes a symbolic link in place of the folder fail S_ISDIR. Masking with 07777 counts
    // the setuid, setgid and sticky bits too, so 0700 passes while 0750 and 01700 are refused.
    if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 07777) != 0700) {
        CVLogError("device broker: the runtime folder %s is not this user's own with mode 0700; not connecting\n",
                   folder.c_str());
        return false;
    }
    return true;
}

// A socket whose listener runs as another user is no broker of ours.
int checkedBrokerSocket(int fd, const std::string& path)
{
    pid_t pid;
    uid_t uid;
    // A negative fd passes through untouched, keeping connectTo's errno for the caller. If the
    // peer's credentials cannot be read, the socket is treated as foreign.
    if (fd < 0 || (wire::peerCredentials(fd, pid, uid) && uid == geteuid()))
        return fd;
    CVLogError("device broker: %s is served by another user's process; not connecting\n", path.c_str());
    close(fd);
    // Set after close so that a caller reporting strerror(errno) gives the refusal as its reason.
    errno = EPERM;
    return -1;
}

} // namespace

int connectToBroker(bool mayStart)
{
    const std::string path = wire::socketPath();
    if (path.empty()) {
        CVLogError("device broker: XDG_RUNTIME_DIR is not set (or too long)\n");
        return -1;
    }
    if (!runtimeFolderTrusted())
        return -1;
    int fd = wire::connectTo(path);
    // Only a caller allowed to start the broker goes on past a failed connect. Otherwise the -1
    // returns here, through checkedBrokerSocket, unchanged.
    if (fd >= 0 || !mayStart)
        return checkedBrokerSocket(fd, path);
    // Neither a broker nor a service manager's socket unit listens there.
    CVLogInfo("device broker: nothing listens on %s; starting the broker\n", path.c_str());
    if (!startBroker())
        return -1;
    const auto deadline = Clock::now() + kStartTimeout;
    while ((fd = wire::connectTo(path)) < 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (fd < 0)
        CVLogError("device broker: cannot connect to %s: %s\n", path.c_str(), std::strerror(errno));
    return checkedBrokerSocket(fd, path);
}

// Uses a one-shot client connection of its own that may start the broker. Serial 1 is enough
// because nothing else uses this socket. Frames other than the matching reply are skipped, and if
// the broker closes first, readFrame fails and the result stays kCVErrorNotConnected.
CVResult requestOnce(wire::Frame frame)
{
    int fd = connectToBroker(true);
    if (fd < 0)
        return kCVErrorNotConnected;
    std::vector<uint8_t> pending;
    wire::Frame reply;
    CVResult result = kCVErrorNotConnected;
    if (wire::greet(fd, wire::ClientRole, std::string(), pending, reply)) {
        frame.serial = 1;
        std::vector<uint8_t> bytes;
        wire::encodeFrame(frame, bytes);
        if (wire::writeAll(fd, bytes.data(), bytes.size()))
            while (wire::readFrame(fd, pending, reply))
                if (reply.type == wire::Type::Reply && reply.serial == frame.serial) {
                    result = reply.code;
                    break;
                }
    }
    close(fd);
    return result;
}

BrokerConnection::BrokerConnection(wire::Role role, std::string hostPath)
    : role_(role)
    , hostPath_(std::move(hostPath))
{
}

bool BrokerConnection::connect()
{
    // connectMutex_ makes the whole connect one step, so the reader's retries and attach cannot
    // both greet the broker. mutex_ is held only briefly, so dispatch and the other methods are
    // not blocked during the greeting.
    std::lock_guard<std::mutex> connecting(connectMutex_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (fd_ >= 0)
            return true;
    }
    // Only the client role may start the broker; a host only connects to one that already runs.
    int fd = connectToBroker(role_ == wire::ClientRole);
    if (fd < 0)
        return false;
    wire::Frame reply;
    std::vector<uint8_t> pending;
    if (!wire::greet(fd, role_, hostPath_, pending, reply)) {
        close(fd);
        return false;
    }
    wire::setReceiveTimeout(fd, 0); // the reader waits for the broker as long as it takes
    std::vector<uint8_t> registrations;
    {
        // writeMutex_ is taken before mutex_, the same order request and connectionLost use. The
        // registrations are written while it is held, so no request frame can come between them.
        // Their serials are not in waiting_, so dispatch drops the broker's replies to them.
        std::lock_guard<std::mutex> writing(writeMutex_);
        std::lock_guard<std::mutex> lock(mutex_);
        fd_ = fd;
        // generation_ counts connections made and lost; request compares it to notice that its
        // connection went away while it waited.
        ++generation_;
        // Bytes the greeting read beyond the reply already belong to the frame stream, so they
        // become the reader's input buffer instead of being lost.
        input_.swap(pending);
        description_ = reply.envelope.payload;
        // Served names outlive a broker restart.
        for (auto& served : served_) {
            wire::Frame frame;
            frame.type = wire::Type::RegisterServer;
            frame.text = served.second.second;
            wire::encodeFrame(frame, registrations);
        }
        if (!registrations.empty())
            wire::writeAll(fd, registrations.data(), registrations.size());
    }
    // Starts a thread only the first time; after a reconnect the existing reader picks up the new
    // fd_.
    startReader();
    changed_.notify_all();
    return true;
}

void BrokerConnection::startReader()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!readerStarted_) {
        readerStarted_ = true;
        std::thread(&BrokerConnection::readLoop, this).detach();
    }
}

void BrokerConnection::readLoop()
{
    // Pauses while disconnected double from 50 ms: 50, 100, 200, 400, 800, then 1000 ms each time.
    // They drop back to 50 ms after a successful connect.
    auto retry = std::chrono::milliseconds(50);
    for (;;) {
        int fd;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            fd = fd_;
        }
        if (fd < 0) {
            std::this_thread::sleep_for(retry);
            retry = std::min(retry * 2, std::chrono::milliseconds(1000));
            if (connect())
                retry = std::chrono::milliseconds(50);
            continue;
        }
        wire::Frame frame;
        if (wire::readFrame(fd, input_, frame)) {
            dispatch(frame);
            continue;
        }
        connectionLost();
    }
}

void BrokerConnection::dispatch(const wire::Frame& frame)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Once reportExit has run, every incoming frame is ignored.
        if (exiting_)
            return;
    }
    switch (frame.type) {
    case wire::Type::Reply: {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only serials a request still waits on are stored, so replies_ cannot fill with answers
        // nobody will collect.
        if (!waiting_.count(frame.serial))
            return; // a re-registration after reconnecting, or a request that gave up
        replies_[frame.serial] = frame.code;
        changed_.notify_all();
        return;
    }
    // Only Deliver goes on to the envelope handling below; every other type is finished inside the
    // switch.
    case wire::Type::Deliver:
        break;
    case wire::Type::HardwareRemoved:
        // Attach and remove frames act only in the host role; a client ignores them.
        if (role_ == wire::HostRole) {
            CVStringRef path = CVStringCreateWithCString(frame.text.c_str());
            CVHardwareDetach(path);
            CVRelease(path);
        }
        return;
    case wire::Type::HardwareAttached:
        if (role_ == wire::HostRole)
            attachDescribedHardware(frame.envelope.payload);
        return;
    default:
        CVLogWarning("device broker: unexpected frame type %d\n", static_cast<int>(frame.type));
        return;
    }
    const Envelope& envelope = frame.envelope;
    if (envelope.kind == Envelope::Command) {
        Endpoint* server = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // A command goes to the endpoint that registered that path's key. An empty path nobody
            // serves goes to every endpoint, and a command for any other path that no endpoint
            // here serves is dropped.
            auto it = served_.find(pathKey(envelope.path));
            if (it != served_.end())
                server = it->second.first;
        }
        if (server)
            server->deliver(envelope);
        else if (envelope.path.empty())
            deliverToAll(envelope);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Keyed by pathKey but keeping the path as it arrived, so connectionLost can report each
        // device as gone under its own spelling. A device counts as known from its first status
        // until its Gone.
        if (envelope.kind == Envelope::Status)
            knownDevices_[pathKey(envelope.path)] = envelope.path;
        else if (envelope.kind == Envelope::Gone)
            knownDevices_.erase(pathKey(envelope.path));
    }
    deliverToAll(envelope);
}

// Attaches only a decoded dictionary, and releases the decoded object in every case, including
// null. True only when decoding gave a dictionary and attachHardware returned kCVSuccess.
bool attachDescribedHardware(const std::vector<uint8_t>& bytes)
{
    CVResult result;
    CVTypeRef description = decodeObject(bytes.data(), bytes.size(), &result);
    if (description && description->type == kCVTypeIDDictionary)
        result = attachHardware(description);
    else
        CVLogError("device broker: an unusable instrument description\n");
    releaseStored(description);
    return description && result == kCVSuccess;
}

void BrokerConnection::deliverToAll(const Envelope& envelope)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // deliver runs with mutex_ held. std::mutex is not recursive, so a deliver that calls a method
    // of this class taking mutex_ on the same thread would deadlock.
    for (Endpoint* endpoint : endpoints_)
        endpoint->deliver(envelope);
}

void BrokerConnection::connectionLost()
{
    bool exiting;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        exiting = exiting_;
    }
    // After reportExit, the reader thread parks here for the rest of the process instead of
    // reconnecting or exiting, so the exit code the process chose stands.
    while (exiting)
        pause(); // the process is on its way out with its own code
    if (role_ == wire::HostRole) {
        // A host never outlives its broker.
        CVLogError("device broker: connection lost; the host ends\n");
        // _exit skips atexit handlers and static destructors.
        _exit(kHostLostBrokerExitCode);
    }
    CVLogWarning("device broker: connection lost; reconnecting\n");
    std::map<std::string, std::string> known;
    {
        std::lock_guard<std::mutex> writing(writeMutex_);
        std::lock_guard<std::mutex> lock(mutex_);
        close(fd_);
        fd_ = -1;
        ++generation_;
        // The known devices are taken out under the lock, and their Gone envelopes are sent after
        // it is released, since deliverToAll takes mutex_ itself.
        known.swap(knownDevices_);
    }
    changed_.notify_all();
    // Every device behind the broker went with it.
    for (auto& device : known) {
        Envelope gone;
        gone.kind = Envelope::Gone;
        gone.path = device.second;
        deliverToAll(gone);
    }
}

CVResult BrokerConnection::request(wire::Frame frame)
{
    std::vector<uint8_t> bytes;
    uint64_t generation;
    {
        std::lock_guard<std::mutex> writing(writeMutex_);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (fd_ < 0)
                return kCVErrorNotConnected;
            // A counter that wraps round to 0 moves on to 1, so no request ever carries serial 0.
            if (++nextSerial_ == 0)
                ++nextSerial_;
            frame.serial = nextSerial_;
            generation = generation_;
            // Entered before the frame is written, so a reply that arrives before the wait begins
            // is still kept by dispatch.
            waiting_.insert(frame.serial);
        }
        wire::encodeFrame(frame, bytes);
        // A failed write shows up as a lost connection on the reading side.
        wire::writeAll(fd_, bytes.data(), bytes.size());
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // Ends on the reply, on a change of connection, or after kReplyTimeout. A connection change
    // and a timeout both come out as kCVErrorNotConnected below.
    const bool answered = changed_.wait_for(lock, kReplyTimeout,
                                            [&] { return replies_.count(frame.serial) || generation_ != generation; });
    waiting_.erase(frame.serial);
    auto it = replies_.find(frame.serial);
    if (!answered || it == replies_.end()) {
        CVLogError("device broker: no answer to request type %d\n", static_cast<int>(frame.type));
        return kCVErrorNotConnected;
    }
    CVResult result = it->second;
    replies_.erase(it);
    return result;
}

void BrokerConnection::attach(Endpoint* endpoint)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Attaching the same endpoint twice changes nothing.
        if (std::find(endpoints_.begin(), endpoints_.end(), endpoint) != endpoints_.end())
            return;
        endpoints_.push_back(endpoint);
    }
    // The broker sends the known devices' statuses right after hello. A client
    // that finds no broker keeps trying on the reading thread.
    if (!connect() && role_ == wire::ClientRole)
        startReader();
}

void BrokerConnection::detach(Endpoint* endpoint)
{
    std::vector<std::string> names;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        endpoints_.erase(std::remove(endpoints_.begin(), endpoints_.end(), endpoint), endpoints_.end());
        // Names are gathered under the lock and unregistered after it is released, because
        // unregisterServer takes mutex_ and then blocks in request.
        for (auto& served : served_)
            if (served.second.first == endpoint)
                names.push_back(served.second.second);
    }
    for (const std::string& name : names)
        unregisterServer(endpoint, name);
}

CVResult BrokerConnection::registerServer(Endpoint* endpoint, const std::string& sourceName)
{
    if (sourceName.empty())
        return kCVErrorInvalidArgument;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Names are compared by pathKey. A name held by another endpoint gives kCVErrorBusy, and
        // one held by the same endpoint succeeds without asking the broker.
        auto it = served_.find(pathKey(sourceName));
        if (it != served_.end())
            return it->second.first == endpoint ? kCVSuccess : kCVErrorBusy;
    }
    wire::Frame frame;
    frame.type = wire::Type::RegisterServer;
    frame.text = sourceName;
    CVResult result = request(frame);
    if (result == kCVSuccess) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Recorded only after the broker agreed, so connect sends again only names the broker
        // accepted.
        served_[pathKey(sourceName)] = {endpoint, sourceName};
    }
    return result;
}

CVResult BrokerConnection::unregisterServer(Endpoint* endpoint, const std::string& sourceName)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = served_.find(pathKey(sourceName));
        if (it == served_.end() || it->second.first != endpoint)
            return kCVErrorNotFound;
        // Removed here before the broker answers, so the name is no longer served in this process
        // whatever result the request returns.
        served_.erase(it);
    }
    wire::Frame frame;
    frame.type = wire::Type::UnregisterServer;
    frame.text = sourceName;
    return request(frame);
}

CVResult BrokerConnection::send(Endpoint*, const Envelope& envelope)
{
    if (envelope.kind == Envelope::Gone)
        return kCVErrorInvalidArgument; // only the broker reports removals
    wire::Frame frame;
    frame.type = wire::Type::Send;
    frame.envelope = envelope;
    return request(frame);
}

std::vector<uint8_t> BrokerConnection::hostDescription() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return description_;
}

CVResult BrokerConnection::reportExit(int code)
{
    // A client has nothing to report and gets kCVSuccess without a request.
    if (role_ != wire::HostRole)
        return kCVSuccess;
    wire::Frame frame;
    frame.type = wire::Type::Exit;
    frame.code = code;
    CVResult result = request(frame);
    std::lock_guard<std::mutex> lock(mutex_);
    // Set whatever the request returned; from here on dispatch ignores frames and a lost
    // connection parks the reader instead of ending the host.
    exiting_ = true;
    return result;
}

namespace {

BrokerConnection* brokerConnection = nullptr;

} // namespace

void becomeHost(const std::string& hardwarePath)
{
    hostMode = true;
    hostPath = hardwarePath;
}

Transport& processTransport()
{
    // A function-local static is initialised once, thread-safely, so the choice is fixed for the
    // life of the process. Host mode wins over CVDEVICE_TRANSPORT. Any value other than "broker",
    // or none, selects the in-process bus and leaves brokerConnection null.
    static Transport* transport = []() -> Transport* {
        const char* choice = std::getenv("CVDEVICE_TRANSPORT");
        if (hostMode)
            brokerConnection = new BrokerConnection(wire::HostRole, hostPath);
        else if (choice && std::strcmp(choice, "broker") == 0)
            brokerConnection = new BrokerConnection(wire::ClientRole, std::string());
        else
            return &inProcessBus();
        return brokerConnection;
    }();
    return *transport;
}

BrokerConnection* processBrokerConnection()
{
    // Forces the one-time choice first; the result is null when the in-process bus was chosen.
    processTransport();
    return brokerConnection;
}

} // namespace cvd
