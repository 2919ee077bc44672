/*
 * Runs the cvdeviced broker as a single-threaded poll loop over a Unix stream socket. It accepts
 * peers of the same user, parses length-prefixed frames from each, and routes command, status and
 * response envelopes between clients and the processes serving device paths. Each turn drains the
 * hardware run loop, polls the listening socket, a signalfd and every connection, reads and
 * writes, and holds all connection buffers under one memory cap. A handler only marks a connection
 * as closing; sweepClosed alone erases it and closes its descriptor, so references stay valid
 * while handlers call each other. The broker stops on a signal, after an idle period, or when its
 * socket file is replaced.
 */
#include "Broker.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Coder.h"
#include "Records.h"
#include "Values.h"

namespace cvd {
namespace {

// A peer that does not read is dropped once this much waits for it.
constexpr size_t kMaxPendingOutput = 256u << 20;

// The most values one frame's payload may hold: far above any instrument's
// answer, far below what would keep the broker, its hosts and clients busy.
constexpr size_t kMaxFrameElements = 100000;

// kCVSuccess when the payload decodes within the element limit and, for a
// response, answers a command of the envelope's path.
CVResult checkPayload(const Envelope& envelope)
{
    CVResult result;
    // decodeObject leaves its verdict in result; a payload of more than kMaxFrameElements values
    // is refused, and logRefusal reports kCVErrorOutOfRange as exactly that.
    CVTypeRef decoded = decodeObject(envelope.payload.data(), envelope.payload.size(), &result, kMaxFrameElements);
    // A response must decode to a command response whose command names the same device as the
    // envelope, compared through pathKey, so an answer cannot be passed off as another path's.
    if (decoded && envelope.kind == Envelope::Response) {
        const auto* command =
            decoded->type == kCVTypeIDDeviceCommandResponse
                ? static_cast<const CommandObject*>(static_cast<const ResponseObject*>(decoded)->command)
                : nullptr;
        if (!command || pathKey(stringText(command->devicePath)) != pathKey(envelope.path))
            result = kCVErrorCorruptData;
    }
    releaseStored(decoded);
    return result;
}

// Stamps the sender's process id (from the socket) on a command's receipt.
CVResult stampSender(Envelope& envelope, pid_t pid)
{
    CVResult result;
    CVTypeRef decoded = decodeObject(envelope.payload.data(), envelope.payload.size(), &result, kMaxFrameElements);
    // Only a device command passes: a decode failure keeps decodeObject's reason, and any other
    // type becomes kCVErrorCorruptData.
    if (!decoded || decoded->type != kCVTypeIDDeviceCommand) {
        releaseStored(decoded);
        return decoded ? kCVErrorCorruptData : result;
    }
    auto* command = static_cast<CommandObject*>(const_cast<CVObject*>(decoded));
    auto* receipt = static_cast<const ReceiptObject*>(command->receipt);
    bool ok = true;
    // The receipt is rewritten unless it already came from a send by this very process, so a
    // client cannot claim another's process id; its serial is kept, or 0 when there was none, and
    // only then is the payload encoded again.
    if (!receipt || !receipt->fromSend || receipt->processID != pid) {
        CVReceiptRef stamped = makeSendReceipt(pid, receipt ? receipt->serial : 0);
        assignStored(command->receipt, stamped);
        releaseStored(stamped);
        envelope.payload.clear();
        ok = encodeObject(decoded, envelope.payload);
    }
    releaseStored(decoded);
    return ok ? kCVSuccess : kCVErrorCorruptData;
}

void logRefusal(CVResult result, const Envelope& envelope, pid_t pid)
{
    if (result == kCVErrorOutOfRange)
        CVLogError("cvdeviced: a frame for %s from process %d holds more than %zu values; refusing it\n",
                   envelope.path.c_str(), static_cast<int>(pid), kMaxFrameElements);
    else
        CVLogError("cvdeviced: an undecodable frame for %s from process %d; refusing it\n", envelope.path.c_str(),
                   static_cast<int>(pid));
}

// A period of the environment variable `name` in seconds (above 0, at most an
// hour), else `fallback`.
Broker::Clock::duration periodFromEnvironment(const char* name, std::chrono::seconds fallback)
{
    const char* text = std::getenv(name);
    char* end = nullptr;
    const double seconds = text ? std::strtod(text, &end) : 0;
    // Refuses a missing value, one with no number or with trailing text, NaN, zero or a negative,
    // and anything over an hour. For example "2.5" gives 2.5 s, while "2.5s" or "0" gives the
    // fallback.
    if (!text || end == text || *end || !(seconds > 0) || seconds > 3600)
        return fallback;
    // Fractions survive: the double is converted to the clock's own tick.
    return std::chrono::duration_cast<Broker::Clock::duration>(std::chrono::duration<double>(seconds));
}

// What all connections' buffers may hold together: "CVDEVICED_MEMORY_LIMIT"
// bytes, 512 MiB by default.
size_t memoryLimit()
{
    const char* text = std::getenv("CVDEVICED_MEMORY_LIMIT");
    char* end = nullptr;
    const unsigned long long bytes = text ? std::strtoull(text, &end, 10) : 0;
    // A value with trailing text, or 0, keeps the default; "1048576" gives 1 MiB.
    if (!text || end == text || *end || bytes == 0)
        return size_t{512} << 20;
    return static_cast<size_t>(bytes);
}

// What a connection's buffers cost: their capacity, which outlives the bytes
// they once held.
size_t buffered(const std::vector<uint8_t>& input, const std::vector<uint8_t>& output)
{
    return input.capacity() + output.capacity();
}

// A buffer that grew for a large frame gives its memory back once it needs
// little again; small ones keep theirs for the next frames. `needed` is what
// it holds, or the whole of an incomplete frame it holds, so that a frame's
// buffer is not shrunk while that frame still arrives.
void releaseSpareCapacity(std::vector<uint8_t>& buffer, size_t needed)
{
    constexpr size_t kKeptCapacity = size_t{1} << 20;
    // Shrinks only a buffer above 1 MiB whose need is under a quarter of its capacity. A 4 MiB
    // buffer needing 500 KiB is copied into a vector just its size; one needing 1.5 MiB keeps its
    // 4 MiB.
    if (buffer.capacity() > kKeptCapacity && needed < buffer.capacity() / 4)
        std::vector<uint8_t>(buffer.begin(), buffer.end()).swap(buffer);
}

// What input needs to hold the frame at its front whole: the room its length
// asks for once the length has come, else what it holds.
size_t roomForFrame(const std::vector<uint8_t>& input)
{
    // Until the 4-byte length has come, only what is held is needed.
    if (input.size() < 4)
        return input.size();
    // The prefix is a little-endian count of body bytes after it: the bytes 10 00 00 00 ask for 4
    // + 16 = 20 bytes in all.
    const size_t body = size_t{input[0]} | size_t{input[1]} << 8 | size_t{input[2]} << 16 | size_t{input[3]} << 24;
    // A length past wire::kMaxFrameBody earns no room beyond what is held, so a bogus prefix
    // reserves no memory.
    return body <= wire::kMaxFrameBody ? std::max(input.size(), 4 + body) : input.size();
}

} // namespace

// Makes the listening socket at path, removing any leftover socket file first; returns the
// descriptor, or -1 after printing why.
int listenOn(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    unlink(path.c_str()); // left by a broker that died; the lock says none runs
    // Linux gives the socket file the socket's own mode (less the umask): set
    // before bind, it keeps the file private without a process-wide umask change.
    const bool bound =
        fd >= 0 && fchmod(fd, 0600) == 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // When socket failed, fd stays -1 and bind is skipped, so the message carries socket's own
    // errno; the backlog allows 64 pending connections.
    if (!bound || listen(fd, 64) != 0) {
        std::fprintf(stderr, "cvdeviced: cannot listen on %s: %s\n", path.c_str(), std::strerror(errno));
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

// reserveFd_ holds a spare descriptor, so that when accept runs out of descriptors one can be
// freed to take a pending connection off the queue.
Broker::Broker(int listenFd, std::string socketPath, bool ownsSocketFile, std::vector<std::string> pluginFolders)
    : listenFd_(listenFd)
    , socketPath_(std::move(socketPath))
    , ownsSocketFile_(ownsSocketFile)
    , pluginFolders_(std::move(pluginFolders))
    , reserveFd_(open("/dev/null", O_RDONLY | O_CLOEXEC))
    // How long a new connection may stay silent before its hello.
    , helloTimeout_(periodFromEnvironment("CVDEVICED_HELLO_TIMEOUT", std::chrono::seconds(10)))
    // How long the broker stays without clients before it ends.
    , idleTimeout_(periodFromEnvironment("CVDEVICED_IDLE_TIMEOUT", std::chrono::seconds(30)))
    , idleSince_(now())
    , lastCheck_(idleSince_)
    , memoryLimit_(memoryLimit())
{
    struct stat info {};
    // The socket file's inode marks it as this broker's; socketStillOurs compares against it to
    // notice the file being replaced or removed.
    if (stat(socketPath_.c_str(), &info) == 0)
        socketInode_ = info.st_ino;
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGCHLD, SIGTERM, SIGINT, SIGHUP})
        sigaddset(&signals, signal);
    // The signals are blocked before signalfd so that they queue for the poll loop instead of
    // taking their default actions; SIGCHLD among them lets ended hosts be reaped there.
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    signalFd_ = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
    loop_ = CVRunLoopCreate();
    loadModules();
}

Broker::~Broker()
{
    stopHosts();
    // Every connection still in the map, closing or not, is closed here, since no sweep may have
    // run since it was marked.
    for (auto& entry : connections_)
        ::close(entry.first);
    for (auto& module : modules_) {
        CVHardwareManagerClose(module->manager);
        CVRelease(module->manager);
    }
    CVRelease(loop_);
    if (signalFd_ >= 0)
        ::close(signalFd_);
    if (reserveFd_ >= 0)
        ::close(reserveFd_);
}

Broker::Clock::time_point Broker::now()
{
    // Converts CVClockGetCurrentTime's seconds, a double, into the broker's clock, so timeouts and
    // idle periods all use one time source.
    return Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(CVClockGetCurrentTime())));
}

