// The broker's resident memory while idle peers stay connected that each once
// sent one large command. Their buffers count by capacity and a large frame's
// buffer is given back once it is done, so the broker should hold little more
// than it did before they came. Also the broker's CPU time per command: a
// frame's buffer is reserved once, so reading one costs little beyond its bytes.
//   bench_broker_memory [peers] [MiB per command]   (defaults: 12 peers, 60 MiB)
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "RawPeer.h"

extern char** environ;

namespace wire = cvd::wire;

namespace {

double mebibytes(size_t bytes)
{
    return static_cast<double>(bytes) / (1u << 20);
}

// The user and system time the process has used, from /proc; 0 when it
// cannot be read.
double cpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    // The fields after the command's name, from the state on: utime and stime are the 12th and 13th.
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    for (int i = 0; i < 11; ++i)
        fields >> field;
    double user = 0, system = 0;
    fields >> user >> system;
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A command frame whose payload is junk: the broker reads all of it, then
// answers that it cannot decode it.
std::vector<uint8_t> largeCommandFrame(size_t payloadBytes)
{
    cvd::Envelope junk;
    junk.kind = cvd::Envelope::Command;
    junk.path = "sim:usb-bench-memory";
    junk.payload.assign(payloadBytes, 0x5a);
    return cvtest::frameBytes(wire::Type::Send, std::string(), junk);
}

} // namespace

int main(int argc, char* argv[])
{
    const size_t peerCount = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 12;
    const size_t payloadBytes = (argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 60) << 20;
    if (peerCount == 0 || payloadBytes == 0 || payloadBytes > wire::kMaxFrameBody - 4096) {
        std::fprintf(stderr, "usage: %s [peers] [MiB per command, at most 63]\n", argv[0]);
        return 2;
    }

    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/cvdevice-memory.XXXXXX";
    const char* folder = mkdtemp(pattern.data());
    if (!folder)
        return 1;
    setenv("XDG_RUNTIME_DIR", folder, 1);
    setenv("CVDEVICE_LOG_LEVEL", "3", 1);
    char* brokerArgv[] = {const_cast<char*>(CVDEVICED_PROGRAM), nullptr};
    pid_t broker = -1;
    if (posix_spawn(&broker, CVDEVICED_PROGRAM, nullptr, nullptr, brokerArgv, environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", CVDEVICED_PROGRAM);
        return 1;
    }

    int code = 1;
    std::vector<std::unique_ptr<cvtest::RawPeer>> peers;
    const std::vector<uint8_t> frame = largeCommandFrame(payloadBytes);
    // The broker listens once its socket connects.
    for (int tries = 0; tries < 500; ++tries) {
        const int fd = wire::connectTo(wire::socketPath());
        if (fd >= 0) {
            close(fd);
            break;
        }
        usleep(10000);
    }
    const size_t before = cvtest::residentBytes(broker);
    size_t peak = before;
    const double cpuBefore = cpuSeconds(broker);
    for (size_t i = 0; i < peerCount; ++i) {
        auto peer = std::make_unique<cvtest::RawPeer>(true);
        int32_t answer = 0; // the broker's refusal of the junk
        if (!peer->ready() || !peer->write(frame) || !peer->reply(answer)) {
            std::printf("peer %zu was refused or dropped\n", i + 1);
            break;
        }
        peers.push_back(std::move(peer));
        peak = std::max(peak, cvtest::residentBytes(broker));
    }
    // The broker answers a command before it gives the command's buffer back:
    // one more round trip (a second hello, refused) lets it finish that first.
    int32_t busy = 0;
    if (peers.size() == peerCount
        && (!peers.back()->write(cvtest::frameBytes(wire::Type::Hello)) || !peers.back()->reply(busy)))
        peers.pop_back();
    const size_t idle = cvtest::residentBytes(broker);
    const double commandSeconds = (cpuSeconds(broker) - cpuBefore) / static_cast<double>(peerCount);
    if (peers.size() == peerCount) {
        std::printf("broker resident memory: %.1f MiB before, %.1f MiB with %zu idle peers that each sent a %.0f MiB "
                    "command (%.1f MiB sampled between commands)\n",
                    mebibytes(before), mebibytes(idle), peerCount, mebibytes(payloadBytes), mebibytes(peak));
        std::printf("broker CPU time: %.3f s per %.0f MiB command\n", commandSeconds, mebibytes(payloadBytes));
        code = 0;
    }

    peers.clear();
    kill(broker, SIGTERM);
    waitpid(broker, nullptr, 0);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return code;
}