int Broker::run()
{
    // Turns with a poll wait of 1 s until one returns an exit code: 1 when poll fails, 0 for a
    // signal, idleness or a lost socket file.
    for (;;)
        if (const std::optional<int> code = turn(std::chrono::seconds(1)))
            return *code;
}

std::optional<int> Broker::turn(std::chrono::milliseconds wait)
{
    // Matches and removals of instruments attached or detached since the last turn.
    while (CVRunLoopRunOnce(loop_) > 0) {
    }
    // Closes what was marked closing so far, so that no closed peer is polled.
    sweepClosed();
    // The listening socket and the signalfd take slots 0 and 1; connections follow from slot 2,
    // which the loop below relies on.
    std::vector<pollfd> fds{{listenFd_, POLLIN, 0}, {signalFd_, POLLIN, 0}};
    // POLLOUT is asked for only while unsent output remains; otherwise a writable socket would
    // wake poll on every turn.
    for (auto& entry : connections_)
        fds.push_back(
            {entry.first,
             static_cast<short>(POLLIN | (entry.second->output.size() > entry.second->outputSent ? POLLOUT : 0)), 0});
    // On EINTR every revents is still 0, so the turn goes on without reading anything.
    if (poll(fds.data(), fds.size(), static_cast<int>(wait.count())) < 0 && errno != EINTR) {
        CVLogError("cvdeviced: poll failed: %s\n", std::strerror(errno));
        return 1;
    }
    if (fds[1].revents & POLLIN) {
        signalfd_siginfo info;
        bool stop = false;
        // Drains every queued signal. Any signal other than SIGCHLD asks to stop, but hosts are
        // reaped first either way.
        while (read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
            stop = stop || info.ssi_signo != SIGCHLD;
        reapHosts();
        if (stop) {
            CVLogInfo("cvdeviced: stopping on a signal\n");
            releaseSocketFile();
            return 0;
        }
    }
    if (fds[0].revents & POLLIN)
        acceptConnections();
    // Connections marked closing earlier in this turn, for instance by another peer's frame or by
    // the memory limit, are skipped.
    for (size_t i = 2; i < fds.size(); ++i) {
        auto it = connections_.find(fds[i].fd);
        if (it == connections_.end() || it->second->closing)
            continue;
        if (fds[i].revents & POLLOUT)
            flush(*it->second);
        // POLLHUP and POLLERR go to readFrom as well, where recv returns 0 or an error and the
        // connection is closed.
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
            readFrom(*it->second);
        // Checked after each connection, so one that just grew is dropped before the next one
        // reads.
        enforceMemoryLimit();
    }
    sweepClosed();
    const Clock::time_point time = now();
    // Idle time counts from the last turn that saw a client; a connection that belongs to a host
    // does not count as one.
    if (hasClients())
        idleSince_ = time;
    if (time - idleSince_ >= idleTimeout_) {
        // Its hosts serve clients only; they end with it. The next client starts a new broker.
        CVLogInfo("cvdeviced: no client for %.1f s; stopping\n",
                  std::chrono::duration<double>(time - idleSince_).count());
        releaseSocketFile();
        return 0;
    }
    // These checks run about once a second: lingering hosts, newcomers that said no hello, and the
    // socket file.
    if (time - lastCheck_ > std::chrono::seconds(1)) {
        lastCheck_ = time;
        endLingeringHosts();
        dropSilentConnections();
        // Once the socket file is replaced or removed, no new client reaches this broker; it stops
        // without unlinking what now stands at the path.
        if (!socketStillOurs()) {
            CVLogInfo("cvdeviced: the socket %s is gone; stopping\n", socketPath_.c_str());
            return 0;
        }
    }
    return std::nullopt;
}

// True when any open connection is not a host's; hosts_ is scanned for each connection.
bool Broker::hasClients() const
{
    for (const auto& entry : connections_) {
        if (entry.second->closing)
            continue;
        bool host = false;
        for (const auto& running : hosts_)
            host = host || running.second.connection == entry.first;
        if (!host)
            return true;
    }
    return false;
}

// A socket file that a service manager made stays for the manager's next start.
void Broker::releaseSocketFile() const
{
    // Unlinks only a file this broker made whose inode still matches, so a newer broker's socket
    // at the same path stays.
    if (ownsSocketFile_ && socketStillOurs())
        unlink(socketPath_.c_str());
}

bool Broker::socketStillOurs() const
{
    struct stat info {};
    return stat(socketPath_.c_str(), &info) == 0 && info.st_ino == socketInode_;
}

void Broker::acceptConnections()
{
    // Accepts until accept fails, usually with EAGAIN once the queue of the non-blocking socket is
    // empty.
    for (;;) {
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        // Out of descriptors, the pending connection would keep the socket readable and poll would
        // spin, so refuseOneConnection takes it off the queue.
        if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
            refuseOneConnection();
            return;
        }
        if (fd < 0)
            return;
        pid_t pid;
        uid_t uid;
        // pid and uid come from the socket's credentials; only peers running as the broker's
        // effective user are kept.
        if (!wire::peerCredentials(fd, pid, uid) || uid != geteuid()) {
            CVLogWarning("cvdeviced: refused a connection of another user\n");
            ::close(fd);
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connection->pid = pid;
        connection->acceptedAt = now();
        // Keyed by descriptor, which the poll slots also carry.
        connections_[fd] = std::move(connection);
    }
}

void Broker::refuseOneConnection()
{
    CVLogError("cvdeviced: out of file descriptors; refusing a connection\n");
    if (reserveFd_ < 0) {
        // Without a spare descriptor the pending connection cannot be taken
        // off the queue: wait for the sweeps to free one instead of spinning.
        usleep(100000);
        reserveFd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
        return;
    }
    ::close(reserveFd_);
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
    reserveFd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
}

void Broker::dropSilentConnections()
{
    const Clock::time_point time = now();
    for (auto& entry : connections_) {
        Connection& connection = *entry.second;
        // A connection still without a hello after helloTimeout_ (10 s by default, set by
        // CVDEVICED_HELLO_TIMEOUT) is closed; since this runs from the once-a-second checks, the
        // drop can come somewhat later.
        if (!connection.greeted && !connection.closing && time - connection.acceptedAt > helloTimeout_) {
            CVLogError("cvdeviced: process %d said no hello; dropping it\n", static_cast<int>(connection.pid));
            closeConnection(connection);
        }
    }
}

void Broker::readFrom(Connection& connection)
{
    // One read per turn, so that a peer that keeps writing cannot starve the others.
    uint8_t buffer[65536];
    ssize_t got;
    do
        got = recv(connection.fd, buffer, sizeof buffer, 0);
    while (got < 0 && errno == EINTR);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return;
    // A return of 0 is the peer's end; any error other than EAGAIN closes the connection too.
    if (got <= 0) {
        closeConnection(connection);
        return;
    }
    connection.input.insert(connection.input.end(), buffer, buffer + got);
    size_t offset = 0;
    // Frames are parsed from an offset and erased together afterwards, so several frames from one
    // read cost one erase; handle may close the connection, which stops the loop.
    while (!connection.closing) {
        wire::Frame frame;
        size_t consumed = 0;
        wire::Parse parse =
            wire::decodeFrame(connection.input.data() + offset, connection.input.size() - offset, frame, consumed);
        if (parse == wire::Parse::Incomplete)
            break;
        if (parse == wire::Parse::Malformed) {
            CVLogError("cvdeviced: malformed frame from process %d; dropping it\n", static_cast<int>(connection.pid));
            closeConnection(connection);
            // Input is left as it is; the connection is closing and its buffers go with it.
            return;
        }
        offset += consumed;
        handle(connection, frame);
    }
    connection.input.erase(connection.input.begin(), connection.input.begin() + static_cast<std::ptrdiff_t>(offset));
    // An incomplete frame gets exactly the room its length asks for, once, so
    // that what the buffer costs is what the frame needs, not a doubling step
    // beyond it, and the frame's later pieces move nothing.
    const size_t room = roomForFrame(connection.input);
    releaseSpareCapacity(connection.input, room);
    // For example, a frame announcing a 3 MiB body of which 64 KiB has come gets 3 MiB + 4 bytes
    // reserved once.
    if (connection.input.capacity() < room) {
        connection.input.reserve(room);
        CVLogDebug("cvdeviced: %zu bytes reserved for a frame from process %d\n", room,
                   static_cast<int>(connection.pid));
    }
}

void Broker::flush(Connection& connection)
{
    // Sends until the socket's buffer is full; with MSG_NOSIGNAL a vanished peer gives an error
    // here instead of SIGPIPE.
    while (connection.outputSent < connection.output.size()) {
        ssize_t written = ::send(connection.fd, connection.output.data() + connection.outputSent,
                                 connection.output.size() - connection.outputSent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // A send of 0 bytes, or any error but EINTR and EAGAIN, closes the connection.
        if (written <= 0) {
            closeConnection(connection);
            return;
        }
        connection.outputSent += static_cast<size_t>(written);
    }
    // Written bytes leave the buffer only once it is empty or mostly written, so
    // that a slow reader costs no copy of the whole buffer on every send.
    if (connection.outputSent == connection.output.size()) {
        connection.output.clear();
        connection.outputSent = 0;
    } else if (connection.outputSent > connection.output.size() / 2) {
        connection.output.erase(connection.output.begin(),
                                connection.output.begin() + static_cast<std::ptrdiff_t>(connection.outputSent));
        connection.outputSent = 0;
    }
    // Output's need is what it still holds, its already-sent front included.
    releaseSpareCapacity(connection.output, connection.output.size());
}

void Broker::enforceMemoryLimit()
{
    // Repeats until the capacities of all open connections' buffers fit within memoryLimit_,
    // closing the connection with the largest capacity in each round.
    for (;;) {
        size_t total = 0;
        Connection* heaviest = nullptr;
        size_t heaviestBytes = 0;
        size_t heaviestHeld = 0;
        for (auto& entry : connections_) {
            Connection& connection = *entry.second;
            if (connection.closing)
                continue;
            const size_t bytes = buffered(connection.input, connection.output);
            // Buffers grow in steps of two: of equal ones, the fuller goes.
            const size_t held = connection.input.size() + connection.output.size() - connection.outputSent;
            total += bytes;
            // Of connections with equal capacity, the one with more unread and unsent bytes goes.
            if (bytes > heaviestBytes || (bytes == heaviestBytes && held > heaviestHeld)) {
                heaviest = &connection;
                heaviestBytes = bytes;
                heaviestHeld = held;
            }
        }
        if (total <= memoryLimit_ || !heaviest)
            return;
        CVLogError("cvdeviced: connections hold %zu bytes, more than %zu; dropping process %d, which holds %zu\n",
                   total, memoryLimit_, static_cast<int>(heaviest->pid), heaviestBytes);
        // Swapping with empty vectors frees the memory now rather than at the sweep; the next
        // round skips the connection, since it is closing.
        std::vector<uint8_t>().swap(heaviest->input);
        std::vector<uint8_t>().swap(heaviest->output);
        heaviest->outputSent = 0;
        closeConnection(*heaviest);
    }
}

void Broker::queue(Connection& connection, const wire::Frame& frame)
{
    if (connection.closing)
        return;
    // Noted before encoding: only a connection with nothing pending is flushed at once; otherwise
    // the new bytes wait behind the queued ones for POLLOUT.
    const bool idle = connection.output.size() == connection.outputSent;
    wire::encodeFrame(frame, connection.output);
    // Counts only unsent bytes; once they pass 256 MiB the peer is dropped, this frame with it.
    if (connection.output.size() - connection.outputSent > kMaxPendingOutput) {
        CVLogError("cvdeviced: process %d reads nothing; dropping it\n", static_cast<int>(connection.pid));
        closeConnection(connection);
        return;
    }
    if (idle)
        flush(connection);
}

void Broker::reply(Connection& connection, uint32_t serial, CVResult result, std::vector<uint8_t> payload)
{
    wire::Frame frame;
    frame.type = wire::Type::Reply;
    frame.serial = serial;
    frame.code = result;
    frame.envelope.payload = std::move(payload);
    queue(connection, frame);
}

void Broker::replyToHello(Connection& connection, uint32_t serial, CVResult result, std::vector<uint8_t> payload)
{
    wire::Frame frame;
    frame.type = wire::Type::Reply;
    frame.serial = serial;
    frame.code = result;
    // Unlike reply, every answer to a Hello carries the broker's protocol version text, refusals
    // included.
    frame.text = wire::protocolVersionText();
    frame.envelope.payload = std::move(payload);
    queue(connection, frame);
}

void Broker::deliver(Connection& connection, const Envelope& envelope)
{
    // Peers that have not finished their hello get no deliveries; greet sends them the stored
    // statuses once they are greeted.
    if (!connection.greeted)
        return;
    wire::Frame frame;
    frame.type = wire::Type::Deliver;
    frame.envelope = envelope;
    queue(connection, frame);
}

void Broker::deliverToAll(const Envelope& envelope)
{
    // Goes to every connection, the sender included; queue skips the closing ones.
    for (auto& entry : connections_)
        deliver(*entry.second, envelope);
}

void Broker::handle(Connection& connection, wire::Frame& frame)
{
    if (!connection.greeted && frame.type != wire::Type::Hello) {
        CVLogError("cvdeviced: process %d spoke before hello; dropping it\n", static_cast<int>(connection.pid));
        closeConnection(connection);
        return;
    }
    switch (frame.type) {
    case wire::Type::Hello:
        greet(connection, frame);
        return;
    case wire::Type::RegisterServer:
        // Each request is answered with a Reply carrying its serial and its result code.
        reply(connection, frame.serial, registerServer(connection, frame.text));
        return;
    case wire::Type::UnregisterServer:
        reply(connection, frame.serial, unregisterServer(connection, frame.text));
        return;
    case wire::Type::Send:
        reply(connection, frame.serial, route(connection, frame.envelope));
        return;
    case wire::Type::Exit: {
        // The exit is recorded only from the host's own connection; the reply just tells whether a
        // host with that process id exists.
        Host* host = hostForPid(connection.pid);
        if (host && host->connection == connection.fd) {
            host->exitReported = true;
            host->exitCode = frame.code;
            CVLogInfo("cvdeviced: the host of %s ends with code %d\n", host->path.c_str(), frame.code);
        }
        reply(connection, frame.serial, host ? kCVSuccess : kCVErrorNotFound);
        return;
    }
    case wire::Type::Attach: {
        CVResult result;
        // The payload must decode to a dictionary for CVHardwareAttach; a decode failure keeps
        // decodeObject's result, and any other type gives kCVErrorWrongType.
        CVTypeRef description =
            decodeObject(frame.envelope.payload.data(), frame.envelope.payload.size(), &result, kMaxFrameElements);
        if (description && description->type == kCVTypeIDDictionary)
            result = CVHardwareAttach(description);
        else if (description)
            result = kCVErrorWrongType;
        if (result == kCVSuccess) {
            CVTypeRef path = CVDictionaryGetObjectForKey(description, kCVHardwarePath);
            CVTypeRef parent = CVDictionaryGetObjectForKey(description, kCVHardwareParentPath);
            // Only a description with a string parent path goes on to tellSiblingHosts.
            if (parent && CVGetTypeID(parent) == CVStringGetTypeID())
                tellSiblingHosts(stringText(path), stringText(parent), description);
        }
        releaseStored(description);
        reply(connection, frame.serial, result);
        return;
    }
    case wire::Type::Detach: {
        CVStringRef path = makeString(frame.text);
        std::string parent;
        // The parent is looked up before detaching, while the device is still listed; paths are
        // compared ignoring ASCII case.
        if (CVArrayRef attached = CVHardwareCopyAttachedDevices()) {
            for (size_t i = 0; i < CVArrayGetCount(attached); ++i) {
                CVHardwareDeviceRef device = CVArrayGetValueAtIndex(attached, i);
                CVTypeRef value =
                    CVDictionaryGetObjectForKey(CVHardwareDeviceGetProperties(device), kCVHardwareParentPath);
                if (asciiCaseEqual(stringText(CVHardwareDeviceGetPath(device)), frame.text) && value
                    && CVGetTypeID(value) == CVStringGetTypeID())
                    parent = stringText(value);
            }
            CVRelease(attached);
        }
        CVResult result = CVHardwareDetach(path);
        releaseStored(path);
        if (result == kCVSuccess)
            tellSiblingHosts(frame.text, parent, nullptr);
        reply(connection, frame.serial, result);
        return;
    }
    // Frame types that only the broker sends fall out of the switch and close the sender.
    case wire::Type::Deliver:
    case wire::Type::HardwareRemoved:
    case wire::Type::HardwareAttached:
    case wire::Type::Reply:
        break;
    }
    CVLogError("cvdeviced: process %d sent a frame only the broker sends; dropping it\n",
               static_cast<int>(connection.pid));
    closeConnection(connection);
}

void Broker::greet(Connection& connection, const wire::Frame& frame)
{
    // A second Hello is answered with kCVErrorBusy, and the connection stays open.
    if (connection.greeted) {
        replyToHello(connection, frame.serial, kCVErrorBusy);
        return;
    }
    // The Hello payload is the peer's protocol version text, which must match exactly.
    const std::string version(frame.envelope.payload.begin(), frame.envelope.payload.end());
    if (version != wire::protocolVersionText()) {
        CVLogError("cvdeviced: refusing process %d: it speaks protocol version %s, this broker %d; "
                   "a broker of its own build must run instead\n",
                   static_cast<int>(connection.pid), version.empty() ? "none (an older build)" : version.c_str(),
                   wire::kProtocolVersion);
        replyToHello(connection, frame.serial, kCVErrorVersion);
        // Flushed at once, because the loop does not write to a connection once it is closing.
        flush(connection);
        closeConnection(connection);
        return;
    }
    std::vector<uint8_t> description;
    if (frame.code == wire::HostRole) {
        // Only a host this broker started, for the path it was started for.
        Host* host = hostForPid(connection.pid);
        // A host must be a process this broker started, for this path (ASCII case ignored), and
        // not yet connected; its reply carries the device's properties, encoded.
        if (!host || host->connection >= 0 || !asciiCaseEqual(host->path, frame.text)
            || !encodeObject(CVHardwareDeviceGetProperties(host->hardware), description)) {
            CVLogError("cvdeviced: process %d is no host of %s\n", static_cast<int>(connection.pid),
                       frame.text.c_str());
            replyToHello(connection, frame.serial, kCVErrorNotFound);
            flush(connection);
            closeConnection(connection);
            return;
        }
        // Binding the connection lets registerServer treat this peer as the host that owns its
        // path.
        host->connection = connection.fd;
        host->launched = true;
    } else if (frame.code != wire::ClientRole) {
        replyToHello(connection, frame.serial, kCVErrorInvalidArgument);
        flush(connection);
        closeConnection(connection);
        return;
    }
    replyToHello(connection, frame.serial, kCVSuccess, std::move(description));
    // Set before the stored statuses are delivered, which deliver would otherwise skip; the reply
    // is queued first, so it comes before them.
    connection.greeted = true;
    for (auto& status : statuses_)
        deliver(connection, status.second);
    if (frame.code == wire::HostRole)
        sendSiblingsTo(*hostForPid(connection.pid));
}

CVResult Broker::route(Connection& connection, Envelope& envelope)
{
    // The server and status maps are keyed by pathKey of the path.
    const std::string key = pathKey(envelope.path);
    // Commands are checked and restamped with the sender's process id; other kinds are only
    // checked. A Gone envelope passes even a failed check and is refused further down.
    const CVResult decoded =
        envelope.kind == Envelope::Command ? stampSender(envelope, connection.pid) : checkPayload(envelope);
    if (decoded != kCVSuccess && envelope.kind != Envelope::Gone) {
        logRefusal(decoded, envelope, connection.pid);
        return decoded;
    }
    switch (envelope.kind) {
    case Envelope::Command: {
        // A command without a path goes to every greeted connection.
        if (envelope.path.empty()) {
            deliverToAll(envelope);
            return kCVSuccess;
        }
        auto server = servers_.find(key);
        if (server == servers_.end()) {
            CVLogWarning("cvdeviced: command for %s: no server for that path\n", envelope.path.c_str());
            return kCVErrorNotFound;
        }
        // A command goes only to the connection serving its path; closeConnection erases a
        // connection's paths from servers_, so the entry names a connection still in the map.
        deliver(*connections_.at(server->second.first), envelope);
        return kCVSuccess;
    }
    case Envelope::Status: {
        // A status stands for a device its sender serves, so that its end can be reported.
        auto server = servers_.find(key);
        if (server == servers_.end() || server->second.first != connection.fd) {
            CVLogWarning("cvdeviced: status for %s from a process that does not serve it\n", envelope.path.c_str());
            return kCVErrorNotFound;
        }
        // The latest status of each path is kept so that greet can replay it to later peers; a
        // status also clears any launch error recorded for that path.
        statuses_[key] = envelope;
        launchErrors_.erase(key);
        deliverToAll(envelope);
        return kCVSuccess;
    }
    case Envelope::Response: {
        // Only the device's own server answers for it.
        auto server = servers_.find(key);
        if (server == servers_.end() || server->second.first != connection.fd) {
            CVLogWarning("cvdeviced: response for %s from process %d, which does not serve it; refusing it\n",
                         envelope.path.c_str(), static_cast<int>(connection.pid));
            return kCVErrorNotFound;
        }
        // A response goes to every connection, not only to the command's sender.
        deliverToAll(envelope);
        return kCVSuccess;
    }
    case Envelope::Gone:
        break;
    }
    return kCVErrorInvalidArgument; // only the broker reports removals
}

CVResult Broker::registerServer(Connection& connection, const std::string& name)
{
    if (name.empty())
        return kCVErrorInvalidArgument;
    // The path of an instrument this broker started a host for is that host's:
    // no other process may take it, and one that took it first gives it up.
    const Host* host = hostForPath(name);
    // A host's path stays reserved until the host's connection closes, even before the host has
    // connected.
    const bool reserved = host && !host->connectionClosed;
    const bool ownHost = reserved && host->connection == connection.fd;
    if (reserved && !ownHost) {
        CVLogWarning("cvdeviced: process %d may not serve %s, the path of a host\n", static_cast<int>(connection.pid),
                     name.c_str());
        return kCVErrorBusy;
    }
    auto it = servers_.find(pathKey(name));
    if (it != servers_.end()) {
        // Registering the same path again from the same connection changes nothing and succeeds.
        if (it->second.first == connection.fd)
            return kCVSuccess;
        if (!ownHost)
            return kCVErrorBusy;
        // Only the path's own host evicts an earlier server; unregisterServer then announces the
        // path gone to everyone.
        Connection& squatter = *connections_.at(it->second.first);
        CVLogWarning("cvdeviced: process %d served %s before its host; the host takes it over\n",
                     static_cast<int>(squatter.pid), name.c_str());
        unregisterServer(squatter, it->second.second);
    }
    servers_[pathKey(name)] = {connection.fd, name};
    connection.served.push_back(name);
    return kCVSuccess;
}

CVResult Broker::unregisterServer(Connection& connection, const std::string& name)
{
    auto it = servers_.find(pathKey(name));
    if (it == servers_.end() || it->second.first != connection.fd)
        return kCVErrorNotFound;
    servers_.erase(it);
    // Removes the first served name equal to it, ignoring ASCII case.
    for (auto served = connection.served.begin(); served != connection.served.end(); ++served)
        if (asciiCaseEqual(*served, name)) {
            connection.served.erase(served);
            break;
        }
    announceGone(name);
    return kCVSuccess;
}

void Broker::announceGone(const std::string& path)
{
    // Dropping the stored status and launch error keeps later greetings from replaying a device
    // that is gone.
    statuses_.erase(pathKey(path));
    launchErrors_.erase(pathKey(path));
    Envelope gone;
    gone.kind = Envelope::Gone;
    gone.path = path;
    deliverToAll(gone);
}

void Broker::closeConnection(Connection& connection)
{
    // Only marks the connection; its descriptor stays open until sweepClosed, so callers further
    // up the stack keep a valid reference, and a second call does nothing.
    if (connection.closing)
        return;
    connection.closing = true;
    // Every path the connection served is released and announced gone.
    for (const std::string& name : connection.served) {
        servers_.erase(pathKey(name));
        announceGone(name);
    }
    connection.served.clear();
    // The first host bound to this connection loses it, is marked closed, and is handed to
    // finishHostIfDone.
    for (auto& entry : hosts_)
        if (entry.second.connection == connection.fd) {
            entry.second.connection = -1;
            entry.second.connectionClosed = true;
            finishHostIfDone(entry.first);
            break;
        }
}

void Broker::sweepClosed()
{
    // This is the only place where connections leave the map and their descriptors are closed;
    // erase returns the next iterator.
    for (auto it = connections_.begin(); it != connections_.end();) {
        if (it->second->closing) {
            ::close(it->first);
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace cvd
